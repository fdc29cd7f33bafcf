#pragma once

// The tests' harness: a program run on the memory driver without a terminal. The test
// injects keys, characters and mouse events, lets the program run until it waits for input
// again, and reads the screen back as text.
//
// A program runs on a thread of its own, strictly taking turns with the test: the test
// waits while the program runs and the program waits while the test looks, so neither the
// window system nor the driver is ever touched by both at once. Windows made directly on
// the test's thread work too; runUntilIdle() then handles their messages there (modal loops
// need run()).

#include "drivers/headless/memory_driver.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace drv {

class HeadlessDriver : public MemoryDriver {
  public:
    // Installs itself as the window system's driver on a freshly reset window system.
    explicit HeadlessDriver(Size size = {80, 25});
    // A program still running is ended as a hang-up ends it; the window system is reset.
    ~HeadlessDriver() override;

    // Starts a program (WinMain, typically) on its thread and returns when it waits for
    // input or has ended.
    void run(std::function<int()> program);
    // Lets the program handle everything queued, until it waits for more.
    void runUntilIdle();
    bool programEnded() const { return m_finished; }
    int exitCode() const { return m_exitCode; }

  protected:
    // The program waits for input: the test has its turn until it gives one back.
    bool waitForInput() override;

  private:
    void pumpHere();

    std::mutex m_mutex;
    std::condition_variable m_turnChanged;
    bool m_programsTurn = false;
    bool m_finished = false;
    int m_exitCode = 0;
    std::thread m_program;
};

} // namespace drv
