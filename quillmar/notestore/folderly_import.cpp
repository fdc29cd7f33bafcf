// Importing the notes of a directory's FOLDERLY file into the NoteTable.

#include "quillmar.h"

#include "dosfs/drives.h"
#include "notefiles/note_lookup.h"
#include "notestore/entry_text.h"
#include "notestore/note_loading.h"

// Fills the NoteTable from an image of the current directory's FOLDERLY file, looking notes up by
// entry name. ChangeDirectory calls it instead of LoadNotes while importPending is set, after
// building the Listing and allocating the table.
void ImportFolderlyFile() {
    std::string cwd = dos::getcwd();
    std::string fileName = FolderlyFileName(cwd);
    PathText path = AppendBackslash(cwd);
    path.append(fileName);

    HGLOBAL imageBlock;
    UINT length;
    PathText failure;
    ImageRead read = ReadFileImage(path.c_str(), imageBlock, length, failure);
    if (read == ImageRead::NoMemory) {
        EndForWantOfMemory();
        return;
    }
    if (read != ImageRead::Whole) {
        // Nothing is imported: the directory keeps the notes of its QUILLMAR.DAT.
        if (read == ImageRead::Missing) {
            std::string message = "file " + fileName + " not found";
            MessageBox(state.mainWindow, message.c_str(), nullptr, MB_OK);
        } else {
            ReportUnreadableFile(fileName, failure, "Nothing was imported.");
        }
        LoadNotes();
        // Left set, it would make the next change of directory import again.
        state.importPending = FALSE;
        InvalidateRect(state.mainWindow, nullptr, TRUE);
        return;
    }
    notefiles::FolderlyLookup lookup(
        std::string_view(static_cast<const char*>(GlobalLock(imageBlock)), length));
    ReserveNoteText(length);
    BOOL filled = FillNoteSlots([&](std::string_view name) { return lookup.find(name); }, true);
    // The lookup was given a view of this locked block, so it is released only after the last
    // find.
    GlobalUnlock(imageBlock);
    GlobalFree(imageBlock);
    if (!filled)
        return;

    ShowCurrentNote();
    state.notesDirty = TRUE;
    // ChangedByUser now holds for every entry: the next save writes the imported notes over those
    // in QUILLMAR.DAT, without conflict questions.
    state.allNotesChanged = TRUE;
    state.importPending = FALSE;
    InvalidateRect(state.mainWindow, nullptr, TRUE);
}
