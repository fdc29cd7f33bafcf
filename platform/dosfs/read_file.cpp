#include "dosfs/read_file.h"

#include "dosfs/detail/file_target.h"
#include "dosfs/directory.h"
#include "dosfs/drives.h"
#include "dosfs/host_io.h"
#include "dosfs/names.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>

namespace dos {
namespace {

using detail::followLinkFrom;
using detail::isMissingError;
using detail::takeShownSpelling;

bool followLink(const std::string& host, bool onDriveOnly, std::string& real, int& error,
                std::string& reason) {
    struct stat link;
    if (hostio::lstat(host, &link) != 0) {
        error = errno;
        return false;
    }
    return followLinkFrom(host, link, onDriveOnly, real, error, reason);
}

ReadResult unreadable(const std::string& host, std::string reason) {
    return {ReadStatus::Unreadable, host, std::move(reason)};
}

FileIdentity identityFrom(const struct stat& status) {
    return {true,
            static_cast<std::uint64_t>(status.st_dev),
            static_cast<std::uint64_t>(status.st_ino),
            static_cast<std::uint64_t>(status.st_size),
            static_cast<std::int64_t>(status.st_mtim.tv_sec),
            static_cast<std::int64_t>(status.st_mtim.tv_nsec)};
}

// Takes a file just opened for reading when it is a regular file: its descriptor, or -1
// (and the file closed) with result saying why not.
int checkOpened(int fd, ReadResult& result, size_t* size) {
    struct stat status;
    if (hostio::fstat(fd, &status) != 0)
        result = unreadable(result.host, std::strerror(errno));
    else if (S_ISDIR(status.st_mode))
        result = unreadable(result.host, "it is a directory");
    else if (!S_ISREG(status.st_mode))
        result = unreadable(result.host, "it is not a regular file");
    else if (size)
        *size = static_cast<size_t>(status.st_size);
    if (result.ok()) {
        result.identity = identityFrom(status);
        result.access = {true, status.st_mode, status.st_uid, status.st_gid};
    }
    if (!result.ok()) {
        hostio::close(fd);
        return -1;
    }
    return fd;
}

void failedOpen(ReadResult& result) {
    if (isMissingError(errno))
        result.status = ReadStatus::Missing;
    else
        result = unreadable(result.host, std::strerror(errno));
}

// O_NONBLOCK: a FIFO put where a file was expected must not hang the program; it is
// refused as no regular file. Reads of a regular file never see the flag.
constexpr int kReadFlags = O_RDONLY | O_NONBLOCK | O_NOFOLLOW;

// Opens a regular file for reading; -1 with result saying why not.
int openAt(const std::string& host, bool onDriveOnly, ReadResult& result, size_t* size = nullptr) {
    result = {ReadStatus::Ok, host, {}};
    std::string real, reason;
    int error;
    if (!followLink(host, onDriveOnly, real, error, reason)) {
        if (reason.empty() && isMissingError(error))
            result.status = ReadStatus::Missing;
        else
            result = unreadable(host, reason.empty() ? std::strerror(error) : reason);
        return -1;
    }
    int fd = hostio::open(real, kReadFlags);
    if (fd < 0) {
        failedOpen(result);
        return -1;
    }
    fd = checkOpened(fd, result, size);
    // The name may be a link: a replace must look at the name itself.
    result.access = {};
    return fd;
}

// Reads an opened file of the size its status gave to its end, and closes it. One read of
// a byte more than the size finds the whole file and its end; a file that grew, or a file
// system that gives less than asked before the end, takes more, a page at least each.
void readAll(int fd, size_t size, ReadResult& result, std::string& bytes) {
    size_t chunk = size + 1;
    for (;; chunk = std::max<size_t>(chunk, 4096)) {
        size_t have = bytes.size();
        bytes.resize(have + chunk);
        ssize_t n = hostio::readOnce(fd, bytes.data() + have, chunk);
        if (n < 0) {
            result = unreadable(result.host, std::strerror(errno));
            bytes.clear();
            break;
        }
        bytes.resize(have + static_cast<size_t>(n));
        if (n == 0 || (static_cast<size_t>(n) < chunk && bytes.size() >= size))
            break;
    }
    hostio::close(fd);
}

// Reads a name known to be in a directory (its descriptor, or AT_FDCWD for a name that is
// a whole host path), into a result that holds the name's host path. It is opened without
// following a link; a name the listing gave as a link, or that became one since, is read
// by the rules for links, which need its path.
void readNamed(int dirFd, const std::string& name, bool listedAsLink, ReadResult& result,
               std::string& bytes) {
    size_t size = 0;
    int fd = -1;
    if (!listedAsLink) {
        fd = hostio::openAt(dirFd, name, kReadFlags);
        if (fd < 0 && errno != ELOOP) {
            failedOpen(result);
            return;
        }
        if (fd >= 0)
            fd = checkOpened(fd, result, &size);
    }
    if (fd < 0 && result.ok())
        fd = openAt(result.host, true, result, &size);
    if (fd >= 0)
        readAll(fd, size, result, bytes);
}

int openResolved(std::string_view dosPath, ReadResult& result, size_t* size, bool shownSpelling) {
    ResolvedPath resolved;
    bool found = resolve(dosPath, resolved);
    if (found && shownSpelling)
        takeShownSpelling(resolved);
    std::string shown = resolved.host.empty() ? std::string(dosPath) : resolved.host;
    if (resolved.error != 0)
        result = unreadable(shown, std::strerror(resolved.error));
    else if (!found || !resolved.exists)
        result = {ReadStatus::Missing, shown, {}};
    else if (resolved.isDirectory)
        result = unreadable(shown, "it is a directory");
    else
        return openAt(resolved.host, true, result, size);
    return -1;
}

} // namespace

int openFile(std::string_view dosPath, ReadResult& result) {
    // Opening is for names the view listed, already the shown spelling: a listing of the
    // directory for each would make a listing with sizes quadratic.
    return openResolved(dosPath, result, nullptr, false);
}

ReadResult readFile(std::string_view dosPath, std::string& bytes) {
    bytes.clear();
    ReadResult result;
    size_t size = 0;
    int fd = openResolved(dosPath, result, &size, true);
    if (fd >= 0)
        readAll(fd, size, result, bytes);
    return result;
}

ReadResult readFile(Directory& directory, std::string_view name, std::string& bytes) {
    bytes.clear();
    Directory::Found found = directory.findShown(name);
    ReadResult result{ReadStatus::Ok, directory.pathOf(found.name), {}};
    if (directory.missing())
        result.status = ReadStatus::Missing;
    else if (found.error != 0 || !directory.isOpen())
        result =
            unreadable(result.host, std::strerror(found.error ? found.error : directory.error()));
    else if (!found.exists)
        result.status = ReadStatus::Missing;
    else if (found.isDirectory)
        result = unreadable(result.host, "it is a directory");
    if (result.ok())
        readNamed(directory.fd(), found.name, found.type == DT_LNK, result, bytes);
    return result;
}

ReadResult readListedFile(const std::string& hostDirectory, std::string_view shownName,
                          std::string& bytes) {
    bytes.clear();
    std::string host = hostDirectory;
    if (host.empty() || host.back() != '/')
        host += '/';
    host += hostName(shownName);
    ReadResult result{ReadStatus::Ok, host, {}};
    readNamed(AT_FDCWD, host, false, result, bytes);
    return result;
}

ReadResult readHostFile(const std::string& hostPath, std::string& bytes) {
    bytes.clear();
    ReadResult result;
    size_t size = 0;
    int fd = openAt(hostPath, false, result, &size);
    if (fd >= 0)
        readAll(fd, size, result, bytes);
    return result;
}

int openToRead(std::string_view dosPath, ReadResult& result) {
    return openResolved(dosPath, result, nullptr, true);
}

int openHostToRead(const std::string& hostPath, ReadResult& result) {
    return openAt(hostPath, false, result);
}

bool identityOf(const std::string& hostPath, FileIdentity& identity) {
    return identityOf(AT_FDCWD, hostPath, identity);
}

bool identityOf(int dirFd, const std::string& name, FileIdentity& identity) {
    struct stat status;
    identity = {};
    if (hostio::statAt(dirFd, name, &status, true) == 0) {
        identity = identityFrom(status);
        return true;
    }
    return isMissingError(errno);
}

} // namespace dos
