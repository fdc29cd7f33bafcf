// The list box: lines in the order added (or sorted by the system's collation with
// LBS_SORT), a top index that never scrolls past a full last page, one selection, tab
// stops, the keyboard and the mouse. It tells its parent of a change only when the user
// made it: LB_SETCURSEL and the other messages a program sends notify nobody.

#include "common/text.h"
#include "dosfs/names.h"
#include "win/controls.h"
#include "win/detail/cells.h"
#include "win/detail/controls.h"
#include "win/detail/notifications.h"
#include "win/detail/painting.h"
#include "win/detail/window_table.h"
#include "win/gdi.h"

#include <algorithm>
#include <cstring>

namespace win::detail {
namespace {

struct ListBoxState : ControlState {
    std::vector<std::string> lines;
    std::vector<DWORD> data;
    int top = 0;
    int selection = -1;
    std::vector<int> tabStops; // dialog units from the left edge; empty: every 32
};

ListBoxState& stateOf(HWND hwnd) {
    return static_cast<ListBoxState&>(*get(hwnd).control);
}

int count(const ListBoxState& s) {
    return int(s.lines.size());
}

// The rows of the client area, counting only whole rows.
int pageRows(HWND hwnd) {
    RECT client;
    GetClientRect(hwnd, &client);
    return std::max(1, (client.bottom - client.top) / kCellHeight);
}

int maxTop(HWND hwnd, const ListBoxState& s) {
    return std::max(0, count(s) - pageRows(hwnd));
}

void updateScrollBar(HWND hwnd) {
    Window& w = get(hwnd);
    if (!(w.style & WS_VSCROLL))
        return;
    ListBoxState& s = stateOf(hwnd);
    w.vscroll.min = 0;
    w.vscroll.max = maxTop(hwnd, s);
    w.vscroll.pos = s.top;
    w.nonClientDirty = true;
}

void changed(HWND hwnd) {
    updateScrollBar(hwnd);
    InvalidateRect(hwnd, nullptr, TRUE);
}

void setTopIndex(HWND hwnd, int index) {
    ListBoxState& s = stateOf(hwnd);
    s.top = std::clamp(index, 0, maxTop(hwnd, s));
    changed(hwnd);
}

void scrollIntoView(HWND hwnd, int index) {
    ListBoxState& s = stateOf(hwnd);
    if (index < 0)
        return;
    if (index < s.top)
        setTopIndex(hwnd, index);
    else if (index >= s.top + pageRows(hwnd))
        setTopIndex(hwnd, index - pageRows(hwnd) + 1);
}

LRESULT setSelection(HWND hwnd, int index) {
    ListBoxState& s = stateOf(hwnd);
    if (index < 0 || index >= count(s)) {
        s.selection = -1;
        changed(hwnd);
        return LB_ERR;
    }
    s.selection = index;
    scrollIntoView(hwnd, index);
    changed(hwnd);
    return index;
}

LRESULT insertLine(HWND hwnd, int index, const char* text, bool sorted) {
    ListBoxState& s = stateOf(hwnd);
    if (count(s) >= LB_MAXLINES) {
        notifyParent(hwnd, LBN_ERRSPACE);
        return LB_ERRSPACE;
    }
    std::string line = text ? text : "";
    if (sorted) {
        auto at = std::upper_bound(s.lines.begin(), s.lines.end(), line,
                                   [](const std::string& a, const std::string& b) {
                                       return dos::compareFolded(a, b) < 0;
                                   });
        index = int(at - s.lines.begin());
    } else if (index < 0 || index > count(s)) {
        if (index > count(s))
            return LB_ERR;
        index = count(s);
    }
    s.lines.insert(s.lines.begin() + index, std::move(line));
    s.data.insert(s.data.begin() + index, 0);
    if (s.selection >= index)
        ++s.selection;
    changed(hwnd);
    return index;
}

LRESULT deleteLine(HWND hwnd, int index) {
    ListBoxState& s = stateOf(hwnd);
    if (index < 0 || index >= count(s))
        return LB_ERR;
    s.lines.erase(s.lines.begin() + index);
    s.data.erase(s.data.begin() + index);
    if (s.selection == index)
        s.selection = -1;
    else if (s.selection > index)
        --s.selection;
    s.top = std::clamp(s.top, 0, maxTop(hwnd, s));
    changed(hwnd);
    return count(s);
}

void resetContent(HWND hwnd) {
    ListBoxState& s = stateOf(hwnd);
    s.lines.clear();
    s.data.clear();
    s.top = 0;
    s.selection = -1;
    changed(hwnd);
}

bool startsWithFolded(std::string_view line, std::string_view prefix) {
    return line.size() >= prefix.size() && dos::equalFolded(line.substr(0, prefix.size()), prefix);
}

// The first line after `start` (wrapping round; -1 searches from the first line) that
// begins with the prefix, or is it exactly.
LRESULT findLine(HWND hwnd, int start, const char* text, bool exact) {
    ListBoxState& s = stateOf(hwnd);
    std::string_view prefix = text ? text : "";
    int n = count(s);
    if (start < -1 || start >= n)
        start = -1;
    for (int i = 1; i <= n; ++i) {
        int index = (start + i) % n;
        const std::string& line = s.lines[index];
        if (exact ? dos::equalFolded(line, prefix) : startsWithFolded(line, prefix))
            return index;
    }
    return LB_ERR;
}

LRESULT selectByPrefix(HWND hwnd, int start, const char* text) {
    LRESULT index = findLine(hwnd, start, text, false);
    if (index != LB_ERR)
        setSelection(hwnd, int(index));
    return index;
}

void setTabStops(HWND hwnd, int n, const int* stops) {
    ListBoxState& s = stateOf(hwnd);
    s.tabStops.clear();
    if (n == 1 && stops) {
        s.tabStops.push_back(std::max(stops[0], 1)); // one interval, repeated
    } else if (n > 1 && stops) {
        s.tabStops.assign(stops, stops + n);
        s.tabStops.insert(s.tabStops.begin(), -1); // marks a list of stops
    }
    InvalidateRect(hwnd, nullptr, TRUE);
}

// The next tab stop after x, in pixels. A dialog unit is 2 pixels across, a quarter of a
// cell, so a stop may fall inside a cell. The text keeps its exact place and each character
// is drawn in the cell its left half lies in, so stops never drift by a cell and a field
// that ends inside a cell keeps the blank before the next one.
int nextTabStop(const ListBoxState& s, int x) {
    constexpr int kPixelsPerUnit = 2;
    if (s.tabStops.empty() || s.tabStops[0] != -1) {
        int interval = (s.tabStops.empty() ? 32 : s.tabStops[0]) * kPixelsPerUnit;
        return (x / interval + 1) * interval;
    }
    for (size_t i = 1; i < s.tabStops.size(); ++i)
        if (s.tabStops[i] * kPixelsPerUnit > x)
            return s.tabStops[i] * kPixelsPerUnit;
    return x + kCellWidth;
}

void paint(HWND hwnd) {
    Window& w = get(hwnd);
    ListBoxState& s = stateOf(hwnd);
    PAINTSTRUCT ps;
    BeginPaint(hwnd, &ps);
    RECT client;
    GetClientRect(hwnd, &client);
    bool tabs = w.style & LBS_USETABSTOPS;
    bool disabled = w.style & WS_DISABLED;
    for (int row = 0; row * kCellHeight < client.bottom; ++row) {
        int index = s.top + row;
        drv::Attr attr = index == s.selection ? drv::Attr::Highlight
                         : disabled           ? drv::Attr::Grayed
                                              : drv::Attr::Normal;
        int y = row * kCellHeight;
        for (int x = 0; x < client.right; x += kCellWidth)
            putChar(w, x, y, U' ', index < count(s) ? attr : drv::Attr::Normal);
        if (index >= count(s))
            continue;
        const std::string& line = s.lines[index];
        int x = 0;
        for (size_t i = 0; i < line.size();) {
            TextChar c = readChar(line, i);
            i += c.length;
            if (c.ch == U'\t')
                x = tabs ? nextTabStop(s, x) : x + kCellWidth;
            else
                x = putChar(w, x, y, c.ch, attr);
        }
    }
    EndPaint(hwnd, &ps);
}

// What the user did, told to the parent when the box was made with LBS_NOTIFY.
void notifyUser(HWND hwnd, int code) {
    if (get(hwnd).style & LBS_NOTIFY)
        notifyParent(hwnd, code);
}

void selectByUser(HWND hwnd, int index) {
    ListBoxState& s = stateOf(hwnd);
    if (count(s) == 0)
        return;
    index = std::clamp(index, 0, count(s) - 1);
    bool moved = index != s.selection;
    setSelection(hwnd, index);
    if (moved)
        notifyUser(hwnd, LBN_SELCHANGE);
}

void onKey(HWND hwnd, WPARAM key) {
    ListBoxState& s = stateOf(hwnd);
    int current = s.selection < 0 ? s.top : s.selection;
    int page = pageRows(hwnd);
    switch (key) {
    case VK_UP:
        selectByUser(hwnd, s.selection < 0 ? current : current - 1);
        break;
    case VK_DOWN:
        selectByUser(hwnd, s.selection < 0 ? current : current + 1);
        break;
    case VK_PRIOR:
        selectByUser(hwnd, current - (page - 1));
        break;
    case VK_NEXT:
        selectByUser(hwnd, current + (page - 1));
        break;
    case VK_HOME:
        selectByUser(hwnd, 0);
        break;
    case VK_END:
        selectByUser(hwnd, count(s) - 1);
        break;
    }
}

void onChar(HWND hwnd, WPARAM ch) {
    if (ch < 0x20 || ch > 0x7E)
        return;
    char prefix[2] = {char(ch), '\0'};
    LRESULT index = findLine(hwnd, stateOf(hwnd).selection, prefix, false);
    if (index != LB_ERR)
        selectByUser(hwnd, int(index));
}

int lineAtPoint(HWND hwnd, LPARAM point) {
    ListBoxState& s = stateOf(hwnd);
    int y = short(HIWORD(point));
    if (y < 0)
        return -1;
    int index = s.top + y / kCellHeight;
    return index < count(s) ? index : -1;
}

void onClick(HWND hwnd, LPARAM point, bool isDouble) {
    SetFocus(hwnd);
    if (!find(hwnd))
        return;
    int index = lineAtPoint(hwnd, point);
    if (index < 0)
        return;
    if (isDouble) {
        setSelection(hwnd, index);
        notifyUser(hwnd, LBN_DBLCLK);
        return;
    }
    // A click tells the parent even on the line already selected: the user chose it.
    setSelection(hwnd, index);
    notifyUser(hwnd, LBN_SELCHANGE);
}

void onScroll(HWND hwnd, WPARAM code, LPARAM lParam) {
    ListBoxState& s = stateOf(hwnd);
    int page = pageRows(hwnd);
    switch (code) {
    case SB_LINEUP:
        setTopIndex(hwnd, s.top - 1);
        break;
    case SB_LINEDOWN:
        setTopIndex(hwnd, s.top + 1);
        break;
    case SB_PAGEUP:
        setTopIndex(hwnd, s.top - page);
        break;
    case SB_PAGEDOWN:
        setTopIndex(hwnd, s.top + page);
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        setTopIndex(hwnd, short(LOWORD(lParam)));
        break;
    }
}

LRESULT getText(HWND hwnd, int index, char* buffer) {
    ListBoxState& s = stateOf(hwnd);
    if (index < 0 || index >= count(s) || !buffer)
        return LB_ERR;
    std::memcpy(buffer, s.lines[index].c_str(), s.lines[index].size() + 1);
    return LRESULT(s.lines[index].size());
}

} // namespace

LRESULT CALLBACK listBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Window& w = get(hwnd);
    if (message == WM_CREATE) {
        w.control = std::make_unique<ListBoxState>();
        return 0;
    }
    if (!w.control)
        return DefWindowProc(hwnd, message, wParam, lParam);
    ListBoxState& s = stateOf(hwnd);
    const char* text = reinterpret_cast<const char*>(lParam);
    int index = int(static_cast<std::intptr_t>(wParam));
    switch (message) {
    case LB_ADDSTRING:
        return insertLine(hwnd, -1, text, w.style & LBS_SORT);
    case LB_INSERTSTRING:
        return insertLine(hwnd, index, text, false);
    case LB_DELETESTRING:
        return deleteLine(hwnd, index);
    case LB_RESETCONTENT:
        resetContent(hwnd);
        return 0;
    case LB_GETCOUNT:
        return count(s);
    case LB_GETTEXT:
        return getText(hwnd, index, reinterpret_cast<char*>(lParam));
    case LB_GETTEXTLEN:
        return index >= 0 && index < count(s) ? LRESULT(s.lines[index].size()) : LB_ERR;
    case LB_SETCURSEL:
        return setSelection(hwnd, index);
    case LB_GETCURSEL:
        return s.selection >= 0 ? s.selection : LB_ERR;
    case LB_SETTOPINDEX:
        // Index <= 0 is legal even on an empty list; a top past the last full page is
        // taken back to it, so the box never shows empty rows below its last line.
        setTopIndex(hwnd, index);
        return LB_OKAY;
    case LB_GETTOPINDEX:
        return s.top;
    case LB_SELECTSTRING:
        return selectByPrefix(hwnd, index, text);
    case LB_FINDSTRING:
        return findLine(hwnd, index, text, false);
    case LB_FINDSTRINGEXACT:
        return findLine(hwnd, index, text, true);
    case LB_SETTABSTOPS:
        setTabStops(hwnd, index, reinterpret_cast<const int*>(lParam));
        return TRUE;
    case LB_SETITEMDATA:
        if (index < 0 || index >= count(s))
            return LB_ERR;
        s.data[index] = DWORD(lParam);
        return LB_OKAY;
    case LB_GETITEMDATA:
        return index >= 0 && index < count(s) ? LRESULT(s.data[index]) : LB_ERR;
    case LB_DIR:
        return addDirectoryListing(hwnd, UINT(wParam), text);
    case WM_SIZE:
        setTopIndex(hwnd, s.top);
        return 0;
    case WM_PAINT:
        paint(hwnd);
        return 0;
    case WM_KEYDOWN:
        onKey(hwnd, wParam);
        return 0;
    case WM_CHAR:
        onChar(hwnd, wParam);
        return 0;
    case WM_LBUTTONDOWN:
        onClick(hwnd, lParam, false);
        return 0;
    case WM_LBUTTONDBLCLK:
        onClick(hwnd, lParam, true);
        return 0;
    case WM_VSCROLL:
        onScroll(hwnd, wParam, lParam);
        return 0;
    case WM_SETFOCUS:
        notifyParent(hwnd, LBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        notifyParent(hwnd, LBN_KILLFOCUS);
        return 0;
    case WM_ENABLE:
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

} // namespace win::detail
