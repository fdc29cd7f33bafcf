#pragma once

// The notifications a control sends its parent.

#include "win/types.h"

namespace win::detail {

// WM_COMMAND to the control's parent: its id, and the handle and `code` in lParam.
void notifyParent(HWND control, int code);

} // namespace win::detail
