#include "dosfs/replace.h"

#include "dosfs/detail/file_target.h"
#include "dosfs/directory.h"
#include "dosfs/drives.h"
#include "dosfs/host_io.h"
#include "dosfs/names.h"
#include "dosfs/read_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <unistd.h>

namespace dos {
namespace {

using detail::directoryOf;
using detail::followLinkFrom;
using detail::isMissingError;
using detail::takeShownSpelling;

std::string baseNameOf(const std::string& hostPath) {
    return hostPath.substr(hostPath.rfind('/') + 1);
}

// A name no listing shows, for a file beside `base`.
std::string hiddenName(const std::string& base, const char* kind) {
    static std::mt19937 random{std::random_device{}()};
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".%s%08x", kind, static_cast<unsigned>(random()));
    return "." + base + suffix;
}

// Removes a stale file of a name about to be created; the name itself goes, never what
// it may link to.
bool clearName(int dirFd, const std::string& name) {
    return hostio::unlinkAt(dirFd, name) == 0 || errno == ENOENT;
}

int createExclusive(int dirFd, const std::string& name, mode_t mode) {
    return hostio::openAt(dirFd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, mode);
}

// The process's own user and group, asked once: a replaced file of another owner is given
// back to that owner.
uid_t effectiveUser() {
    static const uid_t user = ::geteuid();
    return user;
}

gid_t effectiveGroup() {
    static const gid_t group = ::getegid();
    return group;
}

// Syncs a directory, so that the renames in it reach the disk: by its descriptor when it
// is open, else by its path.
int syncDirectoryOf(int dirFd, const std::string& dirPath) {
    return dirFd == AT_FDCWD ? hostio::syncDirectory(dirPath) : hostio::fsync(dirFd);
}

} // namespace

std::string Replacement::Step::path(const std::string& name) const {
    if (dirFd == AT_FDCWD)
        return name;
    return dirPath == "/" ? "/" + name : dirPath + "/" + name;
}

std::string Replacement::Step::nameHere(const std::string& name) const {
    if (dirFd != AT_FDCWD)
        return name;
    return dirPath == "/" ? "/" + name : dirPath + "/" + name;
}

Replacement::~Replacement() {
    if (m_open) {
        hostio::close(m_open->fd);
        hostio::unlinkAt(m_open->step.dirFd, m_open->step.temp);
    }
    for (const Step& step : m_steps)
        if (!step.placed) {
            hostio::unlinkAt(step.dirFd, step.temp);
            if (step.listing && !step.hiddenTemp)
                step.listing->removed(step.temp);
        }
}

bool Replacement::fail(const std::string& path, int error, ReplaceStage stage) {
    m_reason = std::strerror(error);
    m_error = path + ": " + m_reason;
    m_failedStage = stage;
    return false;
}

bool Replacement::stage(std::string_view dosPath, std::string_view bytes, std::string_view newName,
                        std::string_view oldName) {
    Step step;
    return stepOf(dosPath, newName, oldName, step) && stageAt(std::move(step), bytes, true);
}

bool Replacement::begin(std::string_view dosPath) {
    Step step;
    return stepOf(dosPath, {}, {}, step) && open(std::move(step), true);
}

bool Replacement::write(std::string_view bytes) {
    if (!m_open || m_open->error != 0)
        return false;
    errno = 0;
    ssize_t written = hostio::write(m_open->fd, bytes.data(), bytes.size());
    if (written >= 0 && static_cast<size_t>(written) < bytes.size() && errno == 0)
        errno = ENOSPC;
    if (written == static_cast<ssize_t>(bytes.size()))
        return true;
    m_open->error = errno ? errno : EIO;
    return false;
}

