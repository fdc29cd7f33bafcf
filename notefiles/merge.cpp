#include "notefiles/merge.h"

#include "common/byte_words.h"
#include "dosfs/dos_text.h"
#include "dosfs/names.h"
#include "notefiles/folderly_file.h"
#include "notefiles/merge_agreement.h"
#include "notefiles/note_file.h"

#include <algorithm>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace notefiles {
namespace {

// The first eight bytes of an entry's name and extension, folded: most comparisons of the
// merge end there, and a FOLDERLY name and extension are whole in them.
struct MergeKey {
    std::uint64_t name = 0, extension = 0;
};
inline MergeKey keyOf(std::string_view name, std::string_view extension) {
    return {dos::foldedPrefix(name), dos::foldedPrefix(extension)};
}

// compareEntries of two keyed entries.
template <typename A, typename B> int compareKeyed(const A& a, const B& b) {
    if (a.key.name != b.key.name)
        return a.key.name < b.key.name ? -1 : 1;
    // Equal first bytes are equal names unless one goes on past them.
    if (a.name.size() > 8 || b.name.size() > 8)
        if (int order = dos::compareFolded(a.name, b.name))
            return order;
    if (a.key.extension != b.key.extension)
        return a.key.extension < b.key.extension ? -1 : 1;
    if (a.extension.size() > 8 || b.extension.size() > 8)
        return dos::compareFolded(a.extension, b.extension);
    return 0;
}

// A note-file record split as the merge compares it: a directory record ("[..]") whole,
// any other name at its first dot.
struct NoteEntry {
    std::string_view record; // the whole name, as the file holds it
    std::string_view name, extension, note;
    MergeKey key;
    // The record's bytes (name, NUL, note, NUL) where it was read in place, from a file
    // taken as it stands: what a writer can copy.
    std::string_view asRead = {};
};
struct FolderlyEntry : FolderlyRecord {
    MergeKey key;
    // A malformed line whose name the note file cannot give back: written back as it
    // stands, carried nowhere.
    bool lineOnly = false;
    // The line's 79 columns and CR LF where the file holds it so, with no control byte among
    // the columns, and it was read in place: what a writer can copy.
    std::string_view asRead = {};
};

// A FOLDERLY entry as its line reads back once rewritten: the name and the extension cut to
// their columns. No FOLDERLY program puts a dot in the name field; the note file splits a
// name at its first dot, so such a name is split there too, to meet its own record again.
// Where even that cannot be held in the columns, the line stays a line only: carried over,
// it would come back from the note file as another entry, one more with every run.
FolderlyEntry folderlyEntry(const FolderlyRecord& record) {
    // The entry is made of the values worked out, once: copied whole from the record first and
    // read back at once, its fields cost a stall that a copy of each one does not.
    std::string_view name = record.name.substr(0, kFolderlyNameWidth),
                     extension = record.extension.substr(0, kFolderlyExtensionWidth);
    std::string_view columnsName = name, columnsExtension = extension;
    bool lineOnly = false;
    // A NUL would end the record's name in the note file and shift every record after it.
    // A NUL of the name's columns is in the name or in the extension split from it; one of
    // the extension's columns matters only where there is no dot in the name, for with one
    // a line that has an extension is a line only already. The few columns are looked at
    // together, as words, where a search or a branch for each byte costs more.
    using namespace bytewords;
    std::uint64_t nameBytes = leadingBytes(name), extensionBytes = leadingBytes(extension);
    std::uint64_t inName = firstBytes(name.size()), inExtension = firstBytes(extension.size());
    std::uint64_t dots = bytesEqualTo(nameBytes, '.') & inName;
    bool holdsNul = (bytesEqualTo(nameBytes, '\0') & inName) != 0 ||
                    (bytesEqualTo(extensionBytes, '\0') & inExtension) != 0;
    if (dots != 0) {
        std::size_t dot = firstMarked(dots);
        lineOnly = dot == 0 || !extension.empty();
        extension = name.substr(dot + 1);
        name = name.substr(0, dot);
        lineOnly = lineOnly || extension.find('.') != std::string_view::npos ||
                   extension.size() > kFolderlyExtensionWidth;
    }
    // A name beginning with "[" is a directory's record in the note file, which sorts apart
    // from the files (DOS names hold no "[": no FOLDERLY program writes one).
    lineOnly = lineOnly || holdsNul || name.starts_with('[');
    // A line only is written back as its columns hold it, so it reads back the same. Most
    // names are not split: their key is made of the words at hand. Every member is given,
    // so that the entry is not first filled with zeros.
    bool split = !lineOnly && dots != 0;
    MergeKey key =
        split ? keyOf(name, extension)
              : MergeKey{dos::foldedPrefixOf(nameBytes), dos::foldedPrefixOf(extensionBytes)};
    return FolderlyEntry{{split ? name : columnsName, split ? extension : columnsExtension,
                          record.field, record.note},
                         key,
                         lineOnly,
                         {}};
}

// Where a record's name has its first dot. Most names are at most sixteen bytes, looked at
// as two words: a search costs more there than the look.
std::size_t firstDot(std::string_view name) {
    using namespace bytewords;
    if (name.size() > 16)
        return name.find('.');
    if (std::uint64_t front = bytesEqualTo(leadingBytes(name), '.') & firstBytes(name.size()))
        return firstMarked(front);
    std::string_view rest = name.substr(std::min<std::size_t>(name.size(), 8));
    std::uint64_t back = bytesEqualTo(leadingBytes(rest), '.') & firstBytes(rest.size());
    return back != 0 ? 8 + firstMarked(back) : std::string_view::npos;
}

// A note-file record as the merge compares it.
NoteEntry noteEntry(std::string_view record, std::string_view note) {
    NoteEntry entry{record, record, {}, note, {}};
    // "." split at its dot would be no name at all, and its record written back a note for
    // nothing: it stays whole.
    if (!record.starts_with('[') && record != ".") {
        if (std::size_t dot = firstDot(record); dot != std::string_view::npos) {
            entry.name = record.substr(0, dot);
            entry.extension = record.substr(dot + 1);
        }
    }
    entry.key = keyOf(entry.name, entry.extension);
    return entry;
}

bool isDirectoryRecord(const NoteEntry& entry) {
    return entry.name.starts_with('[');
}

// Puts entries into merge order, stably: records of one entry keep the order of their file.
// Entries in that order already, as a merge leaves them, are only looked through.
template <typename Entry> void sortForMerge(std::vector<Entry>& entries) {
    auto before = [](const Entry& a, const Entry& b) { return compareKeyed(a, b) < 0; };
    if (!std::is_sorted(entries.begin(), entries.end(), before))
        std::stable_sort(entries.begin(), entries.end(), before);
}

// The merge runs in one of two ways, which take the same steps: it writes the new files
// (FileWriter), or it compares what it would write with what the files hold as it goes and
// stops at the first difference (FileComparer), so that a tree in agreement is told without
// a new file being built. A sink takes each record and line the merge writes.

class FileWriter {
  public:
    explicit FileWriter(MergedFiles& out) : m_out(out) {}
    // A side read as the merge goes that finds its file out of merge order, or not read
    // as it stands, stops the merge: what was written is thrown away, and the merge is made
    // again from sorted entries (see mergeNoteFiles).
    bool stopped() const { return m_cannotStream; }
    void cannotStream() { m_cannotStream = true; }
    void keptOut(std::string_view record) { m_out.keptOutOfFolderly.push_back(record); }
    // Lines go into the file as DOS text: the names written are a FOLDERLY line's or fit
    // its columns, so the only line end of a line is its own.
    // A line that is written back as it was read (mostly a FOLDERLY line, as its program
    // writes them, keeps its note) is copied whole.
    void folderlyLine(std::string_view name, std::string_view extension, std::string_view field,
                      std::string_view note, std::string_view asRead = {}) {
        if (writesBackLine(asRead, name, extension, field, note))
            m_out.folderlyFile->append(asRead);
        else
            appendFolderlyLine(*m_out.folderlyFile, name, extension, field, note, "\r\n");
    }
    // A record of the note file as mergator writes it: name and extension joined by a dot
    // where there is an extension, lower-cased (A to Z). It is put straight into the file,
    // whose room the merge reserved.
    void noteRecord(std::string_view name, std::string_view extension, std::string_view note,
                    std::string_view asRead = {}) {
        std::string& file = *m_out.noteFile;
        std::size_t nameSize = name.size() + (extension.empty() ? 0 : 1 + extension.size());
        if (writesBack(asRead, name, nameSize, note)) {
            file.append(asRead);
            return;
        }
        std::size_t start = file.size();
        file.resize(start + nameSize + 1 + note.size() + 1);
        const char* end = file.data() + file.size();
        char* at = putLowerCased(file.data() + start, end, name);
        if (!extension.empty()) {
            *at++ = '.';
            at = putLowerCased(at, end, extension);
        }
        *at++ = '\0';
        // A note holds any byte but NUL, which would end it: a NUL of a FOLDERLY note is a
        // blank. (resize has put the NUL that ends the record.)
        if (note.find('\0') != std::string_view::npos)
            std::replace_copy(note.begin(), note.end(), at, '\0', ' ');
        else
            note.copy(at, note.size());
    }
    void noteTail(std::string_view tail) { m_out.noteFile->append(tail); }

