#pragma once

// One commit for every writer of a directory's shared files (its note files, a
// descript.ion, a profile), so that two programs at work in one directory never lose each
// other's changes, as git's lockfile does it:
//
//   1. take the directory's lock: an advisory lock (flock) on the directory itself, which
//      adds no name to it and which the kernel drops with the process that held it, so a
//      killed writer never blocks the next; a writer that must wait says so after a second
//      and gives up after a bound, having changed nothing;
//   2. read every file of the set as it stands (or check that a file the caller read is
//      still the one read: device, inode, size and modification time);
//   3. let the change make the new contents from what the files hold now: a writer's change
//      is a set of records changed, applied to whatever another writer left;
//   4. clear what a killed or failed writer of the set left (a ".new", an ".old", a hidden
//      temporary), which only the lock makes safe;
//   5. write the new contents beside, sync, check once more that no file changed since it
//      was read, rename, sync the directory; then release.
//
// Where the file system refuses the lock (some network file systems do), step 5's check
// still runs, and the moment between that check and the rename is the only one in which
// another writer's change can be lost; nothing is cleared there, since a writer at work
// cannot be told from one that was killed.

#include "dosfs/read_file.h"
#include "dosfs/replace.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

class Directory;

// The lock of a directory's shared files, held until release or the end of the object.
class DirectoryLock {
  public:
    DirectoryLock() = default;
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;
    ~DirectoryLock() { release(); }

    // Takes the lock of an open directory (shown to the user as `shownDir`). False, with
    // error naming the directory, when another program held it for the whole bound; true
    // when it is held, or when the file system keeps no such locks (refused()).
    [[nodiscard]] bool take(int dirFd, std::string_view shownDir, std::string& error);
    bool held() const { return m_fd >= 0 || m_nested; }
    bool refused() const { return m_refused; }
    void release();

  private:
    int m_fd = -1;
    bool m_refused = false;
    // The process holds the lock already, in a commit this one runs inside of (a save
    // while the window that saves is destroyed): it is not taken twice.
    bool m_nested = false;
    std::string m_dir;
};

// How long a writer waits for another to finish, and what it does after the first second:
// QUILLMAR_LOCK_WAIT_MS sets the bound (10 seconds unless set); a program with a screen of
// its own says that it waits in its own way (the default writes a line to standard error).
std::chrono::milliseconds lockWaitBound();
using LockWaitNotice = std::function<void(std::string_view shownDir)>;
void setLockWaitNotice(LockWaitNotice notice);

// A file of the set, by its name in the directory; newName and oldName are a DOS program's
// ".new" and ".old" beside it, empty for hidden temporaries.
struct CommitFile {
    std::string name, newName, oldName;
};

// The contents of the files of a set, in its order; nullopt for a file that is missing
// (as an input) or that stays as it is (as a result).
using FileContents = std::vector<std::optional<std::string>>;
using CommitChange = std::function<FileContents(const FileContents& now)>;

// A file the caller read already, as it read it: the commit reads it again only when it
// is no longer that file.
struct KnownFile {
    KnownFile() = default;
    KnownFile(std::optional<std::string_view> bytes, FileIdentity identity, FileAccess access = {})
        : bytes(bytes), identity(identity), access(access) {}

    std::optional<std::string_view> bytes; // what it held, the caller's until the commit ends
    FileIdentity identity;                 // not existing for a file that was missing
    FileAccess access;                     // as the read found it, where it knows
};

struct CommitResult {
    bool ok = false;      // every file holds what the change asked for
    bool written = false; // a file was replaced
    std::string error;    // what failed: the file and the reason
    // The file of the set whose new contents could not be written beside it or put in
    // place, or -1; where that failed, and the reason without a path, for a caller that
    // names the file as its user knows it.
    int failedFile = -1;
    ReplaceStage failedStage = ReplaceStage::Create;
    std::string reason;
    // Files that stayed beside the set and could not be removed, each with its reason.
    std::vector<std::string> leftovers;
};

// Commits a change to the files of an open directory by the steps above. The directory is
// listed (again, where a listing is out of date); `known`, when given, holds one entry for
// each file.
[[nodiscard]] CommitResult commit(Directory& directory, std::string_view shownDir,
                                  const std::vector<CommitFile>& files, const CommitChange& change,
                                  const std::vector<KnownFile>* known = nullptr);

// Whether a killed or failed writer left something of the set in the directory (as of its
// last listing), which a commit clears even when nothing else changes.
bool hasLeftovers(Directory& directory, const std::vector<CommitFile>& files);
// Clears what a killed or failed writer of the set left; only with the directory's lock
// held. Gives the files that could not be removed, each with the reason.
std::vector<std::string> clearLeftovers(Directory& directory, const std::vector<CommitFile>& files);

} // namespace dos
