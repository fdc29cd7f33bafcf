// Start-up, the main window and its painting.

#include "quillmar.h"

#include "common/text.h"
#include "dosfs/commit.h"
#include "dosfs/drives.h"
#include "dosfs/host_io.h"

#include <algorithm>
#include <cstdio>
#include <string>

void MeasureListFont(HWND window, int& lineHeight, int& charWidth) {
    HDC dc = GetDC(window);
    if (state.useFixedFont && state.fixedFont)
        SelectObject(dc, state.fixedFont);
    TEXTMETRIC metrics;
    GetTextMetrics(dc, &metrics);
    ReleaseDC(window, dc);
    lineHeight = metrics.tmHeight + metrics.tmExternalLeading;
    charWidth = metrics.tmAveCharWidth;
}

BOOL RegisterMainClass(HINSTANCE instance) {
    WNDCLASS wc{};
    wc.style = 0;
    wc.lpfnWndProc = MAINWNDPROC;
    wc.hInstance = instance;
    wc.hIcon = LoadIcon(instance, "DIRICON");
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszMenuName = "quillmarsMenu";
    wc.lpszClassName = "quillmarsWClass";
    return RegisterClass(&wc) != 0;
}

BOOL CreateMainWindow(HINSTANCE instance, int cmdShow) {
    state.appInstance = instance;
    state.accelTable = LoadAccelerators(instance, "quillmarsAcc");
    state.mainWindow = CreateWindow(
        "quillmarsWClass", "Quillmars", WS_OVERLAPPEDWINDOW | WS_VSCROLL, CW_USEDEFAULT,
        CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
    if (!state.mainWindow)
        return FALSE;
    state.waitCursor = LoadCursor(nullptr, IDC_WAIT);
    RECT client;
    GetClientRect(state.mainWindow, &client);
    state.clientWidth = client.right;
    state.clientHeight = client.bottom;

    HDC dc = GetDC(state.mainWindow);
    TEXTMETRIC metrics;
    GetTextMetrics(dc, &metrics);
    state.fixedFont =
        CreateFont(16, 8, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                   CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, "System");
    ReleaseDC(state.mainWindow, dc);
    int lineHeight = metrics.tmHeight + metrics.tmExternalLeading;
    int charWidth = metrics.tmAveCharWidth;

    RECT place = ListBoxPlace(lineHeight, charWidth);
    state.listBox =
        CreateWindow("Listbox", nullptr,
                     WS_CHILD | WS_VISIBLE | LBS_NOTIFY | LBS_USETABSTOPS | LBS_NOINTEGRALHEIGHT,
                     place.left, place.top, place.right - place.left, place.bottom - place.top,
                     state.mainWindow, reinterpret_cast<HMENU>(kListBoxId), instance, nullptr);
    if (!state.listBox) {
        DestroyWindow(state.mainWindow);
        return FALSE;
    }
    state.noteEdit = CreateWindow(
        "edit", nullptr, WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, state.noteColumn * charWidth,
        2 * lineHeight, state.clientWidth - state.noteColumn * charWidth, lineHeight + 1,
        state.mainWindow, reinterpret_cast<HMENU>(kNoteEditId), instance, nullptr);
    if (!state.noteEdit) {
        DestroyWindow(state.mainWindow);
        return FALSE;
    }
    SendMessage(state.noteEdit, EM_LIMITTEXT, notefiles::kNoteLimit, 0);

    if (!state.startupMessage.empty())
        MessageBox(state.mainWindow, state.startupMessage.c_str(), nullptr, MB_OK | MB_ICONHAND);
    // The saved options come first, so the first listing is the only one, made as they say.
    LoadOptions();
    ChangeDirectory();
    if (!IsWindow(state.mainWindow))
        return FALSE;
    ShowWindow(state.mainWindow, cmdShow);
    UpdateWindow(state.mainWindow);
    // Another program's change of the notes shown comes in within a second or two.
    SetTimer(state.mainWindow, kNoteFileTimer, kNoteFileCheckMs);
    return TRUE;
}

int PASCAL WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int cmdShow) {
    // A testing aid: QUILLMAR_FAULTS makes the program's file operations fail at the Nth call.
    std::string faultsError;
    if (!hostio::armFaultsFromEnvironment(&faultsError)) {
        std::fprintf(stderr, "quillmar: %s\n", faultsError.c_str());
        return 2;
    }
    // A save that waits for another program's lock shows it as the wait cursor: a line on
    // standard error would land on the screen.
    dos::setLockWaitNotice([](std::string_view) { SetCursor(LoadCursor(nullptr, IDC_WAIT)); });
    // A host path (/home/..., ~/..., ./...) on the command line names its DOS directory; one
    // that lies on no drive is said so once the window is there, and the current directory
    // is listed.
    std::string offDrive;
    if (commandLine && *commandLine) {
        std::string dosPath;
        if (!dos::isHostPathSyntax(commandLine))
            state.currentDir = commandLine;
        else if (dos::fromHostPath(commandLine, dosPath))
            state.currentDir = dosPath;
        else {
            state.currentDir.clear();
            offDrive = commandLine;
        }
    }
    state.startupMessage.clear();
    if (!offDrive.empty())
        state.startupMessage = "Cannot list " + offDrive +
                               ":\nit lies on no drive (the drives are " + dos::describeDrives() +
                               ")";
    RegisterResources();
    if (!previous && !RegisterMainClass(instance))
        return 0;
    if (!CreateMainWindow(instance, cmdShow))
        return 0;

    MSG msg{};
    while (GetMessage(&msg, nullptr, 0, 0)) {
        if (!TranslateAccelerator(state.mainWindow, state.accelTable, &msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    return static_cast<int>(msg.wParam);
}

namespace {

void HandleSize(int width, int height) {
    if (state.firstSizeMarker == 10000) {
        state.currentIndex = 0;
        state.topIndex = 0;
        state.firstSizeMarker = 0;
        return;
    }
    int lineHeight, charWidth;
    MeasureListFont(state.listBox, lineHeight, charWidth);
    CommitEdit();
    state.clientWidth = width;
    state.clientHeight = height;
    PlaceListBox(lineHeight, charWidth);
    // The box keeps its top within the lines it can show at its new height; the current
    // entry stays where it is, and the top moves just far enough to keep its row in view:
    // down to it when the window shrank below it, up to it when it lies above.
    int top = static_cast<int>(SendMessage(state.listBox, LB_GETTOPINDEX, 0, 0));
    int lastRow = std::max(0, (state.clientHeight - lineHeight - 1) / lineHeight - 2);
    if (state.currentIndex - top > lastRow)
        top = state.currentIndex - lastRow;
    if (state.currentIndex < top)
        top = state.currentIndex;
    SendMessage(state.listBox, LB_SETTOPINDEX, top, 0);
    state.topIndex = static_cast<int>(SendMessage(state.listBox, LB_GETTOPINDEX, 0, 0));
    SyncEditPosition();
    InvalidateRect(state.mainWindow, nullptr, TRUE);
}

void Paint() {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(state.mainWindow, &paint);
    // Without a table there is nothing to draw, but the window is validated all the same,
    // or it would be asked to paint again at once, forever.
    if (!state.noteTable) {
        EndPaint(state.mainWindow, &paint);
        return;
    }
    if (state.useFixedFont && state.fixedFont)
        SelectObject(dc, state.fixedFont);
    TEXTMETRIC metrics;
    GetTextMetrics(dc, &metrics);
    int lineHeight = metrics.tmHeight + metrics.tmExternalLeading;
    int charWidth = metrics.tmAveCharWidth;

    // Only the rows that can show are drawn; the rest would be clipped anyway.
    const char* table = static_cast<const char*>(GlobalLock(state.noteTable));
    DWORD lastVisible =
        static_cast<DWORD>(state.topIndex) + static_cast<DWORD>(state.clientHeight / lineHeight);
    for (DWORD i = static_cast<DWORD>(state.topIndex); i < state.entryCount && i <= lastVisible;
         ++i) {
        const char* note = NoteOfEntry(table, i);
        TextOut(dc, state.noteColumn * charWidth,
                static_cast<int>(i - static_cast<DWORD>(state.topIndex) + 2) * lineHeight, note,
                lstrlen(note));
    }
    GlobalUnlock(state.noteTable);

    state.currentDir = dos::getcwd();
    // A directory too long for the row loses its start behind an ellipsis; the innermost
    // names and the count stay in view.
    char count[16];
    wsprintf(count, "%i", static_cast<int>(state.entryCount));
    std::string before = "  Current directory=> ", after = std::string("    ") + count + " files";
    std::size_t rowCells = static_cast<std::size_t>(state.clientWidth / charWidth);
    std::size_t room =
        rowCells > before.size() + after.size() ? rowCells - before.size() - after.size() : 0;
    std::string header = before + shortenLeft(state.currentDir, room) + after;
    RECT headerRect{0, 0, GetDeviceCaps(dc, HORZRES), lineHeight};
    DrawText(dc, header.c_str(), -1, &headerRect, DT_CENTER);
    MoveTo(dc, 0, lineHeight + 2);
    LineTo(dc, GetDeviceCaps(dc, HORZRES), lineHeight + 2);
    EndPaint(state.mainWindow, &paint);
}

} // namespace

LRESULT CALLBACK MAINWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_DESTROY: {
        SaveNotes();
        // The window may be going without a question asked (a hang-up, a signal, the end of
        // the scripted input), and nobody may see a box: notes that could not be kept are
        // not lost in silence.
        int exitCode = state.optionsNotSaved ? 1 : 0;
        if (state.notesDirty && !state.notesBelongTo.empty()) {
            std::fprintf(stderr, "quillmar: the notes were not saved: %s\n",
                         state.saveFailure.c_str());
            exitCode = 1;
        } else if (state.typedNoteLost) {
            std::fprintf(stderr, "quillmar: the note typed was not kept: not enough memory\n");
            exitCode = 1;
        }
        if (state.noteTable)
            GlobalFree(state.noteTable);
        state.noteTable = nullptr;
        PostQuitMessage(exitCode);
        return 0;
    }
    case WM_SIZE:
        HandleSize(LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_TIMER:
        if (wParam == kNoteFileTimer)
            TakeOthersNotes();
        return 0;
    case WM_SETFOCUS:
        SetFocus(state.noteEdit);
        return 0;
    case WM_PAINT:
        Paint();
        return 0;
    case WM_CLOSE:
        SaveOptions();
        // Notes that could not be saved are not given up without asking.
        if (!SaveNotesBeforeLeaving())
            return 0;
        return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_COMMAND:
        if (wParam == kListBoxId)
            HandleListBoxNotification(HIWORD(lParam));
        else
            HandleCommand(static_cast<int>(wParam));
        return 0;
    case WM_VSCROLL:
        HandleScroll(static_cast<int>(wParam), LOWORD(lParam));
        return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        HandleNoteAreaClick(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
        return 0;
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}
