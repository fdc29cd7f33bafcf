#pragma once

// The terminal driver: the window system's cells drawn with curses (the wide-character
// build), input read from the terminal and decoded by InputDecoder, resizes followed, the
// clipboard handed on with OSC 52, the terminal given back while the process is stopped
// (Ctrl+Z) and the screen drawn whole when it goes on, and the terminal given back as it was
// found, also after a hang-up, a signal or a crash. Everything that can be decided without a
// terminal lives in the window system or in the decoder; this file only moves bytes.

#include "drivers/terminal/input_decoder.h"
#include "win/driver.h"

#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace drv::term {

class TerminalDriver : public Driver {
  public:
    // Takes over the terminal on standard input and output, or says on standard error why
    // it cannot (no terminal there, an unknown TERM) and gives null.
    static std::unique_ptr<TerminalDriver> open(const char* program);
    ~TerminalDriver() override;
    TerminalDriver(const TerminalDriver&) = delete;
    TerminalDriver& operator=(const TerminalDriver&) = delete;

    Size size() const override { return m_size; }
    void putCells(int row, int column, std::span<const Cell> cells) override;
    void flush() override;
    void setCaret(int row, int column, bool visible) override;
    void setBusy(bool busy) override;
    void clipboardChanged(std::string_view text) override;
    InputEvent waitEvent() override;
    bool pollEvent(InputEvent& event) override;
    void wakeAt(std::optional<std::uint64_t> time) override { m_wakeAt = time; }
    // The program has the terminal until it ends and the user has pressed Enter.
    std::optional<unsigned> runInForeground(const std::vector<std::string>& argv) override;

  private:
    TerminalDriver() = default;
    bool start(const char* program);
    void setUpColours();
    std::uint64_t now() const;
    // Reads what the terminal and the signals have for at most `timeoutMs` (-1: until
    // something comes) and queues the events.
    void gather(int timeoutMs);
    void followResize();
    void suspend();
    void takeBack();
    void drawBusyMark(bool shown);
    void putShadow(int row, int column, int count);
    void updateCursor();

    struct Cursor {
        int row = -1, column = -1;
        bool visible = false;
    };

    Size m_size;
    std::vector<Cell> m_shadow; // what the window system put, to redraw under the busy mark
    std::deque<InputEvent> m_events;
    InputDecoder m_decoder;
    bool m_started = false;
    bool m_ended = false;
    std::optional<std::uint64_t> m_wakeAt; // a timer of the window system is due then
    bool m_busy = false;
    Cursor m_caret;
    int m_cursorShown = -1; // what curs_set was last given
    bool m_colours = false;
    int m_colourCount = 0;
    std::string m_clear; // the terminal's sequence that clears its screen
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

// The terminal driver for runOnChosenDriver (chosen_driver.h), its messages under the
// name the program was started by.
std::unique_ptr<Driver> openTerminal();

} // namespace drv::term
