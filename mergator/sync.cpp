#include "mergator/sync.h"

#include "common/fixed_text.h"
#include "dosfs/directory.h"
#include "dosfs/dos_text.h"
#include "dosfs/drives.h"
#include "dosfs/names.h"
#include "dosfs/read_file.h"
#include "dosfs/replace.h"
#include "mergator/messages.h"
#include "mergator/state.h"
#include "notefiles/folderly_file.h"
#include "notefiles/note_file.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// A file of the set, by its name in the directory: 8 + 3 characters, the three of the
// FOLDERLY file's name taken from the directory's and so as many as 12 bytes of UTF-8.
using FileName = FixedText<32>;

// The six names of one directory's file set, looked up in the directory's one listing.
FileName folderlyDat, folderlyNew, folderlyOld, noteDat, noteNew, noteOld;

// What the directory's two files held, whole, and whether each was there. Both are read
// before anything is written, so a file that cannot be read stops the directory before
// any of it changes.
std::string noteBytes, folderlyBytes, folderlyText;
bool noteIn = false, folderlyIn = false;

// The first eight bytes of an entry's name and extension, folded: most comparisons of the
// merge end there, and a FOLDERLY name and extension are whole in them.
struct MergeKey {
    std::uint64_t name = 0, extension = 0;
};
MergeKey KeyOf(std::string_view name, std::string_view extension) {
    return {dos::foldedPrefix(name), dos::foldedPrefix(extension)};
}

// CompareEntries of two keyed entries.
template <typename A, typename B> int CompareKeyed(const A& a, const B& b) {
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
    std::string_view name, extension, note;
    MergeKey key;
};
struct FolderlyEntry : notefiles::FolderlyRecord {
    MergeKey key;
};

// Both inputs in the one order the merge compares with, one record of each entry.
std::vector<NoteEntry> notePairs;
std::vector<FolderlyEntry> folderlyLines;
std::size_t nextPair = 0, nextLine = 0;
// Bytes of the note file after its last whole record: kept at its end, never carried over.
std::string_view noteTail;

// The current records; an empty name marks the end of the FOLDERLY file.
FolderlyEntry folderly;
bool pairPresent = false;
NoteEntry pair;

// The new contents of the two files, as they are written (the FOLDERLY one as DOS text).
std::string noteOut, folderlyOut;

// Note-file entries whose names the FOLDERLY columns cannot hold, in this directory.
int keptOutOfFolderly = 0;

// Puts entries into merge order, stably, and keeps the first record of each entry; a
// later record of the same entry gives its note only where the first has none. Entries in
// that order already, one record each, as a merge leaves them, are only looked through.
template <typename Entry> void SortAndJoin(std::vector<Entry>& entries) {
    auto order = [](const Entry& a, const Entry& b) { return CompareKeyed(a, b); };
    bool sorted = true, joined = true;
    for (std::size_t i = 1; i < entries.size() && sorted; ++i) {
        int comparison = order(entries[i - 1], entries[i]);
        sorted = comparison <= 0;
        joined = joined && comparison < 0;
    }
    if (sorted && joined)
        return;
    if (!sorted)
        std::stable_sort(entries.begin(), entries.end(),
                         [&](const Entry& a, const Entry& b) { return order(a, b) < 0; });
    std::size_t kept = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (kept > 0 && order(entries[kept - 1], entries[i]) == 0) {
            if (entries[kept - 1].note.empty())
                entries[kept - 1].note = entries[i].note;
            continue;
        }
        entries[kept++] = entries[i];
    }
    entries.resize(kept);
}

// Both inputs as their files hold them: the copy of one file into the other keeps its
// order, as the FOLDERLY program and the note file's readers expect.
void ReadInputs() {
    notefiles::NoteRecordReader reader(noteBytes);
    notePairs.clear();
    for (notefiles::NoteRecord record; reader.next(record);) {
        NoteEntry entry{record.name, {}, record.note, {}};
        std::size_t dot = record.name.find('.');
        if (record.name[0] != '[' && dot != std::string_view::npos) {
            entry.name = record.name.substr(0, dot);
            entry.extension = record.name.substr(dot + 1);
        }
        entry.key = KeyOf(entry.name, entry.extension);
        notePairs.push_back(entry);
    }
    noteTail = reader.tail();
    folderlyText = dos::fromDosText(folderlyBytes);
    folderlyLines.clear();
    for (const notefiles::FolderlyRecord& record : notefiles::parseFolderlyText(folderlyText))
        folderlyLines.push_back({record, KeyOf(record.name, record.extension)});
}

