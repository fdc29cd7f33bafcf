/*
 * Brings each directory's notes and the comments of a CommentStore into agreement, the note
 * winning where both hold text. For a directory, the note file is read, the store opened, its
 * entries compared, and the edited notes handed to store.close. An empty side is filled from the
 * other, so text removed from one side alone comes back.
 */
#include "sync.h"

#include "common/text.h"
#include "messages.h"
#include "notefiles/note_file.h"
#include "walk.h"

namespace {

// A comment as a note holds it: one line, ending at a NUL (which no note can hold).
std::string commentAsNote(std::string_view comment) {
    comment = comment.substr(0, comment.find('\0'));
    std::string line;
    line.reserve(comment.size());
    for (std::size_t i = 0; i < comment.size(); ++i) {
        // The LF of a pair gives the blank, so "a\r\nb" becomes "a b".
        if (comment[i] == '\r' && i + 1 < comment.size() && comment[i + 1] == '\n')
            continue;
        line += comment[i] == '\n' || comment[i] == '\r' ? ' ' : comment[i];
    }
    return toUtf8(line);
}

void SyncEntry(const Place& place, const Listing& listing, const ListedEntry& entry,
               notefiles::NoteFileEdit& notes, CommentStore& store) {
    std::string name = recordName(entry);
    std::size_t record =
        notes.find(name, notefiles::ownedByCaseVariants(listing.caseVariantsLeftOut));
    std::string note = record == notefiles::NoteFileEdit::npos ? "" : toUtf8(notes.note(record));
    std::optional<std::string> comment = store.comment(place, entry);
    std::string incoming = comment ? commentAsNote(*comment) : "";
    std::string_view cut = cutChars(incoming, notefiles::kNoteLimit);
    if (!note.empty()) {
        // Compared with the cut text: a comment longer than kNoteLimit whose start is the note
        // stays whole instead of being overwritten by its shortened form.
        if (!comment || note != cut)
            store.setComment(place, entry, note);
    } else if (!incoming.empty()) {
        // A record can exist with an empty note; it is filled in place.
        if (record == notefiles::NoteFileEdit::npos)
            notes.add(name, cut);
        else
            notes.setNote(record, cut);
    }
}

} // namespace

void SyncDirectories(const Place& top, bool recursive, CommentStore& store) {
    std::string bytes;
    walkDirectories(top, recursive, [&](const Place& place, const Listing& listing) {
        dos::ReadResult read = readNoteFile(place, listing, bytes);
        // Taken as empty, an unreadable file would let comments replace notes that could not be
        // seen.
        if (read.unreadable()) {
            ReportFailure("cannot read " + read.host,
                          read.reason + "; the directory is left as it is");
            return;
        }
        if (!store.open(place, listing))
            return;
        notefiles::NoteFileEdit notes(std::move(bytes));
        for (const ListedEntry& entry : listing.entries)
            if (store.holds(place, entry))
                SyncEntry(place, listing, entry, notes, store);
        store.close(place, listing, notes, read.identity);
        bytes.clear();
    });
}
