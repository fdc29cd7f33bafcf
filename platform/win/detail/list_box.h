#pragma once

// The list box's state and geometry, shared by its message handler (listbox.cpp) and its
// painter (listbox_paint.cpp).

#include "win/detail/cells.h"
#include "win/detail/line_store.h"
#include "win/detail/window_table.h"

#include <algorithm>
#include <vector>

namespace win::detail {

struct ListBoxState : ControlState {
    LineStore lines;
    std::vector<DWORD> data; // one for each line, grown and reserved as the lines are
    int top = 0;
    int selection = -1;
    std::vector<int> tabStops; // dialog units from the left edge; empty: every 32
};

inline ListBoxState& listBoxOf(HWND hwnd) {
    return static_cast<ListBoxState&>(*get(hwnd).control);
}

inline int lineCount(const ListBoxState& s) {
    return int(s.lines.size());
}

// Where the lines lie: each takes one cell row, the line at the top index first. The client
// area shows a page of whole rows (at least one) and, when its height is not a whole number
// of rows, part of one more. The top index runs from 0 to the last top that still fills a
// page, so the box never shows empty rows below its last line.
struct ListRows {
    int height = 0; // of the client area, in pixels

    int page() const { return std::max(1, height / kCellHeight); }
    int shown() const { return (height + kCellHeight - 1) / kCellHeight; }
    int lastTop(int count) const { return std::max(0, count - page()); }
    int clampTop(int top, int count) const { return std::clamp(top, 0, lastTop(count)); }
    // The row at client y (from 0), and the client y of a row.
    static int rowAt(int y) { return y / kCellHeight; }
    static int rowY(int row) { return row * kCellHeight; }
};

ListRows rowsOf(HWND listBox);

void paintListBox(HWND listBox);

} // namespace win::detail
