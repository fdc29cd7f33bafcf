#include "dosfs/host_io.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace hostio {
namespace {

struct Armed {
    Fault fault;
    int callsLeft;
};

std::vector<Armed> armed;
OpenTrace openTrace = nullptr;

// Counts the call against every armed fault of its kind; true when one fires now.
// A fired fault is spent. shortWrite tells the caller to transfer half its bytes.
bool fires(Op op, bool* shortWrite = nullptr) {
    for (auto it = armed.begin(); it != armed.end(); ++it) {
        if (it->fault.op != op || --it->callsLeft > 0)
            continue;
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

bool parseOp(std::string_view name, Op& op) {
    static const struct {
        const char* name;
        Op op;
    } ops[] = {{"open", Op::Open},   {"read", Op::Read},       {"write", Op::Write},
               {"close", Op::Close}, {"fsync", Op::Fsync},     {"rename", Op::Rename},
               {"link", Op::Link},   {"unlink", Op::Unlink},   {"stat", Op::Stat},
               {"mkdir", Op::Mkdir}, {"readdir", Op::ReadDir}, {"chdir", Op::Chdir},
               {"fstat", Op::Fstat}, {"fchmod", Op::Fchmod},   {"fchown", Op::Fchown},
               {"opendir", Op::OpenDir}, {"seek", Op::Seek},
               {"getxattr", Op::GetXattr}, {"setxattr", Op::SetXattr}};
    for (const auto& entry : ops)
        if (name == entry.name) {
            op = entry.op;
            return true;
        }
    return false;
}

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
    else if (name == "short") {
        error = 0;
        shortWrite = true;
    } else
        return false;
    return true;
}

} // namespace

void armFault(const Fault& fault) {
    armed.push_back({fault, fault.nth});
}

void setOpenTrace(OpenTrace trace) {
    openTrace = trace;
}

void clearFaults() {
    armed.clear();
}

bool armFaultsFromEnvironment(std::string* error) {
    const char* text = std::getenv("QUILLMAR_FAULTS");
    if (!text || !*text)
        return true;
    std::vector<Fault> faults;
    std::string_view rest = text;
    while (!rest.empty()) {
        std::string_view item = rest.substr(0, rest.find(','));
        rest.remove_prefix(item.size() < rest.size() ? item.size() + 1 : item.size());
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
    if (openTrace)
        openTrace(path, flags);
    if (fires(Op::Open))
        return -1;
    int fd;
    do
        fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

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
    if (fires(Op::Write, &shortWrite) && !shortWrite)
        return -1;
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
    if (shortWrite)
        errno = ENOSPC;
    return static_cast<ssize_t>(done);
}

int close(int fd) {
    if (fires(Op::Close)) {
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

int chdir(const std::string& path) {
    if (fires(Op::Chdir))
        return -1;
    return ::chdir(path.c_str());
}

bool readDirectory(const std::string& path, std::vector<DirectoryEntry>& entries) {
    entries.clear();
    if (fires(Op::OpenDir))
        return false;
    DIR* dir = ::opendir(path.c_str());
    if (!dir)
        return false;
    // A fault of the listing stands for a read that fails on the way, after the open.
    bool failing = fires(Op::ReadDir);
    int failure = errno;
    // readdir tells the end of the directory from a failure only by errno.
    for (;;) {
        errno = 0;
        dirent* entry = failing ? nullptr : ::readdir(dir);
        if (failing)
            errno = failure;
        if (!entry) {
            int error = errno;
            ::closedir(dir);
            if (error != 0)
                entries.clear();
            errno = error;
            return error == 0;
        }
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        entries.push_back({entry->d_name, entry->d_type});
    }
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
            value.resize(static_cast<size_t>(got));
            return 0;
        }
        if (errno != ERANGE)
            return -1;
    }
}

int setxattr(const std::string& path, const char* name, std::string_view value) {
    if (fires(Op::SetXattr))
        return -1;
    return ::lsetxattr(path.c_str(), name, value.data(), value.size(), 0);
}

} // namespace hostio
