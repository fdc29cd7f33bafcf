// QUILLMAR.DAT: the notes of a directory, loaded into the NoteTable and saved from it.

#include "quillmar.h"

#include "dosfs/drives.h"
#include "notestore/note_loading.h"
#include "notestore/note_lookup.h"

#include <cstring>
#include <sys/stat.h>

namespace {

// The note file of the process's current directory, never of currentDir: a caller may
// already have put the next directory there, and the notes go to the one being left.
void NoteFileName() {
    workPath = dos::getcwd();
    AppendBackslash();
    workPath.append("QUILLMAR.DAT");
}

char* Slot(char* table, int index) {
    return table + static_cast<std::size_t>(index) * kSlotBytes;
}

} // namespace

HGLOBAL ReadFileImage(HFILE file, UINT& length) {
    struct stat status;
    DWORD size = fstat(file, &status) == 0 ? static_cast<DWORD>(status.st_size) : 0;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    if (!block) {
        _lclose(file);
        MessageBox(mainWindow, "Not enough memory.", nullptr, MB_ICONHAND);
        DestroyWindow(mainWindow);
        return nullptr;
    }
    length = _lread(file, GlobalLock(block), size);
    GlobalUnlock(block);
    _lclose(file);
    if (length == static_cast<UINT>(HFILE_ERROR))
        length = 0;
    if (length < size)
        MessageBox(mainWindow, "disk read error", nullptr, MB_OK);
    return block;
}

void FillNoteSlots(const std::function<std::optional<std::string_view>(std::string_view)>& find,
                   bool filesOnly) {
    char* table = static_cast<char*>(GlobalLock(noteTable));
    for (DWORD i = 0; i < entryCount; ++i) {
        LineText name = EntryName(static_cast<int>(i));
        if (filesOnly && name[0] == '[')
            break;
        if (auto note = find(name)) {
            std::string_view slot = NoteForSlot(*note);
            std::memcpy(Slot(table, static_cast<int>(i)), slot.data(), slot.size());
            Slot(table, static_cast<int>(i))[slot.size()] = '\0';
        }
    }
    GlobalUnlock(noteTable);
}

void LoadNotes() {
    NoteFileName();
    OFSTRUCT of;
    HFILE file = OpenFile(workPath.c_str(), &of, OF_READ);
    if (file < 0) {
        notesDirty = FALSE;
        return;
    }
    // The records are read by their length: the image needs no NUL behind it.
    UINT length;
    HGLOBAL imageBlock = ReadFileImage(file, length);
    if (!imageBlock)
        return;
    // Every entry gets the note of the first record with its name, in whatever order the
    // records stand.
    NoteFileLookup lookup(
        std::string_view(static_cast<const char*>(GlobalLock(imageBlock)), length));
    FillNoteSlots([&](std::string_view name) { return lookup.find(name); }, false);
    GlobalUnlock(imageBlock);
    GlobalFree(imageBlock);

    ShowCurrentNote();
    notesDirty = FALSE;
}

void SaveNotes() {
    CommitEdit();
    if (!notesDirty || !noteTable)
        return;
    // The Listing and the table must describe the directory the file is written to.
    if (notesBelongTo.empty() || notesBelongTo.view() != dos::getcwd())
        return;

    // Sized in advance from the names and notes, so the buffer is allocated once.
    char* table = static_cast<char*>(GlobalLock(noteTable));
    DWORD size = 0;
    for (DWORD i = 0; i < entryCount; ++i)
        size += static_cast<DWORD>(SendMessage(listBox, LB_GETTEXTLEN, i, 0) + 1 +
                                   std::strlen(Slot(table, static_cast<int>(i))) + 1);
    HGLOBAL bufferBlock = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size + 1);
    if (!bufferBlock) {
        GlobalUnlock(noteTable);
        ReportOutOfMemory();
        return;
    }
    char* buffer = static_cast<char*>(GlobalLock(bufferBlock));
    DWORD length = 0;
    for (DWORD i = 0; i < entryCount; ++i) {
        // The whole line lands in the buffer, which is cut at its first blank or TAB.
        SendMessage(listBox, LB_GETTEXT, i, reinterpret_cast<LPARAM>(buffer + length));
        length += static_cast<DWORD>(std::strcspn(buffer + length, " \t"));
        buffer[length++] = '\0';
        const char* note = Slot(table, static_cast<int>(i));
        std::size_t noteLength = std::strlen(note);
        std::memcpy(buffer + length, note, noteLength + 1);
        length += static_cast<DWORD>(noteLength + 1);
    }

    NoteFileName();
    OFSTRUCT of;
    HFILE file = OpenFile(workPath.c_str(), &of, OF_CREATE);
    if (file < 0) {
        // A note file that cannot be made is no less a lost save than a full disk.
        MessageBox(mainWindow, "cannot create QUILLMAR.DAT", nullptr, MB_OK);
    } else {
        UINT written = _lwrite(file, buffer, length);
        HFILE closed = _lclose(file);
        if (written < length || closed != 0)
            MessageBox(mainWindow, "disk full", nullptr, MB_OK);
        else
            notesDirty = FALSE;
    }
    GlobalUnlock(bufferBlock);
    GlobalFree(bufferBlock);
    GlobalUnlock(noteTable);
}

BOOL SaveNotesBeforeLeaving() {
    SaveNotes();
    return LeaveUnsavedNotes();
}

BOOL LeaveUnsavedNotes() {
    if (!notesDirty || notesBelongTo.empty())
        return TRUE;
    if (MessageBox(mainWindow,
                   "The notes of this directory could not be saved.\nGo on without them?", "Notes",
                   MB_YESNO | MB_ICONHAND) != IDYES)
        return FALSE;
    // Given up: no later save tries again and reports the failure a second time.
    notesDirty = FALSE;
    SendMessage(noteEdit, EM_SETMODIFY, FALSE, 0);
    return TRUE;
}
