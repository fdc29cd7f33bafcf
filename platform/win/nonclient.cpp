// What the system draws around a window's client area: the caption with its system-menu
// box, the menu bar, the frame or border, and the window's vertical scroll bar with its
// mouse tracking.

#include "win/detail/nonclient.h"

#include "common/text.h"
#include "win/detail/cells.h"
#include "win/detail/geometry.h"
#include "win/detail/menus.h"
#include "win/detail/messages.h"
#include "win/detail/painting.h"

#include <algorithm>

namespace win::detail {
namespace {

// Paints the caption, menu bar, frame and scroll bar into a window's cells, tells which of these
// areas a mouse position falls in, and follows the mouse on the scroll bar. The frame is painted
// first, and the other parts then overwrite it. Painting, hit testing and tracking use the same
// screen rectangles, so what is seen is what can be clicked. Tracking itself moves nothing: it
// sends WM_VSCROLL, and the stored position changes only in SetScrollPos or SetScrollRange, which
// mark the non-client area dirty.
constexpr int kSystemBoxWidth = 3; // "[-]" at the left of a caption

void paintCaption(Window& w) {
    CellRect caption = intersect(cellsOf(captionScreenRect(w)), w.area);
    if (caption.empty())
        return;
    for (int column = caption.left; column < caption.right; ++column)
        *cellAt(w, caption.top, column) = drv::Cell{U' ', drv::Attr::Caption};
    int left = caption.left;
    if (w.style & WS_SYSMENU) {
        const char32_t box[] = {U'[', U'-', U']'};
        for (int i = 0; i < kSystemBoxWidth && left + i < caption.right; ++i)
            *cellAt(w, caption.top, left + i) = drv::Cell{box[i], drv::Attr::Caption};
    }
    int width = caption.right - caption.left;
    int length = int(textCells(w.text));
    // Centred, but never left of the caption: 5 cells of text in 20 start at offset 7. With a
    // system box the text starts at offset 4 or later, which keeps one blank after "[-]".
    int column = caption.left + std::max(0, (width - length) / 2);
    if (w.style & WS_SYSMENU)
        column = std::max(column, caption.left + kSystemBoxWidth + 1);
    // A null cell makes putCharAt skip the drawing, so a text wider than the caption is cut at its
    // right edge.
    auto onCaption = [&](int c) {
        return caption.contains(caption.top, c) ? cellAt(w, caption.top, c) : nullptr;
    };
    for (size_t i = 0; i < w.text.size();) {
        TextChar c = readChar(w.text, i);
        i += c.length;
        column += putCharAt(onCaption, column, c.ch, drv::Attr::Caption);
    }
}

void paintFrame(Window& w, const CellRect& client) {
    CellRect box = w.area;
    bool full = hasBorder(w); // a box all round; a dialog frame hangs from its caption
    for (int row = box.top; row < box.bottom; ++row)
        for (int column = box.left; column < box.right; ++column) {
            drv::Cell* cell = cellAt(w, row, column);
            if (!cell || client.contains(row, column))
                continue;
            bool top = row == box.top, bottom = row == box.bottom - 1;
            bool left = column == box.left, right = column == box.right - 1;
            // Blank is for cells that are neither on an edge nor in the client area, and for the
            // inner top row of a box without a border.
            char32_t ch = U' ';
            if ((top && full) || bottom)
                ch = left ? (top ? U'┌' : U'└') : right ? (top ? U'┐' : U'┘') : U'─';
            else if (left || right)
                ch = U'│';
            *cell = drv::Cell{ch, drv::Attr::Frame};
        }
}

struct ScrollGeometry {
    int column = 0, top = 0, bottom = 0; // rows of the bar, bottom exclusive
    int thumb = -1;                      // row of the thumb, -1 when the bar has no shaft
};

ScrollGeometry scrollGeometry(const Window& w) {
    CellRect bar = cellsOf(vscrollScreenRect(w));
    ScrollGeometry g{bar.left, bar.top, bar.bottom, -1};
    // The two arrows take a row each; a bar of two rows or fewer has no shaft and so no thumb.
    int shaft = bar.bottom - bar.top - 2;
    if (shaft > 0) {
        const ScrollInfo& s = w.vscroll;
        int span = s.max - s.min;
        // Position 50 of 0 to 100 on a shaft of 11 rows gives 50 * 10 / 100 = 5, the middle row.
        // The product is made in long long because it can exceed an int. An empty or reversed
        // range puts the thumb on the first row.
        int offset = span > 0 ? int((long long)(s.pos - s.min) * (shaft - 1) / span) : 0;
        g.thumb = bar.top + 1 + std::clamp(offset, 0, shaft - 1);
    }
    return g;
}

void paintScrollBar(Window& w) {
    if (!(w.style & WS_VSCROLL))
        return;
    ScrollGeometry g = scrollGeometry(w);
    for (int row = g.top; row < g.bottom; ++row) {
        char32_t ch = row == g.top ? U'▲' : row == g.bottom - 1 ? U'▼' : U'░';
        if (row == g.thumb)
            ch = U'█';
        if (drv::Cell* cell = cellAt(w, row, g.column))
            *cell = drv::Cell{ch, drv::Attr::ScrollBar};
    }
}

// The inverse of scrollGeometry, as coarse as the shaft: with 11 rows over 0 to 100, offset 5
// gives 50, though positions 50 to 59 all show the thumb there. Rows beyond the shaft count as its
// nearest end.
int positionAt(const Window& w, int row) {
    ScrollGeometry g = scrollGeometry(w);
    int shaft = g.bottom - g.top - 2;
    const ScrollInfo& s = w.vscroll;
    // One row cannot tell positions apart, and the division below would be by zero.
    if (shaft <= 1)
        return s.min;
    int offset = std::clamp(row - (g.top + 1), 0, shaft - 1);
    return s.min + int((long long)offset * (s.max - s.min) / (shaft - 1));
}

void sendScroll(HWND hwnd, int code, int pos) {
    SendMessage(hwnd, WM_VSCROLL, WPARAM(code), MAKELPARAM(pos, 0));
}

// Waits for the button to come up, reporting the thumb's place while it is dragged.
void followDrag(HWND hwnd, bool dragging) {
    drv::InputEvent event;
    // Remembers the last position reported, so moves that stay on one row don't send SB_THUMBTRACK
    // again.
    int last = find(hwnd) ? get(hwnd).vscroll.pos : 0;
    // The handler of a sent message may destroy the window, so it is looked up by handle on each
    // pass and no reference to it is kept.
    while (find(hwnd) && nextModalInput(event)) {
        if (event.kind != drv::InputEvent::Kind::Mouse)
            continue;
        if (dragging && event.mouse == drv::InputEvent::Mouse::Move) {
            int pos = positionAt(get(hwnd), event.row);
            if (pos != last)
                sendScroll(hwnd, SB_THUMBTRACK, last = pos);
        }
        if (event.mouse == drv::InputEvent::Mouse::LeftUp) {
            if (dragging && find(hwnd))
                sendScroll(hwnd, SB_THUMBPOSITION, positionAt(get(hwnd), event.row));
            break;
        }
    }
    // Sent after every kind of scroll, and also when input ends without a release, as long as the
    // window still exists.
    if (find(hwnd))
        sendScroll(hwnd, SB_ENDSCROLL, 0);
}

} // namespace

void paintNonClient(Window& w) {
    CellRect client = cellsOf(clientScreenRect(w));
    paintFrame(w, client);
    paintCaption(w);
    if (!isChild(w) && w.menu)
        drawMenuBar(w);
    paintScrollBar(w);
}

int hitTest(const Window& w, int row, int column) {
    // The client area is tested first, and whatever no later test claims is border, even a point
    // outside the window.
    if (cellsOf(clientScreenRect(w)).contains(row, column))
        return HTCLIENT;
    CellRect caption = cellsOf(captionScreenRect(w));
    if (caption.contains(row, column))
        return (w.style & WS_SYSMENU) && column < caption.left + kSystemBoxWidth ? HTSYSMENU
                                                                                 : HTCAPTION;
    if (!isChild(w) && w.menu && cellsOf(menuBarScreenRect(w)).contains(row, column))
        return HTMENU;
    if ((w.style & WS_VSCROLL) && cellsOf(vscrollScreenRect(w)).contains(row, column))
        return HTVSCROLL;
    return HTBORDER;
}

void trackScrollBar(HWND hwnd, int row) {
    Window* w = find(hwnd);
    if (!w)
        return;
    ScrollGeometry g = scrollGeometry(*w);
    // With top 2, bottom 12 and the thumb on row 6, row 2 is line up, row 11 line down, rows 3 to
    // 5 page up and rows 7 to 10 page down.
    if (row == g.top)
        sendScroll(hwnd, SB_LINEUP, 0);
    else if (row == g.bottom - 1)
        sendScroll(hwnd, SB_LINEDOWN, 0);
    else if (row == g.thumb)
        return followDrag(hwnd, true);
    else if (row < g.thumb)
        sendScroll(hwnd, SB_PAGEUP, 0);
    else
        sendScroll(hwnd, SB_PAGEDOWN, 0);
    // An arrow or page press scrolls once, however long the button is held; this only waits for
    // the release and ends the scroll.
    followDrag(hwnd, false);
}

} // namespace win::detail

