#pragma once

// The scripted mode of a whole process: QUILLMAR_DRIVER=headless runs the program on the
// memory driver with input events read from the file QUILLMAR_INPUT, one a line, and writes
// the screen to QUILLMAR_SCREEN where the input asks for it. The input up to each snapshot
// is given to the program as it asks for it; the snapshot is written once the program has
// handled all of it and waits for more. When the input is used up, it has ended, as when
// a terminal hangs up.

#include "win/driver.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace drv {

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

// A key as written in a script: "Enter", "Ctrl+Home", "Alt+F", "Shift+Tab", "F10".
bool parseKey(std::string_view name, unsigned& virtualKey, std::uint8_t& mods);

// Runs the program on the scripted driver; gives its exit code, or 2 (said on standard
// error, after `programName`) when the script cannot be had or read. Each message box the
// program shows is written to standard error as "NAME: CAPTION: TEXT" (NAME the last part
// of `programName`, the text's line breaks as blanks), and a run that showed one telling
// of an error gives 1 where the program gave 0.
int runScripted(const char* programName, const std::function<int(Driver&)>& program);

} // namespace drv
