#pragma once

// Helpers for the window system's tests: a parent window that records the notifications
// it receives, and a program body run on the headless driver's program thread.

#include "headless_driver.h"
#include "win/windows.h"

#include <functional>
#include <string>
#include <vector>

struct Notification {
    int id;
    int code;
    friend bool operator==(const Notification&, const Notification&) = default;
};
std::ostream& operator<<(std::ostream& out, const Notification& n);

// A top-level window filling the screen (no caption, no menu) whose procedure records each
// WM_COMMAND as (id, code) and otherwise does what DefWindowProc does.
HWND createRecorder(DWORD style = WS_POPUP | WS_VISIBLE);
std::vector<Notification>& recorded();

// A standard message loop, with an optional accelerator table for `window`, until WM_QUIT
// (which the recorder posts when it is destroyed); gives the quit's code.
int messageLoop(HWND window, HACCEL accelerators = nullptr);

std::string joinRows(const std::vector<std::string>& rows, int first, int count);
