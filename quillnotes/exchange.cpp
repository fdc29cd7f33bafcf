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

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <malloc.h>
#include <map>
#include <optional>
#include <unistd.h>

namespace {

// A hash of a piece of the input, which tells whether a second reading gave the bytes of the
// first: eight bytes at a time into four lanes, each word mixed into its lane by a multiply,
// so that the lanes' multiplies overlap where one chain would wait on each. Every step is
// one to one in its lane for a given word, so a piece that differs in one word always
// hashes otherwise.
std::uint64_t pieceHash(std::string_view bytes) {
    constexpr std::uint64_t kMix = 0x9E3779B97F4A7C15u;
    auto mixIn = [](std::uint64_t& into, std::uint64_t word) {
        into = (into ^ word) * kMix;
        into ^= into >> 29;
    };
    std::array<std::uint64_t, 4> lanes = {1, 2, 3, 4};
    std::size_t at = 0;
    for (; at + 32 <= bytes.size(); at += 32)
        for (std::size_t lane = 0; lane < lanes.size(); ++lane) {
            std::uint64_t word;
            std::memcpy(&word, bytes.data() + at + 8 * lane, 8);
            mixIn(lanes[lane], word);
        }
    std::uint64_t hash = bytes.size();
    for (std::uint64_t lane : lanes)
        mixIn(hash, lane);
    for (; at < bytes.size(); ++at)
        mixIn(hash, static_cast<unsigned char>(bytes[at]));
    return hash;
}

// The file to import, read twice: once to check it whole, then again to place its entries,
// so that it is never held whole. Standard input, which cannot be read again, is held.
class ImportInput {
  public:
    ImportInput() = default;
    ImportInput(const ImportInput&) = delete;
    ImportInput& operator=(const ImportInput&) = delete;
    ~ImportInput() {
        if (m_fd >= 0)
            hostio::close(m_fd);
    }

    // Standard input for "-", a DOS path for one with a drive letter, and otherwise a host
    // path, which need not lie on a drive.
    dos::ReadResult open(const std::string& typed) {
        dos::ReadResult result{dos::ReadStatus::Ok, "standard input", {}};
        if (typed == "-")
            return holdStandardInput(result);
        m_fd = typed.size() >= 2 && typed[1] == ':'
                   ? dos::openToRead(typed, result)
                   : dos::openHostToRead(dos::absoluteHostPath(typed), result);
        return result;
    }

    // The input from its start, in pieces; false, with the failure, where a piece could
    // not be read.
    bool fromStart(dos::ReadResult& failure) {
        m_given = 0;
        m_again = true;
        if (m_fd < 0 || hostio::lseek(m_fd, 0, SEEK_SET) == 0)
            return true;
        failure.status = dos::ReadStatus::Unreadable;
        failure.reason = std::strerror(errno);
        return false;
    }
    bool readPiece(std::string& bytes, dos::ReadResult& failure) {
        constexpr std::size_t kPiece = 1 << 18;
        if (m_fd < 0) {
            std::size_t size = std::min(kPiece, m_held.size() - m_given);
            bytes.append(m_held, m_given, size);
            m_given += size;
            return true;
        }
        std::size_t had = bytes.size();
        bytes.resize(had + kPiece);
        ssize_t n = hostio::read(m_fd, bytes.data() + had, kPiece);
        bytes.resize(had + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
        if (n < 0) {
            failure.status = dos::ReadStatus::Unreadable;
            failure.reason = std::strerror(errno);
            return false;
        }
        // What is placed must be what was checked: a piece read again that differs from
        // the first reading ends the import there.
        std::uint64_t hash = pieceHash(std::string_view(bytes).substr(had));
        if (!m_again) {
            m_hashes.push_back(hash);
            return true;
        }
        if (m_given < m_hashes.size() && m_hashes[m_given++] == hash)
            return true;
        bytes.resize(had);
        failure.status = dos::ReadStatus::Unreadable;
        failure.reason = "it changed while it was imported";
        return false;
    }

  private:
    // Read whole through the same seam as every file.
    dos::ReadResult holdStandardInput(dos::ReadResult result) {
        char buffer[65536];
        for (;;) {
            ssize_t n = hostio::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n < 0)
                return {dos::ReadStatus::Unreadable, "standard input", std::strerror(errno)};
            m_held.append(buffer, static_cast<std::size_t>(n));
            if (static_cast<std::size_t>(n) < sizeof buffer)
                return result;
        }
    }

