#include "dosfs/files.h"

#include "dosfs/drives.h"
#include "dosfs/host_io.h"
#include "dosfs/names.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <unistd.h>

namespace dos {
namespace {

constexpr char kCtrlZ = 26;

std::string directoryOf(const std::string& hostPath) {
    auto slash = hostPath.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : hostPath.substr(0, slash);
}

std::string baseNameOf(const std::string& hostPath) {
    return hostPath.substr(hostPath.rfind('/') + 1);
}

bool isMissingError(int error) {
    return error == ENOENT || error == ENOTDIR;
}

// Where a host path really leads. A file that is no link leads to itself. A link is
// followed only when it and its file have one owner and, where asked, the file lies on a
// drive: otherwise another user's link could make the program read or overwrite a file
// it was never meant to touch. False with reason set (and error for a host error).
bool followLink(const std::string& host, bool onDriveOnly, std::string& real, int& error,
                std::string& reason) {
    struct stat link, file;
    error = 0;
    if (hostio::lstat(host, &link) != 0) {
        error = errno;
        return false;
    }
    real = host;
    if (!S_ISLNK(link.st_mode))
        return true;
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

ReadResult unreadable(const std::string& host, std::string reason) {
    return {ReadStatus::Unreadable, host, std::move(reason)};
}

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
    // O_NONBLOCK: a FIFO put where a file was expected must not hang the program; it is
    // refused below as no regular file. Reads of a regular file never see the flag.
    int fd = hostio::open(real, O_RDONLY | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) {
        if (isMissingError(errno))
            result.status = ReadStatus::Missing;
        else
            result = unreadable(host, std::strerror(errno));
        return -1;
    }
    struct stat status;
    if (hostio::fstat(fd, &status) != 0)
        result = unreadable(host, std::strerror(errno));
    else if (!S_ISREG(status.st_mode))
        result = unreadable(host, "it is not a regular file");
    else if (size)
        *size = static_cast<size_t>(status.st_size);
    if (!result.ok()) {
        hostio::close(fd);
        return -1;
    }
    return fd;
}

// Reads an opened file of the size its status gave to its end, and closes it.
void readAll(int fd, size_t size, ReadResult& result, std::string& bytes) {
    // One read of the whole file, and one more that finds its end (or what it grew by).
    size_t chunk = std::max<size_t>(size + 1, 4096);
    for (;;) {
        size_t have = bytes.size();
        bytes.resize(have + chunk);
        ssize_t n = hostio::read(fd, bytes.data() + have, chunk);
        if (n < 0) {
            result = unreadable(result.host, std::strerror(errno));
            bytes.clear();
            break;
        }
        bytes.resize(have + static_cast<size_t>(n));
        if (static_cast<size_t>(n) < chunk)
            break;
    }
    hostio::close(fd);
}

ReadResult readAt(const std::string& host, std::string& bytes, bool onDriveOnly) {
    bytes.clear();
    ReadResult result;
    size_t size = 0;
    int fd = openAt(host, onDriveOnly, result, &size);
    if (fd >= 0)
        readAll(fd, size, result, bytes);
    return result;
}

std::string hiddenName(const std::string& dir, const std::string& base, const char* kind) {
    static std::mt19937 random{std::random_device{}()};
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".%s%08x", kind, static_cast<unsigned>(random()));
    return (dir == "/" ? "/." : dir + "/.") + base + suffix;
}

// A hard link keeps the old file under a second name; where the file system has no hard
// links (FAT on a removable disk), a synced copy does.
bool keepSecondName(const std::string& from, const std::string& to) {
    if (hostio::link(from, to) == 0)
        return true;
    if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP && errno != EMLINK)
        return false;
    std::string bytes;
    if (!readAt(from, bytes, false).ok())
        return false;
    int out = hostio::open(to, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    if (out < 0)
        return false;
    bool ok = hostio::write(out, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) &&
              hostio::fsync(out) == 0;
    ok = hostio::close(out) == 0 && ok;
    if (!ok)
        hostio::unlink(to);
    return ok;
}

// Removes a stale file of a name about to be created; the name itself goes, never what
// it may link to.
bool clearName(const std::string& path) {
    return hostio::unlink(path) == 0 || errno == ENOENT;
}

} // namespace

