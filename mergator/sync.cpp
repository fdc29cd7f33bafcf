#include "mergator/sync.h"

#include "common/fixed_text.h"
#include "common/utf8.h"
#include "dosfs/drives.h"
#include "dosfs/files.h"
#include "dosfs/names.h"
#include "dosfs/stream.h"
#include "mergator/state.h"

#include <cstdio>
#include <cstring>

namespace {

// The six names of one directory's file set.
FixedText<94> folderlyDat, folderlyNew, folderlyOld, noteDat, noteNew, noteOld;

dos::Stream folderlyIn, noteIn, folderlyOut, noteOut;

// The current FOLDERLY record; an empty name marks the end of the file.
struct {
    FixedText<83> name, extension, note;
    FixedText<27> field; // columns 13 to 38, which only the FOLDERLY program reads
} folderly;

// The current note-file record. Names on the host may be far longer than DOS's 8.3.
struct {
    bool present = false;
    FixedText<260> name, extension;
    FixedText<253> note;
} pair;

// Note-file entries whose names the FOLDERLY columns cannot hold, in this directory.
int keptOutOfFolderly = 0;

constexpr int kFolderlyNoteWidth = 38;

void JoinDirectory(FixedText<94>& name) {
    FixedText<94> full = targetDir.view();
    if (full.back() != '\\')
        full.append('\\');
    full.append(name.view());
    name = full.view();
}

enum class OpenResult { Proceed, Skip };

void CloseAll() {
    for (dos::Stream* stream : {&folderlyIn, &noteIn})
        if (stream->isOpen())
            (void)stream->close();
    // A new file created before the skip stays on disk as it is.
    for (dos::Stream* stream : {&folderlyOut, &noteOut})
        if (stream->isOpen())
            (void)stream->close();
}

OpenResult OpenFileSet() {
    if (targetDir.empty()) {
        if (!SetTargetDir(dos::getcwd())) {
            failureCount += dirFailed;
            dirFailed = 1;
            return OpenResult::Skip;
        }
    }
    char base[9];
    FolderlyBaseName(targetDir, base);
    size_t last = targetDir.view().rfind('\\');
    if (last != std::string_view::npos && last + 1 == targetDir.size() && last > 0 &&
        targetDir[last - 1] != ':')
        targetDir.cut(last);

    auto makeName = [&](FixedText<94>& name, const char* stem, const char* suffix) {
        name = stem;
        name.append(suffix);
        JoinDirectory(name);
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

    // The note file is read as bytes: a note may hold any byte but NUL, and a Ctrl-Z or
    // CR in one must not end or change the records after it.
    (void)noteIn.open(noteDat, "rb");
    (void)folderlyIn.open(folderlyDat, "rt");
    if (!noteIn.isOpen() && !folderlyIn.isOpen()) {
        if (!walkAll) {
            std::fputs("Nothing to do\n", stderr);
            dirFailed = 1;
        }
        return OpenResult::Skip;
    }
    ++syncCount;
    if (noteIn.isOpen() && !folderlyOut.open(folderlyNew, "wt")) {
        std::fputs("Cannot create new FOLDERLY file.\n", stderr);
        dirFailed = 1;
        CloseAll();
        return OpenResult::Skip;
    }
    if (folderlyIn.isOpen() && !noteOut.open(noteNew, "wb")) {
        std::fputs("Cannot create new QUILLMAR file.\n", stderr);
        dirFailed = 1;
        CloseAll();
        return OpenResult::Skip;
    }
    return OpenResult::Proceed;
}

std::string_view UpTo(std::string_view text, char stop) {
    return text.substr(0, text.find(stop));
}

// Reads the next record. A line whose name field is blank is no record: it is passed
// over, so the lines after it are not lost when the file is written again.
void ReadFolderlyLine() {
    char line[83];
    for (;;) {
        folderly.name.clear();
        folderly.extension.clear();
        folderly.field.clear();
        folderly.note.clear();
        if (!folderlyIn.gets(line, 82))
            return;
        std::string_view text = line;
        if (!text.empty() && text.back() == '\n')
            text.remove_suffix(1);
        folderly.name = UpTo(text, ' ');
        if (text.size() > 9)
            folderly.extension = UpTo(text.substr(9), ' ');
        if (text.size() > 13)
            folderly.field = text.substr(13, 26);
        if (text.size() > 41) {
            std::string_view note = text.substr(41);
            while (!note.empty() && note.back() == ' ')
                note.remove_suffix(1);
            folderly.note = note;
        }
        if (!folderly.name.empty())
            return;
    }
}

// Reads bytes up to a NUL into text (keeping what fits); false at the end of the file
// before any byte.
template <std::size_t N> bool ReadUpToNul(FixedText<N>& text) {
    text.clear();
    int c = noteIn.getc();
    if (c < 0)
        return false;
    while (c > 0) {
        text.append(static_cast<char>(c));
        c = noteIn.getc();
    }
    return true;
}

void ReadNotePair() {
    pair.extension.clear();
    pair.note.clear();
    pair.present = ReadUpToNul(pair.name);
    if (!pair.present)
        return;
    (void)ReadUpToNul(pair.note);
    if (pair.name.empty() || pair.name[0] == '[')
        return;
    size_t dot = pair.name.view().find('.');
    if (dot != std::string_view::npos) {
        pair.extension = pair.name.view().substr(dot + 1);
        pair.name.cut(dot);
    }
}

template <std::size_t N>
void ChangeCase(FixedText<N>& out, std::string_view text, char (*change)(char)) {
    out.clear();
    for (char c : text)
        out.append(change(c));
}

void WriteFolderlyLine(std::string_view name, std::string_view extension, std::string_view field,
                       std::string_view note) {
    FixedText<83> upperName, upperExtension;
    ChangeCase(upperName, name, dos::foldCase);
    ChangeCase(upperExtension, extension, dos::foldCase);
    // The FOLDERLY file is DOS text: a CR, LF or Ctrl-Z in a note would break its lines,
    // so control bytes are written as blanks.
    FixedText<83> cutNote;
    for (char c : cutText(note, kFolderlyNoteWidth))
        cutNote.append(static_cast<unsigned char>(c) < ' ' ? ' ' : c);
    if (!folderlyOut.printf("%-8.8s %-3.3s %-26.26s  %-*.*s\n", upperName.c_str(),
                            upperExtension.c_str(), FixedText<27>(field).c_str(),
                            kFolderlyNoteWidth, kFolderlyNoteWidth, cutNote.c_str()))
        dirFailed = 1;
}

// A note-file entry carried to the FOLDERLY file, unless its name cannot be held there:
// cut to 8 + 3 columns it would come back from the next merge as another entry.
void WriteNoteEntryToFolderly() {
    if (!FitsFolderlyColumns(pair.name, pair.extension)) {
        ++keptOutOfFolderly;
        return;
    }
    WriteFolderlyLine(pair.name, pair.extension, "", pair.note);
}

void WriteNotePair(std::string_view name, std::string_view extension, std::string_view note) {
    FixedText<260> lowerName, lowerExtension;
    ChangeCase(lowerName, name, dos::lowerCase);
    ChangeCase(lowerExtension, extension, dos::lowerCase);
    bool ok = noteOut.puts(lowerName);
    if (!lowerExtension.empty())
        ok = noteOut.putc('.') && noteOut.puts(lowerExtension) && ok;
    ok = noteOut.putc('\0') && ok;
    ok = noteOut.puts(note) && ok;
    ok = noteOut.putc('\0') && ok;
    if (!ok)
        dirFailed = 1;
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
        if (!pair.present || pair.name.empty() || pair.name[0] == '[')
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
    ReadFolderlyLine();
    ReadNotePair();
    while (pair.present && !pair.name.empty() && !folderly.name.empty()) {
        int order = CompareEntries(pair.name, pair.extension, folderly.name, folderly.extension);
        if (order < 0) {
            NoteEntryOnly();
        } else if (order > 0) {
            FolderlyEntryOnly();
        } else {
            // Each side keeps its own note; an empty one takes the other's.
            std::string_view lineNote =
                folderly.note.empty() ? pair.note.view() : folderly.note.view();
            std::string_view pairNote = pair.note.empty() ? folderly.note.view() : pair.note.view();
            WriteFolderlyLine(folderly.name, folderly.extension, folderly.field, lineNote);
            WriteNotePair(pair.name, pair.extension, pairNote);
            ReadFolderlyLine();
            ReadNotePair();
        }
    }
    while (pair.present && !pair.name.empty())
        NoteEntryOnly();
    while (!folderly.name.empty())
        FolderlyEntryOnly();
}

void ReplaceFiles() {
    dos::Replacement replacement;
    if (folderlyIn.isOpen()) {
        if (!folderlyIn.close())
            dirFailed = 1;
        if (!noteOut.close())
            dirFailed = 1;
        if (!dirFailed && !replacement.put(noteNew, noteDat, noteOld))
            dirFailed = 1;
    }
    if (noteIn.isOpen()) {
        if (!noteIn.close())
            dirFailed = 1;
        if (!folderlyOut.close())
            dirFailed = 1;
        if (!dirFailed && !replacement.put(folderlyNew, folderlyDat, folderlyOld))
            dirFailed = 1;
    }
    // Both files of a directory change together or not at all.
    if (dirFailed)
        replacement.rollBack();
    replacement.finish();
}

} // namespace

int CompareEntries(std::string_view noteName, std::string_view noteExtension,
                   std::string_view folderlyName, std::string_view folderlyExtension) {
    int order = dos::compareFolded(noteName, folderlyName);
    return order != 0 ? order : dos::compareFolded(noteExtension, folderlyExtension);
}

void FolderlyBaseName(std::string_view directory, char (&base)[9]) {
    size_t last = directory.rfind('\\');
    if (last != std::string_view::npos && last + 1 == directory.size() && last > 0 &&
        directory[last - 1] != ':') {
        directory.remove_suffix(1);
        last = directory.rfind('\\');
    }
    if (last == std::string_view::npos)
        last = directory.find(':');
    std::string_view component =
        last == std::string_view::npos ? directory : directory.substr(last + 1);
    std::memcpy(base, "fold----", 9);
    for (size_t i = 0; i < 3 && i < component.size(); ++i)
        base[5 + i] = component[i];
}

bool FitsFolderlyColumns(std::string_view name, std::string_view extension) {
    return !name.empty() && name.size() <= 8 && extension.size() <= 3 &&
           extension.find('.') == std::string_view::npos;
}

void SyncDirectory() {
    if (OpenFileSet() == OpenResult::Skip)
        return;
    if (folderlyIn.isOpen() && noteIn.isOpen())
        MergeBothFiles();
    else if (folderlyIn.isOpen())
        CopyFolderlyToNoteFile();
    else
        CopyNoteFileToFolderly();
    ReplaceFiles();
    if (keptOutOfFolderly > 0)
        std::fprintf(stderr,
                     "%d name%s too long for the FOLDERLY file kept in the QUILLMAR file only.\n",
                     keptOutOfFolderly, keptOutOfFolderly == 1 ? "" : "s");
}

bool SetTargetDir(std::string_view path) {
    if (!decltype(targetDir)::fits(path)) {
        std::fprintf(stderr, "Path too long (more than %zu characters): %.*s\n",
                     decltype(targetDir)::capacity, static_cast<int>(path.size()), path.data());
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
