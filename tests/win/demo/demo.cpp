/*
 * Shows thirty one-line notes beside a list of names, with a single edit field laid over the
 * current row. The notes array holds the text, and the field holds a working copy of one entry:
 * CommitEdit copies it back and SyncEditPosition loads the next. Whatever changes currentIndex
 * must commit before the change and sync after it, or text lands in the wrong note. Menu,
 * accelerators, list clicks and the scroll bar all end in Command. WinMain sets up the state and
 * the windows, then runs the message loop until WM_DESTROY has saved the notes and posted the quit
 * message.
 */
#include "demo.h"

#include "common/fixed_text.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace demo {
namespace {

// demo_test.cpp looks Paste up by its number, 2100, so a change here has to be made there too.
constexpr int kNext = 405, kPrevious = 406, kFind = 101, kAbout = 106, kCopy = 2050, kPaste = 2100,
              kSearch = 3000, kOptionFixed = 407;
// Counted in characters 8 units wide: the notes begin at x = 16 * 8 = 128.
constexpr int kNoteColumn = 16;

HINSTANCE appInstance;
HWND window, listBox, noteEdit;
HACCEL accelTable;
FixedText<81> notes[kEntries];
FixedText<81> copiedNote;
FixedText<128> workPath;
// Both count from 0. topIndex remembers the list box's top line as last seen, which is how a
// scroll is noticed.
int currentIndex, topIndex;
bool notesDirty;
bool fixedOption;

// Stores the field in the note at currentIndex, so it must run while that still names the row
// being edited. It can set notesDirty but never clears it.
void CommitEdit() {
    if (SendMessage(noteEdit, EM_GETMODIFY, 0, 0))
        notesDirty = true;
    char text[81];
    SendMessage(noteEdit, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    notes[currentIndex] = text;
}

// Brings the list, the edit field and the scroll bar into line with currentIndex. The field's old
// text is overwritten, so it must have been committed.
void SyncEditPosition() {
    RECT client;
    GetClientRect(window, &client);
    // The two header rows are not the list's: a client area 368 high gives 368 / 16 - 2 = 21 rows.
    int rows = client.bottom / 16 - 2;
    // One line is enough for a step to the next note: with 21 rows and top 0, index 21 moves the
    // top to 1. Find scrolls for itself before it comes here.
    if (currentIndex - topIndex >= rows)
        SendMessage(listBox, LB_SETTOPINDEX, topIndex + 1, 0);
    if (currentIndex < topIndex)
        SendMessage(listBox, LB_SETTOPINDEX, currentIndex, 0);
    // Asked back because the list may stop short of the line requested.
    int top = int(SendMessage(listBox, LB_GETTOPINDEX, 0, 0));
    // The main window paints the notes, so they have to be redrawn when the list beside them
    // scrolls.
    if (top != topIndex)
        InvalidateRect(window, nullptr, TRUE);
    topIndex = top;
    MoveWindow(noteEdit, kNoteColumn * 8, (currentIndex - topIndex + 2) * 16,
               client.right - kNoteColumn * 8, 17, TRUE);
    SendMessage(noteEdit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(notes[currentIndex].c_str()));
    // Text loaded by the program is no edit; the cleared flag keeps a mere move between rows from
    // marking the notes changed.
    SendMessage(noteEdit, EM_SETMODIFY, FALSE, 0);
    SendMessage(listBox, LB_SETCURSEL, currentIndex, 0);
    // Maps 0..29 onto the scroll bar's default range 0..100: index 1 gives 3, index 29 gives 100.
    SetScrollPos(window, SB_VERT, currentIndex * 100 / (kEntries - 1), TRUE);
}

void SaveNotes() {
    CommitEdit();
    if (!notesDirty)
        return;
    OFSTRUCT of;
    // OF_CREATE empties an existing file, hence the return above when nothing has changed.
    HFILE file = OpenFile(kNotesFile, &of, OF_CREATE);
    if (file < 0)
        return;
    // Empty notes are written as empty lines, so a line's position in the file is its index.
    for (const FixedText<81>& n : notes) {
        _lwrite(file, n.c_str(), UINT(n.size()));
        _lwrite(file, "\n", 1);
    }
    // The notes count as saved only when the close succeeds; after a failed open they stay marked
    // as changed too.
    if (_lclose(file) == 0)
        notesDirty = false;
}

// EndDialog carries only a number back to Find (1 for OK, 0 for Cancel), so the text itself
// travels in workPath.
BOOL CALLBACK FINDDLG(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        return TRUE;
    case WM_COMMAND:
        if (wParam == IDOK) {
            char text[128];
            GetDlgItemText(dialog, 2001, text, sizeof text);
            workPath = text;
            EndDialog(dialog, 1);
            return TRUE;
        }
        if (wParam == IDCANCEL) {
            EndDialog(dialog, 0);
            return TRUE;
        }
        return TRUE;
    }
    return FALSE;
}

void Find() {
    DLGPROC proc = MakeProcInstance(FINDDLG, appInstance);
    int found = DialogBox(appInstance, "Find", window, proc);
    // Freed only now, since the dialog calls through it until DialogBox returns.
    FreeProcInstance(proc);
    if (!found)
        return;
    CommitEdit();
    // Starting from -1 searches the list from its first line, matching a prefix without regard to
    // case: "file2" finds FILE20.TXT, index 19.
    if (SendMessage(listBox, LB_SELECTSTRING, WPARAM(-1),
                    reinterpret_cast<LPARAM>(workPath.c_str())) == LB_ERR) {
        MessageBox(GetFocus(), "Prefix not found.", nullptr, MB_OK);
    } else {
        currentIndex = int(SendMessage(listBox, LB_GETCURSEL, 0, 0));
        // Asks for the found line at the top; with 21 rows the list stops at 30 - 21 = 9.
        SendMessage(listBox, LB_SETTOPINDEX, currentIndex, 0);
        topIndex = int(SendMessage(listBox, LB_GETTOPINDEX, 0, 0));
        // topIndex is already up to date here, so SyncEditPosition will see no scroll and would
        // not repaint the notes.
        InvalidateRect(window, nullptr, TRUE);
    }
    SyncEditPosition();
    SetFocus(noteEdit);
}

void Command(WPARAM id, LPARAM lParam) {
    switch (id) {
    case kNext:
        if (currentIndex < kEntries - 1) {
            CommitEdit();
            ++currentIndex;
            SyncEditPosition();
        }
        break;
    case kPrevious:
        if (currentIndex > 0) {
            CommitEdit();
            --currentIndex;
            SyncEditPosition();
        }
        break;
    case kListId:
        if (HIWORD(lParam) == LBN_SELCHANGE) {
            // The list has already moved its selection, but currentIndex still names the row the
            // field belongs to.
            CommitEdit();
            currentIndex = int(SendMessage(listBox, LB_GETCURSEL, 0, 0));
            SyncEditPosition();
            SetFocus(noteEdit);
        }
        break;
    case kFind:
    case kSearch:
        Find();
        break;
    case kAbout:
        MessageBox(window, "Demo of the window system", "About", MB_OK);
        break;
    case kCopy: {
        CommitEdit();
        char text[81];
        SendMessage(noteEdit, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
        copiedNote = text;
        EnableMenuItem(GetMenu(window), kPaste, copiedNote.empty() ? MF_GRAYED : MF_ENABLED);
        break;
    }
    case kPaste:
        SendMessage(noteEdit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(copiedNote.c_str()));
        CommitEdit();
        // WM_SETTEXT does not count as the user's edit, so CommitEdit alone would not notice the
        // pasted text.
        notesDirty = true;
        break;
    case kOptionFixed:
        fixedOption = !fixedOption;
        CheckMenuItem(GetMenu(window), kOptionFixed, fixedOption ? MF_CHECKED : MF_UNCHECKED);
        break;
    }
}

void Paint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    // The top note is drawn at y = 32, level with the list's first line. Rows below the window's
    // edge are clipped.
    for (int i = topIndex; i < kEntries; ++i)
        TextOut(dc, kNoteColumn * 8, (i - topIndex + 2) * 16, notes[i].c_str(),
                int(notes[i].size()));
    char header[128];
    wsprintf(header, "Demo notes    %i entries", kEntries);
    RECT r{0, 0, GetDeviceCaps(dc, HORZRES), 16};
    DrawText(dc, header, -1, &r, DT_CENTER);
    MoveTo(dc, 0, 18);
    LineTo(dc, GetDeviceCaps(dc, HORZRES), 18);
    EndPaint(window, &ps);
}

LRESULT CALLBACK MAINWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SETFOCUS:
        SetFocus(noteEdit);
        return 0;
    case WM_COMMAND:
        Command(wParam, lParam);
        return 0;
    case WM_PAINT:
        Paint();
        return 0;
    case WM_VSCROLL:
        // The scroll bar's arrows move the current note, not just the view; other scroll codes are
        // ignored.
        if (wParam == SB_LINEDOWN)
            Command(kNext, 0);
        else if (wParam == SB_LINEUP)
            Command(kPrevious, 0);
        return 0;
    case WM_CLOSE:
        CommitEdit();
        if (notesDirty && MessageBox(hwnd, "Save the notes?", "Close", MB_YESNO) == IDNO)
            notesDirty = false;
        // Goes on to DefWindowProc, which destroys the window and so brings on WM_DESTROY.
        break;
    case WM_DESTROY:
        // The child windows still exist at this point, so SaveNotes can read the edit field.
        SaveNotes();
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// Has to run before the class's menu and the accelerators are used. Resource names are matched
// without regard to case, so "DEMOMENU" serves "DemoMenu".
void RegisterResources() {
    RegisterMenuResource(
        "DEMOMENU",
        {{"&File", 0, MF_POPUP, {{"&Find...", kFind}, MENU_SEPARATOR, {"&About demo...", kAbout}}},
         {"&Edit", 0, MF_POPUP, {{"&Copy", kCopy}, {"&Paste", kPaste, MF_GRAYED}}},
         {"&Search", kSearch},
         {"&Options", 0, MF_POPUP, {{"Fixed Font", kOptionFixed}}}});
    RegisterAcceleratorResource(
        "DEMOACC",
        {{FVIRTKEY, VK_RETURN, kNext}, {FVIRTKEY, VK_DOWN, kNext}, {FVIRTKEY, VK_UP, kPrevious}});
    RegisterDialogResource(
        "FIND", {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                 6,
                 18,
                 160,
                 40,
                 "Find",
                 "Helv",
                 8,
                 {{"static", "Prefix:", 101, SS_LEFT, 4, 8, 40, 8},
                  {"edit", "", 2001, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 48, 8, 100, 8},
                  {"button", "OK", IDOK, WS_TABSTOP | BS_DEFPUSHBUTTON, 40, 24, 32, 8},
                  {"button", "Cancel", IDCANCEL, WS_TABSTOP, 88, 24, 32, 8}}});
}

} // namespace