    int m_fd = -1;
    std::string m_held;
    std::size_t m_given = 0; // bytes held, or pieces read again, given so far
    bool m_again = false;
    std::vector<std::uint64_t> m_hashes; // of each piece of the first reading
};

// What the writes of the directories have to say, told after every entry that could not be
// placed, as when all were placed before the first was written.
struct LaterMessage {
    bool failure;
    std::string what, reason;
};
using LaterMessages = std::vector<LaterMessage>;

std::string rowOf(std::size_t line, std::string_view typed) {
    return "line " + std::to_string(line) + ": " + std::string(typed);
}

// A note already there in other bytes (an old code page) is left as it is.
bool sameNote(std::string_view stored, std::string_view wanted) {
    return stored == wanted || toUtf8(stored) == wanted;
}

// The rows placed in one directory, each applied as it comes to the edit of its note file,
// read when the first one came; of each row, only its line and the path it was placed by are
// kept, for what is told of it.
class DirectoryWork {
  public:
    DirectoryWork(const EntryRef& found, std::string refused)
        : m_place(found.parent), m_listing(found.listing), m_directory(found.directory),
          m_refused(std::move(refused)) {
        if (!m_refused.empty())
            return;
        std::string bytes;
        m_read = readNoteFile(m_place, *m_listing, bytes);
        if (m_read.unreadable())
            return;
        m_notes.emplace(std::move(bytes));
        // Rows come mostly one for each entry listed, or for fewer.
        m_notes->reserveAdded(m_directory->names().size());
    }

    const Place& place() const { return m_place; }
    const std::string& refused() const { return m_refused; }
    void prefetch(std::uint32_t nameHash) const {
        if (m_notes)
            m_notes->prefetch(nameHash);
    }

    // A name and its dos::foldedHash.
    struct HashedName {
        std::string_view name;
        std::uint32_t hash;
    };

    // `typedName` is what follows the last separator of the path the row was placed by.
    void take(std::size_t line, std::string_view typed, std::string_view note,
              const ListedEntry& entry, HashedName typedName) {
        m_typed.append(typed);
        m_rows.push_back({line, m_typed.size()});
        if (!m_notes)
            return;
        notefiles::NoteFileEdit& notes = *m_notes;
        std::string name = recordName(entry);
        // Mostly the record's name is the file's name as the row typed it, hashed already.
        const std::uint32_t nameHash =
            name == typedName.name ? typedName.hash : dos::foldedHash(name);
        std::size_t record = notes.find(name, nameHash, m_owned);
        if (record != notefiles::NoteFileEdit::npos && !sameNote(notes.note(record), note)) {
            if (note.empty())
                m_emptied.emplace_back(m_rows.size() - 1, toUtf8(notes.note(record)));
            notes.setNote(record, note);
        } else if (record == notefiles::NoteFileEdit::npos && !note.empty())
            notes.add(name, nameHash, note);
    }

    // Commits the note file's edit.
    void write(LaterMessages& later) {
        if (m_rows.empty())
            return;
        auto eachRow = [&](const std::string& reason) {
            for (std::size_t row = 0; row < m_rows.size(); ++row)
                later.push_back({true, rowOf(row), reason});
        };
        if (!m_notes)
            return eachRow("cannot read " + m_read.host + ": " + m_read.reason);
        std::string error;
        if (!CommitNotes(m_place, *m_notes, m_read.identity, m_owned, error, nullptr,
                         m_directory.get()))
            return eachRow("not saved: " + error);
        for (const auto& [row, was] : m_emptied)
            later.push_back({false, rowOf(row), "its note \"" + was + "\" was emptied"});
    }