  private:
    // Puts a name or an extension lower-cased at `at`, before `end` where the record's room
    // ends. One of at most eight bytes, where the room holds a whole word, is put as one
    // word: the zeros that the word has past the text are written over by what the record
    // holds next, or are the NUL that ends it. A loop over each byte costs more.
    static char* putLowerCased(char* at, const char* end, std::string_view text) {
        using namespace bytewords;
        if (text.size() <= 8 && end - at >= 8) {
            std::uint64_t word = leadingBytes(text);
            storeBytes(at, word + (bytesBetween(word, 'A', 'Z') >> 2)); // 0x20 to each capital
            return at + text.size();
        }
        return std::transform(text.begin(), text.end(), at, dos::lowerCase);
    }

    // Whether the record written is the one read, byte for byte: its own name and note (the
    // views are of the very bytes read, so no byte needs a look but the name's, which must
    // hold no capital) and so no NUL in the note.
    static bool writesBack(std::string_view asRead, std::string_view name, std::size_t nameSize,
                           std::string_view note) {
        return !asRead.empty() && name.data() == asRead.data() &&
               note.data() == asRead.data() + nameSize + 1 &&
               asRead.size() == nameSize + 1 + note.size() + 1 &&
               !bytewords::holdsBytesBetween(asRead.substr(0, nameSize), 'A', 'Z');
    }