bool Replacement::end() {
    if (!m_open)
        return false;
    OpenStep open = std::move(*m_open);
    m_open.reset();
    Step& step = open.step;
    int error = open.error;
    auto check = [&](bool ok) {
        if (!ok && error == 0)
            error = errno ? errno : EIO;
        return ok;
    };
    if (error == 0 && step.existed) {
        const struct stat& old = open.old;
        // Owner and group first: a change of owner may clear the set-id bits of the mode.
        if ((old.st_uid != effectiveUser() || old.st_gid != effectiveGroup()) &&
            hostio::fchown(open.fd, old.st_uid, old.st_gid) != 0 && errno != EPERM)
            check(false);
        if (error == 0)
            check(hostio::fchmod(open.fd, old.st_mode & 07777) == 0);
    }
    if (error == 0)
        check(hostio::fsync(open.fd) == 0);
    if (hostio::close(open.fd) != 0)
        check(false);
    if (error != 0) {
        hostio::unlinkAt(step.dirFd, step.temp);
        // Told of the file the user knows: its new content could not be written.
        return fail(step.path(step.target), error, ReplaceStage::Write);
    }
    if (step.backup.empty())
        step.hiddenBackup = true;
    m_steps.push_back(std::move(step));
    return true;
}

bool Replacement::stepOf(std::string_view dosPath, std::string_view newName,
                         std::string_view oldName, Step& step) {
    ResolvedPath target;
    if (!resolve(dosPath, target))
        return fail(std::string(dosPath), target.error ? target.error : ENOENT);
    takeShownSpelling(target);
    if (target.error != 0)
        return fail(target.host, target.error);
    if (target.isDirectory)
        return fail(target.host, EISDIR);
    step.dirPath = directoryOf(target.host);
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
    return true;
}

bool Replacement::stage(Directory& directory, std::string_view name, std::string_view bytes,
                        std::string_view newName, std::string_view oldName,
                        const FileAccess& access) {
    Directory::Found target = directory.findShown(name);
    if (!directory.isOpen())
        return fail(directory.pathOf(target.name), directory.error() ? directory.error() : ENOENT);
    if (target.error != 0)
        return fail(directory.pathOf(target.name), target.error);
    if (target.isDirectory)
        return fail(directory.pathOf(target.name), EISDIR);
    Step step;
    step.listing = &directory;
    step.dirFd = directory.fd();
    step.dirPath = directory.host();
    step.target = target.name;
    step.existed = target.exists;
    // A read through a link told of the link's file; the link itself is looked at again.
    if (target.exists && target.type != DT_LNK)
        step.access = access;
    struct Beside {
        std::string_view name;
        std::string* spelling;
        bool* mayBeThere;
    };
    for (Beside beside : {Beside{newName, &step.temp, &step.tempMayBeThere},
                          Beside{oldName, &step.backup, &step.backupMayBeThere}}) {
        if (beside.name.empty())
            continue;
        Directory::Found found = directory.find(beside.name);
        if (found.error != 0)
            return fail(directory.pathOf(found.name), found.error);
        if (found.isDirectory) {
            fail(directory.pathOf(found.name), EISDIR);
            // Told beside the file it stands in for, whose name is not this one.
            m_reason = viewName(found.name) + " is a directory";
            return false;
        }
        *beside.spelling = found.name;
        *beside.mayBeThere = found.exists;
    }
    return stageAt(std::move(step), bytes, true);
}

bool Replacement::stageHost(const std::string& hostPath, std::string_view bytes) {
    std::string dir = directoryOf(hostPath);
    struct stat status;
    if (hostio::stat(dir, &status) != 0 && (errno != ENOENT || hostio::mkdir(dir, 0777) != 0))
        return fail(dir, errno);
    Step step;
    step.dirPath = dir;
    step.target = hostPath;
    step.existed = hostio::stat(hostPath, &status) == 0;
    if (!step.existed && !isMissingError(errno))
        return fail(hostPath, errno);
    return stageAt(std::move(step), bytes, false);
}

bool Replacement::stageAt(Step step, std::string_view bytes, bool onDriveOnly) {
    if (!open(std::move(step), onDriveOnly))
        return false;
    static_cast<void>(write(bytes));
    return end();
}

