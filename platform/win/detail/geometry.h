#pragma once

// Where the parts of a window lie in screen pixels, and the cells it keeps for what it
// covers.

#include "win/detail/window_table.h"

namespace win::detail {

RECT windowScreenRect(const Window& w);
RECT clientScreenRect(const Window& w);
// The part of the window's frame given to the caption, the menu bar, the scroll bar.
bool hasCaption(const Window& w);
bool hasFrame(const Window& w);
bool hasBorder(const Window& w);
RECT captionScreenRect(const Window& w);
RECT menuBarScreenRect(const Window& w);
RECT vscrollScreenRect(const Window& w);

// The window's cells, resized to what it covers now.
void syncArea(Window& w);
drv::Cell* cellAt(Window& w, int row, int column);
void invalidateAll(Window& w, bool erase);

} // namespace win::detail