    // Whether the line written is the one read, byte for byte. Its fields are its own, as
    // read from it (the views are of the very bytes read; an empty note may be either
    // side's), so what appendFolderlyLine would change is all there is to look at: a small
    // letter in the name or extension, a byte other than a blank in the columns after
    // either or in the two before the note. The note is cut nowhere (the 38 columns it was
    // read from hold it whole), and it holds no control byte, which no column of a line
    // read in place holds.
    static bool writesBackLine(std::string_view asRead, std::string_view name,
                               std::string_view extension, std::string_view field,
                               std::string_view note) {
        const char* line = asRead.data();
        if (asRead.empty() || name.data() != line || name.size() > kFolderlyNameWidth ||
            (!extension.empty() && extension.data() != line + kFolderlyExtensionColumn) ||
            extension.size() > kFolderlyExtensionWidth ||
            field.data() != line + kFolderlyFieldColumn || field.size() != kFolderlyFieldWidth ||
            (!note.empty() && note.data() != line + kFolderlyNoteColumn))
            return false;
        if (!namesWrittenBack(line, name.size(), extension.size()))
            return false;
        return line[kFolderlyNoteColumn - 2] == ' ' && line[kFolderlyNoteColumn - 1] == ' ';
    }

    // Whether the columns before the field hold no small letter in the name's and the
    // extension's and blanks in the others: what appendFolderlyLine writes there. The line
    // is a whole one of 81 bytes.
    static bool namesWrittenBack(const char* line, std::size_t nameSize,
                                 std::size_t extensionSize) {
#if defined(__SSE2__)
        // The thirteen columns looked at together, one bit for each, where a branch on each
        // column cost more than the rest of the copy.
        static_assert(kFolderlyFieldColumn <= 16 && kFolderlyLineWidth + 2 >= 16);
        __m128i columns = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line));
        // Signed: a byte of 0x80 and above is below 'a' there, and no small letter.
        __m128i small = _mm_and_si128(_mm_cmpgt_epi8(columns, _mm_set1_epi8('a' - 1)),
                                      _mm_cmplt_epi8(columns, _mm_set1_epi8('z' + 1)));
        __m128i blank = _mm_cmpeq_epi8(columns, _mm_set1_epi8(' '));
        unsigned smallAt = static_cast<unsigned>(_mm_movemask_epi8(small));
        unsigned blankAt = static_cast<unsigned>(_mm_movemask_epi8(blank));
        unsigned named = ((1u << nameSize) - 1) | ((1u << extensionSize) - 1)
                                                      << kFolderlyExtensionColumn;
        unsigned blanked = ((1u << kFolderlyFieldColumn) - 1) & ~named;
        return (smallAt & named) == 0 && (blankAt & blanked) == blanked;
#else
        for (std::size_t column = 0; column < kFolderlyFieldColumn; ++column) {
            bool inName = column < nameSize;
            bool inExtension = column >= kFolderlyExtensionColumn &&
                               column < kFolderlyExtensionColumn + extensionSize;
            char c = line[column];
            if (inName || inExtension ? c >= 'a' && c <= 'z' : c != ' ')
                return false;
        }
        return true;
#endif
    }

    MergedFiles& m_out;
    bool m_cannotStream = false;
};