  private:
    struct Row {
        std::size_t line;
        std::size_t typedEnd; // where its path ends in m_typed
    };
    std::string rowOf(std::size_t row) const {
        std::size_t begin = row == 0 ? 0 : m_rows[row - 1].typedEnd;
        return ::rowOf(m_rows[row].line,
                       std::string_view(m_typed).substr(begin, m_rows[row].typedEnd - begin));
    }

    Place m_place;
    std::shared_ptr<const NoteFileNames> m_listing;
    std::shared_ptr<dos::Directory> m_directory; // as listed to place the entries
    std::string m_refused; // why no entry of the directory is placed; empty where they are
    dos::ReadResult m_read;
    std::optional<notefiles::NoteFileEdit> m_notes; // none where the file cannot be read
    notefiles::OwnedElsewhere m_owned =
        notefiles::ownedByCaseVariants(m_listing->caseVariantsLeftOut);
    std::vector<Row> m_rows;
    std::string m_typed; // the paths of the rows, one after another
    // An empty note empties the entry's, as set does; each one so lost is told with the
    // text it had, since a sheet of every entry holds many empty notes.
    std::vector<std::pair<std::size_t, std::string>> m_emptied;
};

// Places the rows of an input one after another. The rows of one directory mostly come
// together (an exported file lists a directory's entries one after another): the
// directory's note file is written when its rows end, so that only one directory's rows are
// held at a time.
//
// While the input is read to be checked, nothing may be told or written yet: its rows are
// placed only as far as they go without either, which is mostly to the end of the first
// directory's rows. An input of one directory (the export of one) is so placed whole and
// not read again; any other is read again and placed on from the row where that stopped.
class RowPlacer {
  public:
    explicit RowPlacer(std::optional<DirectoryTree>& tree) : m_tree(tree) {}

    // A row of the reading that checks the input.
    void placeWhileChecking(const NoteLineView& line) {
        if (!m_stopped)
            place(line);
    }
    // After a check that passed: places the rows still waiting, as far as that goes. True
    // where every row is placed; false where the input is to be read again, each of its rows
    // given to place(), those placed already passed over.
    bool placedWhileChecking() {
        while (m_waitingCount > 0 && !m_stopped)
            placeOldest();
        const bool placedAll = !m_stopped;
        m_checking = m_stopped = false;
        m_rowsCome = 0;
        return placedAll;
    }

    // A row's look-ups land at random places of its directory's index and of the records
    // added to its note file. Each row waits behind a few others, its memory asked for as
    // it comes, so that it is there when the row is placed; the rows are placed in the
    // order they came. The index's slot leads to the listed name the look-up compares, at
    // another random place: that is asked for halfway, when the slot is there.
    void place(const NoteLineView& line) {
        if (m_rowsCome++ < m_placedBefore)
            return;
        std::string_view typed = line.hostPath.empty() ? line.dosPath : line.hostPath;
        // Both look-ups are by dos::foldedHash of the entry's name, taken here once.
        std::size_t nameAt = typed.size();
        while (nameAt > 0 && typed[nameAt - 1] != '/' && typed[nameAt - 1] != '\\')
            --nameAt;
        std::uint32_t nameHash = dos::foldedHash(typed.substr(nameAt));
        m_finder.prefetch(nameHash);
        if (m_work)
            m_work->prefetch(nameHash);
        if (m_waitingCount == kAhead)
            placeOldest();
        if (m_stopped)
            return;
        if (m_waitingCount >= kAhead / 2)
            m_finder.prefetchName(
                m_waiting[(m_oldest + m_waitingCount - kAhead / 2) % kAhead].nameHash);
        WaitingRow& row = m_waiting[(m_oldest + m_waitingCount++) % kAhead];
        row.nameHash = nameHash;
        row.nameAt = nameAt;
        row.line = line.line;
        row.typed.assign(typed);
        row.note.assign(line.note);
    }

