#pragma once

// What the system draws around a window's client area, and the mouse on it.

#include "win/detail/window_table.h"

namespace win::detail {

void paintNonClient(Window& w);
// The HT code of a cell of the window.
int hitTest(const Window& w, int row, int column);
// The left button went down on the scroll bar at `row`: scrolls, or drags the thumb, until
// it comes up.
void trackScrollBar(HWND hwnd, int row);

} // namespace win::detail