using namespace win::detail;

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL) {
    Window* w = find(hwnd);
    if (!w || bar != SB_VERT)
        return 0;
    int old = w->vscroll.pos;
    // The limits are sorted because std::clamp needs the lower one first and a program may set a
    // reversed range.
    w->vscroll.pos = std::clamp(pos, std::min(w->vscroll.min, w->vscroll.max),
                                std::max(w->vscroll.min, w->vscroll.max));
    w->nonClientDirty = true;
    return old;
}

int GetScrollPos(HWND hwnd, int bar) {
    Window* w = find(hwnd);
    return w && bar == SB_VERT ? w->vscroll.pos : 0;
}

void SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL) {
    Window* w = find(hwnd);
    if (!w || bar != SB_VERT)
        return;
    w->vscroll.min = minPos;
    w->vscroll.max = maxPos;
    // The position follows the new range: 80 becomes 50 when the range shrinks to 0 to 50.
    w->vscroll.pos = std::clamp(w->vscroll.pos, std::min(minPos, maxPos), std::max(minPos, maxPos));
    w->nonClientDirty = true;
}

void GetScrollRange(HWND hwnd, int bar, LPINT minPos, LPINT maxPos) {
    Window* w = find(hwnd);
    if (!w || bar != SB_VERT)
        return;
    // Either pointer may be null when the caller wants just one limit.
    if (minPos)
        *minPos = w->vscroll.min;
    if (maxPos)
        *maxPos = w->vscroll.max;
}
