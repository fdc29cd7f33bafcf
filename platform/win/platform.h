#pragma once

// The platform's side of the window system, beyond the Win16 interface: which driver
// shows the screen, and starting a program's WinMain under it.

#include "drivers/driver.h"

namespace win {

// The driver the window system draws on and reads input from; it must outlive its use.
void setDriver(drv::Driver* driver);

// Destroys every window and forgets every class, resource, queued message and the
// clipboard, as a fresh process would start. For tests that run one program after another.
void resetWindowSystem();

// Runs WinMain with the arguments joined by blanks and gives its exit code. Part of the
// win_main library, which holds main() as well.
int runWinMain(int argc, char** argv);

} // namespace win