class FileComparer {
  public:
    FileComparer(std::string_view noteFile, std::string_view folderlyFile,
                 std::vector<std::string_view>& keptOut)
        : m_noteIn(noteFile), m_folderlyIn(folderlyFile), m_keptOut(keptOut) {}
    bool stopped() const { return m_differs; }
    // Files that a side cannot read as the merge writes them differ from what it writes.
    void cannotStream() { m_differs = true; }
    // Whether the new files would be other than the old.
    bool changes() const { return m_differs || !m_noteIn.empty() || !m_folderlyIn.empty(); }

    void keptOut(std::string_view record) { m_keptOut.push_back(record); }
    void folderlyLine(std::string_view name, std::string_view extension, std::string_view field,
                      std::string_view note, std::string_view = {}) {
        if (m_differs)
            return;
        std::string_view line = m_folderlyIn.substr(0, kFolderlyLineWidth + 2);
        m_differs = !isFolderlyLine(line, name, extension, field, note, "\r\n");
        m_folderlyIn.remove_prefix(line.size());
    }
    // The record FileWriter::noteRecord makes, compared byte by byte.
    void noteRecord(std::string_view name, std::string_view extension, std::string_view note,
                    std::string_view = {}) {
        if (m_differs)
            return;
        m_differs = !(lowered(name) && (extension.empty() || (byte('.') && lowered(extension))) &&
                      byte('\0') && noteBytes(note) && byte('\0'));
    }
    void noteTail(std::string_view tail) {
        if (m_differs)
            return;
        m_differs = !m_noteIn.starts_with(tail);
        m_noteIn.remove_prefix(tail.size());
    }

  private:
    bool byte(char c) {
        if (m_noteIn.empty() || m_noteIn.front() != c)
            return false;
        m_noteIn.remove_prefix(1);
        return true;
    }
    bool lowered(std::string_view text) {
        if (m_noteIn.size() < text.size())
            return false;
        for (std::size_t i = 0; i < text.size(); ++i)
            if (m_noteIn[i] != dos::lowerCase(text[i]))
                return false;
        m_noteIn.remove_prefix(text.size());
        return true;
    }
    bool noteBytes(std::string_view note) {
        // Mostly the note compared is the one just read from these very bytes.
        if (m_noteIn.data() != note.data() && !m_noteIn.starts_with(note)) {
            // A NUL of the note is written as a blank.
            if (m_noteIn.size() < note.size())
                return false;
            for (std::size_t i = 0; i < note.size(); ++i)
                if (m_noteIn[i] != (note[i] == '\0' ? ' ' : note[i]))
                    return false;
        }
        m_noteIn.remove_prefix(note.size());
        return true;
    }

