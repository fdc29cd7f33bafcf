// The list box's painter: its lines from the top index down, the selected one highlighted,
// tabs taken to the box's tab stops, and a text too long for its column or for the box cut
// in its middle, "chang…ebian.gz": a long name is never cut off in silence, and two names
// that begin alike (or end alike) still look apart.

#include "common/text.h"
#include "win/controls.h"
#include "win/detail/geometry.h"
#include "win/detail/list_box.h"
#include "win/detail/painting.h"
#include "win/gdi.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace win::detail {
namespace {

constexpr int kPixelsPerUnit = 2;

// A tab stop in pixels. In a list of stops a negative one is a right edge: the field its tab
// leads to ends there, as a column of numbers does, however many digits it has.
struct TabStop {
    int x;
    bool rightEdge = false;
};

bool hasStopList(const ListBoxState& s) {
    return !s.tabStops.empty() && s.tabStops[0] == -1;
}

// The next tab stop after x. A dialog unit is 2 pixels across, a quarter of a cell, so a
// stop may fall inside a cell. The text keeps its exact place and each character is drawn
// in the cell its left half lies in, so stops never drift by a cell and a field that ends
// inside a cell keeps the blank before the next one.
TabStop nextTabStop(const ListBoxState& s, int x) {
    if (!hasStopList(s)) {
        int interval = (s.tabStops.empty() ? 32 : s.tabStops[0]) * kPixelsPerUnit;
        return {(x / interval + 1) * interval};
    }
    for (size_t i = 1; i < s.tabStops.size(); ++i)
        if (std::abs(s.tabStops[i]) * kPixelsPerUnit > x)
            return {std::abs(s.tabStops[i]) * kPixelsPerUnit, s.tabStops[i] < 0};
    return {x + kCellWidth};
}

// Where a column of a list of stops ends: at the first stop after x, or none (INT_MAX) where
// none follows. A single interval repeated marks no columns: a field runs on over as many
// stops as it needs, and the next one goes to the stop after it. Before a right edge the
// column ends a blank cell before the field that ends there, `next`.
int columnEnd(const ListBoxState& s, int x, std::string_view next) {
    if (!hasStopList(s))
        return INT_MAX;
    TabStop stop = nextTabStop(s, x);
    if (stop.x > std::abs(s.tabStops.back()) * kPixelsPerUnit)
        return INT_MAX;
    if (!stop.rightEdge)
        return stop.x;
    return stop.x - (static_cast<int>(textCells(next)) + 1) * kCellWidth;
}

// One character of a line and where it is drawn, at client pixel x.
struct Glyph {
    int x;
    char32_t ch;
};

int cellOf(int x) {
    return x / kCellWidth;
}

bool showsNothing(const Glyph& g) {
    return g.ch == U' ' || isControlChar(g.ch);
}

// Whether any glyph from `first` on that shows something reaches cell `end` or beyond.
// Blanks past the end lose nothing.
bool overflows(const std::vector<Glyph>& glyphs, size_t first, int end) {
    return std::any_of(glyphs.begin() + long(first), glyphs.end(), [end](const Glyph& g) {
        int cells = charCells(g.ch);
        return cells > 0 && !showsNothing(g) && cellOf(g.x) + cells > end;
    });
}

// The pixel after the last glyph that shows something; 0 when none does.
int shownEnd(const std::vector<Glyph>& glyphs) {
    auto last = std::find_if(glyphs.rbegin(), glyphs.rend(),
                             [](const Glyph& g) { return !showsNothing(g); });
    return last == glyphs.rend() ? 0 : last->x + charCells(last->ch) * kCellWidth;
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

// Cuts the glyphs from `first` on (a field that starts at pixel `start`) to end by cell
// `mark`: its first cells, "…", and its last cells, somewhat more of those, since the end of
// a name (a version, the extension) tells names apart where their starts are alike. A wide
// character that does not fit is left out whole, a combining mark goes with its character.
void cutInTheMiddle(std::vector<Glyph>& glyphs, size_t first, int start, int mark) {
    std::vector<Glyph> field(glyphs.begin() + long(first), glyphs.end());
    glyphs.resize(first);
    while (!field.empty() && showsNothing(field.back()))
        field.pop_back();
    int room = mark - cellOf(start); // the cells beside the "…"
    if (room < 0)
        return;
    int head = room - (room < 2 ? room : std::min(room - 1, room - room / 2 + 1));
    size_t headEnd = 0;
    int headCells = 0;
    while (headEnd < field.size() && headCells + charCells(field[headEnd].ch) <= head)
        headCells += charCells(field[headEnd++].ch);
    int tail = room - headCells; // with what a wide character left of the head
    size_t tailStart = field.size();
    int tailCells = 0;
    while (tailStart > headEnd) {
        size_t base = tailStart - 1;
        while (base > headEnd && charCells(field[base].ch) == 0)
            --base;
        if (tailCells + charCells(field[base].ch) > tail)
            break;
        tailCells += charCells(field[base].ch);
        tailStart = base;
    }
    glyphs.insert(glyphs.end(), field.begin(), field.begin() + long(headEnd));
    int x = start + headCells * kCellWidth;
    glyphs.push_back({x, U'\u2026'});
    x += kCellWidth;
    for (size_t i = tailStart; i < field.size(); ++i) {
        glyphs.push_back({x, field[i].ch});
        x += charCells(field[i].ch) * kCellWidth;
    }
}

// The glyphs of a line in a box `columns` cells wide: its fields (the text between tabs)
// each from the stop its tab takes it to, or ending at it where the stop is a right edge. A
// field that would run into the column of a list of stops after it is cut in its middle to
// end in its column's last cell, so the fields after it stay in their columns; a field that
// would run past the box is cut to end in the box's last cell, and the line ends with it;
// one that begins past the box leaves "…" in the box's last cell.
std::vector<Glyph> layOutLine(const ListBoxState& s, std::string_view line, bool tabs,
                              int columns) {
    std::vector<Glyph> glyphs;
    int x = 0;
    int rightEdge = -1; // where the field of this tab ends, if it does
    for (size_t from = 0;;) {
        size_t tab = line.find('\t', from);
        size_t end = tab == std::string_view::npos ? line.size() : tab;
        // A field that ends at a right edge may grow to the left over the blanks that end the
        // field before it, up to a blank cell after what that one shows.
        if (rightEdge >= 0) {
            int after = shownEnd(glyphs);
            x = std::max(after > 0 ? after + kCellWidth : 0,
                         rightEdge - int(textCells(line.substr(from, end - from))) * kCellWidth);
        }
        size_t first = glyphs.size();
        int start = x;
        for (size_t i = from; i < end;) {
            TextChar c = readChar(line, i);
            i += c.length;
            glyphs.push_back({x, c.ch});
            x += charCells(c.ch) * kCellWidth;
        }
        std::string_view next;
        if (tab != std::string_view::npos) {
            size_t nextEnd = line.find('\t', tab + 1);
            next = line.substr(tab + 1,
                               nextEnd == std::string_view::npos ? nextEnd : nextEnd - tab - 1);
        }
        // A field put at a right edge has its column end there.
        int column = rightEdge >= 0                          ? rightEdge
                     : tabs && tab != std::string_view::npos ? columnEnd(s, start, next)
                                                             : INT_MAX;
        bool inBox = columns > 0 && cellOf(start) < columns;
        if (inBox && cellOf(column) >= columns && overflows(glyphs, first, columns)) {
            cutInTheMiddle(glyphs, first, start, columns - 1);
            return glyphs;
        }
        if (column != INT_MAX && overflows(glyphs, first, cellOf(column))) {
            cutInTheMiddle(glyphs, first, start, cellOf(column) - 1);
            x = column - 1; // so that the tab goes to the stop after the column
        }
        if (tab == std::string_view::npos)
            break;
        TabStop stop = tabs ? nextTabStop(s, x) : TabStop{x + kCellWidth};
        rightEdge = stop.rightEdge ? stop.x : -1;
        if (!stop.rightEdge)
            x = stop.x;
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