// The index is not checked and must lie in 0..kEntries - 1. The pointer leads into the live array,
// so its text changes with the next commit.
const char* note(int index) {
    return notes[index].c_str();
}
int current() {
    return currentIndex;
}
HWND mainWindow() {
    return window;
}

} // namespace demo

using namespace demo;

int PASCAL WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int cmdShow) {
    appInstance = instance;
    // The globals outlive a run, and the tests call WinMain repeatedly in one process.
    for (auto& n : notes)
        n.clear();
    copiedNote.clear();
    currentIndex = topIndex = 0;
    notesDirty = fixedOption = false;
    RegisterResources();
    if (commandLine && *commandLine)
        notes[0] = commandLine;
    if (!previous) {
        WNDCLASS wc{0,
                    MAINWNDPROC,
                    0,
                    0,
                    instance,
                    LoadIcon(instance, "DEMOICON"),
                    LoadCursor(nullptr, IDC_ARROW),
                    GetStockObject(WHITE_BRUSH),
                    "DemoMenu",
                    "DemoClass"};
        if (!RegisterClass(&wc))
            return 0;
    }
    accelTable = LoadAccelerators(instance, "DemoAcc");
    window = CreateWindow("DemoClass", "Demo", WS_OVERLAPPEDWINDOW | WS_VSCROLL, CW_USEDEFAULT,
                          CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance,
                          nullptr);
    if (!window)
        return 0;
    RECT client;
    GetClientRect(window, &client);
    listBox =
        CreateWindow("Listbox", nullptr,
                     WS_CHILD | WS_VISIBLE | LBS_NOTIFY | LBS_USETABSTOPS | LBS_NOINTEGRALHEIGHT, 0,
                     32, (kNoteColumn - 2) * 8, client.bottom - 32, window,
                     reinterpret_cast<HMENU>(kListId), instance, nullptr);
    noteEdit = CreateWindow("edit", nullptr, WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL,
                            kNoteColumn * 8, 32, client.right - kNoteColumn * 8, 17, window,
                            reinterpret_cast<HMENU>(kEditId), instance, nullptr);
    if (!listBox || !noteEdit) {
        DestroyWindow(window);
        return 0;
    }
    // 80 characters and the closing NUL just fill the 81-byte buffers that read the field.
    SendMessage(noteEdit, EM_LIMITTEXT, 80, 0);
    for (int i = 0; i < kEntries; ++i) {
        char line[16];
        // Names count from 1 and indices from 0: index 19 is FILE20.TXT.
        wsprintf(line, "FILE%02i.TXT", i + 1);
        SendMessage(listBox, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
    }
    SyncEditPosition();
    ShowWindow(window, cmdShow);
    UpdateWindow(window);
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0)) {
        // Accelerators come first, so Enter, Up and Down move between notes instead of reaching
        // the edit field.
        if (!TranslateAccelerator(window, accelTable, &msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    return int(msg.wParam);
}
