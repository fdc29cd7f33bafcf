/*
 * Copies and deletes whole trees on the host by recursion. copyEntry first makes sure that nothing
 * stands at the destination, then copyTree looks at what the source is: a link is made anew, a
 * regular file goes to copyFile, and a directory is made, filled by recursion and only then given
 * its final mode. The first step to fail stops the work and leaves "path: reason" in the caller's
 * error string. copyEntry then hands the partial copy to removeEntry, which empties directories
 * before removing them.
 */
#include "dosfs/entry_files.h"

#include "dosfs/host_io.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <vector>

namespace dos {
namespace {

std::string failure(const std::string& path, int error) {
    return path + ": " + std::strerror(error);
}

// The times, owner and group of the original, kept by a move; an owner the process may not
// give is passed over, as mv passes it over.
bool keepAttributesOf(int fd, const struct stat& original) {
    // futimens takes the access time first, then the modification time.
    const struct timespec times[2] = {original.st_atim, original.st_mtim};
    return (hostio::fchown(fd, original.st_uid, original.st_gid) == 0 || errno == EPERM) &&
           hostio::futimens(fd, times) == 0;
}

bool copyFile(const std::string& from, const std::string& to, const struct stat& original,
              bool keepAttributes, std::string& error) {
    const mode_t mode = original.st_mode;
    int in = hostio::open(from, O_RDONLY);
    if (in < 0) {
        error = failure(from, errno);
        return false;
    }
    // O_EXCL makes this fail if something took the name after copyEntry looked, so an existing
    // file is never truncated. The mask drops the file type bits: 0100644 becomes 0644.
    int out = hostio::open(to, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, mode & 07777);
    if (out < 0) {
        error = failure(to, errno);
        static_cast<void>(hostio::close(in));
        return false;
    }
    bool ok = true;
    char buffer[65536];
    for (;;) {
        ssize_t got = hostio::read(in, buffer, sizeof buffer);
        if (got < 0) {
            error = failure(from, errno);
            ok = false;
            break;
        }
        if (got == 0)
            break;
        // A short count is a failure too, reported as ENOSPC when errno holds nothing.
        if (hostio::write(out, buffer, static_cast<std::size_t>(got)) != got) {
            error = failure(to, errno ? errno : ENOSPC);
            ok = false;
            break;
        }
    }
    // The umask took bits from the mode the file was made with; the copy has the original's.
    if (ok && (hostio::fchmod(out, mode & 07777) != 0 ||
               (keepAttributes && !keepAttributesOf(out, original)) || hostio::fsync(out) != 0)) {
        error = failure(to, errno);
        ok = false;
    }
    // A close may report a write that failed late, so it counts, but it must not replace an
    // earlier error.
    if (hostio::close(out) != 0 && ok) {
        error = failure(to, errno);
        ok = false;
    }
    static_cast<void>(hostio::close(in));
    return ok;
}

// `asItIs`: a link is copied as a link, not followed.
bool copyTree(const std::string& from, const std::string& to, bool asItIs, bool keepAttributes,
              std::string& error) {
    struct stat status;
    // Only the entry copyEntry was given can be followed, as the recursion below passes true for
    // asItIs. The link branch is therefore reached only through lstat.
    if ((asItIs ? hostio::lstat(from, &status) : hostio::stat(from, &status)) != 0) {
        error = failure(from, errno);
        return false;
    }
    if (S_ISLNK(status.st_mode)) {
        std::string target;
        if (hostio::readLink(from, target) != 0) {
            error = failure(from, errno);
            return false;
        }
        if (hostio::symlink(target, to) != 0) {
            error = failure(to, errno);
            return false;
        }
        return true;
    }
    if (S_ISREG(status.st_mode))
        return copyFile(from, to, status, keepAttributes, error);
    if (!S_ISDIR(status.st_mode)) {
        error = from + ": neither a file nor a directory";
        return false;
    }
    std::vector<hostio::DirectoryEntry> entries;
    // Listed before the new directory is made: copying /a to /a/b does not find b among the
    // entries of /a.
    if (!hostio::readDirectory(from, entries)) {
        error = failure(from, errno);
        return false;
    }
    // Owner write and search permission are needed to fill it; a source of mode 0555 would
    // otherwise stop its own copy.
    if (hostio::mkdir(to, 0700) != 0) {
        error = failure(to, errno);
        return false;
    }
    for (const hostio::DirectoryEntry& entry : entries)
        if (!copyTree(from + "/" + entry.name, to + "/" + entry.name, true, keepAttributes, error))
            return false;
    // Made for the owner alone while it filled, so nobody saw it half made; its times last,
    // since filling it changed them.
    int fd = hostio::openDirectory(to);
    bool ok = fd >= 0 && hostio::fchmod(fd, status.st_mode & 07777) == 0 &&
              (!keepAttributes || keepAttributesOf(fd, status));
    // Taken before the close below, which could change errno.
    if (!ok)
        error = failure(to, errno);
    if (fd >= 0)
        hostio::closeDirectory(fd);
    return ok;
}

} // namespace

bool copyEntry(const std::string& from, const std::string& to, std::string& error, bool asMove) {
    // Whatever stands at `to` is another's and is never removed below.
    struct stat status;
    // lstat also sees a link whose target is gone, so such a name counts as taken. Only ENOENT
    // lets the copy start; an error such as EACCES leaves it unknown whether the name is free.
    int there = hostio::lstat(to, &status);
    if (there == 0 || errno != ENOENT) {
        error = failure(to, there == 0 ? EEXIST : errno);
        return false;
    }
    if (copyTree(from, to, asMove, asMove, error))
        return true;
    // The cleanup gets its own string, so that the caller still reads why the copy failed.
    std::string ignored;
    static_cast<void>(removeEntry(to, ignored));
    return false;
}

bool removeEntry(const std::string& path, std::string& error) {
    struct stat status;
    // lstat makes a link to a directory go to unlink below: the link is removed and the tree it
    // points to stays.
    if (hostio::lstat(path, &status) != 0) {
        error = failure(path, errno);
        return false;
    }
    if (S_ISDIR(status.st_mode)) {
        std::vector<hostio::DirectoryEntry> entries;
        if (!hostio::readDirectory(path, entries)) {
            error = failure(path, errno);
            return false;
        }
        for (const hostio::DirectoryEntry& entry : entries)
            if (!removeEntry(path + "/" + entry.name, error))
                return false;
        // Works only on an empty directory, hence the entries go first.
        if (hostio::removeDirectory(path) != 0) {
            error = failure(path, errno);
            return false;
        }
        return true;
    }
    if (hostio::unlink(path) != 0) {
        error = failure(path, errno);
        return false;
    }
    return true;
}

} // namespace dos
