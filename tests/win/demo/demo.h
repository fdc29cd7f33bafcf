#pragma once

// A small program written against the window system the way quillmar is: a main window
// with a list box, an edit field on the current row, a menu, accelerators and a dialog.
// The tests drive it headless, in the test process and as a whole scripted process.

#include "win/windows.h"

namespace demo {

constexpr int kEntries = 30;
constexpr int kListId = 404;
constexpr int kEditId = 401;
constexpr const char* kNotesFile = "DEMO.DAT";

// The notes as the program holds them, for tests that look inside.
const char* note(int index);
int current();
HWND mainWindow();

} // namespace demo
