// The list box's painter: its lines from the top index down, the selected one highlighted,
// tabs taken to the box's tab stops, and a line too long for the box ending in "…" in its
// last cell, so a long name is never cut off in silence.

#include "common/text.h"
#include "win/controls.h"
#include "win/detail/geometry.h"
#include "win/detail/list_box.h"
#include "win/detail/painting.h"
#include "win/gdi.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace win::detail {
namespace {

constexpr int kPixelsPerUnit = 2;

// The next tab stop after x, in pixels. A dialog unit is 2 pixels across, a quarter of a
// cell, so a stop may fall inside a cell. The text keeps its exact place and each character
// is drawn in the cell its left half lies in, so stops never drift by a cell and a field
// that ends inside a cell keeps the blank before the next one.
int nextTabStop(const ListBoxState& s, int x) {
    if (s.tabStops.empty() || s.tabStops[0] != -1) {
        int interval = (s.tabStops.empty() ? 32 : s.tabStops[0]) * kPixelsPerUnit;
        return (x / interval + 1) * interval;
    }
    for (size_t i = 1; i < s.tabStops.size(); ++i)
        if (s.tabStops[i] * kPixelsPerUnit > x)
            return s.tabStops[i] * kPixelsPerUnit;
    return x + kCellWidth;
}

// Where a column of a list of stops ends: at the first stop after x, in pixels, or 0 where
// none follows. A single interval repeated marks no columns: a field runs on over as many
// stops as it needs, and the next one goes to the stop after it.
int columnEnd(const ListBoxState& s, int x) {
    if (s.tabStops.empty() || s.tabStops[0] != -1)
        return 0;
    int stop = nextTabStop(s, x);
    return stop <= s.tabStops.back() * kPixelsPerUnit ? stop : 0;
}

// One character of a line and where it is drawn, at client pixel x.
struct Glyph {
    int x;
    char32_t ch;
};

int cellOf(int x) {
    return x / kCellWidth;
}

// Whether any glyph from `first` on that shows something reaches cell `end` or beyond.
// Blanks past the end lose nothing.
bool overflows(const std::vector<Glyph>& glyphs, size_t first, int end) {
    return std::any_of(glyphs.begin() + long(first), glyphs.end(), [end](const Glyph& g) {
        int cells = charCells(g.ch);
        return cells > 0 && g.ch != U' ' && !isControlChar(g.ch) && cellOf(g.x) + cells > end;
    });
}

// Ends the glyphs from `first` on (a field that starts at pixel `start`) in "…" at cell
// `mark`: what would reach that cell goes, a combining mark with its character.
void endInEllipsis(std::vector<Glyph>& glyphs, size_t first, int start, int mark) {
    auto beyond = std::find_if(glyphs.begin() + long(first), glyphs.end(), [mark](const Glyph& g) {
        int cells = charCells(g.ch);
        return cells > 0 && cellOf(g.x) + cells > mark;
    });
    glyphs.erase(beyond, glyphs.end());
    if (mark >= cellOf(start))
        glyphs.push_back({mark * kCellWidth, U'\u2026'});
}

// The glyphs of a line in a box `columns` cells wide: its fields (the text between tabs)
// each from the stop its tab takes it to. A field that would run into the column of a list
// of stops after it ends in "…" in its column's last cell, so the fields after it stay in
// their columns; a line that does not fit the box ends in "…" in the box's last cell.
std::vector<Glyph> layOutLine(const ListBoxState& s, std::string_view line, bool tabs,
                              int columns) {
    std::vector<Glyph> glyphs;
    int x = 0;
    for (size_t from = 0;;) {
        size_t tab = line.find('\t', from);
        size_t end = tab == std::string_view::npos ? line.size() : tab;
        size_t first = glyphs.size();
        int start = x;
        for (size_t i = from; i < end;) {
            TextChar c = readChar(line, i);
            i += c.length;
            glyphs.push_back({x, c.ch});
            x += charCells(c.ch) * kCellWidth;
        }
        if (tab == std::string_view::npos)
            break;
        if (int stop = tabs ? columnEnd(s, start) : 0;
            stop && overflows(glyphs, first, cellOf(stop))) {
            endInEllipsis(glyphs, first, start, cellOf(stop) - 1);
            x = stop - 1; // so that the tab goes to that stop
        }
        x = tabs ? nextTabStop(s, x) : x + kCellWidth;
        from = tab + 1;
    }
    if (columns > 0 && overflows(glyphs, 0, columns))
        endInEllipsis(glyphs, 0, 0, columns - 1);
    return glyphs;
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
    CellRect area = cellsOf(clientScreenRect(w));
    int columns = area.right - area.left;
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
        for (const Glyph& g : layOutLine(s, s.lines.text(size_t(index)), tabs, columns))
            putChar(w, g.x, y, g.ch, attr);
    }
    EndPaint(hwnd, &ps);
}

} // namespace win::detail
