// The one way a control tells its parent what happened to it.

#include "win/detail/notifications.h"

#include "win/detail/window_table.h"

namespace win::detail {

void notifyParent(HWND control, int code) {
    Window* w = find(control);
    if (!w || !isChild(*w))
        return;
    SendMessage(w->parent, WM_COMMAND, WPARAM(w->id),
                MAKELPARAM(WORD(reinterpret_cast<std::uintptr_t>(control)), WORD(code)));
}

} // namespace win::detail
