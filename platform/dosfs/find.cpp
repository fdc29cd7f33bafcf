#include "dosfs/find.h"

#include "dosfs/directory.h"
#include "dosfs/drives.h"
#include "dosfs/host_io.h"
#include "dosfs/names.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>

namespace dos {
namespace {

void take(ffblk& block) {
    const FoundEntry& entry = block.pending[block.next++];
    block.ff_name = entry.name;
    block.ff_attrib = entry.attrib;
    block.ff_fsize = entry.size;
    block.ff_mtime = entry.mtime;
    block.ff_walkable = entry.walkable;
}

FoundEntry describe(const std::string& name, const struct stat& status, bool walkable) {
    FoundEntry entry;
    entry.name = name;
    entry.attrib = S_ISDIR(status.st_mode) ? FA_DIREC : FA_ARCH;
    if (!(status.st_mode & S_IWUSR))
        entry.attrib |= FA_RDONLY;
    entry.size = S_ISDIR(status.st_mode) ? 0 : static_cast<std::uint64_t>(status.st_size);
    entry.mtime = status.st_mtime;
    entry.walkable = walkable;
    return entry;
}

std::string withoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

struct {
    std::string dir;
    std::vector<std::string> names;
} lastLeftOut;

} // namespace

const std::vector<std::string>& namesLeftOutAsCaseVariants(const std::string& hostDir) {
    static const std::vector<std::string> none;
    return withoutTrailingSlash(hostDir) == lastLeftOut.dir ? lastLeftOut.names : none;
}

bool listHostDirectory(const std::string& hostDir, bool isRoot, int attrib,
                       std::vector<FoundEntry>& entries) {
    entries.clear();
    return eachHostEntry(
        hostDir, isRoot, attrib, [&](std::size_t count) { entries.reserve(count); },
        [&](FoundEntry& entry) { entries.push_back(std::move(entry)); });
}

bool eachHostEntry(const std::string& hostDir, bool isRoot, int attrib,
                   const std::function<void(std::size_t count)>& expect,
                   const std::function<void(FoundEntry& entry)>& take) {
    lastLeftOut.dir = withoutTrailingSlash(hostDir);
    lastLeftOut.names.clear();
    // The listing is read once and nothing looked up in it: its index is not kept.
    int dirFd = hostio::openDirectory(withoutTrailingSlash(hostDir));
    if (dirFd < 0)
        return false;
    struct stat dirStatus;
    std::vector<ListedName> listed;
    if (hostio::fstat(dirFd, &dirStatus) != 0 ||
        !readShownNames(dirFd, listed, expectedNames(dirStatus))) {
        int error = errno ? errno : EIO;
        hostio::closeDirectory(dirFd);
        errno = error;
        return false;
    }
    std::vector<std::uint32_t> order;
    if (attrib & SEARCH_HOST_ORDER) {
        order.resize(listed.size());
        for (std::uint32_t i = 0; i < order.size(); ++i)
            order[i] = i;
    } else {
        order = shownOrder(listed);
    }

    const bool wantDirectories = attrib & FA_DIREC;
    const bool directoriesOnly = wantDirectories && (attrib & SEARCH_DIRECTORIES_ONLY);
    const bool namesOnly = attrib & SEARCH_NAMES_ONLY;
    expect(listed.size() + 2);
    FoundEntry found; // made again for each entry, in the same memory
    if (!isRoot && wantDirectories) {
        struct stat parentStatus = dirStatus;
        (void)hostio::statAt(dirFd, "..", &parentStatus, true);
        take(found = describe(".", dirStatus, false));
        take(found = describe("..", parentStatus, false));
    }
    for (std::size_t at = 0; at < order.size(); ++at) {
        // The names are met in byte order, all over the listing's memory: each is fetched
        // a few names before it is taken.
        constexpr std::size_t kAhead = 8;
        if (at + kAhead < order.size())
            __builtin_prefetch(&listed[order[at + kAhead]]);
        ListedName& entry = listed[order[at]];
        if (!entry.shownInView) {
            lastLeftOut.names.push_back(entry.name);
            continue;
        }
        // What the directory tells of a type is enough where the caller needs no more.
        if (entry.type == DT_REG && directoriesOnly)
            continue;
        if (entry.type == DT_DIR && !wantDirectories)
            continue;
        if (namesOnly && (entry.type == DT_REG || entry.type == DT_DIR)) {
            found = FoundEntry{};
            // Each name is met once here: it is moved rather than copied.
            found.name = entry.hasBlank ? entry.shown() : std::move(entry.name);
            found.attrib = entry.type == DT_DIR ? FA_DIREC : FA_ARCH;
            take(found);
            continue;
        }
        // One status of each entry, relative to the open directory, following a link.
        struct stat status;
        if (hostio::statAt(dirFd, entry.name, &status, true) != 0)
            continue; // a broken link
        if (!S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode))
            continue; // devices, FIFOs and sockets never appear
        if (S_ISDIR(status.st_mode) ? !wantDirectories : directoriesOnly)
            continue;
        // A walk never enters a link, nor another file system. Only where the listing
        // does not tell the type is the name looked at again, without following it.
        bool walkable = false;
        if (S_ISDIR(status.st_mode) && status.st_dev == dirStatus.st_dev) {
            struct stat linkStatus;
            walkable = entry.type == DT_DIR ||
                       (entry.type == DT_UNKNOWN &&
                        hostio::statAt(dirFd, entry.name, &linkStatus, false) == 0 &&
                        !S_ISLNK(linkStatus.st_mode));
        }
        take(found = describe(entry.shown(), status, walkable));
    }
    hostio::closeDirectory(dirFd);
    return true;
}

int findfirst(std::string_view pattern, ffblk& block, int attrib) {
    block = ffblk{};
    auto slash = pattern.find_last_of("\\/:");
    std::string_view dirPart =
        slash == pattern.npos ? std::string_view() : pattern.substr(0, slash + 1);
    std::string_view namePart = slash == pattern.npos ? pattern : pattern.substr(slash + 1);
    if (namePart.empty())
        namePart = "*.*";

    // The directory part without its trailing separator, unless that ends a root.
    if (dirPart.size() > 1 && (dirPart.back() == '\\' || dirPart.back() == '/') &&
        dirPart[dirPart.size() - 2] != ':')
        dirPart.remove_suffix(1);
    std::string dir(dirPart.empty() ? std::string_view(".") : dirPart);
    ResolvedPath resolved;
    if (!resolve(dir, resolved) || !resolved.isDirectory) {
        block.error = resolved.error;
        return -1;
    }

    std::vector<FoundEntry> entries;
    if (!listHostDirectory(resolved.host, resolved.names.empty(), attrib, entries)) {
        block.error = errno ? errno : EIO;
        return -1;
    }
    for (FoundEntry& entry : entries)
        if (matchesPattern(namePart, entry.name))
            block.pending.push_back(std::move(entry));
    return findnext(block);
}

int findnext(ffblk& block) {
    if (block.next >= block.pending.size())
        return -1;
    take(block);
    return 0;
}

bool holdsEntryBeside(const std::string& hostDir, const std::string& name,
                      const std::string& other) {
    struct stat status;
    if (hostio::lstat(hostDir + name, &status) != 0)
        return errno != ENOENT && errno != ENOTDIR && errno != ENAMETOOLONG;
    struct stat otherStatus;
    return other.empty() || hostio::lstat(hostDir + other, &otherStatus) != 0 ||
           otherStatus.st_dev != status.st_dev || otherStatus.st_ino != status.st_ino;
}

} // namespace dos
