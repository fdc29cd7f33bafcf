#include "notefiles/merge.h"

#include "dosfs/dos_text.h"
#include "dosfs/names.h"
#include "notefiles/folderly_file.h"
#include "notefiles/note_file.h"

#include <algorithm>
#include <cstdint>

namespace notefiles {
namespace {

// The first eight bytes of an entry's name and extension, folded: most comparisons of the
// merge end there, and a FOLDERLY name and extension are whole in them.
struct MergeKey {
    std::uint64_t name = 0, extension = 0;
};
MergeKey keyOf(std::string_view name, std::string_view extension) {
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
};
struct FolderlyEntry : FolderlyRecord {
    MergeKey key;
    // A malformed line whose name the note file cannot give back: written back as it
    // stands, carried nowhere.
    bool lineOnly = false;
};

// A FOLDERLY entry as its line reads back once rewritten: the name and the extension cut to
// their columns. No FOLDERLY program puts a dot in the name field; the note file splits a
// name at its first dot, so such a name is split there too, to meet its own record again.
// Where even that cannot be held in the columns, the line stays a line only: carried over,
// it would come back from the note file as another entry, one more with every run.
FolderlyEntry folderlyEntry(const FolderlyRecord& record) {
    FolderlyEntry entry{record, {}};
    entry.name = entry.name.substr(0, kFolderlyNameWidth);
    entry.extension = entry.extension.substr(0, kFolderlyExtensionWidth);
    std::string_view name = entry.name, extension = entry.extension;
    if (std::size_t dot = name.find('.'); dot != std::string_view::npos) {
        entry.lineOnly = dot == 0 || !extension.empty();
        extension = name.substr(dot + 1);
        name = name.substr(0, dot);
        entry.lineOnly = entry.lineOnly || extension.find('.') != std::string_view::npos ||
                         extension.size() > kFolderlyExtensionWidth;
    }
    // A NUL would end the record's name in the note file and shift every record after it;
    // a name beginning with "[" is a directory's record there, which sorts apart from the
    // files (DOS names hold no "[": no FOLDERLY program writes one).
    entry.lineOnly = entry.lineOnly || name.find('\0') != std::string_view::npos ||
                     extension.find('\0') != std::string_view::npos || name.starts_with('[');
    // A line only is written back as its columns hold it, so it reads back the same.
    if (!entry.lineOnly) {
        entry.name = name;
        entry.extension = extension;
    }
    entry.key = keyOf(entry.name, entry.extension);
    return entry;
}

NoteEntry noteEntry(std::string_view record, std::string_view note) {
    NoteEntry entry{record, record, {}, note, {}};
    std::size_t dot = record.find('.');
    // "." split at its dot would be no name at all, and its record written back a note for
    // nothing: it stays whole.
    if (!record.starts_with('[') && dot != std::string_view::npos && record != ".") {
        entry.name = record.substr(0, dot);
        entry.extension = record.substr(dot + 1);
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

// What the merge writes goes into the new files, or, when it only checks whether the files
// would change, is compared with what they hold as it is made, and the merge stops at the
// first difference: a tree in agreement is told without a new file being built.
enum class MergeMode { Write, Check };

class Merge {
  public:
    Merge(std::optional<std::string_view> noteFile, std::optional<std::string_view> folderlyFile,
          MergeMode mode);
    MergedFiles result() { return std::move(m_out); }
    // In Check mode: whether the new files would be other than the old.
    bool changes() const;

  private:
    void copyFolderlyToNoteFile();
    void copyNoteFileToFolderly();
    void mergeBothFiles();
    void noteEntryOnly(const NoteEntry& entry);
    void folderlyEntryOnly(const FolderlyEntry& entry);
    void writeNoteEntryToFolderly(const NoteEntry& entry);
    void writeFolderlyLine(std::string_view name, std::string_view extension,
                           std::string_view field, std::string_view note);
    void writeNotePair(std::string_view name, std::string_view extension, std::string_view note);
    // Where a write goes: the new file, or in Check mode a scratch line that written() then
    // compares with the old file where the merge stands in it.
    std::string& out(std::optional<std::string>& file);
    void written(std::string_view old, std::size_t& at);
    bool differs() const { return m_differs; }

    MergeMode m_mode;
    std::string_view m_noteIn, m_folderlyIn; // the files as they are, for Check mode
    std::size_t m_noteAt = 0, m_folderlyAt = 0;
    std::string m_scratch;
    bool m_differs = false;

    std::vector<NoteEntry> m_notePairs;
    // Bytes of the note file after its last whole record: kept at its end, never carried over.
    std::string_view m_noteTail;
    std::string m_folderlyText; // the FOLDERLY file as a DOS program reads it
    std::vector<FolderlyEntry> m_folderlyLines;
    std::string m_joined, m_note;
    MergedFiles m_out;
};

Merge::Merge(std::optional<std::string_view> noteFile, std::optional<std::string_view> folderlyFile,
             MergeMode mode)
    : m_mode(mode) {
    // With one file only, the other is made: a change whatever the merge writes.
    if (mode == MergeMode::Check && (!noteFile || !folderlyFile)) {
        m_differs = noteFile || folderlyFile;
        return;
    }
    if (noteFile) {
        NoteRecordReader reader(*noteFile);
        for (NoteRecord record; reader.next(record);) {
            m_notePairs.push_back(noteEntry(record.name, record.note));
        }
        m_noteTail = reader.tail();
    }
    if (folderlyFile) {
        m_folderlyText = dos::fromDosText(*folderlyFile);
        for (const FolderlyRecord& record : parseFolderlyText(m_folderlyText))
            m_folderlyLines.push_back(folderlyEntry(record));
    }
    if (mode == MergeMode::Check) {
        m_noteIn = *noteFile;
        m_folderlyIn = *folderlyFile;
        mergeBothFiles();
    } else if (noteFile && folderlyFile) {
        m_out.noteFile.emplace().reserve(noteFile->size() + folderlyFile->size());
        m_out.folderlyFile.emplace().reserve(noteFile->size() + folderlyFile->size());
        mergeBothFiles();
    } else if (folderlyFile) {
        m_out.noteFile.emplace().reserve(folderlyFile->size());
        copyFolderlyToNoteFile();
    } else if (noteFile) {
        m_out.folderlyFile.emplace().reserve(noteFile->size());
        copyNoteFileToFolderly();
    }
}

std::string& Merge::out(std::optional<std::string>& file) {
    if (m_mode == MergeMode::Write)
        return *file;
    m_scratch.clear();
    return m_scratch;
}

void Merge::written(std::string_view old, std::size_t& at) {
    // Past the first difference nothing is compared: the old file may end before the merge.
    if (m_mode == MergeMode::Write || m_differs)
        return;
    m_differs = old.substr(at, m_scratch.size()) != m_scratch;
    at += m_scratch.size();
}

bool Merge::changes() const {
    return m_differs || m_noteAt != m_noteIn.size() || m_folderlyAt != m_folderlyIn.size();
}

// Lines go into the file as DOS text: the names written are a FOLDERLY line's or fit its
// columns, so the only line end of a line is its own.
void Merge::writeFolderlyLine(std::string_view name, std::string_view extension,
                              std::string_view field, std::string_view note) {
    appendFolderlyLine(out(m_out.folderlyFile), name, extension, field, note, "\r\n");
    written(m_folderlyIn, m_folderlyAt);
}

// A note-file entry carried to the FOLDERLY file, unless its name cannot be held there:
// cut to 8 + 3 columns it would come back from the next merge as another entry.
void Merge::writeNoteEntryToFolderly(const NoteEntry& entry) {
    if (!fitsFolderlyColumns(entry.name, entry.extension)) {
        m_out.keptOutOfFolderly.push_back(entry.record);
        return;
    }
    writeFolderlyLine(entry.name, entry.extension, "", entry.note);
}

// A record of the note file as mergator writes it: name and extension joined by a dot
// where there is an extension, lower-cased (A to Z).
void Merge::writeNotePair(std::string_view name, std::string_view extension,
                          std::string_view note) {
    if (!extension.empty()) {
        m_joined.assign(name);
        m_joined += '.';
        m_joined += extension;
        name = m_joined;
    }
    // A note holds any byte but NUL, which would end it: a NUL of a FOLDERLY note is a blank.
    if (note.find('\0') != std::string_view::npos) {
        m_note.assign(note);
        std::replace(m_note.begin(), m_note.end(), '\0', ' ');
        note = m_note;
    }
    std::string& file = out(m_out.noteFile);
    std::size_t start = file.size();
    appendNoteRecord(file, name, note);
    std::transform(file.begin() + start, file.begin() + start + name.size(), file.begin() + start,
                   dos::lowerCase);
    written(m_noteIn, m_noteAt);
}

void Merge::copyFolderlyToNoteFile() {
    for (const FolderlyEntry& line : m_folderlyLines)
        if (!line.lineOnly)
            writeNotePair(line.name, line.extension, line.note);
    writeNotePair("[..]", "", "");
}

// The file records up to the first directory record, in the note file's order.
void Merge::copyNoteFileToFolderly() {
    for (const NoteEntry& pair : m_notePairs) {
        if (isDirectoryRecord(pair))
            break;
        writeNoteEntryToFolderly(pair);
    }
}

void Merge::noteEntryOnly(const NoteEntry& entry) {
    writeNotePair(entry.name, entry.extension, entry.note);
    if (!isDirectoryRecord(entry))
        writeNoteEntryToFolderly(entry);
}

void Merge::folderlyEntryOnly(const FolderlyEntry& entry) {
    writeFolderlyLine(entry.name, entry.extension, entry.field, entry.note);
    if (!entry.lineOnly)
        writeNotePair(entry.name, entry.extension, entry.note);
}

// Both files are brought into merge order first, the directory records of the note file
// behind its file records as the file keeps them, then walked side by side.
void Merge::mergeBothFiles() {
    auto directories =
        std::stable_partition(m_notePairs.begin(), m_notePairs.end(),
                              [](const NoteEntry& e) { return !isDirectoryRecord(e); });
    std::vector<NoteEntry> files(m_notePairs.begin(), directories);
    std::vector<NoteEntry> directoryPairs(directories, m_notePairs.end());
    sortForMerge(files);
    sortForMerge(directoryPairs);
    files.insert(files.end(), directoryPairs.begin(), directoryPairs.end());
    sortForMerge(m_folderlyLines);

    auto pair = files.begin();
    auto line = m_folderlyLines.begin();
    while (pair != files.end() && line != m_folderlyLines.end() && !differs()) {
        int order = compareKeyed(*pair, *line);
        if (order < 0) {
            noteEntryOnly(*pair++);
        } else if (order > 0 || line->lineOnly) {
            folderlyEntryOnly(*line++);
        } else {
            // Each side keeps its own note; an empty one takes the other's.
            std::string_view lineNote = line->note.empty() ? pair->note : line->note;
            std::string_view pairNote = pair->note.empty() ? line->note : pair->note;
            writeFolderlyLine(line->name, line->extension, line->field, lineNote);
            writeNotePair(pair->name, pair->extension, pairNote);
            ++pair;
            ++line;
        }
    }
    for (; pair != files.end() && !differs(); ++pair)
        noteEntryOnly(*pair);
    for (; line != m_folderlyLines.end() && !differs(); ++line)
        folderlyEntryOnly(*line);
    // What follows the last whole record stays where it was, at the end of the file.
    out(m_out.noteFile).append(m_noteTail);
    written(m_noteIn, m_noteAt);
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
    return Merge(noteFile, folderlyFile, MergeMode::Write).result();
}

bool mergeChangesFiles(std::optional<std::string_view> noteFile,
                       std::optional<std::string_view> folderlyFile,
                       std::vector<std::string_view>& keptOutOfFolderly) {
    Merge check(noteFile, folderlyFile, MergeMode::Check);
    keptOutOfFolderly = check.result().keptOutOfFolderly;
    return check.changes();
}

} // namespace notefiles
