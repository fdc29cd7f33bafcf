// The menu commands that have no part of the program of their own, and their dispatch.

#include "quillmar.h"

#include "common/case_fold.h"
#include "dosfs/drives.h"

#include <cstring>

namespace {

int RunDialog(LPCSTR name, DLGPROC proc) {
    DLGPROC instance = MakeProcInstance(proc, state.appInstance);
    int result = DialogBox(state.appInstance, name, state.mainWindow, instance);
    FreeProcInstance(instance);
    return result;
}

// A found entry stands at the top of the list, if the list box can scroll that far.
void ShowFoundEntry(int index) {
    state.currentIndex = index;
    state.topIndex = state.currentIndex;
    SendMessage(state.listBox, LB_SETTOPINDEX, state.currentIndex, 0);
    state.topIndex = static_cast<int>(SendMessage(state.listBox, LB_GETTOPINDEX, 0, 0));
    InvalidateRect(state.mainWindow, nullptr, TRUE);
}

// The first entry whose note holds findText, going round the Listing by `step` from the
// one after `from`, `from` itself last, so a note that alone holds the text is found again;
// -1 where no note holds it.
int EntryWithNoteHolding(int from, int step) {
    if (!state.noteTable || state.notesBelongTo.empty() || state.entryCount == 0)
        return -1;
    FoldedSearch search(state.findText.view());
    const long long count = state.entryCount;
    const char* table = static_cast<const char*>(GlobalLock(state.noteTable));
    int found = -1;
    for (long long k = 1; k <= count && found < 0; ++k) {
        long long index = ((from + step * k) % count + count) % count;
        if (search.foundIn(NoteOfEntry(table, static_cast<DWORD>(index))))
            found = static_cast<int>(index);
    }
    GlobalUnlock(state.noteTable);
    return found;
}

} // namespace

void HandleCommand(int command) {
    switch (command) {
    case CmdDir: {
        SaveNotes();
        // Browsing moves the current directory; a cancelled dialog must not leave the
        // listing shown in one directory and its notes saved into another.
        std::string opened = dos::getcwd();
        if (RunDialog("Open", OPENDLG) && LeaveUnsavedNotes()) {
            ChangeDirectory();
            InvalidateRect(state.mainWindow, nullptr, TRUE);
        } else {
            ReturnToDirectory(opened);
        }
        break;
    }
    case CmdDeleteFile:
        CommitEdit();
        DeleteCurrentFile();
        break;
    case CmdImport:
        ImportNotes();
        break;
    case CmdRename:
        CommitEdit();
        if (RenamableEntry() && RunDialog("Rename", RENAMEDLG))
            RenameCurrentEntry();
        break;
    case CmdAbout:
        RunDialog("AboutBox", ABOUT);
        break;
    case CmdCopy:
        CommitEdit();
        CopyNote();
        break;
    case CmdPaste:
        PasteNote();
        break;
    case CmdToClipboard:
        CommitEdit();
        CopyEntryToClipboard();
        break;
    case CmdSearch:
        if (RunDialog(MAKEINTRESOURCE(100), FOLDERLYMSGPROC))
            SearchByPrefix(state.searchPrefix.c_str());
        break;
    case CmdFindInNotes:
        if (RunDialog("FindNotes", FINDNOTESPROC) && !state.findText.empty())
            FindInNotes(TRUE);
        break;
    case CmdFindNext:
    case CmdFindPrevious:
        if (state.findText.empty()) {
            HandleCommand(CmdFindInNotes);
            break;
        }
        FindInNotes(command == CmdFindNext);
        break;
    case CmdView:
        CommitEdit();
        ViewEntry();
        break;
    case CmdPrint:
        CommitEdit();
        PrintListing();
        break;
    case CmdSizeTime:
        CommitEdit();
        ToggleSizeTime();
        state.optionsChanged = TRUE;
        break;
    case CmdFixedFont:
        CommitEdit();
        ToggleFixedFont();
        state.optionsChanged = TRUE;
        break;
    case CmdHelp:
        RunDialog("HelpBox", ABOUT);
        break;
    case CmdEnterDirectory:
        CommitEdit();
        SwitchToListedDirectory();
        break;
    case CmdParentDirectory:
        CommitEdit();
        SwitchToParentDirectory();
        break;
    case CmdNext:
    case CmdPrevious:
    case CmdHome:
    case CmdPageDown:
    case CmdPageUp:
    case CmdEnd:
        HandleNavigation(command);
        break;
    default:
        break;
    }
}

BOOL CALLBACK ABOUT(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        return TRUE;
    case WM_COMMAND:
        if (wParam == IDOK || wParam == IDCANCEL) {
            EndDialog(dialog, TRUE);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

BOOL CALLBACK FOLDERLYMSGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    return TextDialogMessage(dialog, message, wParam, state.searchPrefix);
}

BOOL CALLBACK FINDNOTESPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    // The text looked for last is offered again; the field gets the focus with its text
    // selected, so what is typed replaces it.
    if (message == WM_INITDIALOG)
        SetDlgItemText(dialog, 2001, state.findText.c_str());
    return TextDialogMessage(dialog, message, wParam, state.findText);
}

void CentreOverMainWindow(HWND dialog) {
    RECT window;
    GetWindowRect(dialog, &window);
    int width = window.right - window.left;
    int height = window.bottom - window.top;
    RECT client;
    GetClientRect(state.mainWindow, &client);
    POINT centre{client.right / 2, client.bottom / 2};
    ClientToScreen(state.mainWindow, &centre);
    MoveWindow(dialog, centre.x - width / 2, centre.y - height / 2, width, height, FALSE);
}

