#pragma once

// The message queue inside the window system, and the end of input.

#include "win/driver.h"
#include "win/window.h"

namespace win::detail {

// Messages for the next GetMessage: posted ones come first, then input, then WM_PAINT.
void post(const MSG& msg);
// For the modal loops of menus and scroll bars: runs what is queued, shows the screen,
// and gives the next raw input event; false when input has ended.
bool nextModalInput(drv::InputEvent& event);
// The input has ended: every top-level window is destroyed, without WM_CLOSE.
void markHangUp();
bool hangingUp();
// The driver's clock has reached `now`: timers that are due post their WM_TIMER.
void timersAt(std::uint64_t now);

} // namespace win::detail
