// The screen: every window keeps its own cells, and the screen is composed from them in
// z-order (children over their parent, clipped to its client area, popups over their
// owners, an open menu over everything). Only the cells that changed since the last
// frame go to the driver.

#include "win/detail/screen.h"

#include "common/text.h"
#include "win/detail/current_driver.h"
#include "win/detail/focus.h"
#include "win/detail/geometry.h"
#include "win/detail/menus.h"
#include "win/detail/nonclient.h"
#include "win/detail/reset.h"

#include <vector>

namespace win::detail {
namespace {

// What the driver was last given. A new one, of no size, is what a fresh process starts
// with, so that the first frame is given whole.
struct Shown {
    std::vector<drv::Cell> frame;
    drv::Size size{0, 0};
    bool caretShown = false;
    int caretRow = -1, caretColumn = -1;
} shown;

// Where a window over a wide character, or a later drawing in the same window, took one of
// its two cells, the other one shows a blank.
void mendWideCharacters(std::vector<drv::Cell>& screen, int columns) {
    for (size_t start = 0; start < screen.size(); start += size_t(columns)) {
        drv::Cell* row = &screen[start];
        for (int column = 0; column < columns; ++column) {
            drv::Cell& cell = row[column];
            if (cell.continuation) {
                if (column == 0 || row[column - 1].continuation ||
                    charCells(row[column - 1].ch) != 2)
                    cell = drv::Cell{U' ', cell.attr};
            } else if (charCells(cell.ch) == 2 &&
                       (column + 1 == columns || !row[column + 1].continuation)) {
                cell = drv::Cell{U' ', cell.attr, cell.mnemonic};
            }
        }
    }
}

void compose(HWND hwnd, const CellRect& clip, std::vector<drv::Cell>& screen, int columns) {
    Window* w = find(hwnd);
    if (!w || !(w->style & WS_VISIBLE))
        return;
    syncArea(*w);
    if (w->nonClientDirty) {
        paintNonClient(*w);
        w->nonClientDirty = false;
    }
    CellRect area = intersect(clip, w->area);
    for (int row = area.top; row < area.bottom; ++row)
        for (int column = area.left; column < area.right; ++column)
            screen[size_t(row) * columns + column] = *cellAt(*w, row, column);
    CellRect client = intersect(area, cellsOf(clientScreenRect(*w)));
    std::vector<HWND> children = w->children;
    for (HWND child : children)
        compose(child, client, screen, columns);
}

} // namespace

void present() {
    if (!hasDriver())
        return;
    drv::Size size = screenSize();
    std::vector<drv::Cell> screen(size_t(size.columns) * size.rows,
                                  drv::Cell{U' ', drv::Attr::Desktop});
    CellRect whole{0, 0, size.columns, size.rows};
    std::vector<HWND> tops = zOrder();
    for (HWND top : tops)
        compose(top, whole, screen, size.columns);
    drawMenuOverlay(screen, size.columns, size.rows);
    mendWideCharacters(screen, size.columns);

    bool full = size.columns != shown.size.columns || size.rows != shown.size.rows;
    bool changed = false;
    for (int row = 0; row < size.rows; ++row) {
        const drv::Cell* now = &screen[size_t(row) * size.columns];
        int first = 0, last = size.columns;
        if (!full) {
            const drv::Cell* before = &shown.frame[size_t(row) * size.columns];
            while (first < size.columns && now[first] == before[first])
                ++first;
            while (last > first && now[last - 1] == before[last - 1])
                --last;
            // The driver is given whole characters, both halves of a wide one.
            if (first < last && first > 0 && now[first].continuation)
                --first;
            if (first < last && last < size.columns && now[last].continuation)
                ++last;
        }
        if (first < last) {
            driver().putCells(row, first, std::span<const drv::Cell>(now + first, last - first));
            changed = true;
        }
    }
    shown.frame = std::move(screen);
    shown.size = size;

    int row = -1, column = -1;
    bool caretShown = caretCell(row, column);
    if (caretShown != shown.caretShown || row != shown.caretRow || column != shown.caretColumn) {
        driver().setCaret(row, column, caretShown);
        shown.caretShown = caretShown;
        shown.caretRow = row;
        shown.caretColumn = column;
        changed = true;
    }
    if (changed)
        driver().flush();
}

void resetScreen() {
    shown = Shown{};
}

} // namespace win::detail