// The merge pairs entries whatever order the files hold them in: both are brought into
// its order first. A file already in that order comes out as it went in.
void PrepareNotePairs() {
    static std::vector<NoteEntry> directories;
    directories.clear();
    std::size_t files = 0;
    for (std::size_t i = 0; i < notePairs.size(); ++i) {
        if (notePairs[i].name[0] == '[')
            directories.push_back(notePairs[i]);
        else
            notePairs[files++] = notePairs[i];
    }
    notePairs.resize(files);
    // The directory records stay behind every file record, as the note file keeps them.
    SortAndJoin(notePairs);
    SortAndJoin(directories);
    notePairs.insert(notePairs.end(), directories.begin(), directories.end());
}

enum class OpenResult { Proceed, Skip };

// Reads one file of the set; false, with the directory failed and the reason said, when
// it is there but cannot be read.
bool ReadInput(dos::Directory& directory, const FileName& name, std::string& bytes, bool& present) {
    dos::ReadResult result = dos::readFile(directory, name.view(), bytes);
    present = result.ok();
    if (!result.unreadable())
        return true;
    ReportFailure("cannot read " + result.host, result.reason);
    dirFailed = 1;
    return false;
}

OpenResult OpenFileSet(dos::Directory& directory) {
    std::string base = notefiles::folderlyBaseName(targetDir);
    size_t last = targetDir.view().rfind('\\');
    if (last != std::string_view::npos && last + 1 == targetDir.size() && last > 0 &&
        targetDir[last - 1] != ':')
        targetDir.cut(last);

    auto makeName = [&](FileName& name, std::string_view stem, const char* suffix) {
        name = stem;
        name.append(suffix);
    };
    makeName(folderlyDat, base, ".dat");
    makeName(folderlyNew, base, ".new");
    makeName(folderlyOld, base, ".old");
    makeName(noteDat, "quillmar", ".dat");
    makeName(noteNew, "quillmar", ".new");
    makeName(noteOld, "quillmar", ".old");

    failureCount += dirFailed;
    dirFailed = 0;
    keptOutOfFolderly = 0;
    noteOut.clear();
    folderlyOut.clear();
    nextPair = nextLine = 0;

    // The note file is read as bytes: a note may hold any byte but NUL, and a Ctrl-Z or
    // CR in one must not end or change the records after it.
    if (!ReadInput(directory, noteDat, noteBytes, noteIn) ||
        !ReadInput(directory, folderlyDat, folderlyBytes, folderlyIn))
        return OpenResult::Skip;
    if (!noteIn && !folderlyIn) {
        if (!walkAll) {
            std::fputs("Nothing to do\n", stderr);
            dirFailed = 1;
        }
        return OpenResult::Skip;
    }
    ++syncCount;
    ReadInputs();
    return OpenResult::Proceed;
}

void ReadFolderlyLine() {
    folderly = nextLine < folderlyLines.size() ? folderlyLines[nextLine++] : FolderlyEntry{};
}

void ReadNotePair() {
    pairPresent = nextPair < notePairs.size();
    if (pairPresent)
        pair = notePairs[nextPair++];
}

// Lines go into the file as DOS text: the names written are a FOLDERLY line's or fit its
// columns, so the only line end of a line is its own.
void WriteFolderlyLine(std::string_view name, std::string_view extension, std::string_view field,
                       std::string_view note) {
    notefiles::appendFolderlyLine(folderlyOut, name, extension, field, note, "\r\n");
}

// A note-file entry carried to the FOLDERLY file, unless its name cannot be held there:
// cut to 8 + 3 columns it would come back from the next merge as another entry.
void WriteNoteEntryToFolderly() {
    if (!notefiles::fitsFolderlyColumns(pair.name, pair.extension)) {
        ++keptOutOfFolderly;
        return;
    }
    WriteFolderlyLine(pair.name, pair.extension, "", pair.note);
}

// A record of the note file, its name lower-cased (A to Z) where it stands.
void WriteNotePair(std::string_view name, std::string_view extension, std::string_view note) {
    std::size_t nameSize = name.size() + (extension.empty() ? 0 : 1 + extension.size());
    std::size_t start = noteOut.size();
    noteOut.resize(start + nameSize + 1 + note.size() + 1); // the NULs with it
    char* at = noteOut.data() + start;
    name.copy(at, name.size());
    if (!extension.empty()) {
        at[name.size()] = '.';
        extension.copy(at + name.size() + 1, extension.size());
    }
    for (char* c = at; c != at + nameSize; ++c)
        *c = dos::lowerCase(*c);
    note.copy(at + nameSize + 1, note.size());
}

void CopyFolderlyToNoteFile() {
    for (;;) {
        ReadFolderlyLine();
        if (folderly.name.empty())
            break;
        WriteNotePair(folderly.name, folderly.extension, folderly.note);
    }
    WriteNotePair("[..]", "", "");
}

