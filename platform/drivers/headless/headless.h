#pragma once

// The headless driver: the screen kept in memory and input given by the caller. Tests use
// it to run a program without a terminal, injecting keys, characters and mouse events,
// running the program until it waits for input again, and reading the screen back as
// text. Time is passed in: events carry the driver's clock, which moves only when told.
//
// A program runs on a thread of its own, strictly taking turns with the test: the test
// waits while the program runs and the program waits while the test looks, so the window
// system is never touched by both at once. Windows made directly on the test's thread work
// too; runUntilIdle() then handles their messages there (modal loops need run()).

#include "drivers/driver.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace drv {

class HeadlessDriver : public Driver {
  public:
    // Installs itself as the window system's driver on a freshly reset window system.
    explicit HeadlessDriver(Size size = {80, 25});
    ~HeadlessDriver() override;
    HeadlessDriver(const HeadlessDriver&) = delete;
    HeadlessDriver& operator=(const HeadlessDriver&) = delete;

    // Input, queued in order and stamped with the clock.
    void setSize(int columns, int rows);
    void key(unsigned virtualKey, std::uint8_t mods = 0);
    void text(std::string_view utf8); // one character event for each character
    void character(char32_t ch, std::uint8_t mods = 0);
    void mouse(InputEvent::Mouse what, int column, int row, std::uint8_t mods = 0);
    void click(int column, int row);
    void doubleClick(int column, int row);
    void rightClick(int column, int row);
    void advanceTime(std::uint64_t ms);
    std::uint64_t now() const { return m_now; }
    // The terminal hangs up: the main window is closed without questions.
    void hangUp();

    // Starts a program (WinMain, typically) on its thread and returns when it waits for
    // input or has ended.
    void run(std::function<int()> program);
    // Lets the program handle everything queued, until it waits for more.
    void runUntilIdle();
    bool programEnded() const { return m_finished; }
    int exitCode() const { return m_exitCode; }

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

    // Scripted mode: when the queue runs out, the input has ended. `onSnapshot` is called
    // for each marker queued by snapshot(), once the program waits for input with
    // everything queued before the marker done.
    void setScripted(std::function<void(const std::string& what)> onSnapshot);
    void snapshot(const std::string& what);

    // Driver.
    Size size() const override { return m_size; }
    void putCells(int row, int column, std::span<const Cell> cells) override;
    void setCaret(int row, int column, bool visible) override;
    void setBusy(bool busy) override;
    void clipboardChanged(std::string_view text) override { m_clipboard = text; }
    InputEvent waitEvent() override;
    bool pollEvent(InputEvent& event) override;

  private:
    struct Pending {
        InputEvent event;
        std::string snapshot; // not empty: a marker, no event
    };
    void push(InputEvent event);
    InputEvent deliver();
    void pumpHere();

    Size m_size;
    std::vector<Cell> m_cells;
    bool m_caretVisible = false;
    int m_caretRow = -1, m_caretColumn = -1;
    bool m_busy = false;
    int m_busyTimes = 0;
    std::string m_clipboard;
    std::uint64_t m_now = 0;
    std::deque<Pending> m_queue;
    bool m_ended = false;
    std::function<void(const std::string&)> m_onSnapshot;

    std::mutex m_mutex;
    std::condition_variable m_turnChanged;
    bool m_programsTurn = false;
    bool m_finished = false;
    int m_exitCode = 0;
    std::thread m_program;
};

} // namespace drv
