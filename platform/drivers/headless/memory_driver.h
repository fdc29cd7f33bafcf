#pragma once

// The driver that keeps the screen in memory and takes its input from a queue the caller
// fills. Nothing here reads a clock: events carry the driver's clock, which moves only when
// told. The screen reads back as text, one string a row, and as a letter a cell for what
// each cell shows. The tests' harness (tests/support/headless_driver.h) and the scripted
// mode (scripted.h) run programs on it.

#include "win/driver.h"

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace drv {

class MemoryDriver : public Driver {
  public:
    explicit MemoryDriver(Size size = {80, 25});
    ~MemoryDriver() override = default;
    MemoryDriver(const MemoryDriver&) = delete;
    MemoryDriver& operator=(const MemoryDriver&) = delete;

    // Input, queued in order and stamped with the clock.
    void setSize(int columns, int rows);
    void key(unsigned virtualKey, std::uint8_t mods = 0);
    void text(std::string_view utf8); // one character event for each character
    void character(char32_t ch, std::uint8_t mods = 0);
    void mouse(InputEvent::Mouse what, int column, int row, std::uint8_t mods = 0);
    void click(int column, int row);
    void doubleClick(int column, int row);
    void rightClick(int column, int row);
    void advanceTime(std::uint64_t ms) { m_now += ms; }
    // Time passes with nothing typed: the program learns of it (its timers run).
    void passTime(std::uint64_t ms);
    std::uint64_t now() const { return m_now; }
    // The terminal hangs up: the main window is closed without questions.
    void hangUp();

    // The screen, one string a row with trailing blanks dropped.
    std::vector<std::string> screenText() const;
    std::string screenString() const; // the rows joined with newlines
    // One letter a cell for its attribute (see attributeLetter), trailing blanks dropped.
    std::vector<std::string> attributeText() const;
    static char attributeLetter(Attr attr);
    Cell cell(int row, int column) const;
    bool caretVisible() const { return m_caretVisible; }
    int caretRow() const { return m_caretRow; }
    int caretColumn() const { return m_caretColumn; }
    bool busy() const { return m_busy; }
    int busyTimes() const { return m_busyTimes; } // how often the busy mark was shown
    const std::string& clipboard() const { return m_clipboard; }

    // Driver.
    Size size() const override { return m_size; }
    void putCells(int row, int column, std::span<const Cell> cells) override;
    void setCaret(int row, int column, bool visible) override;
    void setBusy(bool busy) override;
    void clipboardChanged(std::string_view text) override { m_clipboard = text; }
    InputEvent waitEvent() override;
    bool pollEvent(InputEvent& event) override;

  protected:
    void push(InputEvent event);
    bool inputQueued() const { return !m_queue.empty(); }
    // Called by waitEvent when nothing is queued: queues more input (or waits until someone
    // has) and gives true, or gives false when no more input will come, which is then
    // Kind::Ended for ever. Without a harness that feeds it, the queue is all there is.
    virtual bool waitForInput() { return false; }

  private:
    InputEvent deliver();

    Size m_size;
    std::vector<Cell> m_cells;
    bool m_caretVisible = false;
    int m_caretRow = -1, m_caretColumn = -1;
    bool m_busy = false;
    int m_busyTimes = 0;
    std::string m_clipboard;
    std::uint64_t m_now = 0;
    std::deque<InputEvent> m_queue;
    bool m_ended = false;
};

} // namespace drv
