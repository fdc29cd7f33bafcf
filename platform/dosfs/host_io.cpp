/*
 * Wraps the POSIX calls on files and directories so that a chosen call can be made to fail on
 * purpose. A wrapper first asks fires(), which counts down the armed faults of its kind; when one
 * is due, the wrapper usually returns failure with the fault's errno and leaves the system call
 * out. Faults are armed directly or parsed from an environment variable, and stay in a shared list
 * until they fire or are cleared. A second shared table maps directory descriptors to paths: the
 * functions that open directories fill it, closeDirectory() empties it, and openAt() reads it to
 * report whole paths to the open trace.
 */
#include "dosfs/host_io.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace hostio {
namespace {

// An armed fault with its own countdown, which starts at the fault's nth and drops by one at a
// matching call.
struct Armed {
    Fault fault;
    int callsLeft;
};

std::vector<Armed> armed;
OpenTrace openTrace = nullptr;

// The paths of the directory descriptors open now, so that the open trace can name the
// files opened in them by their whole paths.
std::vector<std::pair<int, std::string>> directoryPaths;

// The kernel hands out closed descriptor numbers again, so a number already in the table gets its
// path replaced. A second entry would leave pathIn() finding the older path first.
void rememberDirectory(int fd, std::string path) {
    for (auto& [known, knownPath] : directoryPaths)
        if (known == fd) {
            knownPath = std::move(path);
            return;
        }
    directoryPaths.emplace_back(fd, std::move(path));
}

void forgetDirectory(int fd) {
    for (auto it = directoryPaths.begin(); it != directoryPaths.end(); ++it)
        if (it->first == fd) {
            directoryPaths.erase(it);
            return;
        }
}

// Gives the path the open trace reports for a name opened in dirFd. With dirFd remembered as
// "/data/c", "A.TXT" becomes "/data/c/A.TXT". Names that are absolute, relative to the working
// directory, or in a descriptor not in the table come back unchanged.
std::string pathIn(int dirFd, const std::string& name) {
    if (dirFd == AT_FDCWD || name.starts_with('/'))
        return name;
    for (const auto& [fd, path] : directoryPaths)
        if (fd == dirFd) {
            std::string joined;
            joined.reserve(path.size() + 1 + name.size());
            // The root already ends in the separator: leaving it out gives "/A.TXT" and not
            // "//A.TXT".
            if (path != "/")
                joined.append(path);
            return joined.append(1, '/').append(name);
        }
    return name;
}

// Counts the call against every armed fault of its kind; true when one fires now.
// A fired fault is spent. shortWrite tells the caller to transfer half its bytes.
bool fires(Op op, bool* shortWrite = nullptr) {
    for (auto it = armed.begin(); it != armed.end(); ++it) {
        // The countdown is touched only when the kind matches, because the test stops at the first
        // true half. With nth 3 it goes 3, 2, 1 over two calls that pass, and the third call
        // brings it to 0 and fires.
        if (it->fault.op != op || --it->callsLeft > 0)
            continue;
        // Copied before the erase, which destroys the element the iterator points to.
        Fault fault = it->fault;
        armed.erase(it);
        if (fault.shortWrite && shortWrite) {
            *shortWrite = true;
            return true;
        }
        errno = fault.error;
        return true;
    }
    return false;
}

// Names match exactly, in lower case; op is left as it was when none does.
bool parseOp(std::string_view name, Op& op) {
    static const struct {
        const char* name;
        Op op;
    } ops[] = {{"open", Op::Open},         {"read", Op::Read},       {"write", Op::Write},
               {"close", Op::Close},       {"fsync", Op::Fsync},     {"rename", Op::Rename},
               {"link", Op::Link},         {"unlink", Op::Unlink},   {"stat", Op::Stat},
               {"mkdir", Op::Mkdir},       {"readdir", Op::ReadDir}, {"chdir", Op::Chdir},
               {"fstat", Op::Fstat},       {"fchmod", Op::Fchmod},   {"fchown", Op::Fchown},
               {"opendir", Op::OpenDir},   {"seek", Op::Seek},       {"getxattr", Op::GetXattr},
               {"setxattr", Op::SetXattr}, {"flock", Op::Flock}};
    for (const auto& entry : ops)
        if (name == entry.name) {
            op = entry.op;
            return true;
        }
    return false;
}

// Accepts the errno names below and the word "short", which stands for no errno but asks write()
// to transfer only half.
bool parseError(std::string_view name, int& error, bool& shortWrite) {
    shortWrite = false;
    if (name == "ENOSPC")
        error = ENOSPC;
    else if (name == "EIO")
        error = EIO;
    else if (name == "EACCES")
        error = EACCES;
    else if (name == "ENOTSUP")
        error = ENOTSUP;
    else if (name == "ENOLCK")
        error = ENOLCK;
    else if (name == "EWOULDBLOCK")
        error = EWOULDBLOCK;
    else if (name == "short") {
        error = 0;
        shortWrite = true;
    } else
        return false;
    return true;
}

} // namespace

