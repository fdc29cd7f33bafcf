#pragma once

// The scripted mode of a whole process: QUILLMAR_DRIVER=headless runs the program on the
// headless driver with input events read from the file QUILLMAR_INPUT, one a line, and
// writes the screen to QUILLMAR_SCREEN where the input asks for it.

#include "drivers/driver.h"

#include <string>
#include <string_view>
#include <vector>

namespace drv {

class HeadlessDriver;

// Reads a script into the driver's queue; false, with a message naming the line, when a
// line is not understood.
bool loadScript(std::string_view script, HeadlessDriver& driver, std::string& error);

// A key as written in a script: "Enter", "Ctrl+Home", "Alt+F", "Shift+Tab", "F10".
bool parseKey(std::string_view name, unsigned& virtualKey, std::uint8_t& mods);

// Runs the program's WinMain under the scripted headless driver; gives its exit code.
int runScripted(int argc, char** argv, int (*program)(int argc, char** argv));

} // namespace drv
