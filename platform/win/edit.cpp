// The one-line edit control: text in UTF-8, a caret and a selection in byte offsets that
// always lie between whole characters (as common/text.h reads them, so a byte that is not
// UTF-8 is a character of its own), a limit counted in characters, the modified mark that
// only the user's typing sets, one level of undo (Alt+Backspace), and the clipboard keys
// Ctrl+Ins, Shift+Ins and Shift+Del, with Ctrl+X, Ctrl+V and Ctrl+A (select all) beside
// them. Ctrl+C and Ctrl+Z mean nothing here: a terminal makes them an interrupt and a suspend.
// The text is laid out in cells, a wide character taking two and a combining mark none;
// the caret, Backspace and Delete go a character at a time, a combining mark being one.

#include "win/detail/edit.h"
#include "common/text.h"
#include "win/controls.h"
#include "win/detail/cells.h"
#include "win/detail/controls.h"
#include "win/detail/notifications.h"
#include "win/detail/strings.h"
#include "win/detail/window_table.h"
#include "win/gdi.h"
#include "win/kernel.h"

#include <algorithm>
#include <cstring>

namespace win::detail {
namespace {

// The nearest character boundary at or before a byte offset.
size_t snap(const std::string& text, size_t offset) {
    offset = std::min(offset, text.size());
    size_t at = 0;
    while (at < offset) {
        size_t next = nextCharStart(text, at);
        if (next > offset)
            break;
        at = next;
    }
    return at;
}

int visibleColumns(HWND hwnd) {
    RECT client;
    GetClientRect(hwnd, &client);
    return std::max(1, client.right / kCellWidth);
}

// The cells the text takes from the first one shown to the caret.
int caretColumn(const EditState& s) {
    return int(textCells(std::string_view(s.text).substr(s.scroll, s.caret - s.scroll)));
}

void keepCaretVisible(HWND hwnd) {
    EditState& s = editOf(hwnd);
    int columns = visibleColumns(hwnd);
    if (s.caret < s.scroll)
        s.scroll = s.caret;
    while (caretColumn(s) >= columns)
        s.scroll = nextCharStart(s.text, s.scroll);
    s.scroll = snap(s.text, s.scroll);
}

void placeCaret(HWND hwnd) {
    EditState& s = editOf(hwnd);
    keepCaretVisible(hwnd);
    if (s.focused)
        SetCaretPos(caretColumn(s) * kCellWidth, 0);
    InvalidateRect(hwnd, nullptr, FALSE);
}

void setSelection(HWND hwnd, size_t anchor, size_t caret) {
    EditState& s = editOf(hwnd);
    s.anchor = snap(s.text, anchor);
    s.caret = snap(s.text, caret);
    placeCaret(hwnd);
}

// Replaces the selection with text typed or pasted by the user: as much of it as fits the
// limit in whole characters. False when nothing could be put in.
bool replaceByUser(HWND hwnd, std::string_view insert,
                   EditUndo::Kind kind = EditUndo::Kind::Other) {
    EditState& s = editOf(hwnd);
    size_t start = selStart(s), end = selEnd(s);
    std::string_view selected = std::string_view(s.text).substr(start, end - start);
    size_t keptChars = countChars(s.text) - countChars(selected);
    size_t room = s.limit > keptChars ? s.limit - keptChars : 0;
    size_t take = cutChars(insert, room).size();
    if (!(get(hwnd).style & ES_AUTOHSCROLL)) {
        // Without horizontal scrolling the text may not grow past the field: its last
        // column is kept for the caret.
        size_t columns = size_t(visibleColumns(hwnd) - 1);
        size_t keptCells = textCells(s.text) - textCells(selected);
        take =
            columns > keptCells ? cutCells(insert.substr(0, take), columns - keptCells).size() : 0;
    }
    if (take < insert.size())
        notifyParent(hwnd, EN_MAXTEXT);
    if (take == 0 && start == end) {
        MessageBeep(0);
        return false;
    }
    // Erasing selects the character it erases first, so only typing is over a selection.
    s.undo.beforeChange(s.text, kind, s.caret, kind == EditUndo::Kind::Typing && start != end);
    s.text.replace(start, end - start, insert.substr(0, take));
    s.caret = s.anchor = start + take;
    s.undo.afterChange(s.caret);
    s.modified = true;
    placeCaret(hwnd);
    notifyParent(hwnd, EN_CHANGE);
    return true;
}

void copySelection(HWND hwnd) {
    EditState& s = editOf(hwnd);
    if (selStart(s) == selEnd(s) || !OpenClipboard(hwnd))
        return;
    std::string_view part = std::string_view(s.text).substr(selStart(s), selEnd(s) - selStart(s));
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, DWORD(part.size() + 1));
    if (block) {
        std::memcpy(GlobalLock(block), part.data(), part.size());
        GlobalUnlock(block);
        EmptyClipboard();
        SetClipboardData(CF_TEXT, block);
    }
    CloseClipboard();
}

void paste(HWND hwnd) {
    if (!OpenClipboard(hwnd))
        return;
    if (HANDLE block = GetClipboardData(CF_TEXT)) {
        const char* text = static_cast<const char*>(GlobalLock(block));
        std::string line = text ? std::string(text, strnlen(text, GlobalSize(block))) : "";
        GlobalUnlock(block);
        // A one-line field takes the first line of what was copied.
        line = line.substr(0, line.find_first_of("\r\n"));
        replaceByUser(hwnd, line);
    }
    CloseClipboard();
}

void cutSelection(HWND hwnd) {
    EditState& s = editOf(hwnd);
    copySelection(hwnd);
    if (selStart(s) != selEnd(s))
        replaceByUser(hwnd, "");
}

void deleteByUser(HWND hwnd, bool forward) {
    EditState& s = editOf(hwnd);
    EditUndo::Kind kind = EditUndo::Kind::Other;
    if (selStart(s) == selEnd(s)) {
        if (forward && s.caret < s.text.size())
            s.anchor = nextCharStart(s.text, s.caret);
        else if (!forward && s.caret > 0)
            s.anchor = previousCharStart(s.text, s.caret);
        else
            return;
        kind = EditUndo::Kind::Erasing;
    }
    replaceByUser(hwnd, "", kind);
}

// Puts back the text as it was before the last change, the part that came back selected.
BOOL undoLastChange(HWND hwnd) {
    EditState& s = editOf(hwnd);
    if (!s.undo.canUndo())
        return FALSE;
    std::string undone = s.text;
    s.undo.exchange(s.text);
    auto [start, end] = changedPart(undone, s.text);
    s.anchor = start;
    s.caret = end;
    s.modified = true;
    placeCaret(hwnd);
    notifyParent(hwnd, EN_CHANGE);
    return TRUE;
}

size_t wordLeft(const std::string& text, size_t at) {
    while (at > 0 && text[at - 1] == ' ')
        --at;
    while (at > 0 && text[at - 1] != ' ')
        at = previousCharStart(text, at);
    return at;
}

size_t wordRight(const std::string& text, size_t at) {
    while (at < text.size() && text[at] != ' ')
        at = nextCharStart(text, at);
    while (at < text.size() && text[at] == ' ')
        ++at;
    return at;
}

void onKey(HWND hwnd, WPARAM key) {
    EditState& s = editOf(hwnd);
    bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
    auto move = [&](size_t to) { setSelection(hwnd, shift ? s.anchor : to, to); };
    switch (key) {
    case VK_LEFT:
        if (!shift && selStart(s) != selEnd(s) && !ctrl)
            return move(selStart(s));
        return move(ctrl ? wordLeft(s.text, s.caret) : previousCharStart(s.text, s.caret));
    case VK_RIGHT:
        if (!shift && selStart(s) != selEnd(s) && !ctrl)
            return move(selEnd(s));
        return move(ctrl ? wordRight(s.text, s.caret) : nextCharStart(s.text, s.caret));
    case VK_HOME:
        return move(0);
    case VK_END:
        return move(s.text.size());
    case VK_BACK:
        return deleteByUser(hwnd, false);
    case VK_DELETE:
        if (shift)
            return cutSelection(hwnd);
        return deleteByUser(hwnd, true);
    case VK_INSERT:
        if (ctrl)
            copySelection(hwnd);
        else if (shift)
            paste(hwnd);
        return;
    case 'A':
        if (ctrl)
            setSelection(hwnd, 0, s.text.size());
        return;
    case 'X':
        if (ctrl)
            cutSelection(hwnd);
        return;
    case 'V':
        if (ctrl)
            paste(hwnd);
        return;
    }
}

void onChar(HWND hwnd, WPARAM ch) {
    // Control characters (Enter, Tab, Esc, Backspace) are keys, not text.
    if (ch < 0x20 || ch == 0x7F || ch > 0x10FFFF)
        return;
    replaceByUser(hwnd, encodeUtf8(char32_t(ch)), EditUndo::Kind::Typing);
}

// Where a click in a column puts the caret: before the character in that cell, either
// half of a wide one, after the marks drawn over the character before.
size_t offsetAtColumn(const EditState& s, int column) {
    size_t at = s.scroll;
    for (int cells = 0; at < s.text.size();) {
        TextChar c = readChar(s.text, at);
        cells += charCells(c.ch);
        if (cells > column)
            break;
        at += c.length;
    }
    return at;
}

void onMouse(HWND hwnd, UINT message, LPARAM point) {
    EditState& s = editOf(hwnd);
    int column = std::max(0, short(LOWORD(point)) / kCellWidth);
    size_t at = offsetAtColumn(s, column);
    if (message == WM_LBUTTONDOWN) {
        SetFocus(hwnd);
        if (!find(hwnd))
            return;
        SetCapture(hwnd);
        setSelection(hwnd, GetKeyState(VK_SHIFT) < 0 ? s.anchor : at, at);
    } else if (message == WM_MOUSEMOVE && GetCapture() == hwnd) {
        setSelection(hwnd, s.anchor, at);
    } else if (message == WM_LBUTTONUP && GetCapture() == hwnd) {
        ReleaseCapture();
    }
}

void setText(HWND hwnd, const char* text) {
    EditState& s = editOf(hwnd);
    s.text = text ? text : "";
    s.caret = s.anchor = s.scroll = 0;
    // A text set by the program is no change the user could take back.
    s.undo.clear();
    placeCaret(hwnd);
}

LRESULT selectionAsMessage(const EditState& s) {
    return MAKELONG(std::min<size_t>(selStart(s), 0xFFFF), std::min<size_t>(selEnd(s), 0xFFFF));
}

void setSelectionFromMessage(HWND hwnd, LPARAM lParam) {
    EditState& s = editOf(hwnd);
    int start = short(LOWORD(lParam));
    unsigned end = HIWORD(lParam);
    if (start < 0)
        return setSelection(hwnd, s.caret, s.caret); // no selection, caret stays
    // 0x7FFF and beyond mean the end of the text, however long it is.
    size_t to = end >= 0x7FFF ? s.text.size() : size_t(end);
    setSelection(hwnd, size_t(start), to);
}

} // namespace

