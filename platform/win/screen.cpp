// The screen: every window keeps its own cells, and the screen is composed from them in
// z-order (children over their parent, clipped to its client area, popups over their
// owners, an open menu over everything). Only the cells that changed since the last
// frame go to the driver.

#include "common/text.h"
#include "win/detail/state.h"

#include <algorithm>
#include <functional>

namespace win::detail {
namespace {

std::vector<drv::Cell> lastFrame;
drv::Size lastSize{0, 0};
bool lastCaretShown = false;
int lastCaretRow = -1, lastCaretColumn = -1;

int floorDiv(int a, int b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}
int ceilDiv(int a, int b) {
    return -floorDiv(-a, b);
}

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

int cellColumn(int x) {
    return ceilDiv(x - kCellWidth / 2, kCellWidth);
}

int cellRow(int y) {
    return ceilDiv(y - kCellHeight / 2, kCellHeight);
}

CellRect intersect(const CellRect& a, const CellRect& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

CellRect cellsOf(const RECT& r) {
    // The centre of column c is at 8c + 4: it lies inside when left <= 8c + 4 < right.
    return {ceilDiv(r.left - kCellWidth / 2, kCellWidth),
            ceilDiv(r.top - kCellHeight / 2, kCellHeight),
            ceilDiv(r.right - kCellWidth / 2, kCellWidth),
            ceilDiv(r.bottom - kCellHeight / 2, kCellHeight)};
}

void clearClient(Window& w, drv::Attr attr) {
    syncArea(w);
    CellRect client = cellsOf(clientScreenRect(w));
    for (int row = client.top; row < client.bottom; ++row)
        for (int column = client.left; column < client.right; ++column)
            if (drv::Cell* cell = cellAt(w, row, column))
                *cell = drv::Cell{U' ', attr};
}

int putCharAt(const std::function<drv::Cell*(int column)>& cellAt, int column, char32_t ch,
              drv::Attr attr, bool mnemonic) {
    int cells = charCells(ch);
    if (cells == 0) {
        drv::Cell* base = cellAt(column - 1);
        if (base && base->continuation)
            base = cellAt(column - 2);
        if (base && !base->continuation && base->mark == 0 && isCombiningMark(ch))
            base->mark = ch;
        return 0;
    }
    if (isControlChar(ch))
        ch = U' ';
    drv::Cell* cell = cellAt(column);
    if (cells == 1) {
        if (cell)
            *cell = drv::Cell{ch, attr, mnemonic};
        return 1;
    }
    // Half a wide character cannot be shown: where only one of its cells may be drawn,
    // that one is a blank.
    drv::Cell* right = cellAt(column + 1);
    if (cell && right) {
        *cell = drv::Cell{ch, attr, mnemonic};
        *right = drv::Cell{U' ', attr, false, true};
    } else if (cell || right) {
        *(cell ? cell : right) = drv::Cell{U' ', attr};
    }
    return 2;
}

int putChar(Window& w, int x, int y, char32_t ch, drv::Attr attr, bool mnemonic, const RECT* clip) {
    syncArea(w);
    RECT client = clientScreenRect(w);
    CellRect cells = cellsOf(client);
    if (clip)
        cells =
            intersect(cells, cellsOf(RECT{client.left + clip->left, client.top + clip->top,
                                          client.left + clip->right, client.top + clip->bottom}));
    int row = cellRow(client.top + y);
    int column = cellColumn(client.left + x);
    auto cellAtColumn = [&](int c) { return cells.contains(row, c) ? cellAt(w, row, c) : nullptr; };
    return x + putCharAt(cellAtColumn, column, ch, attr, mnemonic) * kCellWidth;
}

int putText(Window& w, int x, int y, std::string_view text, drv::Attr attr, bool mnemonics) {
    bool underline = false;
    for (size_t i = 0; i < text.size();) {
        TextChar c = readChar(text, i);
        i += c.length;
        if (mnemonics && c.ch == U'&' && !underline) {
            if (i < text.size() && text[i] == '&') {
                ++i;
            } else {
                underline = true;
                continue;
            }
        }
        x = putChar(w, x, y, c.ch, attr, underline);
        underline = false;
    }
    return x;
}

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

    bool full = size.columns != lastSize.columns || size.rows != lastSize.rows;
    bool changed = false;
    for (int row = 0; row < size.rows; ++row) {
        const drv::Cell* now = &screen[size_t(row) * size.columns];
        int first = 0, last = size.columns;
        if (!full) {
            const drv::Cell* before = &lastFrame[size_t(row) * size.columns];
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
    lastFrame = std::move(screen);
    lastSize = size;

    int row = -1, column = -1;
    bool shown = caretCell(row, column);
    if (shown != lastCaretShown || row != lastCaretRow || column != lastCaretColumn) {
        driver().setCaret(row, column, shown);
        lastCaretShown = shown;
        lastCaretRow = row;
        lastCaretColumn = column;
        changed = true;
    }
    if (changed)
        driver().flush();
}

void resetScreen() {
    lastFrame.clear();
    lastSize = {0, 0};
    lastCaretShown = false;
    lastCaretRow = lastCaretColumn = -1;
}

} // namespace win::detail
