// quillnotes get and set: one entry's note, read or written.

#include "commands.h"
#include "commit_notes.h"
#include "messages.h"
#include "notefiles/note_edit.h"
#include "output.h"
#include "record_name.h"

// Entries are taken one at a time: one that fails is told and counted and gets no line in the
// output, and the rest are still printed. The exit code is then 1.
int GetNotes(const Arguments& args) {
    const std::vector<std::string>& operands = args.operands();
    if (operands.empty())
        return UsageError("get needs a file or directory");
    // Of several entries each line names the entry first, as the user typed it.
    const bool named = operands.size() > 1;
    ResultOutput out;
    EntryFinder finder;
    for (const std::string& typed : operands) {
        EntryRef found;
        std::string error, bytes;
        if (!finder.find(typed, found, error)) {
            ReportFailure(typed, error);
            continue;
        }
        dos::ReadResult read = readNoteFile(found.parent, *found.listing, bytes);
        // A missing note file does not count as unreadable, so an entry in a directory without one
        // gets past this and prints as an empty note.
        if (read.unreadable()) {
            ReportFailure("cannot read " + read.host, read.reason);
            continue;
        }
        notefiles::NoteFileEdit notes(std::move(bytes));
        std::size_t record =
            notes.find(recordName(found.entry),
                       notefiles::ownedByCaseVariants(found.listing->caseVariantsLeftOut));
        if (named) {
            out.path(typed);
            out.put('\t');
        }
        // No record and a record with an empty note look alike here: an empty line, or the name
        // and a TAB when several entries were given.
        out.note(record == notefiles::NoteFileEdit::npos ? "" : notes.note(record));
        out.put('\n');
    }
    out.finish();
    return ExitCode();
}

int SetNote(const Arguments& args) {
    const std::vector<std::string>& operands = args.operands();
    if (operands.size() != 2)
        return UsageError("set takes a file or directory and its note");
    const std::string& typed = operands[0];
    const std::string& note = operands[1];
    // A note of two lines is no note at all, as a malformed import is none: a bad operand.
    if (std::string problem = notefiles::noteLineProblem(note); !problem.empty()) {
        // Warn leaves the failure count alone, since 2 is returned outright instead of ExitCode's
        // 0 or 1.
        Warn("the note for " + typed, problem + "; nothing was changed");
        return kExitUsage;
    }
    // A note that is one line and still refused is a failed entry and not a bad command line, so
    // this ends with 1.
    if (std::string problem = notefiles::noteProblem(note); !problem.empty()) {
        ReportFailure(typed, problem);
        return ExitCode();
    }
    EntryRef found;
    std::string error, bytes;
    if (!EntryFinder().find(typed, found, error)) {
        ReportFailure(typed, error);
        return ExitCode();
    }
    // Notes that could not be read are never written over.
    dos::ReadResult read = readNoteFile(found.parent, *found.listing, bytes);
    if (read.unreadable()) {
        ReportFailure("cannot read " + read.host, read.reason + "; the note was not saved");
        return ExitCode();
    }
    notefiles::NoteFileEdit notes(std::move(bytes));
    std::string name = recordName(found.entry);
    notefiles::OwnedElsewhere owned =
        notefiles::ownedByCaseVariants(found.listing->caseVariantsLeftOut);
    std::size_t record = notes.find(name, owned);
    // An empty note empties a record that exists but leaves it in place; where there is none,
    // nothing is added, so set FILE "" makes no blank record.
    if (record != notefiles::NoteFileEdit::npos)
        notes.setNote(record, note);
    else if (!note.empty())
        notes.add(name, note);
    if (!CommitNotes(found.parent, notes, read.identity, owned, error))
        ReportFailure("the note was not saved", error);
    return ExitCode();
}