    // Places the rows still waiting, writes what is left and tells what the writes had to
    // say.
    void finish() {
        while (m_waitingCount > 0)
            placeOldest();
        writeDirectory();
        for (const LaterMessage& message : m_later)
            message.failure ? ReportFailure(message.what, message.reason)
                            : Warn(message.what, message.reason);
        m_later.clear();
    }

  private:
    struct WaitingRow {
        std::size_t line = 0;
        std::string typed, note;    // made again in the same memory for each row
        std::size_t nameAt = 0;     // where the name after the path's last separator begins
        std::uint32_t nameHash = 0; // of that name
    };
    static constexpr std::size_t kAhead = 8;

    void placeOldest() {
        const WaitingRow& row = m_waiting[m_oldest];
        if (!placeNow(row)) {
            // The rows waiting behind it come again with it.
            m_stopped = true;
            m_waitingCount = 0;
            return;
        }
        if (m_checking)
            ++m_placedBefore;
        m_oldest = (m_oldest + 1) % kAhead;
        --m_waitingCount;
    }

    // False, with nothing of the row done, where it would tell something or write a
    // directory while the input is being checked.
    bool placeNow(const WaitingRow& row) {
        const std::size_t lineNumber = row.line;
        const std::string_view typed = row.typed;
        EntryRef& found = m_found; // made again for each row in the same memory
        std::string error;
        if (!m_finder.find(typed, row.nameHash, found, error)) {
            if (m_checking)
                return false;
            ReportFailure(rowOf(lineNumber, typed), error);
            return true;
        }
        if (m_work && m_work->place().host != found.parent.host) {
            if (m_checking)
                return false;
            writeDirectory();
        }
        if (!m_work) {
            std::string reason;
            if (m_tree && !m_tree->holds(found.parent, reason))
                reason = "not placed: its directory " + found.parent.host + " " + reason +
                         "; --anywhere places it";
            m_work.emplace(found, std::move(reason));
        }
        if (m_work->refused().empty())
            m_work->take(lineNumber, typed, row.note, found.entry,
                         {typed.substr(row.nameAt), row.nameHash});
        else if (m_checking)
            return false;
        else
            ReportFailure(rowOf(lineNumber, typed), m_work->refused());
        return true;
    }

    void writeDirectory() {
        if (m_work)
            m_work->write(m_later);
        m_work.reset();
    }

