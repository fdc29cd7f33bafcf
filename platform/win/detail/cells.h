#pragma once

// The screen's character cells in the window system's pixels: a cell is 8 pixels wide and
// 16 high, and a rectangle of pixels covers the cells whose centre lies inside it.

#include "win/types.h"

namespace win::detail {

constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;

// A rectangle of character cells, right and bottom exclusive, in screen cells.
struct CellRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool empty() const { return right <= left || bottom <= top; }
    bool contains(int row, int column) const {
        return row >= top && row < bottom && column >= left && column < right;
    }
};
CellRect intersect(const CellRect& a, const CellRect& b);

// The cells whose centre lies inside a rectangle of screen pixels.
CellRect cellsOf(const RECT& screen);
// The cell a pixel starts: the first whose centre is not above or left of it, so that what a
// window draws at its own top left lands on the first cell it covers, wherever it lies.
int cellColumn(int x);
int cellRow(int y);

} // namespace win::detail