    // What the files hold past what the merge has written so far.
    std::string_view m_noteIn, m_folderlyIn;
    std::vector<std::string_view>& m_keptOut;
    bool m_differs = false;
};

// A note-file entry carried to the FOLDERLY file, unless its name cannot be held there:
// cut to 8 + 3 columns it would come back from the next merge as another entry.
template <typename Sink> void writeNoteEntryToFolderly(Sink& sink, const NoteEntry& entry) {
    if (!fitsFolderlyColumns(entry.name, entry.extension))
        sink.keptOut(entry.record);
    else
        sink.folderlyLine(entry.name, entry.extension, "", entry.note);
}

template <typename Sink> void noteEntryOnly(Sink& sink, const NoteEntry& entry) {
    sink.noteRecord(entry.name, entry.extension, entry.note, entry.asRead);
    if (!isDirectoryRecord(entry))
        writeNoteEntryToFolderly(sink, entry);
}

template <typename Sink> void folderlyEntryOnly(Sink& sink, const FolderlyEntry& entry) {
    sink.folderlyLine(entry.name, entry.extension, entry.field, entry.note, entry.asRead);
    if (!entry.lineOnly)
        sink.noteRecord(entry.name, entry.extension, entry.note);
}

// Both sides walked side by side, each in merge order: the note file's file records, then
// its directory records, and the FOLDERLY lines. A side gives its entries one by one
// (done, current, next).
template <typename Notes, typename Lines, typename Sink>
void mergeSideBySide(Notes& pairs, Lines& lines, Sink& sink) {
    while (!pairs.done() && !lines.done() && !sink.stopped()) {
        const NoteEntry& pair = pairs.current();
        const FolderlyEntry& line = lines.current();
        int order = compareKeyed(pair, line);
        if (order < 0) {
            noteEntryOnly(sink, pair);
            pairs.next();
        } else if (order > 0 || line.lineOnly) {
            folderlyEntryOnly(sink, line);
            lines.next();
        } else {
            // Each side keeps its own note; an empty one takes the other's.
            std::string_view lineNote = line.note.empty() ? pair.note : line.note;
            std::string_view pairNote = pair.note.empty() ? line.note : pair.note;
            sink.folderlyLine(line.name, line.extension, line.field, lineNote, line.asRead);
            sink.noteRecord(pair.name, pair.extension, pairNote, pair.asRead);
            pairs.next();
            lines.next();
        }
    }
    for (; !pairs.done() && !sink.stopped(); pairs.next())
        noteEntryOnly(sink, pairs.current());
    for (; !lines.done() && !sink.stopped(); lines.next())
        folderlyEntryOnly(sink, lines.current());
}

// The entries of a side put into merge order.
template <typename Entry> class SortedSide {
  public:
    explicit SortedSide(const std::vector<Entry>& entries) : m_entries(entries) {}
    bool done() const { return m_at == m_entries.size(); }
    const Entry& current() const { return m_entries[m_at]; }
    void next() { ++m_at; }

  private:
    const std::vector<Entry>& m_entries;
    std::size_t m_at = 0;
};

// The sides of files read as the merge goes, entry by entry, with no list of entries made.
// Both programs write their files in merge order, and there the merge takes the same steps
// on the files as they stand as on the sorted entries. A side that finds anything else
// tells its sink (cannotStream) and ends: the writer then merges the sorted entries
// instead, and the comparer has found files that differ from what the merge writes.
template <typename Entry, typename Sink> class FileSide {
  public:
    bool done() const { return m_done; }
    const Entry& current() const { return m_entry; }

  protected:
    explicit FileSide(Sink& sink) : m_sink(sink) {}
    // The next entry, which comes after the one before it in merge order; `readable` where
    // the side can take the bytes it was read from as they stand.
    void take(const Entry& entry, bool inOrder, bool readable) {
        m_entry = entry;
        m_started = true;
        if (!inOrder || !readable) {
            m_sink.cannotStream();
            m_done = true;
        }
    }
    void end() { m_done = true; }
    bool first() const { return !m_started; }
    const Entry& previous() const { return m_entry; }

  private:
    Sink& m_sink;
    Entry m_entry;
    bool m_started = false, m_done = false;
};

