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

// The program's entry point, which its main() runs on a driver with win::runWinMain
// (win/platform.h).
int PASCAL WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int cmdShow);