    std::optional<DirectoryTree>& m_tree;
    EntryFinder m_finder;
    EntryRef m_found;
    std::optional<DirectoryWork> m_work;
    LaterMessages m_later;
    std::array<WaitingRow, kAhead> m_waiting;
    std::size_t m_oldest = 0, m_waitingCount = 0;
    bool m_checking = true;         // the input is being read to be checked
    bool m_stopped = false;         // a row could not be placed while it was
    std::size_t m_rowsCome = 0;     // rows given in this reading of the input
    std::size_t m_placedBefore = 0; // rows placed while the input was checked
};

// The directory an import is sent to: relative row paths are taken against it, and unless
// told anywhere, entries are placed only in it and below it, so that a file from elsewhere
// cannot write the note file of any directory it names (/etc, for a row of /etc/passwd).
// False, with what is to be told, where it cannot be used.
bool ImportTarget(const std::vector<std::string>& operands, bool anywhere,
                  std::optional<DirectoryTree>& tree, LaterMessage& problem) {
    problem.failure = true;
    Place top;
    if (!FindTargetDirectory({operands.begin() + 1, operands.end()}, top, problem.what,
                             problem.reason))
        return false;
    // Made the current directory of the current drive, for DOS and host paths alike.
    errno = 0;
    if (operands.size() > 1 && (dos::chdir(top.dos) != 0 || !dos::setdisk(top.drive))) {
        problem.what = "cannot change to " + top.host;
        problem.reason = errno ? std::strerror(errno) : "no such directory";
        return false;
    }
    if (!anywhere && !tree.emplace().open(top, problem.reason)) {
        problem.what = "cannot look at " + top.host;
        return false;
    }
    return true;
}

// A large directory's listing and note file take blocks of megabytes that are given up
// and taken again step after step: held by malloc rather than given back to the kernel,
// they are not unmapped and then zeroed and mapped again page by page.
void holdLargeBlocks() {
    constexpr int kLargestHeapBlock = 32 << 20, kHeldFree = 256 << 20;
    (void)mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
    (void)mallopt(M_TRIM_THRESHOLD, kHeldFree);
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
    holdLargeBlocks();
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
        const notefiles::NoteFileIndex notes(bytes);
        notefiles::OwnedElsewhere owned =
            notefiles::ownedByCaseVariants(listing.caseVariantsLeftOut);
        // One line made again for each entry, its paths from the directory's, so that a
        // large directory costs no allocation an entry.
        const std::string hostDir = hostChild(place, ""), dosDir = dosChild(place, "");
        NoteLine line;
        DirectoryJsonLines jsonLines(hostDir, dosDir);
        for (const ListedEntry& entry : listing.entries) {
            std::string_view note = notes.find(recordName(entry), owned).value_or("");
            if (note.empty() && !all)
                continue;
            if (entry.name.find(dos::kBlankShown) == std::string::npos)
                line.name.assign(entry.name);
            else
                line.name = dos::hostName(entry.name);
            text.clear();
            if (csv) {
                line.hostPath.assign(hostDir).append(line.name);
                line.dosPath.assign(dosDir).append(entry.name);
                line.note.assign(note);
                appendCsvRow(text, line);
            } else {
                jsonLines.append(text, line.name, entry.name, note);
            }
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
    holdLargeBlocks();
    ImportInput input;
    dos::ReadResult read = input.open(typed);
    if (!read.ok()) {
        ReportFailure("cannot read " + read.host, read.missing() ? "no such file" : read.reason);
        return ExitCode();
    }
    auto pieces = [&](std::string& bytes) { return input.readPiece(bytes, read); };
    // The directory is found first, the input open already (its path may be relative to where
    // the import started), for the rows to be placed as the input is checked; what is wrong
    // with the directory is told only after the input passed its check.
    std::optional<DirectoryTree> tree;
    LaterMessage targetProblem;
    const bool targetFound =
        ImportTarget(args.operands(), args.has("--anywhere"), tree, targetProblem);
    RowPlacer placer(tree);
    // Everything is read and checked before anything is written; of the entries no more is
    // held meanwhile than the placing of one directory's rows, so that the file is read again
    // to place the others.
    // The placing reads only an entry's note and the path it is placed by.
    NoteLineReading checking;
    checking.name = false;
    checking.dosPathBesideHostPath = false;
    std::size_t faultLine = 0, problemLine = 0;
    std::string fault, problem;
    bool wellFormed = parseNoteLines(
        pieces,
        [&](const NoteLineView& line) {
            if (problem.empty() && !(problem = notefiles::noteProblem(line.note)).empty())
                problemLine = line.line;
            if (targetFound && problem.empty())
                placer.placeWhileChecking(line);
        },
        faultLine, fault, checking);
    if (!read.ok()) {
        ReportFailure("cannot read " + read.host, read.reason);
        return ExitCode();
    }
    if (!wellFormed || !problem.empty()) {
        std::size_t line = wellFormed ? problemLine : faultLine;
        Warn(typed + ": line " + std::to_string(line),
             (wellFormed ? problem : fault) + "; nothing was changed");
        return kExitUsage;
    }
    if (!targetFound) {
        ReportFailure(targetProblem.what, targetProblem.reason);
        return ExitCode();
    }

    // The bytes read again are those checked, as their hashes show: what was found of them
    // holds.
    NoteLineReading again = checking;
    again.checkedBefore = true;
    if (!placer.placedWhileChecking() && input.fromStart(read))
        (void)parseNoteLines(
            pieces, [&](const NoteLineView& line) { placer.place(line); }, faultLine, fault, again);
    placer.finish();
    if (!read.ok())
        ReportFailure("cannot read " + read.host,
                      read.reason + "; the entries not yet read were not placed");
    return ExitCode();
}