// The note file's records: its file records, then its directory records, each in merge
// order. For the comparer a record with an empty name, which the reader passes over, ends
// the side too: the merge never writes one back. For the writer the directory records,
// which are few and need not come in order (a directory's record is added at the end of
// the file when the directory is made), are gathered and put into merge order.
template <typename Sink> class NoteFileSide : public FileSide<NoteEntry, Sink> {
    using Side = FileSide<NoteEntry, Sink>;

  public:
    NoteFileSide(std::string_view bytes, Sink& sink, bool asMergeWrites)
        : Side(sink), m_reader(bytes), m_asMergeWrites(asMergeWrites) {
        next();
    }
    void next() {
        if (m_gathered)
            return nextDirectory();
        std::size_t before = m_reader.tail().size();
        NoteRecord record;
        if (!m_reader.next(record))
            return Side::end();
        bool passedOver =
            before - m_reader.tail().size() != noteRecordSize(record.name, record.note);
        NoteEntry entry = entryOf(record);
        if (!m_asMergeWrites && isDirectoryRecord(entry))
            return gatherDirectories(entry);
        bool inOrder = Side::first() || inMergeOrder(Side::previous(), entry);
        Side::take(entry, inOrder, !m_asMergeWrites || !passedOver);
    }
    std::string_view tail() const { return m_reader.tail(); }

  private:
    static NoteEntry entryOf(const NoteRecord& record) {
        NoteEntry entry = noteEntry(record.name, record.note);
        entry.asRead = {record.name.data(), noteRecordSize(record.name, record.note)};
        return entry;
    }
    // The first directory record and every record after it, which must all be directory
    // records: a file record among them leaves the files to the merge of sorted entries.
    void gatherDirectories(const NoteEntry& first) {
        m_directories.push_back(first);
        for (NoteRecord record; m_reader.next(record);) {
            NoteEntry entry = entryOf(record);
            if (!isDirectoryRecord(entry))
                return Side::take(entry, false, true);
            m_directories.push_back(entry);
        }
        sortForMerge(m_directories);
        m_gathered = true;
        nextDirectory();
    }
    void nextDirectory() {
        if (m_nextDirectory == m_directories.size())
            return Side::end();
        Side::take(m_directories[m_nextDirectory++], true, true);
    }

    static bool inMergeOrder(const NoteEntry& previous, const NoteEntry& entry) {
        return isDirectoryRecord(previous) <= isDirectoryRecord(entry) &&
               (isDirectoryRecord(previous) != isDirectoryRecord(entry) ||
                compareKeyed(previous, entry) <= 0);
    }

    NoteRecordReader m_reader;
    bool m_asMergeWrites;
    std::vector<NoteEntry> m_directories;
    std::size_t m_nextDirectory = 0;
    bool m_gathered = false;
};

// The FOLDERLY file as the merge writes it, for the comparer: each line 79 columns and
// CR LF. A line cut short or overlong, a CR or a Ctrl-Z is never what the merge writes.
class WrittenFolderlySide : public FileSide<FolderlyEntry, FileComparer> {
  public:
    WrittenFolderlySide(std::string_view bytes, FileComparer& comparer)
        : FileSide(comparer), m_rest(bytes) {
        next();
    }
    void next() {
        if (m_rest.empty())
            return end();
        std::string_view line = m_rest.substr(0, kFolderlyLineWidth + 2);
        m_rest.remove_prefix(line.size());
        std::string_view columns = line.substr(0, kFolderlyLineWidth);
        // The note columns need no look: the merge writes no control byte there, so a line
        // holding one there differs from what is written whatever it is read as.
        bool asWritten = line.size() == kFolderlyLineWidth + 2 && line.ends_with("\r\n") &&
                         readsAsOneDosLine(columns.substr(0, kFolderlyNoteColumn));
        FolderlyEntry entry = folderlyEntry(parseFolderlyLine(columns));
        take(entry, first() || compareKeyed(previous(), entry) <= 0,
             asWritten && !entry.name.empty());
    }

  private:
    std::string_view m_rest;
};

