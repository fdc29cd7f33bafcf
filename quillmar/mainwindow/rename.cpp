// File, Rename: the current entry under a new name, its note going with it.

#include "quillmar.h"

#include "dosfs/directory.h"
#include "dosfs/drives.h"
#include "dosfs/names.h"
#include "notefiles/entry_move.h"
#include "notefiles/note_file.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

namespace {

bool IsDirectoryEntry(std::string_view entry) {
    return !entry.empty() && entry.front() == '[';
}

// The name of an entry as the view shows it, without a directory's brackets.
std::string_view BareName(std::string_view entry) {
    return IsDirectoryEntry(entry) && entry.size() >= 2 ? entry.substr(1, entry.size() - 2) : entry;
}

// Whether another entry of the Listing has this name, as DOS compares names: a file and a
// directory of one name cannot stand side by side either.
bool ListedBesideCurrent(std::string_view name) {
    for (DWORD i = 0; i < state.entryCount; ++i)
        if (static_cast<int>(i) != state.currentIndex &&
            dos::equalFolded(BareName(EntryName(static_cast<int>(i)).view()), name))
            return true;
    return false;
}

int ListedIndex(std::string_view entry) {
    for (DWORD i = 0; i < state.entryCount; ++i)
        if (dos::equalFolded(EntryName(static_cast<int>(i)).view(), entry))
            return static_cast<int>(i);
    return -1;
}

// Why the current entry cannot take the name typed, for the user; empty when it can. `renamed`
// is the entry as the Listing will show it.
std::string NameRefusal(std::string_view entry, std::string_view typed, std::string& renamed) {
    // A directory's name may be typed in its brackets, as the Listing shows it.
    if (IsDirectoryEntry(entry) && typed.size() >= 2 && typed.front() == '[' && typed.back() == ']')
        typed = typed.substr(1, typed.size() - 2);
    // Blanks may be typed as blanks or as the view shows them.
    std::string host = dos::hostName(typed);
    std::string shown = dos::viewName(host);
    renamed = IsDirectoryEntry(entry) ? "[" + shown + "]" : shown;
    if (host.empty())
        return "A new name is needed.";
    if (dos::equalFolded(host, notefiles::kNoteFileName))
        return "QUILLMAR.DAT is the name of the note file: no entry can take it.";
    if (std::string reason = dos::hiddenNameReason(host); !reason.empty())
        return shown + " cannot be a name here: " + reason + ".";
    // The host's limit, and the Listing's, whose lines hold a name as the view shows it.
    if (host.size() > NAME_MAX || renamed.size() >= kLineBytes)
        return "The new name is too long.";
    if (ListedBesideCurrent(shown))
        return shown + " exists already.";
    return {};
}

// Renames the entry on disk, its record in QUILLMAR.DAT and its line in the FOLDERLY file
// going with it, so that no later save or merge brings the old name back. FALSE, after the
// box that says why, when it is not renamed; `listAgain` then tells whether the disk was
// changed all the same (the entry renamed and its note left behind, where the host would not
// let that be undone).
BOOL RenameOnDisk(std::string_view entry, std::string_view renamed, BOOL& listAgain) {
    listAgain = FALSE;
    std::string shown = dos::getcwd();
    dos::Directory directory;
    notefiles::EntryMoveResult moved;
    if (directory.open(shown))
        moved = notefiles::moveEntry(notefiles::EntryAction::Move, directory, shown,
                                     BareName(entry), nullptr, shown, BareName(renamed));
    else
        moved.error = shown + ": " + std::strerror(directory.error());
    ReportLeftovers(moved.leftovers);
    if (!moved.ok()) {
        listAgain = moved.outcome == notefiles::EntryMoveResult::Outcome::Parted;
        MessageText message = "Cannot rename ";
        message.append(entry);
        message.append(":\n");
        message.append(moved.error);
        MessageBox(state.mainWindow, message.c_str(), nullptr, MB_ICONHAND);
        return FALSE;
    }
    // Told, but no error: the note went with the entry; only the old DOS program's file lost
    // a line it could not hold.
    if (!moved.folderlyLineDropped.empty()) {
        MessageText message = "The FOLDERLY file keeps no line for ";
        message.append(renamed);
        message.append(": its columns cannot hold the name.\n");
        message.append(moved.folderlyLineDropped);
        MessageBox(state.mainWindow, message.c_str(), "Rename", MB_OK);
    }
    return TRUE;
}

} // namespace

BOOL RenamableEntry() {
    if (state.entryCount == 0 || state.notesBelongTo.empty())
        return FALSE;
    LineText entry = EntryName(state.currentIndex);
    const char* refusal = nullptr;
    if (entry.view() == "[..]")
        refusal = "[..] is the parent directory: it is renamed from there.";
    else if (dos::equalFolded(entry.view(), notefiles::kNoteFileName))
        refusal = "QUILLMAR.DAT holds the notes of this directory: it keeps its name.";
    if (!refusal)
        return TRUE;
    MessageBox(state.mainWindow, refusal, nullptr, MB_ICONHAND);
    return FALSE;
}

void RenameCurrentEntry() {
    LineText entry = EntryName(state.currentIndex);
    std::string renamed;
    std::string refusal = NameRefusal(entry.view(), state.newEntryName.view(), renamed);
    if (renamed == entry.view())
        return;
    if (!refusal.empty()) {
        MessageBox(state.mainWindow, MessageText(refusal).c_str(), nullptr, MB_ICONHAND);
        return;
    }
    // The note goes with its entry as the file holds it: the one typed is saved first.
    if (!SaveNotesBeforeLeaving())
        return;
    BOOL listAgain;
    if (!RenameOnDisk(entry.view(), renamed, listAgain) && !listAgain)
        return;
    int top = state.topIndex, index = state.currentIndex;
    ChangeDirectory();
    if (!IsWindow(state.mainWindow) || state.entryCount == 0)
        return;
    // The entry where the Listing sorts it now, under the name it has on disk.
    state.topIndex = top;
    int found = ListedIndex(renamed);
    if (found < 0)
        found = ListedIndex(entry.view());
    if (found < 0)
        found = std::min(index, static_cast<int>(state.entryCount) - 1);
    MoveToEntry(found);
    InvalidateRect(state.mainWindow, nullptr, TRUE);
}

BOOL CALLBACK RENAMEDLG(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message != WM_INITDIALOG)
        return TextDialogMessage(dialog, message, wParam, state.newEntryName);
    LineText entry = EntryName(state.currentIndex);
    MessageText prompt = "New name for ";
    prompt.append(entry);
    prompt.append(':');
    SetDlgItemText(dialog, 101, prompt.c_str());
    // The dialog manager gives the field the focus with its text selected whole, ready to be
    // typed over or edited.
    SetDlgItemText(dialog, 2001, LineText(BareName(entry.view())).c_str());
    return TextDialogMessage(dialog, message, wParam, state.newEntryName);
}
