#include "mergator/sync.h"

#include "dosfs/commit.h"
#include "dosfs/directory.h"
#include "dosfs/drives.h"
#include "dosfs/names.h"
#include "dosfs/read_file.h"
#include "dosfs/replace.h"
#include "mergator/messages.h"
#include "notefiles/folderly_file.h"
#include "notefiles/merge.h"

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace {

// The names of one directory's file set, looked up in the directory's one listing: the
// FOLDERLY file's base name with ".dat", ".new" and ".old", and "quillmar" with the same.
struct FileSet {
    std::string folderlyDat, folderlyNew, folderlyOld;
    std::string noteDat = "quillmar.dat", noteNew = "quillmar.new", noteOld = "quillmar.old";

    explicit FileSet(std::string_view directory) {
        std::string base = notefiles::folderlyBaseName(directory);
        folderlyDat = base + ".dat";
        folderlyNew = base + ".new";
        folderlyOld = base + ".old";
    }
};

// A file of the set, whole, when it is there. Both are read before anything is written, so
// a file that cannot be read stops the directory before any of it changes.
struct Input {
    explicit Input(std::string& room) : bytes(room) {}
    std::string& bytes; // the run's room for the file, read into afresh
    bool present = false;
    dos::FileIdentity identity;
    dos::FileAccess access;

    std::optional<std::string_view> view() const {
        return present ? std::optional<std::string_view>(bytes) : std::nullopt;
    }
};

// Reads one file of the set; false, with the directory failed and the reason said, when it
// is there but cannot be read.
bool ReadInput(RunState& run, dos::Directory& directory, const std::string& name, Input& input) {
    dos::ReadResult result = dos::readFile(directory, name, input.bytes);
    input.present = result.ok();
    input.identity = result.identity;
    input.access = result.access;
    if (!result.unreadable())
        return true;
    ReportFailure("cannot read " + result.host, result.reason);
    run.dirFailed = 1;
    return false;
}

// C:\WORK\SUB\ is the directory C:\WORK\SUB, while C:\ stays C:\.
void DropTrailingBackslash(RunState& run) {
    std::size_t last = run.targetDir.view().rfind('\\');
    if (last != std::string_view::npos && last + 1 == run.targetDir.size() && last > 0 &&
        run.targetDir[last - 1] != ':')
        run.targetDir.cut(last);
}

// The note file is put in place first, then the FOLDERLY file. A failure on the way puts
// back whatever was put in place, so both keep their old content; a kill between the two
// renames leaves the note file new and the FOLDERLY file old, each whole, which the next
// run brings into agreement. A file whose new content is what it holds already is left
// alone. The commit merges again what another program changed since the files were read.
bool ReplaceFiles(RunState& run, dos::Directory& directory, const std::vector<dos::CommitFile>& set,
                  const Input& note, const Input& folderly, notefiles::MergedFiles& merged,
                  std::size_t& keptOut) {
    std::vector<dos::KnownFile> known = {{note.view(), note.identity, note.access},
                                         {folderly.view(), folderly.identity, folderly.access}};
    bool first = true;
    auto change = [&](const dos::FileContents& now) {
        if (!first) {
            merged = notefiles::mergeNoteFiles(now[0], now[1]);
            // Its names are views of `now`, which ends with the commit: only their
            // count is kept for the report.
            keptOut = merged.keptOutOfFolderly.size();
        }
        first = false;
        // The new files are the commit's from here: moved, as a list in braces would
        // copy them.
        dos::FileContents wanted(2);
        wanted[0] = std::move(merged.noteFile);
        wanted[1] = std::move(merged.folderlyFile);
        return wanted;
    };
    // By reference: the function the commit is given holds it with no allocation.
    dos::CommitResult result =
        dos::commit(directory, run.targetDir.view(), set, std::ref(change), &known);
    for (const std::string& leftover : result.leftovers)
        ReportFailure("cannot remove " + leftover, "");
    if (!result.leftovers.empty())
        run.dirFailed = 1;
    if (result.ok)
        return true;
    if (result.failedFile < 0) {
        ReportFailure(result.error, "");
        return false;
    }
    // Only a new file that could not be made is one that "cannot be created"; a full disk
    // or a failed rename is told by its reason alone. Either names the file the user
    // knows, never the temporary beside it.
    if (result.failedStage == dos::ReplaceStage::Create)
        std::fputs(result.failedFile == 0 ? "Cannot create new QUILLMAR file.\n"
                                          : "Cannot create new FOLDERLY file.\n",
                   stderr);
    const std::string& name = set[static_cast<std::size_t>(result.failedFile)].name;
    ReportFailure(dos::viewName(directory.findShown(name).name) + " in " +
                      std::string(run.targetDir.view()),
                  result.reason);
    return false;
}

} // namespace

void SyncDirectory(RunState& run) {
    if (run.targetDir.empty() && !SetTargetDir(run, dos::getcwd())) {
        run.failDirectory();
        return;
    }
    // A directory that cannot be opened is told as its files are read.
    dos::Directory directory;
    static_cast<void>(directory.open(run.targetDir));
    SyncDirectory(run, directory);
}

void SyncDirectory(RunState& run, dos::Directory& directory) {
    FileSet files(run.targetDir);
    DropTrailingBackslash(run);
    run.startDirectory();

    // The note file is read as bytes: a note may hold any byte but NUL, and a Ctrl-Z or CR
    // in one must not end or change the records after it.
    Input note(run.noteBytes), folderly(run.folderlyBytes);
    if (!ReadInput(run, directory, files.noteDat, note) ||
        !ReadInput(run, directory, files.folderlyDat, folderly))
        return;
    if (!note.present && !folderly.present) {
        if (!run.walkAll) {
            std::fputs("Nothing to do\n", stderr);
            // A directory that is not there was named already; one that is tells what was
            // looked for, since its FOLDERLY file's name comes from its own.
            if (directory.isOpen())
                std::fprintf(stderr, "(looked for %s and %s in %s)\n", files.noteDat.c_str(),
                             Printable(files.folderlyDat).c_str(),
                             Printable(run.targetDir.view()).c_str());
            run.dirFailed = 1;
        }
        return;
    }
    ++run.syncCount;

    // Most directories of a tree are in agreement: the new files are made only where they
    // differ from the old.
    notefiles::MergedFiles merged;
    bool changes =
        notefiles::mergeChangesFiles(note.view(), folderly.view(), merged.keptOutOfFolderly);
    if (changes)
        merged = notefiles::mergeNoteFiles(note.view(), folderly.view());
    std::vector<dos::CommitFile> set = {{files.noteDat, files.noteNew, files.noteOld},
                                        {files.folderlyDat, files.folderlyNew, files.folderlyOld}};
    std::size_t kept = merged.keptOutOfFolderly.size();
    if ((changes || dos::hasLeftovers(directory, set)) &&
        !ReplaceFiles(run, directory, set, note, folderly, merged, kept))
        run.dirFailed = 1;
    // Of a directory that failed, nothing was kept anywhere new.
    if (kept > 0 && !run.dirFailed) {
        std::fprintf(stderr,
                     "%s: %zu name%s that the FOLDERLY file cannot hold kept in the QUILLMAR file "
                     "only.\n",
                     Printable(run.targetDir.view()).c_str(), kept, kept == 1 ? "" : "s");
    }
}

bool SetTargetDir(RunState& run, std::string_view path) {
    if (!decltype(run.targetDir)::fits(path)) {
        std::fprintf(stderr, "Path too long (more than %zu characters): %s\n",
                     decltype(run.targetDir)::capacity, Printable(path).c_str());
        return false;
    }
    run.targetDir = path;
    return true;
}
