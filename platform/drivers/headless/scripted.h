#pragma once

// The scripted mode of a whole process: QUILLMAR_DRIVER=headless runs the program on the
// headless driver with input events read from the file QUILLMAR_INPUT, one a line, and
// writes the screen to QUILLMAR_SCREEN where the input asks for it.

#include "drivers/driver.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace drv {

class HeadlessDriver;

// What one line may ask for. Each resize repaints every cell and each snapshot writes them
// all, so a screen far larger than any terminal only costs memory and time; a line longer
// than any note is a mistake.
constexpr int kScriptMaxColumns = 1000;
constexpr int kScriptMaxRows = 1000;
constexpr std::uint64_t kScriptMaxWaitMs = 3'600'000; // an hour
constexpr std::size_t kScriptMaxLineBytes = 4096;

// One line of a script, read but not yet given to the driver.
struct ScriptStep {
    enum class Kind : std::uint8_t {
        Key,         // key, mods
        Text,        // text: each character typed
        Click,       // column, row
        DoubleClick, // column, row
        RightClick,  // column, row
        Mouse,       // mouse at column, row: press, release or move
        Wait,        // ms
        Resize,      // size
        Snapshot,    // text: "screen" or "attributes"
    };
    Kind kind = Kind::Key;
    unsigned key = 0;
    std::uint8_t mods = 0;
    InputEvent::Mouse mouse = InputEvent::Mouse::Move;
    int column = 0, row = 0;
    std::uint64_t ms = 0;
    Size size;
    std::string text;
};

// Reads a whole script without running anything; false, with a message naming the line,
// when a line is not understood or asks for more than the bounds above.
bool parseScript(std::string_view script, std::vector<ScriptStep>& steps, std::string& error);

// Reads a script into the driver's queue; false, with the message of parseScript, when a
// line cannot be read (and then nothing is queued).
bool loadScript(std::string_view script, HeadlessDriver& driver, std::string& error);

// A key as written in a script: "Enter", "Ctrl+Home", "Alt+F", "Shift+Tab", "F10".
bool parseKey(std::string_view name, unsigned& virtualKey, std::uint8_t& mods);

// Runs the program's WinMain under the scripted headless driver; gives its exit code.
int runScripted(int argc, char** argv, int (*program)(int argc, char** argv));

} // namespace drv
