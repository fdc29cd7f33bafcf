// Importing the notes of a directory's FOLDERLY file into the NoteTable.

#include "quillmar.h"

#include "dosfs/drives.h"
#include "notestore/entry_text.h"
#include "notestore/note_lookup.h"

#include <cstring>
#include <sys/stat.h>

void ImportFolderlyFile() {
    std::string cwd = dos::getcwd();
    FixedText<13> fileName = FolderlyFileName(cwd);
    workPath = cwd;
    AppendBackslash();
    workPath.append(fileName);

    OFSTRUCT of;
    HFILE file = OpenFile(workPath.c_str(), &of, OF_READ);
    if (file < 0) {
        workPath.write([&](char* bytes, std::size_t) {
            wsprintf(bytes, "file %s not found", fileName.c_str());
        });
        MessageBox(mainWindow, workPath.c_str(), nullptr, MB_OK);
        LoadNotes();
        importPending = FALSE;
        InvalidateRect(mainWindow, nullptr, TRUE);
        return;
    }
    struct stat status;
    DWORD size = fstat(file, &status) == 0 ? static_cast<DWORD>(status.st_size) : 0;
    HGLOBAL imageBlock = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size + 81);
    if (!imageBlock) {
        _lclose(file);
        MessageBox(mainWindow, "Not enough memory.", nullptr, MB_ICONHAND);
        DestroyWindow(mainWindow);
        return;
    }
    char* image = static_cast<char*>(GlobalLock(imageBlock));
    UINT got = _lread(file, image, size);
    _lclose(file);
    if (got == static_cast<UINT>(HFILE_ERROR))
        got = 0;
    if (got < size)
        MessageBox(mainWindow, "disk read error", nullptr, MB_OK);

    FolderlyLookup lookup(std::string_view(image, got));
    char* table = static_cast<char*>(GlobalLock(noteTable));
    for (DWORD i = 0; i < entryCount; ++i) {
        LineText name = EntryName(static_cast<int>(i));
        // The directories, which close the Listing, get no notes from the FOLDERLY file.
        if (name[0] == '[')
            break;
        if (auto note = lookup.find(name)) {
            std::string_view slot = NoteForSlot(*note);
            char* target = table + static_cast<std::size_t>(i) * kSlotBytes;
            std::memcpy(target, slot.data(), slot.size());
            target[slot.size()] = '\0';
        }
    }
    GlobalUnlock(noteTable);
    GlobalUnlock(imageBlock);
    GlobalFree(imageBlock);

    ShowCurrentNote();
    notesDirty = TRUE;
    importPending = FALSE;
    InvalidateRect(mainWindow, nullptr, TRUE);
}