LRESULT CALLBACK editProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Window& w = get(hwnd);
    if (message == WM_CREATE) {
        auto state = std::make_unique<EditState>();
        state->text = w.text;
        w.control = std::move(state);
        return 0;
    }
    if (!w.control)
        return DefWindowProc(hwnd, message, wParam, lParam);
    EditState& s = editOf(hwnd);
    switch (message) {
    case WM_SETTEXT:
        setText(hwnd, reinterpret_cast<const char*>(lParam));
        return TRUE;
    case WM_GETTEXT:
        return copyText(s.text, reinterpret_cast<char*>(lParam), wParam);
    case WM_GETTEXTLENGTH:
        return LRESULT(s.text.size());
    case EM_LIMITTEXT:
        s.limit = wParam ? size_t(wParam) : size_t(EDIT_DEFAULT_LIMIT);
        return 0;
    case EM_GETMODIFY:
        return s.modified ? TRUE : FALSE;
    case EM_SETMODIFY:
        s.modified = wParam != 0;
        return 0;
    case EM_SETSEL:
        setSelectionFromMessage(hwnd, lParam);
        return 0;
    case EM_GETSEL:
        return selectionAsMessage(s);
    case EM_REPLACESEL:
        replaceByUser(hwnd, reinterpret_cast<const char*>(lParam));
        return 0;
    case WM_CUT:
        cutSelection(hwnd);
        return 0;
    case WM_COPY:
        copySelection(hwnd);
        return 0;
    case WM_PASTE:
        paste(hwnd);
        return 0;
    case WM_CLEAR:
        replaceByUser(hwnd, "");
        return 0;
    case EM_CANUNDO:
        return s.undo.canUndo() ? TRUE : FALSE;
    case EM_UNDO:
    case WM_UNDO:
        return undoLastChange(hwnd);
    case EM_EMPTYUNDOBUFFER:
        s.undo.clear();
        return 0;
    case WM_KEYDOWN:
        onKey(hwnd, wParam);
        return 0;
    case WM_CHAR:
        onChar(hwnd, wParam);
        return 0;
    case WM_SYSKEYDOWN:
        if (wParam == VK_BACK && (lParam & KF_ALTDOWN_LPARAM)) {
            undoLastChange(hwnd);
            return 0;
        }
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
        onMouse(hwnd, message == WM_LBUTTONDBLCLK ? WM_LBUTTONDOWN : message, lParam);
        return 0;
    case WM_SETFOCUS:
        s.focused = true;
        CreateCaret(hwnd, nullptr, 1, kCellHeight);
        placeCaret(hwnd);
        ShowCaret(hwnd);
        notifyParent(hwnd, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        s.focused = false;
        DestroyCaret();
        InvalidateRect(hwnd, nullptr, FALSE);
        notifyParent(hwnd, EN_KILLFOCUS);
        return 0;
    case WM_SIZE:
        placeCaret(hwnd);
        return 0;
    case WM_PAINT:
        paintEdit(hwnd);
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

} // namespace win::detail