// Faults add up: arming one neither replaces nor resets those already waiting, even of the same
// kind.
void armFault(const Fault& fault) {
    armed.push_back({fault, fault.nth});
}

void setOpenTrace(OpenTrace trace) {
    openTrace = trace;
}

// Drops the faults that have not fired yet; the open trace stays set.
void clearFaults() {
    armed.clear();
}

// Reads comma-separated items of the form operation:call number:error.
// "write:2:ENOSPC,fsync:1:EIO" makes the second write fail with ENOSPC and the first fsync with
// EIO. An unset or empty variable counts as success. On a bad item it returns false and, if error
// is not null, stores a message there.
bool armFaultsFromEnvironment(std::string* error) {
    const char* text = std::getenv("QUILLMAR_FAULTS");
    if (!text || !*text)
        return true;
    // Collected first and armed only after the whole text has parsed, so a bad item late in the
    // list leaves none of the earlier ones armed.
    std::vector<Fault> faults;
    std::string_view rest = text;
    while (!rest.empty()) {
        std::string_view item = rest.substr(0, rest.find(','));
        // Takes the comma away with the item when one follows. The last item has none, and
        // removing one character more than is left would be out of range.
        rest.remove_prefix(item.size() < rest.size() ? item.size() + 1 : item.size());
        // In "write:2:ENOSPC" the colons are at 5 and 7, so the operation is the first 5
        // characters, the number is the one character at 6, and the error starts at 8. With fewer
        // than two colons colon2 is npos and the item is refused.
        auto colon1 = item.find(':');
        auto colon2 = colon1 == item.npos ? item.npos : item.find(':', colon1 + 1);
        Fault fault{};
        int nth = 0;
        if (colon2 == item.npos || !parseOp(item.substr(0, colon1), fault.op) ||
            !parseError(item.substr(colon2 + 1), fault.error, fault.shortWrite)) {
            if (error)
                *error = "bad QUILLMAR_FAULTS item: " + std::string(item);
            return false;
        }
        for (char c : item.substr(colon1 + 1, colon2 - colon1 - 1)) {
            if (c < '0' || c > '9') {
                // Zero marks the number as bad, so "2x", "0" and an empty number all end in the
                // same error below.
                nth = 0;
                break;
            }
            nth = nth * 10 + (c - '0');
        }
        if (nth < 1) {
            if (error)
                *error = "bad call number in QUILLMAR_FAULTS item: " + std::string(item);
            return false;
        }
        fault.nth = nth;
        faults.push_back(fault);
    }
    for (const auto& fault : faults)
        armFault(fault);
    return true;
}

