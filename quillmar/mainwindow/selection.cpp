// The current entry: passing its note between the edit field and the NoteTable, keeping
// the field on its row, and every way the user moves it.

#include "quillmar.h"

#include <cstring>

namespace {

// The slots exist only while the table describes the Listing, and only for its entries.
bool CurrentSlotExists() {
    return state.noteTable && !state.notesBelongTo.empty() && state.currentIndex >= 0 &&
           static_cast<DWORD>(state.currentIndex) < state.entryCount;
}

// Rows of entries below the two lines above the list: a client height of 400 with lines of 16
// gives 25 - 2 = 23. A very low window gives 0 or less.
int PageRows() {
    int lineHeight, charWidth;
    MeasureListFont(state.listBox, lineHeight, charWidth);
    return state.clientHeight / lineHeight - 2;
}

int LastIndex() {
    return static_cast<int>(state.entryCount) - 1;
}

// Tells the list box where its top should be and takes back where it went.
void ScrollListTo(int top) {
    // Only a negative top is corrected here; the box itself limits one too far down, which is why
    // its top is read back.
    state.topIndex = top < 0 ? 0 : top;
    SendMessage(state.listBox, LB_SETTOPINDEX, state.topIndex, 0);
    state.topIndex = static_cast<int>(SendMessage(state.listBox, LB_GETTOPINDEX, 0, 0));
    InvalidateRect(state.mainWindow, nullptr, TRUE);
}

} // namespace

// Has to run before currentIndex moves, since the field's text goes into the slot of the entry
// current now. The text is stored either way; only a user's edit marks the notes dirty.
void CommitEdit() {
    if (!CurrentSlotExists())
        return;
    if (SendMessage(state.noteEdit, EM_GETMODIFY, 0, 0)) {
        state.notesDirty = TRUE;
        NoteChangedByUser(static_cast<DWORD>(state.currentIndex));
    }
    char note[kSlotBytes] = "";
    SendMessage(state.noteEdit, WM_GETTEXT, kSlotBytes, reinterpret_cast<LPARAM>(note));
    state.typedNoteLost = !SetNoteOfEntry(static_cast<DWORD>(state.currentIndex), note);
    if (state.typedNoteLost)
        MessageBox(state.mainWindow, "Not enough memory to keep the note.", nullptr, MB_ICONHAND);
}

