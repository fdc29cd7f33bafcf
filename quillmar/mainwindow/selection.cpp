// The current entry: passing its note between the edit field and the NoteTable, keeping
// the field on its row, and every way the user moves it.

#include "quillmar.h"

#include <cstring>

namespace {

// The slots exist only while the table describes the Listing, and only for its entries.
bool CurrentSlotExists() {
    return noteTable && !notesBelongTo.empty() && currentIndex >= 0 &&
           static_cast<DWORD>(currentIndex) < entryCount;
}

int PageRows() {
    int lineHeight, charWidth;
    MeasureListFont(listBox, lineHeight, charWidth);
    return clientHeight / lineHeight - 2;
}

int LastIndex() {
    return static_cast<int>(entryCount) - 1;
}

// Tells the list box where its top should be and takes back where it went.
void ScrollListTo(int top) {
    topIndex = top < 0 ? 0 : top;
    SendMessage(listBox, LB_SETTOPINDEX, topIndex, 0);
    topIndex = static_cast<int>(SendMessage(listBox, LB_GETTOPINDEX, 0, 0));
    InvalidateRect(mainWindow, nullptr, TRUE);
}

} // namespace

void CommitEdit() {
    if (!CurrentSlotExists())
        return;
    if (SendMessage(noteEdit, EM_GETMODIFY, 0, 0))
        notesDirty = TRUE;
    char note[kSlotBytes] = "";
    SendMessage(noteEdit, WM_GETTEXT, kSlotBytes, reinterpret_cast<LPARAM>(note));
    if (!SetNoteOfEntry(static_cast<DWORD>(currentIndex), note))
        MessageBox(mainWindow, "Not enough memory to keep the note.", nullptr, MB_ICONHAND);
}

void ShowCurrentNote() {
    // An empty Listing has no slot: the field stays empty.
    if (noteTable && currentIndex >= 0 && static_cast<DWORD>(currentIndex) < entryCount) {
        const char* table = static_cast<const char*>(GlobalLock(noteTable));
        SendMessage(noteEdit, WM_SETTEXT, 0,
                    reinterpret_cast<LPARAM>(NoteOfEntry(table, static_cast<DWORD>(currentIndex))));
        GlobalUnlock(noteTable);
    } else {
        SendMessage(noteEdit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
    }
    SendMessage(noteEdit, EM_SETMODIFY, FALSE, 0);
}

void SyncEditPosition() {
    int lineHeight, charWidth;
    MeasureListFont(noteEdit, lineHeight, charWidth);
    if ((currentIndex - topIndex + 2) * lineHeight > clientHeight - lineHeight - 1) {
        ++topIndex;
        SendMessage(listBox, LB_SETTOPINDEX, SendMessage(listBox, LB_GETTOPINDEX, 0, 0) + 1, 0);
        InvalidateRect(mainWindow, nullptr, TRUE);
    }
    if (currentIndex < topIndex) {
        topIndex = currentIndex;
        SendMessage(listBox, LB_SETTOPINDEX, SendMessage(listBox, LB_GETTOPINDEX, 0, 0) - 1, 0);
        InvalidateRect(mainWindow, nullptr, TRUE);
    }
    topIndex = static_cast<int>(SendMessage(listBox, LB_GETTOPINDEX, 0, 0));
    MoveWindow(noteEdit, noteColumn * charWidth, (currentIndex - topIndex + 2) * lineHeight,
               clientWidth - noteColumn * charWidth + 1, lineHeight + 1, TRUE);
    ShowCurrentNote();
    SendMessage(listBox, LB_SETCURSEL, currentIndex, 0);
    long long thumb =
        entryCount <= 1 ? 0 : static_cast<long long>(currentIndex) * 100 / LastIndex();
    SetScrollPos(mainWindow, SB_VERT, static_cast<int>(thumb), TRUE);
}

void MoveHome() {
    topIndex = 0;
    currentIndex = 0;
    SendMessage(listBox, LB_SETTOPINDEX, 0, 0);
    InvalidateRect(mainWindow, nullptr, TRUE);
    SyncEditPosition();
}

void MovePageDown() {
    int pageRows = PageRows();
    currentIndex += pageRows;
    topIndex += pageRows;
    if (currentIndex >= static_cast<int>(entryCount)) {
        currentIndex = LastIndex() < 0 ? 0 : LastIndex();
        topIndex = currentIndex - pageRows / 2;
    }
    ScrollListTo(topIndex);
    SyncEditPosition();
}

void MovePageUp() {
    int pageRows = PageRows();
    currentIndex -= pageRows;
    topIndex -= pageRows;
    if (currentIndex < 0)
        currentIndex = topIndex = 0;
    ScrollListTo(topIndex);
    SyncEditPosition();
}

void MoveEnd() {
    int pageRows = PageRows();
    currentIndex = LastIndex() < 0 ? 0 : LastIndex();
    ScrollListTo(currentIndex - pageRows / 2);
    SyncEditPosition();
}

void MoveToThumb(int position) {
    CommitEdit();
    long long last = LastIndex() < 0 ? 0 : LastIndex();
    currentIndex = static_cast<int>(static_cast<long long>(position) * last / 100);
    ScrollListTo(currentIndex - PageRows() / 2);
    SyncEditPosition();
}

void HandleNavigation(int command) {
    switch (command) {
    case CmdNext:
        if (currentIndex < LastIndex()) {
            CommitEdit();
            ++currentIndex;
            SyncEditPosition();
        }
        break;
    case CmdPrevious:
        if (currentIndex != 0) {
            CommitEdit();
            --currentIndex;
            SyncEditPosition();
        }
        break;
    case CmdHome:
        if (currentIndex != 0) {
            CommitEdit();
            MoveHome();
        }
        break;
    case CmdPageDown:
        CommitEdit();
        MovePageDown();
        break;
    case CmdPageUp:
        CommitEdit();
        MovePageUp();
        break;
    case CmdEnd:
        if (currentIndex != LastIndex() && entryCount > 0) {
            CommitEdit();
            MoveEnd();
        }
        break;
    default:
        break;
    }
}

void HandleListBoxNotification(int code) {
    switch (code) {
    case LBN_SELCHANGE: {
        CommitEdit();
        LRESULT selected = SendMessage(listBox, LB_GETCURSEL, 0, 0);
        if (selected >= 0)
            currentIndex = static_cast<int>(selected);
        SyncEditPosition();
        SetFocus(noteEdit);
        break;
    }
    case LBN_DBLCLK:
        CommitEdit();
        SwitchToListedDirectory();
        break;
    default:
        break;
    }
}

void HandleScroll(int code, int position) {
    switch (code) {
    case SB_LINEUP:
        HandleNavigation(CmdPrevious);
        break;
    case SB_LINEDOWN:
        HandleNavigation(CmdNext);
        break;
    // A click on the shaft moves a page, as PgUp and PgDn do.
    case SB_PAGEUP:
        HandleNavigation(CmdPageUp);
        break;
    case SB_PAGEDOWN:
        HandleNavigation(CmdPageDown);
        break;
    case SB_THUMBPOSITION:
        MoveToThumb(position);
        break;
    default:
        break; // the thumb's tracking does nothing
    }
}

void HandleNoteAreaClick(int x, int y) {
    int lineHeight, charWidth;
    MeasureListFont(listBox, lineHeight, charWidth);
    if (x <= ListBoxPlace(lineHeight, charWidth).right)
        return;
    int row = y / lineHeight - 2;
    if (row < 0 || topIndex + row > LastIndex())
        return;
    CommitEdit();
    currentIndex = topIndex + row;
    SyncEditPosition();
}