int open(const std::string& path, int flags, mode_t mode) {
    // The trace comes before the fault check, so an open that is made to fail is reported too.
    if (openTrace)
        openTrace(path, flags);
    if (fires(Op::Open))
        return -1;
    // A signal can interrupt an open before it takes effect, so EINTR is retried and callers do
    // not see it. O_CLOEXEC is added to the caller's flags so that the descriptor does not leak
    // into programs started later.
    int fd;
    do
        fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// Keeps reading until count bytes are in or the file ends, since one system read may bring fewer.
// An error after some bytes gives the bytes so far; -1 means that nothing was read.
ssize_t read(int fd, void* buffer, size_t count) {
    if (fires(Op::Read))
        return -1;
    size_t done = 0;
    while (done < count) {
        ssize_t n = ::read(fd, static_cast<char*>(buffer) + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return done ? static_cast<ssize_t>(done) : -1;
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

ssize_t write(int fd, const void* buffer, size_t count) {
    bool shortWrite = false;
    // A short-write fault fires too, but goes on to the real write with a smaller limit; other
    // faults end the call here.
    if (fires(Op::Write, &shortWrite) && !shortWrite)
        return -1;
    // A short write of 9 bytes transfers 4, and one of a single byte transfers none.
    size_t limit = shortWrite ? count / 2 : count;
    size_t done = 0;
    while (done < limit) {
        ssize_t n = ::write(fd, static_cast<const char*>(buffer) + done, limit - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return done ? static_cast<ssize_t>(done) : -1;
        done += static_cast<size_t>(n);
    }
    // The count returned is below what was asked, and errno tells the caller why, as on a disk
    // that fills up midway.
    if (shortWrite)
        errno = ENOSPC;
    return static_cast<ssize_t>(done);
}

int close(int fd) {
    if (fires(Op::Close)) {
        // The descriptor is really closed even when failure is reported, so a simulated error does
        // not leak it. The fault's errno is kept aside because the real close may overwrite it.
        int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return ::close(fd);
}

int fsync(int fd) {
    if (fires(Op::Fsync))
        return -1;
    return ::fsync(fd);
}

int rename(const std::string& from, const std::string& to) {
    if (fires(Op::Rename))
        return -1;
    return ::rename(from.c_str(), to.c_str());
}

int link(const std::string& from, const std::string& to) {
    if (fires(Op::Link))
        return -1;
    return ::link(from.c_str(), to.c_str());
}

int unlink(const std::string& path) {
    if (fires(Op::Unlink))
        return -1;
    return ::unlink(path.c_str());
}

int stat(const std::string& path, struct stat* status) {
    if (fires(Op::Stat))
        return -1;
    return ::stat(path.c_str(), status);
}

// Shares the Stat countdown with stat(), readLink() and statAt(), so a fault's call number counts
// all of these together.
int lstat(const std::string& path, struct stat* status) {
    if (fires(Op::Stat))
        return -1;
    return ::lstat(path.c_str(), status);
}

int fstat(int fd, struct stat* status) {
    if (fires(Op::Fstat))
        return -1;
    return ::fstat(fd, status);
}

int fchmod(int fd, mode_t mode) {
    if (fires(Op::Fchmod))
        return -1;
    return ::fchmod(fd, mode);
}

int fchown(int fd, uid_t owner, gid_t group) {
    if (fires(Op::Fchown))
        return -1;
    return ::fchown(fd, owner, group);
}

// Counted as Op::Fchmod, so setting times uses up the same countdown as fchmod().
int futimens(int fd, const struct timespec times[2]) {
    if (fires(Op::Fchmod))
        return -1;
    return ::futimens(fd, times);
}

// The system call neither reports truncation nor ends the text with a zero. A result that fills
// the buffer may therefore be cut off and is read again with twice the room: a target of 255 bytes
// fits the first 256, one of 256 bytes is fetched again with 512.
int readLink(const std::string& path, std::string& target) {
    if (fires(Op::Stat))
        return -1;
    std::vector<char> buffer(256);
    for (;;) {
        ssize_t got = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (got < 0)
            return -1;
        if (static_cast<std::size_t>(got) < buffer.size()) {
            target.assign(buffer.data(), static_cast<std::size_t>(got));
            return 0;
        }
        buffer.resize(buffer.size() * 2);
    }
}

int symlink(const std::string& target, const std::string& path) {
    if (fires(Op::Link))
        return -1;
    return ::symlink(target.c_str(), path.c_str());
}

off_t lseek(int fd, off_t offset, int whence) {
    if (fires(Op::Seek))
        return -1;
    return ::lseek(fd, offset, whence);
}

int mkdir(const std::string& path, mode_t mode) {
    if (fires(Op::Mkdir))
        return -1;
    return ::mkdir(path.c_str(), mode);
}

// Counted as Op::Unlink, together with unlink() and unlinkAt().
int removeDirectory(const std::string& path) {
    if (fires(Op::Unlink))
        return -1;
    return ::rmdir(path.c_str());
}

int chdir(const std::string& path) {
    if (fires(Op::Chdir))
        return -1;
    return ::chdir(path.c_str());
}

int flock(int fd, int operation) {
    if (fires(Op::Flock))
        return -1;
    return ::flock(fd, operation);
}

bool readDirectory(const std::string& path, std::vector<DirectoryEntry>& entries) {
    entries.clear();
    int fd = openDirectory(path);
    if (fd < 0)
        return false;
    bool ok = readDirectory(fd, entries);
    // Closing may change errno, so the reason for a failed read is saved across it. Success leaves
    // errno at 0.
    int error = errno;
    closeDirectory(fd);
    errno = ok ? 0 : error;
    return ok;
}

bool readDirectory(const std::string& path, std::vector<std::string>& names) {
    std::vector<DirectoryEntry> entries;
    names.clear();
    if (!readDirectory(path, entries))
        return false;
    names.reserve(entries.size());
    for (DirectoryEntry& entry : entries)
        names.push_back(std::move(entry.name));
    return true;
}

int openDirectory(const std::string& path) {
    if (fires(Op::OpenDir))
        return -1;
    int fd;
    do
        fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd >= 0)
        rememberDirectory(fd, path);
    return fd;
}

// Unlike openDirectory(), this refuses a name that is itself a symbolic link, so going down name
// by name does not leave the tree through a link.
int openDirectoryAt(int dirFd, const std::string& name) {
    if (fires(Op::OpenDir))
        return -1;
    int fd;
    do
        fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    // Stored under the joined path, so that directories opened inside this one get whole paths in
    // turn.
    if (fd >= 0)
        rememberDirectory(fd, pathIn(dirFd, name));
    return fd;
}

// Counterpart of openDirectory() and openDirectoryAt(): plain close() would leave the path in the
// table. It takes no part in the faults and reports no result, and since it may change errno, a
// caller that needs errno saves it first.
void closeDirectory(int fd) {
    forgetDirectory(fd);
    ::close(fd);
}

int openAt(int dirFd, const std::string& name, int flags, mode_t mode) {
    if (openTrace)
        openTrace(pathIn(dirFd, name), flags);
    if (fires(Op::Open))
        return -1;
    int fd;
    do
        fd = ::openat(dirFd, name.c_str(), flags | O_CLOEXEC, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

int statAt(int dirFd, const std::string& name, struct stat* status, bool followLinks) {
    if (fires(Op::Stat))
        return -1;
    return ::fstatat(dirFd, name.c_str(), status, followLinks ? 0 : AT_SYMLINK_NOFOLLOW);
}

int renameAt(int dirFd, const std::string& from, const std::string& to) {
    if (fires(Op::Rename))
        return -1;
    return ::renameat(dirFd, from.c_str(), dirFd, to.c_str());
}

// Swaps the two entries in one step, so neither name is missing at any moment. Both must exist.
int exchangeAt(int dirFd, const std::string& first, const std::string& second) {
    if (fires(Op::Rename))
        return -1;
    return ::renameat2(dirFd, first.c_str(), dirFd, second.c_str(), RENAME_EXCHANGE);
}

int linkAt(int dirFd, const std::string& from, const std::string& to) {
    if (fires(Op::Link))
        return -1;
    return ::linkat(dirFd, from.c_str(), dirFd, to.c_str(), 0);
}

int unlinkAt(int dirFd, const std::string& name) {
    if (fires(Op::Unlink))
        return -1;
    return ::unlinkat(dirFd, name.c_str(), 0);
}

bool readDirectory(int dirFd, std::vector<DirectoryEntry>& entries) {
    entries.clear();
    bool ok = readDirectory(dirFd, [&](std::string_view name, unsigned char type) {
        entries.push_back({std::string(name), type});
    });
    // A failure can come after some entries were delivered. They are dropped so that a partial
    // listing is not taken for a whole one, and errno is kept across the clean-up.
    if (!ok) {
        int error = errno;
        entries.clear();
        errno = error;
    }
    return ok;
}

// Hands over names as the kernel lists them, unsorted and without "." and "..". The name points
// into the local buffer, which the next batch overwrites, so take must copy what it keeps. On
// false, take may already have been given part of the directory.
bool readDirectory(int dirFd,
                   const std::function<void(std::string_view name, unsigned char type)>& take) {
    if (fires(Op::ReadDir))
        return false;
    // Aligned for dirent64 because the records are read in place.
    alignas(dirent64) char buffer[32768];
    for (;;) {
        ssize_t n = ::getdents64(dirFd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        for (ssize_t at = 0; at < n;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
            // Records vary in length, so the step comes from the record itself. It is taken before
            // the dot test, whose continue would otherwise meet the same record for ever.
            at += entry->d_reclen;
            const char* name = entry->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
                continue;
            take(name, entry->d_type);
        }
    }
}

// Makes one successful system read at most, so fewer bytes than asked do not mean the end of the
// file, as they may with read(); 0 does, when count is not zero.
ssize_t readOnce(int fd, void* buffer, size_t count) {
    if (fires(Op::Read))
        return -1;
    ssize_t n;
    do
        n = ::read(fd, buffer, count);
    while (n < 0 && errno == EINTR);
    return n;
}

// Makes changes to the directory's entries, such as a rename, durable. It goes through this
// namespace's open, fsync and close, so it counts against the faults of all three. The result and
// errno are those of the fsync; a failed close is not reported.
int syncDirectory(const std::string& path) {
    int fd = open(path, O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return -1;
    int result = fsync(fd);
    int error = errno;
    close(fd);
    errno = error;
    return result;
}

// Reads the attribute of the path itself, not of a link's target.
int getxattr(const std::string& path, const char* name, std::string& value) {
    value.clear();
    if (fires(Op::GetXattr))
        return -1;
    // The size asked first can be outgrown by a writer in between: then ask again.
    for (;;) {
        ssize_t size = ::lgetxattr(path.c_str(), name, nullptr, 0);
        if (size < 0)
            return -1;
        value.resize(static_cast<size_t>(size));
        ssize_t got = ::lgetxattr(path.c_str(), name, value.data(), value.size());
        if (got >= 0) {
            // The value may also have shrunk since its size was asked: with 10 bytes announced and
            // 6 received, the string is cut to 6. If it grew to 14, the call fails with ERANGE and
            // the loop asks for the size again.
            value.resize(static_cast<size_t>(got));
            return 0;
        }
        if (errno != ERANGE)
            return -1;
    }
}

// Flags of 0 create the attribute or replace its value. Like getxattr(), it does not follow a
// link.
int setxattr(const std::string& path, const char* name, std::string_view value) {
    if (fires(Op::SetXattr))
        return -1;
    return ::lsetxattr(path.c_str(), name, value.data(), value.size(), 0);
}

} // namespace hostio
