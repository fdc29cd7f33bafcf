/*
 * Settles which host file a path stands for before it is used. followLinkFrom leads from a link to
 * its file and refuses some links, while takeShownSpelling turns a resolved path to the spelling
 * that comes first among names differing only in case.
 */
#include "dosfs/detail/file_target.h"

#include "dosfs/host_io.h"
#include "dosfs/names.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

namespace dos::detail {

// "/a/b" gives "/a", "/a" gives "/", and a bare "a" gives ".".
std::string directoryOf(const std::string& hostPath) {
    auto slash = hostPath.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : hostPath.substr(0, slash);
}

bool isMissingError(int error) {
    return error == ENOENT || error == ENOTDIR;
}

// `link` must be the lstat result for `host`. On false, a nonzero error means the host failed;
// otherwise reason says why the link was refused.
bool followLinkFrom(const std::string& host, const struct stat& link, bool onDriveOnly,
                    std::string& real, int& error, std::string& reason) {
    error = 0;
    real = host;
    if (!S_ISLNK(link.st_mode))
        return true;
    struct stat file;
    if (hostio::stat(host, &file) != 0) {
        error = errno;
        return false;
    }
    char buffer[PATH_MAX];
    if (!::realpath(host.c_str(), buffer)) {
        error = errno;
        return false;
    }
    real = buffer;
    if (link.st_uid != file.st_uid) {
        reason = "it is a link to a file of another owner";
        return false;
    }
    if (onDriveOnly && !isOnDrive(real)) {
        reason = "it is a link to a file on no drive";
        return false;
    }
    return true;
}

void takeShownSpelling(ResolvedPath& resolved) {
    if (!resolved.exists || resolved.names.empty())
        return;
    const std::string& name = resolved.names.back();
    // Capitals sort before small letters ('A' is 65, 'a' is 97), so "README" needs no listing.
    if (std::none_of(name.begin(), name.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
        return;
    std::string dir = directoryOf(resolved.host);
    std::vector<std::string> entries;
    if (!hostio::readDirectory(dir, entries)) {
        resolved.error = errno ? errno : EIO;
        return;
    }
    const std::string* first = &name;
    // For "readme" beside "Readme" and "README", `first` ends at "README" in whichever order they
    // are listed.
    for (const std::string& entry : entries)
        if (entry < *first && equalFolded(entry, name) && isVisibleName(entry))
            first = &entry;
    if (first == &name)
        return;
    std::string shown = *first;
    resolved.names.back() = shown;
    // The root already ends in a slash; adding another would give "//NAME".
    resolved.host = (dir == "/" ? "/" : dir + "/") + shown;
}

} // namespace dos::detail
