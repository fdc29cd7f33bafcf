// quillnotes export and import: the notes of a directory or a tree as JSON Lines or CSV, and
// such a file applied back.

#include "commands.h"
#include "commit_notes.h"
#include "common/text.h"
#include "dosfs/drives.h"
#include "dosfs/host_io.h"
#include "dosfs/names.h"
#include "exchange_formats.h"
#include "messages.h"
#include "notefiles/note_edit.h"
#include "output.h"
#include "record_name.h"
#include "walk.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <unistd.h>

namespace {

// Standard input, read whole through the same seam as every file.
dos::ReadResult readStandardInput(std::string& bytes) {
    bytes.clear();
    char buffer[65536];
    for (;;) {
        ssize_t n = hostio::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0)
            return {dos::ReadStatus::Unreadable, "standard input", std::strerror(errno)};
        bytes.append(buffer, static_cast<std::size_t>(n));
        if (static_cast<std::size_t>(n) < sizeof buffer)
            return {dos::ReadStatus::Ok, "standard input", {}};
    }
}

// The file to import: standard input for "-", a DOS path for one with a drive letter, and
// otherwise a host path, which need not lie on a drive.
dos::ReadResult readInput(const std::string& typed, std::string& bytes) {
    if (typed == "-")
        return readStandardInput(bytes);
    if (typed.size() >= 2 && typed[1] == ':')
        return dos::readFile(typed, bytes);
    return dos::readHostFile(dos::absoluteHostPath(typed), bytes);
}

// An entry of the input placed on an entry of a directory.
struct Placed {
    const NoteLine* line;
    std::string_view typed; // the path it was placed by, in line
    ListedEntry entry;
};

struct DirectoryWork {
    Place place;
    std::shared_ptr<const Listing> listing;
    std::vector<Placed> entries;
    std::string refused; // why no entry of the directory is placed; empty where they are
};

void ReportUnplaced(const Placed& placed, std::string_view reason) {
    ReportFailure("line " + std::to_string(placed.line->line) + ": " + std::string(placed.typed),
                  reason);
}

// A note already there in other bytes (an old code page) is left as it is.
bool sameNote(std::string_view stored, std::string_view wanted) {
    return stored == wanted || toUtf8(stored) == wanted;
}

void ApplyToDirectory(const DirectoryWork& work) {
    std::string bytes;
    dos::ReadResult read = readNoteFile(work.place, *work.listing, bytes);
    if (read.unreadable()) {
        for (const Placed& placed : work.entries)
            ReportUnplaced(placed, "cannot read " + read.host + ": " + read.reason);
        return;
    }
    notefiles::NoteFileEdit notes(std::move(bytes));
    notefiles::OwnedElsewhere owned =
        notefiles::ownedByCaseVariants(work.listing->caseVariantsLeftOut);
    // An empty note empties the entry's, as set does; each one so lost is told with the
    // text it had, since a sheet of every entry holds many empty notes.
    std::vector<std::pair<const Placed*, std::string>> emptied;
    for (const Placed& placed : work.entries) {
        std::string name = recordName(placed.entry);
        const std::string& note = placed.line->note;
        std::size_t record = notes.find(name, owned);
        if (record != notefiles::NoteFileEdit::npos && !sameNote(notes.note(record), note)) {
            if (note.empty())
                emptied.emplace_back(&placed, toUtf8(notes.note(record)));
            notes.setNote(record, note);
        } else if (record == notefiles::NoteFileEdit::npos && !note.empty())
            notes.add(name, note);
    }
    std::string error;
    if (!CommitNotes(work.place, notes, read.identity, owned, error)) {
        for (const Placed& placed : work.entries)
            ReportUnplaced(placed, "not saved: " + error);
        return;
    }
    for (const auto& [placed, was] : emptied)
        Warn("line " + std::to_string(placed->line->line) + ": " + std::string(placed->typed),
             "its note \"" + was + "\" was emptied");
}

// The directory an import is sent to: relative row paths are taken against it, and unless
// told anywhere, entries are placed only in it and below it, so that a file from elsewhere
// cannot write the note file of any directory it names (/etc, for a row of /etc/passwd).
bool ImportTarget(const std::vector<std::string>& operands, bool anywhere,
                  std::optional<DirectoryTree>& tree) {
    Place top;
    if (!TargetDirectory({operands.begin() + 1, operands.end()}, top))
        return false;
    // Made the current directory of the current drive, for DOS and host paths alike.
    errno = 0;
    if (operands.size() > 1 && (dos::chdir(top.dos) != 0 || !dos::setdisk(top.drive))) {
        ReportFailure("cannot change to " + top.host,
                      errno ? std::strerror(errno) : "no such directory");
        return false;
    }
    std::string error;
    if (!anywhere && !tree.emplace().open(top, error)) {
        ReportFailure("cannot look at " + top.host, error);
        return false;
    }
    return true;
}

} // namespace

