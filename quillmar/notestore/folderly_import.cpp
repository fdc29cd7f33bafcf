// Importing the notes of a directory's FOLDERLY file into the NoteTable.

#include "quillmar.h"

#include "dosfs/drives.h"
#include "notestore/entry_text.h"
#include "notestore/note_loading.h"
#include "notestore/note_lookup.h"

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
    UINT length;
    HGLOBAL imageBlock = ReadFileImage(file, length);
    if (!imageBlock)
        return;
    FolderlyLookup lookup(
        std::string_view(static_cast<const char*>(GlobalLock(imageBlock)), length));
    FillNoteSlots([&](std::string_view name) { return lookup.find(name); }, true);
    GlobalUnlock(imageBlock);
    GlobalFree(imageBlock);

    ShowCurrentNote();
    notesDirty = TRUE;
    importPending = FALSE;
    InvalidateRect(mainWindow, nullptr, TRUE);
}