namespace {

// Of files whose names differ only in case (quillmar.dat and QUILLMAR.DAT) the view shows
// the first in byte order, and a file it leaves out is never read or replaced: whichever
// spelling a program asks for, both programs use the same file. Only a name holding a
// small letter can have a variant before it, so only then is the directory read.
void takeShownSpelling(ResolvedPath& resolved) {
    if (!resolved.exists || resolved.names.empty())
        return;
    const std::string& name = resolved.names.back();
    if (std::none_of(name.begin(), name.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
        return;
    std::string dir = directoryOf(resolved.host);
    std::vector<std::string> entries;
    if (!hostio::readDirectory(dir, entries)) {
        resolved.error = errno ? errno : EIO;
        return;
    }
    const std::string* first = &name;
    for (const std::string& entry : entries)
        if (entry < *first && equalFolded(entry, name) && isVisibleName(entry))
            first = &entry;
    if (first == &name)
        return;
    std::string shown = *first;
    resolved.names.back() = shown;
    resolved.host = (dir == "/" ? "/" : dir + "/") + shown;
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

ReadResult readHostFile(const std::string& hostPath, std::string& bytes) {
    return readAt(hostPath, bytes, false);
}

std::string fromDosText(std::string_view bytes) {
    bytes = bytes.substr(0, bytes.find(kCtrlZ));
    std::string text;
    text.reserve(bytes.size());
    for (char c : bytes)
        if (c != '\r')
            text += c;
    return text;
}

std::string toDosText(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size() + text.size() / 64);
    for (char c : text) {
        if (c == '\n')
            bytes += '\r';
        bytes += c;
    }
    return bytes;
}

Replacement::~Replacement() {
    for (const Step& step : m_steps)
        if (!step.placed)
            hostio::unlink(step.temp);
}

bool Replacement::fail(const std::string& path, int error) {
    m_error = path + ": " + std::strerror(error);
    return false;
}

bool Replacement::stage(std::string_view dosPath, std::string_view bytes, std::string_view newName,
                        std::string_view oldName) {
    ResolvedPath target;
    if (!resolve(dosPath, target))
        return fail(std::string(dosPath), target.error ? target.error : ENOENT);
    takeShownSpelling(target);
    if (target.error != 0)
        return fail(target.host, target.error);
    if (target.isDirectory)
        return fail(target.host, EISDIR);
    Step step;
    step.target = target.host;
    step.existed = target.exists;
    for (auto [name, path] : {std::pair{newName, &step.temp}, std::pair{oldName, &step.backup}}) {
        if (name.empty())
            continue;
        ResolvedPath resolved;
        if (!resolve(name, resolved) || resolved.error != 0)
            return fail(std::string(name), resolved.error ? resolved.error : ENOENT);
        if (resolved.isDirectory)
            return fail(resolved.host, EISDIR);
        *path = resolved.host;
    }
    return stageAt(std::move(step), bytes, true);
}

bool Replacement::stageHost(const std::string& hostPath, std::string_view bytes) {
    std::string dir = directoryOf(hostPath);
    struct stat status;
    if (hostio::stat(dir, &status) != 0 && (errno != ENOENT || hostio::mkdir(dir, 0777) != 0))
        return fail(dir, errno);
    Step step;
    step.target = hostPath;
    step.existed = hostio::stat(hostPath, &status) == 0;
    if (!step.existed && !isMissingError(errno))
        return fail(hostPath, errno);
    return stageAt(std::move(step), bytes, false);
}

bool Replacement::stageAt(Step step, std::string_view bytes, bool onDriveOnly) {
    struct stat old;
    if (step.existed) {
        std::string real, reason;
        int error;
        if (!followLink(step.target, onDriveOnly, real, error, reason)) {
            if (!reason.empty())
                m_error = step.target + ": " + reason;
            return reason.empty() ? fail(step.target, error) : false;
        }
        if (real != step.target) {
            // A link's file is replaced where it lives, by names of its own directory: a
            // rename only stays whole within one directory's file system.
            step.target = real;
            step.temp.clear();
            step.backup.clear();
        }
        if (hostio::stat(step.target, &old) != 0)
            return fail(step.target, errno);
        if (S_ISDIR(old.st_mode))
            return fail(step.target, EISDIR);
    }
    std::string dir = directoryOf(step.target), base = baseNameOf(step.target);
    int fd = -1;
    if (!step.temp.empty()) {
        if (!clearName(step.temp))
            return fail(step.temp, errno);
        fd = hostio::open(step.temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
    } else {
        for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
            step.temp = hiddenName(dir, base, "");
            fd = hostio::open(step.temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
            if (fd < 0 && errno != EEXIST)
                break;
        }
    }
    if (fd < 0)
        return fail(step.temp, errno);

    std::string failedPath;
    int error = 0;
    auto check = [&](bool ok) {
        if (!ok && error == 0) {
            error = errno ? errno : EIO;
            failedPath = step.temp;
        }
        return ok;
    };
    errno = 0;
    ssize_t written = hostio::write(fd, bytes.data(), bytes.size());
    if (written >= 0 && static_cast<size_t>(written) < bytes.size() && errno == 0)
        errno = ENOSPC;
    check(written == static_cast<ssize_t>(bytes.size()));
    if (error == 0 && step.existed) {
        // Owner and group first: a change of owner may clear the set-id bits of the mode.
        if ((old.st_uid != ::geteuid() || old.st_gid != ::getegid()) &&
            hostio::fchown(fd, old.st_uid, old.st_gid) != 0 && errno != EPERM)
            check(false);
        if (error == 0)
            check(hostio::fchmod(fd, old.st_mode & 07777) == 0);
    }
    if (error == 0)
        check(hostio::fsync(fd) == 0);
    if (hostio::close(fd) != 0)
        check(false);
    if (error != 0) {
        hostio::unlink(step.temp);
        return fail(failedPath, error);
    }
    if (step.backup.empty())
        step.hiddenBackup = true;
    m_steps.push_back(std::move(step));
    return true;
}

void Replacement::rollBack() {
    for (auto step = m_steps.rbegin(); step != m_steps.rend(); ++step) {
        if (step->placed) {
            if (step->backedUp)
                hostio::rename(step->backup, step->target);
            else
                hostio::unlink(step->target);
            hostio::syncDirectory(directoryOf(step->target));
            step->placed = step->backedUp = false;
        } else {
            hostio::unlink(step->temp);
        }
        if (step->backedUp)
            hostio::unlink(step->backup);
    }
    m_steps.clear();
}

bool Replacement::commit() {
    // A file replaced on its own needs no second name: its rename is all or nothing.
    bool needBackups = m_steps.size() > 1;
    for (Step& step : m_steps) {
        if (step.existed && (needBackups || !step.hiddenBackup)) {
            for (int attempt = 0; attempt < 16; ++attempt) {
                if (step.hiddenBackup)
                    step.backup = hiddenName(directoryOf(step.target), baseNameOf(step.target),
                                             "old");
                else if (!clearName(step.backup))
                    break;
                if (keepSecondName(step.target, step.backup)) {
                    step.backedUp = true;
                    break;
                }
                if (errno != EEXIST || !step.hiddenBackup)
                    break;
            }
            if (!step.backedUp) {
                int error = errno;
                std::string path = step.backup;
                rollBack();
                return fail(path, error);
            }
        }
        if (hostio::rename(step.temp, step.target) != 0) {
            int error = errno;
            std::string path = step.target;
            if (step.backedUp) {
                hostio::unlink(step.backup);
                step.backedUp = false;
            }
            rollBack();
            return fail(path, error);
        }
        step.placed = true;
    }
    // One sync of a directory carries every rename done in it.
    std::vector<std::string> synced;
    bool ok = true;
    for (const Step& step : m_steps) {
        std::string dir = directoryOf(step.target);
        if (std::find(synced.begin(), synced.end(), dir) != synced.end())
            continue;
        if (hostio::syncDirectory(dir) != 0 && ok) {
            ok = false;
            fail(dir, errno);
        }
        synced.push_back(dir);
    }
    for (const Step& step : m_steps)
        if (step.backedUp)
            hostio::unlink(step.backup);
    m_steps.clear();
    return ok;
}

bool replaceFile(std::string_view dosPath, std::string_view bytes, std::string* error) {
    Replacement replacement;
    bool ok = replacement.stage(dosPath, bytes) && replacement.commit();
    if (!ok && error)
        *error = replacement.error();
    return ok;
}

bool replaceHostFile(const std::string& hostPath, std::string_view bytes, std::string* error) {
    Replacement replacement;
    bool ok = replacement.stageHost(hostPath, bytes) && replacement.commit();
    if (!ok && error)
        *error = replacement.error();
    return ok;
}

int unlink(std::string_view dosPath) {
    ResolvedPath resolved;
    if (!resolve(dosPath, resolved) || !resolved.exists || resolved.isDirectory)
        return -1;
    return hostio::unlink(resolved.host) == 0 ? 0 : -1;
}

int rename(std::string_view from, std::string_view to) {
    ResolvedPath source, target;
    if (!resolve(from, source) || !source.exists || source.isDirectory || !resolve(to, target) ||
        target.isDirectory || source.drive != target.drive)
        return -1;
    return hostio::rename(source.host, target.host) == 0 ? 0 : -1;
}

} // namespace dos