// The FOLDERLY file's lines for the writer, read in place as a DOS program reads the file
// (dos::fromDosText, then parseFolderlyText): the data ends at a Ctrl-Z, a line at its LF,
// the CR before the LF is dropped and a line with a blank name field is no entry. A CR
// anywhere else would be dropped too, moving the columns after it: such a file is left to
// the merge of sorted entries, which reads it through fromDosText.
class FolderlyTextSide : public FileSide<FolderlyEntry, FileWriter> {
  public:
    FolderlyTextSide(std::string_view bytes, FileWriter& writer) : FileSide(writer), m_rest(bytes) {
        next();
    }
    void next() {
        for (;;) {
            if (m_rest.empty())
                return end();
            std::string_view asRead, line;
            bool readable = true, plain = false;
            if (m_rest.size() >= kFolderlyLineWidth + 2 && m_rest[kFolderlyLineWidth] == '\r' &&
                m_rest[kFolderlyLineWidth + 1] == '\n' &&
                !holdsControl(m_rest.substr(0, kFolderlyLineWidth))) {
                // A line as its program writes it, 79 columns and CR LF, and no control byte
                // among the columns (so no LF or CR): told by one look at the columns, where
                // a search for its end and another for a CR in it would cost more.
                asRead = m_rest.substr(0, kFolderlyLineWidth + 2);
                line = asRead.substr(0, kFolderlyLineWidth);
                plain = true;
            } else {
                // The data ends at its first Ctrl-Z. The lines before, as their program writes
                // them, hold none: it is looked for once, when a line of another kind comes.
                if (!m_endFound) {
                    m_rest = m_rest.substr(0, m_rest.find(dos::kCtrlZ));
                    m_endFound = true;
                    continue;
                }
                std::size_t lf = m_rest.find('\n');
                asRead = m_rest.substr(0, lf == std::string_view::npos ? lf : lf + 1);
                line = m_rest.substr(0, lf);
                if (line.ends_with('\r'))
                    line.remove_suffix(1);
                readable = line.find('\r') == std::string_view::npos;
            }
            m_rest.remove_prefix(asRead.size());
            FolderlyRecord record = parseFolderlyLine(line);
            if (record.name.empty() && readable)
                continue;
            FolderlyEntry entry = folderlyEntry(record);
            if (plain)
                entry.asRead = asRead;
            return take(entry, first() || compareKeyed(previous(), entry) <= 0, readable);
        }
    }

  private:
    std::string_view m_rest;
    bool m_endFound = false; // m_rest ends where the data does
};

// With one file only, the other is made from it: nothing is paired, so the file is copied
// record by record or line by line in its own order.

// The file records up to the first directory record, in the note file's order.
MergedFiles copyNoteFileToFolderly(std::string_view noteFile) {
    MergedFiles out;
    out.folderlyFile.emplace().reserve(noteFile.size());
    FileWriter writer(out);
    NoteRecordReader reader(noteFile);
    for (NoteRecord record; reader.next(record);) {
        NoteEntry pair = noteEntry(record.name, record.note);
        if (isDirectoryRecord(pair))
            break;
        writeNoteEntryToFolderly(writer, pair);
    }
    return out;
}

MergedFiles copyFolderlyToNoteFile(std::string_view folderlyFile) {
    MergedFiles out;
    out.noteFile.emplace().reserve(folderlyFile.size());
    FileWriter writer(out);
    std::string text = dos::fromDosText(folderlyFile); // as a DOS program reads it
    for (const FolderlyRecord& record : parseFolderlyText(text))
        if (FolderlyEntry line = folderlyEntry(record); !line.lineOnly)
            writer.noteRecord(line.name, line.extension, line.note);
    writer.noteRecord("[..]", "", "");
    return out;
}

