#pragma once

// An entry of a directory moved, copied or removed together with its notes, so that a note
// follows its file instead of staying behind as an orphan that mergator keeps for good.
//
// Under the locks of both directories (taken in the order of their device and inode, so two
// movers never wait on each other) the file operation is done first, then the destination's
// note files are committed, then the source's. A step that fails undoes those before it: the
// entry and its note end up both where they were or both where they went. Where the host
// leaves no way back, the result says where each of them is.
//
// The FOLDERLY file of either directory follows mergator's rules: the entry's line leaves
// the source's file and goes into the destination's, where there is one (never made anew),
// so that the next mergator run does not bring the old name back. A new name that the
// FOLDERLY columns cannot hold gets no line there. Where a FOLDERLY file is there, the record
// is written as mergator writes it, so that a directory in agreement stays so. A directory
// that goes to a new name takes its own FOLDERLY file along to the name that the new one
// gives it, under its lock, as a step of the move undone with the others.

#include "dosfs/directory.h"

#include <string>
#include <string_view>
#include <vector>

namespace notefiles {

enum class EntryAction { Move, Copy, Remove };

struct EntryMoveOptions {
    bool replace = false;   // an entry of the new name is replaced, with its record (mv -f)
    bool recursive = false; // a directory may be copied or removed (cp -r, rm -r)
};

struct EntryMoveResult {
    enum class Outcome {
        Done,
        Refused, // nothing was touched: the entry, the name or the request is not possible
        Failed,  // a step failed and every step before it was undone
        Parted,  // a step failed and could not be undone: error says where each now is
    };
    Outcome outcome = Outcome::Refused;
    // Why, for the user: for Refused the reason alone (the caller names the entry and where
    // it was to go), otherwise what failed with its paths.
    std::string error;
    bool exists = false; // Refused because newName exists and replace was not asked for
    // The destination's FOLDERLY file (host path) where the entry had a line that the new
    // name does not fit the columns of: a move took the line out of the source's file and
    // none was added. Empty when the line followed, or there was none.
    std::string folderlyLineDropped;
    // Files that stayed beside the notes and could not be removed, each with its reason.
    std::vector<std::string> leftovers;

    bool ok() const { return outcome == Outcome::Done; }
};

// Moves (copies, removes) the entry `name` of `from`, spelled as the DOS view shows it
// ("My␣Letters", a directory without its brackets), to `newName` in `to` (null or `from`
// for the same directory). `shownFrom` and `shownTo` are the directories' DOS paths: they
// name the FOLDERLY files and the directories in messages and locks. For Remove, `to`,
// `shownTo` and `newName` are not used. An existing `newName` is refused unless
// options.replace; a name the view hides or the note file cannot hold, the directory's own
// note files, and a directory moved or copied into itself are refused before anything is
// touched.
[[nodiscard]] EntryMoveResult moveEntry(EntryAction action, dos::Directory& from,
                                        std::string_view shownFrom, std::string_view name,
                                        dos::Directory* to, std::string_view shownTo,
                                        std::string_view newName,
                                        const EntryMoveOptions& options = {});

} // namespace notefiles
