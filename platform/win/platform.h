#pragma once

// The platform's side of the window system, beyond the Win16 interface: which driver
// shows the screen, and running a program's WinMain on one.

#include "win/driver.h"
#include "win/types.h"

namespace win {

// The driver the window system draws on and reads input from; it must outlive its use.
void setDriver(drv::Driver* driver);

// Destroys every window and forgets every class, resource, queued message and the
// clipboard, as a fresh process would start. For tests that run one program after another.
void resetWindowSystem();

using WinMainProcedure = int(PASCAL*)(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine,
                                      int cmdShow);

// What a program's main() does once it has chosen its driver: runs WinMain on it with the
// arguments joined by blanks, and gives its exit code. What the program left behind (the
// clipboard's block, say) is freed afterwards.
int runWinMain(drv::Driver& driver, WinMainProcedure winMain, int argc, char** argv);

} // namespace win
