#include "headless_driver.h"

#include "win/platform.h"
#include "win/windows.h"

#include <cstdio>
#include <cstdlib>

namespace drv {

HeadlessDriver::HeadlessDriver(Size size) : MemoryDriver(size) {
    win::resetWindowSystem();
    win::setDriver(this);
}

HeadlessDriver::~HeadlessDriver() {
    if (m_program.joinable()) {
        hangUp();
        while (!m_finished)
            runUntilIdle();
        m_program.join();
    }
    win::setDriver(nullptr);
    win::resetWindowSystem();
}

void HeadlessDriver::run(std::function<int()> program) {
    std::unique_lock lock(m_mutex);
    m_finished = false;
    m_programsTurn = true;
    m_program = std::thread([this, program = std::move(program)] {
        int code = program();
        std::lock_guard done(m_mutex);
        m_exitCode = code;
        m_finished = true;
        m_programsTurn = false;
        m_turnChanged.notify_all();
    });
    m_turnChanged.wait(lock, [this] { return !m_programsTurn; });
}

void HeadlessDriver::runUntilIdle() {
    if (!m_program.joinable()) {
        pumpHere();
        return;
    }
    std::unique_lock lock(m_mutex);
    if (m_finished)
        return;
    // The test may have changed windows itself; the program shows them before it waits.
    if (!inputQueued()) {
        InputEvent refresh{};
        refresh.kind = InputEvent::Kind::Refresh;
        push(refresh);
    }
    m_programsTurn = true;
    m_turnChanged.notify_all();
    m_turnChanged.wait(lock, [this] { return !m_programsTurn; });
}

void HeadlessDriver::pumpHere() {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT)
            break;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

bool HeadlessDriver::waitForInput() {
    // Under the lock: run() may still be handing the thread over.
    std::unique_lock lock(m_mutex);
    if (!m_program.joinable()) {
        // Only run() gives a program a thread to wait on; a modal loop started on the
        // test's own thread would wait for ever.
        std::fprintf(stderr, "headless: a modal loop waits for input; start the program "
                             "with HeadlessDriver::run\n");
        std::abort();
    }
    m_programsTurn = false;
    m_turnChanged.notify_all();
    m_turnChanged.wait(lock, [this] { return m_programsTurn; });
    return true;
}

} // namespace drv
