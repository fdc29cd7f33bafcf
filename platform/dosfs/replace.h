#pragma once

// Replacing, deleting and renaming files through the DOS view. Every program writes a file
// with replaceFile (or a Replacement, for files that must change together); nothing else
// opens a file of the user's for writing.

#include "dosfs/read_file.h"

#include <fcntl.h>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace dos {

class Directory;

// Where replacing a file failed: making its new file beside it, writing that file's
// contents (a full disk), or putting it in place.
enum class ReplaceStage { Create, Write, Place };

// Puts new contents in place of files so that none is ever lost or half written. Each
// file is written to a temporary file beside the one it replaces (created with O_EXCL and
// O_NOFOLLOW after removing any stale one, never followed), synced, given the permission
// bits, owner and group of the old file (owner and group where the process may set them;
// a new file gets 0666 less the umask), then renamed over it, and the directory synced.
// A target that is a symbolic link stays a link: its file is replaced where it lives, but
// only when the link and the file have the same owner and the file lies on a drive.
// Every file staged in one Replacement changes, or none does: while they are put in place
// one after the other, each but the last is swapped with its new file in one step, so that
// its old contents stay under the temporary's name (or, where the file system cannot swap
// names, under a second name), which puts them back if a later one fails.
class Replacement {
  public:
    Replacement() = default;
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;
    // Removes every temporary file not put in place.
    ~Replacement();

    // Writes the new contents of a file given by its DOS path. newName and oldName, DOS
    // paths in the same directory, name the temporary file and the copy of the old file
    // kept while the set is put in place (a DOS program's ".new" and ".old"); left empty,
    // both are hidden names that no listing shows.
    [[nodiscard]] bool stage(std::string_view dosPath, std::string_view bytes,
                             std::string_view newName = {}, std::string_view oldName = {});
    // The same for a name of an open directory and names beside it, looked up in its
    // listing; the listing is told of what the commit changes. The directory must stay
    // open until the Replacement ends. `access`, where a read of the file just gave it,
    // spares another look at the file.
    [[nodiscard]] bool stage(Directory& directory, std::string_view name, std::string_view bytes,
                             std::string_view newName, std::string_view oldName,
                             const FileAccess& access = {});
    // The same for a host path; the directory is made when it is missing.
    [[nodiscard]] bool stageHost(const std::string& hostPath, std::string_view bytes);

    // stage(dosPath, bytes) for contents made piece by piece, too large to be held twice:
    // begin() makes the new file beside the target, each write() adds to it, end() stages
    // it. A piece that could not be written makes the later ones do nothing and end() fail,
    // telling that write's error. Destroyed before end(), the new file goes.
    [[nodiscard]] bool begin(std::string_view dosPath);
    bool write(std::string_view bytes);
    [[nodiscard]] bool end();

    // Puts every staged file in place; false, with every target as it was, when any
    // could not be.
    [[nodiscard]] bool commit();

    // What failed, for the user: the path and the reason.
    const std::string& error() const { return m_error; }
    // The same for a caller that names the file itself: the reason alone, the stage, and
    // for a failure of commit() the file's place among those staged (else -1).
    const std::string& reason() const { return m_reason; }
    ReplaceStage failedStage() const { return m_failedStage; }
    int failedStep() const { return m_failedStep; }
    // The second names a commit put in place but could not remove, each with the reason:
    // the new contents are in place, and the user is told what stayed beside them.
    const std::vector<std::string>& leftovers() const { return m_leftovers; }

  private:
    struct Step {
        // The directory of the names below: an open Directory, whose listing is told of
        // the changes, or none, and then the names are whole host paths.
        Directory* listing = nullptr;
        int dirFd = AT_FDCWD;
        std::string dirPath;
        std::string target; // the file replaced (a link's file, where it is a link)
        std::string temp;
        std::string backup; // the old file's second name while the set is put in place
        // Whether a stale file may hold the temporary's or the backup's name, to be removed
        // first: a listing tells; without one, the name is removed whether there or not.
        bool tempMayBeThere = true;
        bool backupMayBeThere = true;
        bool hiddenTemp = false;
        bool hiddenBackup = false;
        bool existed = false;
        // The old file's mode, owner and group as a read of it by this name found them.
        FileAccess access;
        bool placed = false;
        bool exchanged = false; // placed by a swap: the temporary's name holds the old file
        bool backedUp = false;

        // The host path of a name of the step, for messages.
        std::string path(const std::string& name) const;
        // A name in the step's directory as the calls on its descriptor take it.
        std::string nameHere(const std::string& name) const;
    };
    // The file a staged step writes, from its creation to its end().
    struct OpenStep {
        Step step;
        int fd;
        struct stat old; // the file replaced, where it existed
        int error;       // of the first write that failed
    };
    bool stepOf(std::string_view dosPath, std::string_view newName, std::string_view oldName,
                Step& step);
    bool stageAt(Step step, std::string_view bytes, bool onDriveOnly);
    bool open(Step step, bool onDriveOnly);
    bool backUp(Step& step);
    bool fail(const std::string& path, int error, ReplaceStage stage = ReplaceStage::Create);
    void rollBack();

    std::vector<Step> m_steps;
    std::optional<OpenStep> m_open;
    std::string m_error, m_reason;
    ReplaceStage m_failedStage = ReplaceStage::Create;
    int m_failedStep = -1;
    std::vector<std::string> m_leftovers;
};

// One file replaced on its own; error, when given, receives what failed.
[[nodiscard]] bool replaceFile(std::string_view dosPath, std::string_view bytes,
                               std::string* error = nullptr);
[[nodiscard]] bool replaceHostFile(const std::string& hostPath, std::string_view bytes,
                                   std::string* error = nullptr);

// 0 on success, -1 when the file is missing or cannot be deleted.
[[nodiscard]] int unlink(std::string_view dosPath);
// Renames a file within its drive; a target that exists under another case is replaced
// under its existing spelling. 0 on success, -1 on failure.
[[nodiscard]] int rename(std::string_view from, std::string_view to);

} // namespace dos