// Both files are brought into merge order first, the directory records of the note file
// behind its file records as the file keeps them, then walked side by side.
MergedFiles mergeSortedEntries(std::string_view noteFile, std::string_view folderlyFile) {
    std::vector<NoteEntry> files, directoryPairs;
    NoteRecordReader reader(noteFile);
    for (NoteRecord record; reader.next(record);) {
        NoteEntry pair = noteEntry(record.name, record.note);
        (isDirectoryRecord(pair) ? directoryPairs : files).push_back(pair);
    }
    std::string folderlyText = dos::fromDosText(folderlyFile); // as a DOS program reads it
    std::vector<FolderlyEntry> folderlyLines;
    for (const FolderlyRecord& record : parseFolderlyText(folderlyText))
        folderlyLines.push_back(folderlyEntry(record));
    sortForMerge(files);
    sortForMerge(directoryPairs);
    files.insert(files.end(), directoryPairs.begin(), directoryPairs.end());
    sortForMerge(folderlyLines);

    MergedFiles out;
    out.noteFile.emplace().reserve(noteFile.size() + folderlyFile.size());
    out.folderlyFile.emplace().reserve(noteFile.size() + folderlyFile.size());
    FileWriter writer(out);
    SortedSide<NoteEntry> pairs(files);
    SortedSide<FolderlyEntry> lines(folderlyLines);
    mergeSideBySide(pairs, lines, writer);
    // What follows the last whole record stays where it was, at the end of the file.
    writer.noteTail(reader.tail());
    return out;
}

} // namespace

int compareEntries(std::string_view noteName, std::string_view noteExtension,
                   std::string_view folderlyName, std::string_view folderlyExtension) {
    NoteEntry note{{}, noteName, noteExtension, {}, keyOf(noteName, noteExtension)};
    NoteEntry line{{}, folderlyName, folderlyExtension, {}, keyOf(folderlyName, folderlyExtension)};
    return compareKeyed(note, line);
}

bool mergeSortsBefore(std::string_view recordA, std::string_view recordB) {
    NoteEntry a = noteEntry(recordA, {}), b = noteEntry(recordB, {});
    if (isDirectoryRecord(a) != isDirectoryRecord(b))
        return isDirectoryRecord(b);
    return compareKeyed(a, b) < 0;
}

std::string mergedRecordName(std::string_view record) {
    std::string name(record);
    std::transform(name.begin(), name.end(), name.begin(), dos::lowerCase);
    return name;
}

MergedFiles mergeNoteFiles(std::optional<std::string_view> noteFile,
                           std::optional<std::string_view> folderlyFile) {
    // Files in merge order, as both programs write them, are merged as they are read, each
    // record and line written as it comes; any others through sorted lists of entries.
    if (noteFile && folderlyFile) {
        MergedFiles out;
        out.noteFile.emplace().reserve(noteFile->size() + folderlyFile->size());
        out.folderlyFile.emplace().reserve(noteFile->size() + folderlyFile->size());
        FileWriter writer(out);
        NoteFileSide pairs(*noteFile, writer, false);
        FolderlyTextSide lines(*folderlyFile, writer);
        mergeSideBySide(pairs, lines, writer);
        if (!writer.stopped()) {
            // What follows the last whole record stays where it was, at the end of the file.
            writer.noteTail(pairs.tail());
            return out;
        }
    }
    return mergeNoteFilesBySorting(noteFile, folderlyFile);
}

MergedFiles mergeNoteFilesBySorting(std::optional<std::string_view> noteFile,
                                    std::optional<std::string_view> folderlyFile) {
    if (noteFile && folderlyFile)
        return mergeSortedEntries(*noteFile, *folderlyFile);
    if (folderlyFile)
        return copyFolderlyToNoteFile(*folderlyFile);
    if (noteFile)
        return copyNoteFileToFolderly(*noteFile);
    return {};
}

bool mergeChangesFiles(std::optional<std::string_view> noteFile,
                       std::optional<std::string_view> folderlyFile,
                       std::vector<std::string_view>& keptOutOfFolderly) {
    keptOutOfFolderly.clear();
    // With one file only, the other is made: a change whatever the merge writes.
    if (!noteFile || !folderlyFile)
        return noteFile || folderlyFile;
    // Most files are as the last merge wrote them, which is told record by record.
    if (writtenAsMerged(*noteFile, *folderlyFile))
        return false;
    FileComparer comparer(*noteFile, *folderlyFile, keptOutOfFolderly);
    NoteFileSide pairs(*noteFile, comparer, true);
    WrittenFolderlySide lines(*folderlyFile, comparer);
    mergeSideBySide(pairs, lines, comparer);
    if (!comparer.stopped())
        comparer.noteTail(pairs.tail());
    return comparer.changes();
}

} // namespace notefiles
