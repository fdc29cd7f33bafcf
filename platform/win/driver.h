#pragma once

// The narrow interface between the window system and what shows its screen: cells out,
// the caret and the busy mark, the message boxes shown, the size, input events in, and the
// terminal lent to an outside program. It lives with the window system that calls it, so
// the drivers (platform/drivers/) build on it and the window system includes nothing of
// theirs. The memory driver (drivers/headless/) keeps the cells in memory; the terminal
// driver draws them with curses. Everything that can be decided without a terminal lives in the
// window system, not here. This header needs nothing else of the window system, so a driver that
// includes it links none of it.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace drv {

// What a cell is showing, for the driver to pick colours or a monochrome look.
enum class Attr : std::uint8_t {
    Normal,        // white client area, black text
    Highlight,     // a selected list line, selected edit text
    Caption,       // the caption bar of the active window
    MenuBar,       // the menu bar and the items of an open menu
    MenuHighlight, // the menu item under the cursor
    Grayed,        // a grayed menu item or a disabled control
    Button,        // a push button
    DefaultButton, // the push button that Enter presses
    Frame,         // the frame of a dialog, a list box border
    ScrollBar,     // arrows, shaft and thumb
    Field,         // the text area of a bordered edit field
    Desktop,       // cells no window covers
};

// One character cell: a Unicode character (bytes that are not valid UTF-8 have already been
// shown as their Windows-1252 characters) and what it shows. A wide character (charCells of
// common/text.h) fills its cell and the next, which is marked as its continuation and
// draws nothing of its own; the window system never leaves one half of a wide character
// without the other.
struct Cell {
    char32_t ch = U' ';
    Attr attr = Attr::Normal;
    bool mnemonic = false;     // the underlined letter of a menu item or a label
    bool continuation = false; // the right half of the wide character in the cell before
    char32_t mark = 0;         // a combining mark drawn over ch, or 0

    friend bool operator==(const Cell&, const Cell&) = default;
};

struct Size {
    int columns = 80;
    int rows = 25;
};

enum Modifiers : std::uint8_t { ModShift = 1, ModCtrl = 2, ModAlt = 4 };

struct InputEvent {
    enum class Kind : std::uint8_t {
        Key,     // a virtual key (the VK_ values of win/virtual_keys.h) with modifiers
        Char,    // typed text: one Unicode character
        Mouse,   // a button or the pointer at a cell
        Resize,  // the screen now has `size`
        Ended,   // no more input will come: the terminal hung up or the script ran out
        Refresh, // no input, but windows were changed from outside: show them again
    };
    enum class Mouse : std::uint8_t { LeftDown, LeftUp, RightDown, RightUp, Move };

    Kind kind = Kind::Key;
    unsigned key = 0;      // Key: virtual key
    std::uint8_t mods = 0; // Key and Mouse: Modifiers
    char32_t ch = 0;       // Char
    Mouse mouse = Mouse::Move;
    int column = 0, row = 0; // Mouse
    Size size;               // Resize
    // When the event happened, in milliseconds on the driver's clock. The window system
    // takes every time (double-clicks) from here and never reads a clock of its own.
    std::uint64_t time = 0;
};

class Driver {
  public:
    virtual ~Driver() = default;

    virtual Size size() const = 0;
    // The cells of one row from `column` on have changed. The run holds whole characters:
    // it neither starts on a continuation nor ends before one.
    virtual void putCells(int row, int column, std::span<const Cell> cells) = 0;
    // Called once after the changed rows of a frame have been put.
    virtual void flush() {}
    virtual void setCaret(int row, int column, bool visible) = 0;
    // The wait cursor is set: the program is busy and does not read input.
    virtual void setBusy(bool busy) = 0;
    // The clipboard now holds this text (UTF-8); a terminal can hand it on.
    virtual void clipboardChanged(std::string_view) {}
    // A message box is on the screen: its caption as it shows it, its text with the
    // program's own line breaks, and whether it tells of an error rather than asking or
    // saying how something went. The cells show it already; a driver whose screen nobody
    // watches can hand it on.
    virtual void messageBoxShown(std::string_view /*caption*/, std::string_view /*text*/,
                                 bool /*error*/) {}

    // The next input event, waiting for one. After Kind::Ended every call gives Ended.
    virtual InputEvent waitEvent() = 0;
    // The next input event if one is ready; false at once otherwise.
    virtual bool pollEvent(InputEvent& event) = 0;
    // The window system wants an event by this time on the driver's clock (a timer is
    // due), input or not: a driver with a clock of its own gives Kind::Refresh then.
    // Nothing: no time is wanted. A driver whose clock moves only when told ignores it.
    virtual void wakeAt(std::optional<std::uint64_t> time) { (void)time; }

    // Where the driver has a terminal to lend: runs an outside program (argv[0] its path) in
    // the foreground and takes the screen back once it has ended. Gives WinExec's result:
    // above 31 when it ran, 2 when the host could not run it, 0 when no process could be
    // made. Nothing from a driver without a terminal; WinExec then starts the program in
    // the background.
    virtual std::optional<unsigned> runInForeground(const std::vector<std::string>& argv) {
        (void)argv;
        return std::nullopt;
    }
};

} // namespace drv
