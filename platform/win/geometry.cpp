// Window geometry: where a window's frame, caption, menu bar, scroll bar and client area lie
// in screen pixels, which cells it covers, and the rectangles and texts programs ask for.

#include "win/detail/geometry.h"

#include "win/dialog.h"

#include <algorithm>

namespace win::detail {

bool hasCaption(const Window& w) {
    // WS_CAPTION is more than one bit and shares one with WS_BORDER, so a plain non-zero test
    // would take a bordered window for a captioned one.
    return (w.style & WS_CAPTION) == WS_CAPTION;
}

bool hasFrame(const Window& w) {
    return !isChild(w) && (w.style & WS_POPUP) &&
           (hasCaption(w) || (w.style & (WS_DLGFRAME | DS_MODALFRAME)));
}

bool hasBorder(const Window& w) {
    if (hasFrame(w) || hasCaption(w) || !(w.style & WS_BORDER))
        return false;
    // A border takes a whole cell on each side, so only boxes of three rows or more get
    // one; a one-row field shows its border by the look of its text area instead.
    CellRect cells = cellsOf(w.rect);
    // The border uses two rows and two columns, so three of each leave at least one cell inside.
    return cells.bottom - cells.top >= 3 && cells.right - cells.left >= 3;
}

// A child's rectangle is relative to its parent's client area, so this and clientScreenRect call
// each other up the chain until a window that is not a child. With the parent's client area at (8,
// 16), a child at (16, 32) lies at (24, 48) on the screen. If the parent is gone, the origin is
// (0, 0).
RECT windowScreenRect(const Window& w) {
    if (!isChild(w))
        return w.rect;
    const Window* parent = find(w.parent);
    RECT origin = parent ? clientScreenRect(*parent) : RECT{};
    return {origin.left + w.rect.left, origin.top + w.rect.top, origin.left + w.rect.right,
            origin.top + w.rect.bottom};
}

RECT captionScreenRect(const Window& w) {
    RECT r = windowScreenRect(w);
    if (!hasCaption(w))
        return {r.left, r.top, r.left, r.top};
    return {r.left, r.top, r.right, r.top + kCellHeight};
}

// The bar is the row under the caption, or the top row without one. A window with no bar gets an
// empty rectangle at that place.
RECT menuBarScreenRect(const Window& w) {
    RECT r = windowScreenRect(w);
    int top = hasCaption(w) ? r.top + kCellHeight : r.top;
    if (isChild(w) || !w.menu)
        return {r.left, top, r.left, top};
    return {r.left, top, r.right, top + kCellHeight};
}

// Takes the non-client parts off the window's rectangle one by one. A framed popup with caption
// and menu at {0, 0, 320, 160} loses a column on each side, a row below and two rows above, which
// leaves {8, 32, 312, 144}.
RECT clientScreenRect(const Window& w) {
    RECT r = windowScreenRect(w);
    if (hasFrame(w)) {
        r.left += kCellWidth;
        r.right -= kCellWidth;
        r.bottom -= kCellHeight;
    } else if (hasBorder(w)) {
        r.left += kCellWidth;
        r.right -= kCellWidth;
        r.top += kCellHeight;
        r.bottom -= kCellHeight;
    }
    if (hasCaption(w))
        r.top += kCellHeight;
    if (!isChild(w) && w.menu)
        r.top += kCellHeight;
    if (w.style & WS_VSCROLL)
        r.right -= kCellWidth;
    // A window too small for its own decorations gets an empty client area, never one of negative
    // size.
    r.right = std::max(r.right, r.left);
    r.bottom = std::max(r.bottom, r.top);
    return r;
}

RECT vscrollScreenRect(const Window& w) {
    RECT client = clientScreenRect(w);
    if (!(w.style & WS_VSCROLL))
        return {client.right, client.top, client.right, client.top};
    // The bar fills the column that clientScreenRect took off the right, so it starts where the
    // client area ends.
    return {client.right, client.top, client.right + kCellWidth, client.bottom};
}

void invalidateAll(Window& w, bool erase) {
    RECT client = clientScreenRect(w);
    w.invalid = true;
    // An erase already asked for survives a later call that does not want one.
    w.erase = w.erase || erase;
    w.invalidRect = {0, 0, client.right - client.left, client.bottom - client.top};
}

void syncArea(Window& w) {
    CellRect area = cellsOf(windowScreenRect(w));
    // An unchanged area keeps its cells. Any move or resize throws the picture away, so the frame
    // and the whole client area are then marked for redrawing.
    if (area.left == w.area.left && area.top == w.area.top && area.right == w.area.right &&
        area.bottom == w.area.bottom && !w.cells.empty())
        return;
    w.area = area;
    size_t count = area.empty() ? 0 : size_t(area.right - area.left) * (area.bottom - area.top);
    // At least one cell is kept even for an empty area, because an empty vector means the window
    // has not been synced yet.
    w.cells.assign(std::max<size_t>(count, 1), drv::Cell{});
    w.nonClientDirty = true;
    invalidateAll(w, true);
}

drv::Cell* cellAt(Window& w, int row, int column) {
    if (!w.area.contains(row, column))
        return nullptr;
    // Cells lie row by row from the area's top left corner. In an area with left 10, top 5 and
    // right 30, row 7, column 12 is cell 2 * 20 + 2 = 42.
    return &w.cells[size_t(row - w.area.top) * (w.area.right - w.area.left) +
                    (column - w.area.left)];
}

} // namespace win::detail

using namespace win::detail;

HWND GetParent(HWND hwnd) {
    Window* w = find(hwnd);
    if (!w)
        return nullptr;
    return isChild(*w) ? w->parent : w->owner;
}

BOOL GetClientRect(HWND hwnd, LPRECT rect) {
    Window* w = find(hwnd);
    if (!w || !rect)
        return FALSE;
    RECT client = clientScreenRect(*w);
    *rect = {0, 0, client.right - client.left, client.bottom - client.top};
    return TRUE;
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
    Window* w = find(hwnd);
    if (!w || !rect)
        return FALSE;
    *rect = windowScreenRect(*w);
    return TRUE;
}

void ClientToScreen(HWND hwnd, LPPOINT point) {
    Window* w = find(hwnd);
    if (!w || !point)
        return;
    RECT client = clientScreenRect(*w);
    point->x += client.left;
    point->y += client.top;
}

void ScreenToClient(HWND hwnd, LPPOINT point) {
    Window* w = find(hwnd);
    if (!w || !point)
        return;
    RECT client = clientScreenRect(*w);
    point->x -= client.left;
    point->y -= client.top;
}

BOOL SetWindowText(HWND hwnd, LPCSTR text) {
    return find(hwnd) ? BOOL(SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)))
                      : FALSE;
}

int GetWindowText(HWND hwnd, LPSTR buffer, int size) {
    // WPARAM is unsigned, so a negative size would arrive as a huge one; it is sent as 0 instead.
    return find(hwnd) ? int(SendMessage(hwnd, WM_GETTEXT, WPARAM(std::max(size, 0)),
                                        reinterpret_cast<LPARAM>(buffer)))
                      : 0;
}

int GetWindowTextLength(HWND hwnd) {
    return find(hwnd) ? int(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0)) : 0;
}
