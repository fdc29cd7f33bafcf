// quillnotes find: the entries of a tree whose note or name holds a text.

#include "commands.h"
#include "common/case_fold.h"
#include "dosfs/names.h"
#include "messages.h"
#include "notefiles/note_edit.h"
#include "output.h"
#include "record_name.h"
#include "walk.h"

namespace {

// The name as the host spells it, without a copy where it holds no blank.
bool nameHolds(const FoldedSearch& search, std::string_view name) {
    if (name.find(dos::kBlankShown) == std::string_view::npos)
        return search.foundIn(name);
    return search.foundIn(dos::hostName(name));
}

} // namespace

// Each directory's listing drives the search and its note file is only looked up, so a record
// whose entry is not listed is never printed.
int FindNotes(const Arguments& args) {
    const std::vector<std::string>& operands = args.operands();
    if (operands.empty() || operands.size() > 2)
        return UsageError(operands.empty() ? "find needs the text to look for"
                                           : "find takes the text and one directory");
    Place top;
    // The count check above keeps begin() + 1 valid; with the text alone this list is empty.
    if (!TargetDirectory({operands.begin() + 1, operands.end()}, top))
        return kExitFindError;
    const bool dosPaths = args.has("--dos");
    const bool pathsOnly = args.has("--paths");
    // A host path can hold a line feed but no NUL, so --null with --paths keeps such a path in one
    // piece.
    const char lineEnd = args.has("--null") ? '\0' : '\n';
    FoldedSearch search(operands[0]);
    ResultOutput out;
    std::string bytes;
    bool found = false;
    walkDirectories(top, true, [&](const Place& place, const Listing& listing) {
        dos::ReadResult read = readNoteFile(place, listing, bytes);
        // The names are still searched; only the notes of this directory are not known.
        if (read.unreadable())
            ReportFailure("cannot read " + read.host, read.reason);
        notefiles::NoteFileEdit notes(std::move(bytes));
        for (const ListedEntry& entry : listing.entries) {
            std::size_t record = notes.find(
                recordName(entry), notefiles::ownedByCaseVariants(listing.caseVariantsLeftOut));
            // An entry with no record counts as having an empty note, so its name can still match.
            std::string_view note =
                record == notefiles::NoteFileEdit::npos ? "" : notes.note(record);
            // The note is searched only if the name does not match.
            if (!nameHolds(search, entry.name) && !search.foundIn(note))
                continue;
            found = true;
            out.path(dosPaths ? dosChild(place, entry.name) : hostChild(place, entry.name));
            if (!pathsOnly) {
                out.put('\t');
                out.note(note);
            }
            out.put(lineEnd);
        }
        // The move above left the string's content unspecified; clearing it gives the next
        // directory's read an empty one.
        bytes.clear();
    });
    out.finish();
    // A failure outranks matches, even those already printed, so an incomplete search does not end
    // as kExitNothingFound.
    if (ExitCode() != kExitDone)
        return kExitFindError;
    return found ? kExitDone : kExitNothingFound;
}
