// Pixels and cells: which cells a rectangle of pixels covers, and which cell a pixel starts.

#include "win/detail/cells.h"

#include <algorithm>

namespace win::detail {
namespace {

int floorDiv(int a, int b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}
int ceilDiv(int a, int b) {
    return -floorDiv(-a, b);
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

} // namespace win::detail
