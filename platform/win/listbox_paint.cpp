// The list box's painter: its lines from the top index down, the selected one highlighted,
// tabs taken to the box's tab stops.

#include "common/text.h"
#include "win/controls.h"
#include "win/detail/list_box.h"
#include "win/detail/painting.h"
#include "win/gdi.h"

namespace win::detail {
namespace {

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

} // namespace

void paintListBox(HWND hwnd) {
    Window& w = get(hwnd);
    ListBoxState& s = listBoxOf(hwnd);
    PAINTSTRUCT ps;
    BeginPaint(hwnd, &ps);
    RECT client;
    GetClientRect(hwnd, &client);
    bool tabs = w.style & LBS_USETABSTOPS;
    bool disabled = w.style & WS_DISABLED;
    ListRows rows = rowsOf(hwnd);
    for (int row = 0; row < rows.shown(); ++row) {
        int index = s.top + row;
        drv::Attr attr = index == s.selection ? drv::Attr::Highlight
                         : disabled           ? drv::Attr::Grayed
                                              : drv::Attr::Normal;
        int y = ListRows::rowY(row);
        for (int x = 0; x < client.right; x += kCellWidth)
            putChar(w, x, y, U' ', index < lineCount(s) ? attr : drv::Attr::Normal);
        if (index >= lineCount(s))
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

} // namespace win::detail