bool Replacement::open(Step step, bool onDriveOnly) {
    struct stat old {};
    if (step.existed && step.access.known) {
        // What the read's own status of the file found: a regular file, no link.
        old.st_mode = step.access.mode;
        old.st_uid = step.access.owner;
        old.st_gid = step.access.group;
    } else if (step.existed) {
        if (hostio::statAt(step.dirFd, step.target, &old, false) != 0)
            return fail(step.path(step.target), errno);
        if (S_ISLNK(old.st_mode)) {
            std::string real, reason;
            int error;
            if (!followLinkFrom(step.path(step.target), old, onDriveOnly, real, error, reason)) {
                if (!reason.empty()) {
                    m_error = step.path(step.target) + ": " + reason;
                    m_reason = reason;
                }
                return reason.empty() ? fail(step.path(step.target), error) : false;
            }
            // A link's file is replaced where it lives, by names of its own directory: a
            // rename only stays whole within one directory's file system.
            step.listing = nullptr;
            step.dirFd = AT_FDCWD;
            step.dirPath = directoryOf(real);
            step.target = real;
            step.temp.clear();
            step.backup.clear();
            step.tempMayBeThere = step.backupMayBeThere = true;
            if (hostio::stat(step.target, &old) != 0)
                return fail(step.target, errno);
        }
        if (S_ISDIR(old.st_mode))
            return fail(step.path(step.target), EISDIR);
    }
    int fd = -1;
    step.hiddenTemp = step.temp.empty();
    if (!step.hiddenTemp) {
        if (step.tempMayBeThere && !clearName(step.dirFd, step.temp))
            return fail(step.path(step.temp), errno);
        fd = createExclusive(step.dirFd, step.temp, 0666);
        // A stale one that came after the listing.
        if (fd < 0 && errno == EEXIST && !step.tempMayBeThere) {
            if (!clearName(step.dirFd, step.temp))
                return fail(step.path(step.temp), errno);
            fd = createExclusive(step.dirFd, step.temp, 0666);
        }
        if (step.listing)
            step.listing->removed(step.temp); // a stale one is gone, the new one not listed
    } else {
        std::string base = baseNameOf(step.target);
        for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
            step.temp = step.nameHere(hiddenName(base, ""));
            fd = createExclusive(step.dirFd, step.temp, 0666);
            if (fd < 0 && errno != EEXIST)
                break;
        }
    }
    if (fd < 0)
        return fail(step.path(step.temp), errno);
    m_open = OpenStep{std::move(step), fd, old, 0};
    return true;
}

namespace {

// Where a swap of two names is not to be had (a file system without it, an old kernel), a
// second name of the old file stands in.
bool cannotExchange(int error) {
    return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP;
}

// A hard link keeps the old file under a second name; where the file system has no hard
// links (FAT on a removable disk), a synced copy does.
bool keepSecondName(int dirFd, const std::string& target, const std::string& path,
                    const std::string& backup) {
    if (hostio::linkAt(dirFd, target, backup) == 0)
        return true;
    if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP && errno != EMLINK)
        return false;
    std::string bytes;
    if (!readHostFile(path, bytes).ok())
        return false;
    int out = createExclusive(dirFd, backup, 0600);
    if (out < 0)
        return false;
    bool ok =
        hostio::write(out, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) &&
        hostio::fsync(out) == 0;
    ok = hostio::close(out) == 0 && ok;
    if (!ok)
        hostio::unlinkAt(dirFd, backup);
    return ok;
}

} // namespace

// Keeps the old file of a step under its backup name, or a hidden one where it has none.
bool Replacement::backUp(Step& step) {
    auto keep = [&] {
        step.backedUp =
            keepSecondName(step.dirFd, step.target, step.path(step.target), step.backup);
        return step.backedUp;
    };
    if (step.hiddenBackup) {
        for (int attempt = 0; attempt < 16; ++attempt) {
            step.backup = step.nameHere(hiddenName(baseNameOf(step.target), "old"));
            if (keep() || errno != EEXIST)
                break;
        }
        return step.backedUp;
    }
    // A stale one is removed first; one that came after the listing, once it is met.
    if (step.backupMayBeThere && !clearName(step.dirFd, step.backup))
        return false;
    if (keep() || errno != EEXIST || step.backupMayBeThere)
        return step.backedUp;
    return clearName(step.dirFd, step.backup) && keep();
}

void Replacement::rollBack() {
    for (auto step = m_steps.rbegin(); step != m_steps.rend(); ++step) {
        if (step->placed) {
            if (step->exchanged) {
                // Swapped back, the new file is the one under the temporary name; where
                // the swap fails, that name holds the old file and stays.
                if (hostio::exchangeAt(step->dirFd, step->temp, step->target) == 0)
                    hostio::unlinkAt(step->dirFd, step->temp);
                step->exchanged = false;
            } else if (step->backedUp) {
                hostio::renameAt(step->dirFd, step->backup, step->target);
            } else {
                hostio::unlinkAt(step->dirFd, step->target);
            }
            syncDirectoryOf(step->dirFd, step->dirPath);
            step->placed = step->backedUp = false;
        } else {
            hostio::unlinkAt(step->dirFd, step->temp);
        }
        if (step->backedUp)
            hostio::unlinkAt(step->dirFd, step->backup);
        if (step->listing)
            step->listing->outOfDate();
    }
    m_steps.clear();
}

