// quillnotes orphans: records of note files whose entry is gone (renamed or moved by another
// program), and --attach to give such a note to the entry that now holds the file.

#include "commands.h"
#include "commit_notes.h"
#include "dosfs/host_io.h"
#include "dosfs/names.h"
#include "messages.h"
#include "notefiles/note_edit.h"
#include "output.h"
#include "record_name.h"
#include "walk.h"

#include <sys/stat.h>
#include <unordered_set>

namespace {

// What a directory holds, for telling which records still have their entry.
class EntriesPresent {
  public:
    EntriesPresent(const Place& place, const Listing& listing)
        : m_place(place), m_listing(listing) {
        for (const ListedEntry& entry : listing.entries)
            m_records.insert(foldedName(recordName(entry)));
    }

    // A record has its entry when an entry of its name (without regard to case, as the
    // programs match) and kind is there, shown or left out as a case variant. The parent's
    // "[..]" always has; a name no entry can have ("a/b") never.
    bool hasEntry(std::string_view record) const {
        if (record == "[..]" || record == "[.]")
            return true;
        if (m_records.contains(foldedName(record)))
            return true;
        std::string disk = notefiles::diskName(record);
        if (disk.empty())
            return false;
        bool directory = record.front() == '[';
        if (dos::isVisibleName(disk)) {
            for (const std::string& variant : m_listing.caseVariantsLeftOut)
                if (dos::equalFolded(variant, disk))
                    return true;
            return false;
        }
        // A name the view hides is not in the listing: the host is asked.
        struct stat status;
        return hostio::stat(m_place.host + "/" + disk, &status) == 0 &&
               S_ISDIR(status.st_mode) == directory;
    }

  private:
    const Place& m_place;
    const Listing& m_listing;
    std::unordered_set<std::string> m_records;
};

// Finds a record by the name the user typed: exactly, else without regard to case; a name
// typed with blanks is the view's name with "␣".
std::size_t findRecord(const notefiles::NoteFileEdit& notes, std::string_view typed) {
    std::string name = dos::viewName(typed);
    std::size_t folded = notefiles::NoteFileEdit::npos;
    for (std::size_t i = 0; i < notes.count(); ++i) {
        if (notes.removed(i))
            continue;
        if (notes.name(i) == name)
            return i;
        if (folded == notefiles::NoteFileEdit::npos && dos::equalFolded(notes.name(i), name))
            folded = i;
    }
    return folded;
}

int AttachNote(const Place& place, std::string_view oldName, std::string newName, bool force) {
    Listing listing;
    std::string reason, bytes;
    if (!listPlace(place, listing, reason)) {
        ReportFailure("cannot list " + place.host, reason);
        return ExitCode();
    }
    dos::ReadResult read = readNoteFile(place, listing, bytes);
    if (!read.ok()) {
        ReportFailure(read.missing() ? place.host : "cannot read " + read.host,
                      read.missing() ? "no note file here" : read.reason);
        return ExitCode();
    }
    notefiles::NoteFileEdit notes(std::move(bytes));
    std::size_t old = findRecord(notes, oldName);
    if (old == notefiles::NoteFileEdit::npos) {
        ReportFailure(std::string(oldName), "no record of this name in " + read.host);
        return ExitCode();
    }
    if (EntriesPresent(place, listing).hasEntry(notes.name(old))) {
        ReportFailure(std::string(oldName), "its entry is there; a note moves between "
                                            "entries with get and set");
        return ExitCode();
    }
    if (newName.size() > 2 && newName.front() == '[' && newName.back() == ']')
        newName = newName.substr(1, newName.size() - 2);
    if (newName.find_first_of("/\\") != std::string::npos) {
        ReportFailure(newName, "not a name of an entry of " + place.host);
        return ExitCode();
    }
    EntryRef target;
    if (!EntryFinder().find(dosChild(place, dos::viewName(newName)), target, reason)) {
        ReportFailure(newName, reason);
        return ExitCode();
    }
    std::string name = recordName(target.entry);
    notefiles::OwnedElsewhere owned = notefiles::ownedByCaseVariants(listing.caseVariantsLeftOut);
    std::size_t record = notes.find(name, owned);
    if (record != notefiles::NoteFileEdit::npos && !notes.note(record).empty() && !force) {
        ReportFailure(newName, "it has a note already (--force replaces it): " +
                                   std::string(notes.note(record)));
        return ExitCode();
    }
    std::string note(notes.note(old));
    if (record != notefiles::NoteFileEdit::npos)
        notes.setNote(record, note);
    else
        notes.add(name, note);
    notes.remove(old);
    if (!CommitNotes(place, notes, read.identity, owned, reason))
        ReportFailure("the note was not moved", reason);
    return ExitCode();
}

} // namespace

int ListOrphans(const Arguments& args) {
    const std::vector<std::string>& attach = args.optionValues("--attach");
    if (args.operands().size() > 1)
        return UsageError("orphans takes one directory");
    if (!attach.empty() && args.has("--recursive"))
        return UsageError("--attach works in one directory, not with -r");
    if (args.has("--force") && attach.empty())
        return UsageError("--force goes with --attach");
    Place top;
    if (!TargetDirectory(args.operands(), top))
        return ExitCode();
    if (!attach.empty())
        return AttachNote(top, attach[0], attach[1], args.has("--force"));

    const bool dosPaths = args.has("--dos");
    ResultOutput out;
    std::string bytes;
    walkDirectories(top, args.has("--recursive"), [&](const Place& place, const Listing& listing) {
        dos::ReadResult read = readNoteFile(place, listing, bytes);
        if (read.unreadable()) {
            ReportFailure("cannot read " + read.host, read.reason);
            return;
        }
        if (!read.ok())
            return;
        notefiles::NoteFileEdit notes(std::move(bytes));
        EntriesPresent present(place, listing);
        // A record that stands for nothing holds nothing worth giving back: only notes are
        // listed, and of records of one name the first, which the programs read.
        std::unordered_set<std::string> listed;
        for (std::size_t i = 0; i < notes.count(); ++i) {
            if (notes.note(i).empty() || present.hasEntry(notes.name(i)) ||
                !listed.insert(foldedName(notes.name(i))).second)
                continue;
            out.path(dosPaths ? place.dos : place.host);
            out.put('\t');
            out.note(notes.name(i));
            out.put('\t');
            out.note(notes.note(i));
            out.put('\n');
        }
        bytes.clear();
    });
    out.finish();
    return ExitCode();
}
