#pragma once

// The keyboard focus, the mouse capture and the caret, inside the window system.

#include "win/types.h"

namespace win::detail {

// The caret as the screen should show it: false when it is not shown.
bool caretCell(int& row, int& column);
// Called by DestroyWindow for each window before it goes.
void forgetFocus(HWND hwnd);

} // namespace win::detail