bool Replacement::commit() {
    // Files put in place together keep their old contents beside them until all are: a
    // failure on the way puts those back. The last one put in place needs none, as
    // a file replaced on its own needs none: its rename is all or nothing, and nothing
    // after it is undone. What failed is told once everything put in place so far is back
    // as it was.
    auto placingFailed = [&](int error, const std::string& path) {
        rollBack();
        return fail(path, error, ReplaceStage::Place);
    };
    for (Step& step : m_steps) {
        m_failedStep = static_cast<int>(&step - m_steps.data());
        if (step.existed && &step != &m_steps.back()) {
            // Swapped with its new file, the old file stays under the new one's name; a
            // file system that cannot swap gets a second name for it first.
            if (hostio::exchangeAt(step.dirFd, step.temp, step.target) == 0) {
                step.placed = step.exchanged = true;
                continue;
            }
            if (int error = errno; !cannotExchange(error))
                return placingFailed(error, step.path(step.target));
            if (!backUp(step)) {
                int error = errno;
                return placingFailed(error, step.path(step.backup));
            }
        }
        if (hostio::renameAt(step.dirFd, step.temp, step.target) != 0) {
            int error = errno;
            if (step.backedUp) {
                hostio::unlinkAt(step.dirFd, step.backup);
                step.backedUp = false;
            }
            return placingFailed(error, step.path(step.target));
        }
        step.placed = true;
    }
    m_failedStep = -1;
    // One sync of a directory carries every rename done in it.
    std::vector<const std::string*> synced;
    bool ok = true;
    for (const Step& step : m_steps) {
        if (std::any_of(synced.begin(), synced.end(),
                        [&](const std::string* dir) { return *dir == step.dirPath; }))
            continue;
        if (syncDirectoryOf(step.dirFd, step.dirPath) != 0 && ok) {
            ok = false;
            fail(step.dirPath, errno, ReplaceStage::Place);
        }
        synced.push_back(&step.dirPath);
    }
    // The second names go. A stale ".old" of a file replaced on its own goes too: a DOS
    // program leaves none.
    bool byPath = false;
    for (const Step& step : m_steps) {
        // A swapped file's old contents, under its new file's name since the swap.
        bool swappedGone = true;
        if (step.exchanged) {
            swappedGone = hostio::unlinkAt(step.dirFd, step.temp) == 0 || errno == ENOENT;
            if (!swappedGone)
                m_leftovers.push_back(step.path(step.temp) + ": " + std::strerror(errno));
        }
        bool backupGone = true;
        if (step.backedUp || (!step.hiddenBackup && step.backupMayBeThere)) {
            backupGone = hostio::unlinkAt(step.dirFd, step.backup) == 0 || errno == ENOENT;
            if (!backupGone)
                m_leftovers.push_back(step.path(step.backup) + ": " + std::strerror(errno));
        }
        if (!step.listing) {
            byPath = true;
            continue;
        }
        step.listing->added(step.target, DT_REG);
        if (!swappedGone && !step.hiddenTemp)
            step.listing->added(step.temp, DT_REG);
        if (!step.hiddenBackup) {
            if (backupGone)
                step.listing->removed(step.backup);
            else
                step.listing->added(step.backup, DT_REG);
        }
    }
    if (byPath)
        Directory::changedByPath();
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
    int result = hostio::unlink(resolved.host) == 0 ? 0 : -1;
    Directory::changedByPath();
    return result;
}

int rename(std::string_view from, std::string_view to) {
    ResolvedPath source, target;
    if (!resolve(from, source) || !source.exists || source.isDirectory || !resolve(to, target) ||
        target.isDirectory || source.drive != target.drive)
        return -1;
    int result = hostio::rename(source.host, target.host) == 0 ? 0 : -1;
    Directory::changedByPath();
    return result;
}

} // namespace dos