void CopyNoteFileToFolderly() {
    for (;;) {
        ReadNotePair();
        if (!pairPresent || pair.name[0] == '[')
            break;
        WriteNoteEntryToFolderly();
    }
}

void NoteEntryOnly() {
    WriteNotePair(pair.name, pair.extension, pair.note);
    if (pair.name[0] != '[')
        WriteNoteEntryToFolderly();
    ReadNotePair();
}

void FolderlyEntryOnly() {
    WriteFolderlyLine(folderly.name, folderly.extension, folderly.field, folderly.note);
    WriteNotePair(folderly.name, folderly.extension, folderly.note);
    ReadFolderlyLine();
}

void MergeBothFiles() {
    PrepareNotePairs();
    SortAndJoin(folderlyLines);
    ReadFolderlyLine();
    ReadNotePair();
    while (pairPresent && !folderly.name.empty()) {
        int order = CompareKeyed(pair, folderly);
        if (order < 0) {
            NoteEntryOnly();
        } else if (order > 0) {
            FolderlyEntryOnly();
        } else {
            // Each side keeps its own note; an empty one takes the other's.
            std::string_view lineNote = folderly.note.empty() ? pair.note : folderly.note;
            std::string_view pairNote = pair.note.empty() ? folderly.note : pair.note;
            WriteFolderlyLine(folderly.name, folderly.extension, folderly.field, lineNote);
            WriteNotePair(pair.name, pair.extension, pairNote);
            ReadFolderlyLine();
            ReadNotePair();
        }
    }
    while (pairPresent)
        NoteEntryOnly();
    while (!folderly.name.empty())
        FolderlyEntryOnly();
    // What follows the last whole record stays where it was, at the end of the file.
    noteOut.append(noteTail);
}

// The note file is put in place first, then the FOLDERLY file. A failure on the way puts
// back whatever was put in place, so both keep their old content; a kill between the two
// renames leaves the note file new and the FOLDERLY file old, each whole, which the next
// run brings into agreement. A file whose new content is what it holds already is left alone.
void ReplaceFiles(dos::Directory& directory) {
    dos::Replacement replacement;
    bool ok = true;
    if (folderlyIn && (!noteIn || noteOut != noteBytes) &&
        !replacement.stage(directory, noteDat.view(), noteOut, noteNew.view(), noteOld.view())) {
        std::fputs("Cannot create new QUILLMAR file.\n", stderr);
        ok = false;
    }
    if (ok && noteIn && (!folderlyIn || folderlyOut != folderlyBytes) &&
        !replacement.stage(directory, folderlyDat.view(), folderlyOut, folderlyNew.view(),
                           folderlyOld.view())) {
        std::fputs("Cannot create new FOLDERLY file.\n", stderr);
        ok = false;
    }
    ok = ok && replacement.commit();
    if (!ok) {
        ReportFailure(replacement.error(), "");
        dirFailed = 1;
    }
}

} // namespace

int CompareEntries(std::string_view noteName, std::string_view noteExtension,
                   std::string_view folderlyName, std::string_view folderlyExtension) {
    NoteEntry note{noteName, noteExtension, {}, KeyOf(noteName, noteExtension)};
    NoteEntry line{folderlyName, folderlyExtension, {}, KeyOf(folderlyName, folderlyExtension)};
    return CompareKeyed(note, line);
}

void SyncDirectory() {
    if (targetDir.empty() && !SetTargetDir(dos::getcwd())) {
        failureCount += dirFailed;
        dirFailed = 1;
        return;
    }
    // A directory that cannot be opened is told as its files are read.
    dos::Directory directory;
    static_cast<void>(directory.open(targetDir));
    SyncDirectory(directory);
}

void SyncDirectory(dos::Directory& directory) {
    if (OpenFileSet(directory) == OpenResult::Skip)
        return;
    if (folderlyIn && noteIn)
        MergeBothFiles();
    else if (folderlyIn)
        CopyFolderlyToNoteFile();
    else
        CopyNoteFileToFolderly();
    ReplaceFiles(directory);
    if (keptOutOfFolderly > 0)
        std::fprintf(stderr,
                     "%s: %d name%s that the FOLDERLY file cannot hold kept in the QUILLMAR file "
                     "only.\n",
                     Printable(targetDir.view()).c_str(), keptOutOfFolderly,
                     keptOutOfFolderly == 1 ? "" : "s");
}

bool SetTargetDir(std::string_view path) {
    if (!decltype(targetDir)::fits(path)) {
        std::fprintf(stderr, "Path too long (more than %zu characters): %s\n",
                     decltype(targetDir)::capacity, Printable(path).c_str());
        return false;
    }
    targetDir = path;
    return true;
}

void ResetMergatorState() {
    targetDir.clear();
    walkAll = false;
    dirFailed = 0;
    failureCount = 0;
    syncCount = 0;
}
