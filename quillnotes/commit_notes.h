#pragma once

// Every change quillnotes makes to a directory's note file goes through the one commit:
// under the directory's lock, the records it changed are made again on the file as it
// stands then, so that a note another program wrote meanwhile stays.

#include "notefiles/note_edit.h"
#include "places.h"

#include "dosfs/commit.h"

#include <functional>
#include <optional>
#include <string>

// Another file of the directory that changes with the note file, as one: its change is
// made anew from what it holds when the commit reads it.
struct CommittedBeside {
    dos::CommitFile file;
    dos::KnownFile known;
    bool changed = false; // whether it has changes to make
    std::function<std::optional<std::string>(const std::optional<std::string>& now)> change;
};

// Commits an edit of the note file of `place`, read as `readAs` (its identity then), with
// `beside` where another file changes with it, and `listed` where the directory was opened
// and listed already to find the entries. What stayed beside the files is named on standard
// error and counts as a failure; false, with error saying why, when nothing was changed.
bool CommitNotes(const Place& place, const notefiles::NoteFileEdit& notes,
                 const dos::FileIdentity& readAs, const notefiles::OwnedElsewhere& ownedElsewhere,
                 std::string& error, const CommittedBeside* beside = nullptr,
                 dos::Directory* listed = nullptr);
