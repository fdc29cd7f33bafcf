#pragma once

// The Win16-shaped window system: everything a program written for it includes.

#include "win/controls.h"
#include "win/dialog.h"
#include "win/exec.h"
#include "win/gdi.h"
#include "win/kernel.h"
#include "win/menu.h"
#include "win/print.h"
#include "win/types.h"
#include "win/window.h"

// The program's entry point, called by the platform's main() with the program's
// arguments joined by blanks.
int PASCAL WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int cmdShow);
