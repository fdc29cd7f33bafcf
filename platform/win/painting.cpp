// Drawing characters and text into a window's cells.

#include "win/detail/painting.h"

#include "common/text.h"
#include "win/detail/geometry.h"
#include "win/detail/mnemonics.h"

namespace win::detail {

// Turns text into screen cells: putText walks a string, putChar maps client coordinates to a row
// and column and clips them, and putCharAt writes the cells. Widths are returned even where
// nothing could be drawn, so clipped text still advances as if it were visible.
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
        // A combining mark joins the character before it, which is two columns back when the
        // previous cell is the right half of a wide one. A cell holds one mark; further ones are
        // dropped.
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
    // The clip is relative to the client area, so it is moved to the screen first; it can only
    // narrow the client area.
    if (clip)
        cells =
            intersect(cells, cellsOf(RECT{client.left + clip->left, client.top + clip->top,
                                          client.left + clip->right, client.top + clip->bottom}));
    int row = cellRow(client.top + y);
    int column = cellColumn(client.left + x);
    // Null outside the clip is what makes putCharAt blank a wide character cut by the edge.
    auto cellAtColumn = [&](int c) { return cells.contains(row, c) ? cellAt(w, row, c) : nullptr; };
    return x + putCharAt(cellAtColumn, column, ch, attr, mnemonic) * kCellWidth;
}

int putText(Window& w, int x, int y, std::string_view text, drv::Attr attr, bool mnemonics) {
    if (mnemonics) {
        // The callback advances x itself, so each character starts where the last ended.
        forEachShownChar(
            text, [&](char32_t ch, bool mnemonic) { x = putChar(w, x, y, ch, attr, mnemonic); });
        return x;
    }
    for (size_t i = 0; i < text.size();) {
        TextChar c = readChar(text, i);
        i += c.length;
        x = putChar(w, x, y, c.ch, attr);
    }
    return x;
}

} // namespace win::detail
