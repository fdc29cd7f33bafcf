#pragma once

// Sharing notes with another store of file comments (descript.ion, an extended attribute),
// both ways, one directory at a time. Nothing is deleted on either side, and the note file
// stays the reference: for each entry the directory shows,
//   - a note (not empty) goes to the other store where that holds none or another text,
//     unless the store cannot hold it whole (reported by the store, and nothing written);
//   - an empty or missing note takes the other store's comment, cut to 80 characters
//     (never inside a character), while the other store keeps it whole;
// so a comment cut in the note file is no difference, and a second run changes nothing.
// Comments come in as one line: their line breaks become blanks.

#include "command_line.h"
#include "notefiles/note_edit.h"
#include "places.h"
#include "record_name.h"

#include <optional>
#include <string>

class CommentStore {
  public:
    virtual ~CommentStore() = default;
    // Reads what the store holds for a directory; false, after reporting why, where it
    // cannot be read, and then nothing of the directory changes.
    virtual bool open(const Place& place, const Listing& listing) = 0;
    // Whether an entry takes part: one that can hold no comment in this store, or whose
    // comment cannot be read (reported), is passed over. Asked before comment().
    virtual bool holds(const Place& place, const ListedEntry& entry) = 0;
    // An entry's comment as UTF-8 text; nullopt where it has none.
    virtual std::optional<std::string> comment(const Place& place, const ListedEntry& entry) = 0;
    virtual void setComment(const Place& place, const ListedEntry& entry,
                            const std::string& text) = 0;
    // Puts the directory's changes in place, and with them the note file's where it changed.
    // The note file was read as `readAs`; its changes and the store's go to disk together.
    virtual void close(const Place& place, const Listing& listing,
                       const notefiles::NoteFileEdit& notes, const dos::FileIdentity& readAs) = 0;
};

// Brings the notes of the directory, and with -r of the tree, and the store into agreement.
void SyncDirectories(const Place& top, bool recursive, CommentStore& store);