int ExportNotes(const Arguments& args) {
    if (args.has("--json") && args.has("--csv"))
        return UsageError("export writes JSON Lines or CSV, not both");
    Place top;
    if (args.operands().size() > 1)
        return UsageError("export takes one directory");
    if (!TargetDirectory(args.operands(), top))
        return ExitCode();
    const bool csv = args.has("--csv");
    // Every entry, for a sheet in which notes are filled in: an empty note that comes back
    // changes nothing.
    const bool all = args.has("--all");
    ResultOutput out;
    std::string text, bytes;
    if (csv) {
        appendCsvHeader(text);
        out.raw(text);
    }
    walkDirectories(top, args.has("--recursive"), [&](const Place& place, const Listing& listing) {
        dos::ReadResult read = readNoteFile(place, listing, bytes);
        if (read.unreadable()) {
            ReportFailure("cannot read " + read.host, read.reason);
            return;
        }
        notefiles::NoteFileEdit notes(std::move(bytes));
        notefiles::OwnedElsewhere owned =
            notefiles::ownedByCaseVariants(listing.caseVariantsLeftOut);
        for (const ListedEntry& entry : listing.entries) {
            std::size_t record = notes.find(recordName(entry), owned);
            std::string_view note =
                record == notefiles::NoteFileEdit::npos ? "" : notes.note(record);
            if (note.empty() && !all)
                continue;
            NoteLine line{0, hostChild(place, entry.name), dosChild(place, entry.name),
                          dos::hostName(entry.name), std::string(note)};
            text.clear();
            csv ? appendCsvRow(text, line) : appendJsonLine(text, line);
            out.raw(text);
        }
        bytes.clear();
    });
    out.finish();
    return ExitCode();
}

int ImportNotes(const Arguments& args) {
    if (args.operands().empty() || args.operands().size() > 2)
        return UsageError("import takes one file (- for standard input) and one directory");
    const std::string& typed = args.operands()[0];
    std::string input;
    dos::ReadResult read = readInput(typed, input);
    if (!read.ok()) {
        ReportFailure("cannot read " + read.host, read.missing() ? "no such file" : read.reason);
        return ExitCode();
    }
    // Everything is read and checked before anything is written.
    std::vector<NoteLine> lines;
    std::size_t faultLine = 0;
    std::string fault;
    if (!parseNoteLines(input, lines, faultLine, fault)) {
        Warn(typed + ": line " + std::to_string(faultLine), fault + "; nothing was changed");
        return kExitUsage;
    }
    for (const NoteLine& line : lines)
        if (std::string problem = notefiles::noteProblem(line.note); !problem.empty()) {
            Warn(typed + ": line " + std::to_string(line.line), problem + "; nothing was changed");
            return kExitUsage;
        }
    // What placing needs is held from here on, not the file as read: of each entry only the
    // path it is placed by and its note.
    std::string().swap(input);
    for (NoteLine& line : lines) {
        std::string().swap(line.name);
        if (!line.hostPath.empty())
            std::string().swap(line.dosPath);
    }

    // Only now: the file's own path may be relative to where the import started.
    std::optional<DirectoryTree> tree;
    if (!ImportTarget(args.operands(), args.has("--anywhere"), tree))
        return ExitCode();

    // The entries by their directory, each directory's note file written once.
    std::vector<DirectoryWork> work;
    std::map<std::string, std::size_t> workOf;
    EntryFinder finder;
    for (const NoteLine& line : lines) {
        Placed placed{&line, line.hostPath.empty() ? line.dosPath : line.hostPath, {}};
        EntryRef found;
        std::string error;
        if (!finder.find(placed.typed, found, error)) {
            ReportUnplaced(placed, error);
            continue;
        }
        placed.entry = found.entry;
        auto [it, added] = workOf.try_emplace(found.parent.host, work.size());
        if (added) {
            std::string reason;
            if (tree && !tree->holds(found.parent, reason))
                reason = "not placed: its directory " + found.parent.host + " " + reason +
                         "; --anywhere places it";
            // Of the listing, only what reading and committing the note file need is kept.
            auto kept = std::make_shared<Listing>();
            kept->caseVariantsLeftOut = found.listing->caseVariantsLeftOut;
            kept->noteFileName = found.listing->noteFileName;
            work.push_back({found.parent, std::move(kept), {}, std::move(reason)});
        }
        DirectoryWork& directory = work[it->second];
        if (!directory.refused.empty())
            ReportUnplaced(placed, directory.refused);
        else
            directory.entries.push_back(placed);
    }
    for (const DirectoryWork& directory : work)
        if (!directory.entries.empty())
            ApplyToDirectory(directory);
    return ExitCode();
}
