#pragma once

// The one seam through which every host file operation of the DOS view passes.
// Tests arm faults here (ENOSPC, EIO, a short write) at the Nth call of an operation,
// so each failure path can be reached without a broken disk.

#include <dirent.h>
#include <functional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

namespace hostio {

enum class Op {
    Open,
    Read,
    Write,
    Close,
    Fsync,
    Rename,
    Link,
    Unlink,
    Stat,
    Mkdir,
    ReadDir,
    Chdir,
    Fstat,
    Fchmod,
    Fchown,
    OpenDir,
    Seek,
    GetXattr,
    SetXattr,
    Flock
};

struct Fault {
    Op op;
    int nth;         // the Nth call of op after arming fails (1 = the next one)
    int error;       // errno to report
    bool shortWrite; // a write transfers half its bytes and reports that count
};

void armFault(const Fault& fault);

// Called with the path of every file or directory opened, before the open; for tests
// that check which files a program touches and in what order. Null turns it off.
using OpenTrace = void (*)(const std::string& path, int flags);
void setOpenTrace(OpenTrace trace);
void clearFaults();

// Reads faults from QUILLMAR_FAULTS, a comma-separated list of op:nth:error,
// for example "write:2:ENOSPC,rename:1:EIO,write:1:short". A testing aid for whole
// programs; returns false and leaves nothing armed when the text is malformed.
[[nodiscard]] bool armFaultsFromEnvironment(std::string* error);

int open(const std::string& path, int flags, mode_t mode = 0666);
ssize_t read(int fd, void* buffer, size_t count);
// Writes all bytes unless the disk refuses; returns the count written or -1.
ssize_t write(int fd, const void* buffer, size_t count);
int close(int fd);
int fsync(int fd);
int rename(const std::string& from, const std::string& to);
int link(const std::string& from, const std::string& to);
int unlink(const std::string& path);
int stat(const std::string& path, struct stat* status);
int lstat(const std::string& path, struct stat* status);
int fstat(int fd, struct stat* status);
int fchmod(int fd, mode_t mode);
int fchown(int fd, uid_t owner, gid_t group);
// futimens(2), the access and modification times of an open file; fails as an fchmod does.
int futimens(int fd, const struct timespec times[2]);
// readlink(2) into target, and symlink(2); they fail as a stat and a link do.
int readLink(const std::string& path, std::string& target);
int symlink(const std::string& target, const std::string& path);
off_t lseek(int fd, off_t offset, int whence);
int mkdir(const std::string& path, mode_t mode = 0777);
// rmdir(2) of an empty directory; fails as an unlink does.
int removeDirectory(const std::string& path);
int chdir(const std::string& path);
// flock(2) of an open file or directory: LOCK_EX, LOCK_UN, with LOCK_NB where a caller must
// not block.
int flock(int fd, int operation);

// Names in a host directory, without "." and ".."; false, with errno set, when it cannot be
// opened or read to its end.
[[nodiscard]] bool readDirectory(const std::string& path, std::vector<std::string>& names);

// The same with what the directory itself says of each entry's type (DT_REG, DT_DIR,
// DT_LNK, or DT_UNKNOWN where the file system does not tell).
struct DirectoryEntry {
    std::string name;
    unsigned char type;
};
[[nodiscard]] bool readDirectory(const std::string& path, std::vector<DirectoryEntry>& entries);

// The calls on the names of an open directory, so that a program at work in one directory
// finds its path once and never walks it from "/" again. Each fails as the call of the
// path it stands for: openAt as an open, statAt as a stat, renameAt and exchangeAt as a
// rename, linkAt as a link and unlinkAt as an unlink. A name that is an absolute path, with
// AT_FDCWD for the directory, is that path. The open trace sees every name opened in a
// directory as the whole path.
//
// A directory is opened with openDirectory or openDirectoryAt, which fail as the opening
// of a listing does, and closed with closeDirectory, which never fails: closing a directory
// read loses nothing.
int openDirectory(const std::string& path);
// A name of dirFd that is a link, or no directory, is never opened.
int openDirectoryAt(int dirFd, const std::string& name);
void closeDirectory(int fd);
int openAt(int dirFd, const std::string& name, int flags, mode_t mode = 0666);
// followLinks false: the link itself, as lstat.
int statAt(int dirFd, const std::string& name, struct stat* status, bool followLinks);
int renameAt(int dirFd, const std::string& from, const std::string& to);
// Swaps what two names of one directory lead to, in one step (renameat2 with
// RENAME_EXCHANGE); EINVAL where the file system cannot.
int exchangeAt(int dirFd, const std::string& first, const std::string& second);
int linkAt(int dirFd, const std::string& from, const std::string& to);
int unlinkAt(int dirFd, const std::string& name);
// The entries of an open directory from where its descriptor stands (its start, when just
// opened) to its end; false, with errno set, when the reading fails on the way.
[[nodiscard]] bool readDirectory(int dirFd, std::vector<DirectoryEntry>& entries);
// The same, each entry given to `take` as it is read, so that a caller keeping some of them
// in a form of its own never holds the whole listing twice. After a failure `take` may have
// seen a part of the listing.
[[nodiscard]] bool
readDirectory(int dirFd,
              const std::function<void(std::string_view name, unsigned char type)>& take);
// One read. Of a regular file it gives fewer bytes than asked for only at the file's end,
// so a file whose size is known is read whole by one call.
ssize_t readOnce(int fd, void* buffer, size_t count);

// Syncs a directory so that a rename in it reaches the disk.
int syncDirectory(const std::string& path);

// An extended attribute of the file or directory itself, never of where a link leads (the
// user namespace has none on links). getxattr gives 0 with the whole value, or -1 with
// errno: ENODATA where the file has no such attribute, ENOTSUP where its file system keeps
// none at all.
int getxattr(const std::string& path, const char* name, std::string& value);
int setxattr(const std::string& path, const char* name, std::string_view value);

} // namespace hostio