void ShowCurrentNote() {
    // An empty Listing has no slot: the field stays empty.
    if (state.noteTable && state.currentIndex >= 0 &&
        static_cast<DWORD>(state.currentIndex) < state.entryCount) {
        const char* table = static_cast<const char*>(GlobalLock(state.noteTable));
        SendMessage(
            state.noteEdit, WM_SETTEXT, 0,
            reinterpret_cast<LPARAM>(NoteOfEntry(table, static_cast<DWORD>(state.currentIndex))));
        GlobalUnlock(state.noteTable);
    } else {
        SendMessage(state.noteEdit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
    }
    // Text put in by the program is no edit: a flag left set would make the next CommitEdit mark
    // the notes dirty for nothing.
    SendMessage(state.noteEdit, EM_SETMODIFY, FALSE, 0);
}

// Ends a move once currentIndex is set, bringing field, selection and scroll bar to that entry.
// The field's old text is overwritten, so a typed note must be committed before.
void SyncEditPosition() {
    int lineHeight, charWidth;
    MeasureListFont(state.noteEdit, lineHeight, charWidth);
    // With lines of 16 and a height of 400 the limit is 383: an entry 21 rows below the top gives
    // 368 and stays, 22 gives 384 and scrolls. One line is enough for a single step; page and
    // thumb moves scroll the list beforehand.
    if ((state.currentIndex - state.topIndex + 2) * lineHeight >
        state.clientHeight - lineHeight - 1) {
        ++state.topIndex;
        SendMessage(state.listBox, LB_SETTOPINDEX,
                    SendMessage(state.listBox, LB_GETTOPINDEX, 0, 0) + 1, 0);
        InvalidateRect(state.mainWindow, nullptr, TRUE);
    }
    if (state.currentIndex < state.topIndex) {
        state.topIndex = state.currentIndex;
        SendMessage(state.listBox, LB_SETTOPINDEX,
                    SendMessage(state.listBox, LB_GETTOPINDEX, 0, 0) - 1, 0);
        InvalidateRect(state.mainWindow, nullptr, TRUE);
    }
    // The field is placed by the top the box really took, or it could sit beside another entry's
    // line.
    state.topIndex = static_cast<int>(SendMessage(state.listBox, LB_GETTOPINDEX, 0, 0));
    MoveWindow(state.noteEdit, state.noteColumn * charWidth,
               (state.currentIndex - state.topIndex + 2) * lineHeight,
               state.clientWidth - state.noteColumn * charWidth + 1, lineHeight + 1, TRUE);
    ShowCurrentNote();
    SendMessage(state.listBox, LB_SETCURSEL, state.currentIndex, 0);
    // A percentage: index 3 of 9 entries gives 300 / 8 = 37. A single entry would divide by zero,
    // so it gives 0, as an empty Listing does.
    long long thumb =
        state.entryCount <= 1 ? 0 : static_cast<long long>(state.currentIndex) * 100 / LastIndex();
    SetScrollPos(state.mainWindow, SB_VERT, static_cast<int>(thumb), TRUE);
}

void MoveHome() {
    state.topIndex = 0;
    state.currentIndex = 0;
    SendMessage(state.listBox, LB_SETTOPINDEX, 0, 0);
    InvalidateRect(state.mainWindow, nullptr, TRUE);
    SyncEditPosition();
}

// Entry and top move by the same amount, so the field keeps its row. Past the end, with 50
// entries, 23 rows and entry 40 current, 63 becomes 49 and the top asked for is 49 - 11 = 38.
void MovePageDown() {
    int pageRows = PageRows();
    state.currentIndex += pageRows;
    state.topIndex += pageRows;
    if (state.currentIndex >= static_cast<int>(state.entryCount)) {
        state.currentIndex = LastIndex() < 0 ? 0 : LastIndex();
        state.topIndex = state.currentIndex - pageRows / 2;
    }
    ScrollListTo(state.topIndex);
    SyncEditPosition();
}

void MovePageUp() {
    int pageRows = PageRows();
    state.currentIndex -= pageRows;
    state.topIndex -= pageRows;
    if (state.currentIndex < 0)
        state.currentIndex = state.topIndex = 0;
    ScrollListTo(state.topIndex);
    SyncEditPosition();
}

void MoveEnd() {
    int pageRows = PageRows();
    state.currentIndex = LastIndex() < 0 ? 0 : LastIndex();
    ScrollListTo(state.currentIndex - pageRows / 2);
    SyncEditPosition();
}

// Turns the thumb's percentage back into an index: position 50 among 9 entries gives 50 * 8 / 100
// = 4.
void MoveToThumb(int position) {
    CommitEdit();
    long long last = LastIndex() < 0 ? 0 : LastIndex();
    state.currentIndex = static_cast<int>(static_cast<long long>(position) * last / 100);
    ScrollListTo(state.currentIndex - PageRows() / 2);
    SyncEditPosition();
}

void HandleNavigation(int command) {
    switch (command) {
    case CmdNext:
        if (state.currentIndex < LastIndex()) {
            CommitEdit();
            ++state.currentIndex;
            SyncEditPosition();
        }
        break;
    case CmdPrevious:
        if (state.currentIndex != 0) {
            CommitEdit();
            --state.currentIndex;
            SyncEditPosition();
        }
        break;
    case CmdHome:
        if (state.currentIndex != 0) {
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
        // LastIndex is -1 for an empty Listing and so differs from index 0; the count has to be
        // tested too.
        if (state.currentIndex != LastIndex() && state.entryCount > 0) {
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
        // The box has already moved its selection, but currentIndex still names the entry whose
        // note is in the field.
        CommitEdit();
        LRESULT selected = SendMessage(state.listBox, LB_GETCURSEL, 0, 0);
        if (selected >= 0)
            state.currentIndex = static_cast<int>(selected);
        SyncEditPosition();
        SetFocus(state.noteEdit);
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
    MeasureListFont(state.listBox, lineHeight, charWidth);
    if (x <= ListBoxPlace(lineHeight, charWidth).right)
        return;
    // With lines of 16, y = 70 gives 4 - 2 = 2, the third row in view; the top two lines give a
    // negative row.
    int row = y / lineHeight - 2;
    if (row < 0 || state.topIndex + row > LastIndex())
        return;
    CommitEdit();
    state.currentIndex = state.topIndex + row;
    SyncEditPosition();
}

// Commits nothing and checks no range: the caller passes an index within the Listing.
void MoveToEntry(int index) {
    state.currentIndex = index;
    int pageRows = PageRows();
    // An entry in view keeps the top; one outside is put half a page down, index 60 with 23 rows
    // asking for top 49. The box is told either way, since RenameCurrentEntry restores only
    // state.topIndex.
    if (index < state.topIndex || index >= state.topIndex + pageRows)
        ScrollListTo(index - pageRows / 2);
    else
        ScrollListTo(state.topIndex);
    SyncEditPosition();
}