void SearchByPrefix(const char* prefix) {
    CommitEdit();
    LRESULT found = SendMessage(state.listBox, LB_SELECTSTRING, static_cast<WPARAM>(-1),
                                reinterpret_cast<LPARAM>(prefix));
    if (found == LB_ERR) {
        MessageBox(GetFocus(), "Prefix not found.", nullptr, MB_OK);
    } else {
        ShowFoundEntry(static_cast<int>(SendMessage(state.listBox, LB_GETCURSEL, 0, 0)));
    }
    SyncEditPosition();
    SetFocus(state.noteEdit);
}

void FindInNotes(BOOL forwards) {
    // The note being typed is the entry's note: in the table before it is searched, and
    // kept there when the selection moves, as every move keeps it.
    CommitEdit();
    int found = EntryWithNoteHolding(state.currentIndex, forwards ? 1 : -1);
    if (found < 0) {
        // Nothing moves, so the field is not loaded again: its caret, and what
        // Alt+Backspace can undo, stay.
        MessageBox(GetFocus(), "Text not found.", nullptr, MB_OK);
        SetFocus(state.noteEdit);
        return;
    }
    ShowFoundEntry(found);
    SyncEditPosition();
    SetFocus(state.noteEdit);
}

void CopyNote() {
    state.copiedNote.write([](char* bytes, std::size_t size) {
        SendMessage(state.noteEdit, WM_GETTEXT, size, reinterpret_cast<LPARAM>(bytes));
    });
    EnableMenuItem(GetMenu(state.mainWindow), CmdPaste,
                   state.copiedNote.empty() ? MF_GRAYED : MF_ENABLED);
}

void PasteNote() {
    if (state.entryCount > 0)
        NoteChangedByUser(static_cast<DWORD>(state.currentIndex));
    // Put in as the user's own change, over the whole note, so that Alt+Backspace gives back
    // the note it replaced (a WM_SETTEXT would leave nothing to undo). Nothing over nothing
    // is no change, and the field would beep at it.
    if (!state.copiedNote.empty() || GetWindowTextLength(state.noteEdit) > 0) {
        SendMessage(state.noteEdit, EM_SETSEL, 0, MAKELONG(0, 0x7FFF));
        SendMessage(state.noteEdit, EM_REPLACESEL, 0,
                    reinterpret_cast<LPARAM>(state.copiedNote.c_str()));
    }
    CommitEdit();
    // An empty Listing has no slot the note could go to.
    if (state.entryCount > 0)
        state.notesDirty = TRUE;
}

void CopyEntryToClipboard() {
    if (state.entryCount == 0 || !state.noteTable)
        return;
    LineText line = ListingLine(state.currentIndex);
    const char* table = static_cast<const char*>(GlobalLock(state.noteTable));
    const char* note = NoteOfEntry(table, static_cast<DWORD>(state.currentIndex));
    // The line, two blanks and the note, whatever length the line has.
    DWORD size = static_cast<DWORD>(line.size() + 2 + std::strlen(note) + 1);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size < 128 ? 128 : size);
    if (!block) {
        GlobalUnlock(state.noteTable);
        MessageBox(state.mainWindow, "Not enough memory.", nullptr, MB_ICONHAND);
        return;
    }
    char* text = static_cast<char*>(GlobalLock(block));
    lstrcpy(text, line.c_str());
    lstrcat(text, "  ");
    lstrcat(text, note);
    GlobalUnlock(block);
    GlobalUnlock(state.noteTable);
    if (OpenClipboard(state.mainWindow)) {
        EmptyClipboard();
        SetClipboardData(CF_TEXT, block);
        CloseClipboard();
    } else {
        GlobalFree(block);
    }
}

void DeleteCurrentFile() {
    if (state.entryCount == 0)
        return;
    LineText name = EntryName(state.currentIndex);
    if (name[0] == '[') {
        MessageBox(state.mainWindow, "Not a file.", nullptr, MB_ICONHAND);
        return;
    }
    std::string question = std::string("Delete the file: ") + name.c_str() + " ?";
    if (MessageBox(state.mainWindow, question.c_str(), "Delete File", MB_YESNO) != IDYES)
        return;
    if (!SaveNotesBeforeLeaving())
        return;
    PathText path = AppendBackslash(dos::getcwd());
    path.append(name);
    OFSTRUCT of;
    OpenFile(path.c_str(), &of, OF_DELETE);
    ChangeDirectory();
    InvalidateRect(state.mainWindow, nullptr, TRUE);
}

void ImportNotes() {
    if (MessageBox(state.mainWindow, "OK to lose current comments?", "Import", MB_YESNO) == IDNO)
        return;
    if (!SaveNotesBeforeLeaving())
        return;
    state.importPending = TRUE;
    ChangeDirectory();
    state.importPending = FALSE;
}

void SwitchToListedDirectory() {
    if (!ResolveListedDirectory())
        return;
    if (!SaveNotesBeforeLeaving())
        return;
    ChangeDirectory();
    InvalidateRect(state.mainWindow, nullptr, TRUE);
}

void SwitchToParentDirectory() {
    std::string left = dos::getcwd();
    std::size_t last = left.rfind('\\');
    if (last == std::string::npos || last + 1 == left.size())
        return; // a root has no parent
    if (!SaveNotesBeforeLeaving())
        return;
    state.currentDir = std::string_view(left).substr(0, last + 1);
    ChangeDirectory();
    // The directory just left is the current entry, as a file manager has it.
    std::string entry = "[" + left.substr(last + 1) + "]";
    for (DWORD i = 0; i < state.entryCount; ++i)
        if (lstrcmpi(EntryName(static_cast<int>(i)).c_str(), entry.c_str()) == 0) {
            state.currentIndex = static_cast<int>(i);
            SyncEditPosition();
            break;
        }
    InvalidateRect(state.mainWindow, nullptr, TRUE);
}
