// The list box: lines in the order added (or sorted by the system's collation with
// LBS_SORT), a top index that never scrolls past a full last page, one selection, tab
// stops, the keyboard and the mouse. It tells its parent of a change only when the user
// made it: LB_SETCURSEL and the other messages a program sends notify nobody.

#include "win/detail/list_box.h"

#include "dosfs/names.h"
#include "win/controls.h"
#include "win/detail/controls.h"
#include "win/detail/notifications.h"
#include "win/gdi.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <string_view>

namespace win::detail {
namespace {

void updateScrollBar(HWND hwnd) {
    Window& w = get(hwnd);
    if (!(w.style & WS_VSCROLL))
        return;
    ListBoxState& s = listBoxOf(hwnd);
    w.vscroll.min = 0;
    w.vscroll.max = rowsOf(hwnd).lastTop(lineCount(s));
    w.vscroll.pos = s.top;
    w.nonClientDirty = true;
}

void changed(HWND hwnd) {
    updateScrollBar(hwnd);
    InvalidateRect(hwnd, nullptr, TRUE);
}

void setTopIndex(HWND hwnd, int index) {
    ListBoxState& s = listBoxOf(hwnd);
    s.top = rowsOf(hwnd).clampTop(index, lineCount(s));
    changed(hwnd);
}

void scrollIntoView(HWND hwnd, int index) {
    ListBoxState& s = listBoxOf(hwnd);
    if (index < 0)
        return;
    int page = rowsOf(hwnd).page();
    if (index < s.top)
        setTopIndex(hwnd, index);
    else if (index >= s.top + page)
        setTopIndex(hwnd, index - page + 1);
}

LRESULT setSelection(HWND hwnd, int index) {
    ListBoxState& s = listBoxOf(hwnd);
    if (index < 0 || index >= lineCount(s)) {
        s.selection = -1;
        changed(hwnd);
        return LB_ERR;
    }
    s.selection = index;
    scrollIntoView(hwnd, index);
    changed(hwnd);
    return index;
}

LRESULT noSpace(HWND hwnd) {
    notifyParent(hwnd, LBN_ERRSPACE);
    return LB_ERRSPACE;
}

// Where a sorted box puts a line: after every line that sorts before it or with it, so that
// equal lines keep the order they came in.
int sortedPlace(const LineStore& lines, std::string_view line) {
    size_t low = 0, high = lines.size();
    while (low < high) {
        size_t middle = low + (high - low) / 2;
        if (dos::compareFolded(line, lines.text(middle)) < 0)
            high = middle;
        else
            low = middle + 1;
    }
    return int(low);
}

LRESULT insertLine(HWND hwnd, int index, const char* text, bool sorted) {
    ListBoxState& s = listBoxOf(hwnd);
    if (lineCount(s) >= LB_MAXLINES)
        return noSpace(hwnd);
    std::string_view line = text ? text : "";
    if (sorted) {
        index = sortedPlace(s.lines, line);
    } else if (index < 0 || index > lineCount(s)) {
        if (index > lineCount(s))
            return LB_ERR;
        index = lineCount(s);
    }
    try {
        reserveGrowing(s.data, s.data.size() + 1);
        if (!s.lines.insert(size_t(index), line))
            return noSpace(hwnd);
    } catch (const std::bad_alloc&) {
        return noSpace(hwnd);
    }
    s.data.insert(s.data.begin() + index, 0);
    if (s.selection >= index)
        ++s.selection;
    changed(hwnd);
    return index;
}

// Room asked for before a long listing, so that its lines go in with no reallocation and
// none of the slack that growing leaves. Answers how many lines there is room for in all.
LRESULT initStorage(HWND hwnd, WPARAM lines, LPARAM bytes) {
    ListBoxState& s = listBoxOf(hwnd);
    // More lines than the box can ever hold cannot be had at all: asking the allocator for
    // them would only take gigabytes to no purpose.
    if (size_t(lines) > size_t(LB_MAXLINES - lineCount(s)))
        return noSpace(hwnd);
    size_t more = size_t(lines);
    try {
        // A negative count of bytes reads as a huge one, as Windows reads it, and fails.
        if (!s.lines.reserveMore(more, size_t(bytes)))
            return noSpace(hwnd);
        s.data.reserve(s.lines.capacity());
    } catch (const std::bad_alloc&) {
        return noSpace(hwnd);
    }
    return LRESULT(std::min(s.lines.capacity(), size_t(LB_MAXLINES)));
}

LRESULT deleteLine(HWND hwnd, int index) {
    ListBoxState& s = listBoxOf(hwnd);
    if (index < 0 || index >= lineCount(s))
        return LB_ERR;
    s.lines.erase(size_t(index));
    s.data.erase(s.data.begin() + index);
    if (s.selection == index)
        s.selection = -1;
    else if (s.selection > index)
        --s.selection;
    s.top = rowsOf(hwnd).clampTop(s.top, lineCount(s));
    changed(hwnd);
    return lineCount(s);
}

void resetContent(HWND hwnd) {
    ListBoxState& s = listBoxOf(hwnd);
    s.lines.clear();
    s.data = {};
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
    ListBoxState& s = listBoxOf(hwnd);
    std::string_view prefix = text ? text : "";
    int n = lineCount(s);
    if (start < -1 || start >= n)
        start = -1;
    for (int i = 1; i <= n; ++i) {
        // In 64 bits: start + i passes INT_MAX in a box of more than a billion lines.
        int index = int((std::int64_t(start) + i) % n);
        std::string_view line = s.lines.text(size_t(index));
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
    ListBoxState& s = listBoxOf(hwnd);
    s.tabStops.clear();
    if (n == 1 && stops) {
        s.tabStops.push_back(std::max(stops[0], 1)); // one interval, repeated
    } else if (n > 1 && stops) {
        s.tabStops.assign(stops, stops + n);
        s.tabStops.insert(s.tabStops.begin(), -1); // marks a list of stops
    }
    InvalidateRect(hwnd, nullptr, TRUE);
}

// What the user did, told to the parent when the box was made with LBS_NOTIFY.
void notifyUser(HWND hwnd, int code) {
    if (get(hwnd).style & LBS_NOTIFY)
        notifyParent(hwnd, code);
}

void selectByUser(HWND hwnd, int index) {
    ListBoxState& s = listBoxOf(hwnd);
    if (lineCount(s) == 0)
        return;
    index = std::clamp(index, 0, lineCount(s) - 1);
    bool moved = index != s.selection;
    setSelection(hwnd, index);
    if (moved)
        notifyUser(hwnd, LBN_SELCHANGE);
}

void onKey(HWND hwnd, WPARAM key) {
    ListBoxState& s = listBoxOf(hwnd);
    int current = s.selection < 0 ? s.top : s.selection;
    int page = rowsOf(hwnd).page();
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
        selectByUser(hwnd, lineCount(s) - 1);
        break;
    }
}

void onChar(HWND hwnd, WPARAM ch) {
    if (ch < 0x20 || ch > 0x7E)
        return;
    char prefix[2] = {char(ch), '\0'};
    LRESULT index = findLine(hwnd, listBoxOf(hwnd).selection, prefix, false);
    if (index != LB_ERR)
        selectByUser(hwnd, int(index));
}

int lineAtPoint(HWND hwnd, LPARAM point) {
    ListBoxState& s = listBoxOf(hwnd);
    int y = short(HIWORD(point));
    if (y < 0)
        return -1;
    int index = s.top + ListRows::rowAt(y);
    return index < lineCount(s) ? index : -1;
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
    ListBoxState& s = listBoxOf(hwnd);
    int page = rowsOf(hwnd).page();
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
    ListBoxState& s = listBoxOf(hwnd);
    if (index < 0 || index >= lineCount(s) || !buffer)
        return LB_ERR;
    std::string_view line = s.lines.text(size_t(index));
    buffer[line.copy(buffer, line.size())] = '\0';
    return LRESULT(line.size());
}

} // namespace

ListRows rowsOf(HWND listBox) {
    RECT client;
    GetClientRect(listBox, &client);
    return {client.bottom - client.top};
}

LRESULT CALLBACK listBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Window& w = get(hwnd);
    if (message == WM_CREATE) {
        w.control = std::make_unique<ListBoxState>();
        return 0;
    }
    if (!w.control)
        return DefWindowProc(hwnd, message, wParam, lParam);
    ListBoxState& s = listBoxOf(hwnd);
    const char* text = reinterpret_cast<const char*>(lParam);
    int index = int(static_cast<std::intptr_t>(wParam));
    switch (message) {
    case LB_ADDSTRING:
        return insertLine(hwnd, -1, text, w.style & LBS_SORT);
    case LB_INSERTSTRING:
        return insertLine(hwnd, index, text, false);
    case LB_DELETESTRING:
        return deleteLine(hwnd, index);
    case LB_INITSTORAGE:
        return initStorage(hwnd, wParam, lParam);
    case LB_RESETCONTENT:
        resetContent(hwnd);
        return 0;
    case LB_GETCOUNT:
        return lineCount(s);
    case LB_GETTEXT:
        return getText(hwnd, index, reinterpret_cast<char*>(lParam));
    case LB_GETTEXTLEN:
        return index >= 0 && index < lineCount(s) ? LRESULT(s.lines.text(size_t(index)).size())
                                                  : LB_ERR;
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
        if (index < 0 || index >= lineCount(s))
            return LB_ERR;
        s.data[index] = DWORD(lParam);
        return LB_OKAY;
    case LB_GETITEMDATA:
        return index >= 0 && index < lineCount(s) ? LRESULT(s.data[index]) : LB_ERR;
    case LB_DIR:
        return addDirectoryListing(hwnd, UINT(wParam), text);
    case WM_SIZE:
        setTopIndex(hwnd, s.top);
        return 0;
    case WM_PAINT:
        paintListBox(hwnd);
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
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

} // namespace win::detail
