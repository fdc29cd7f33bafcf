/*
 * Runs a program against a screen held in m_cells and a queue of prepared input, with no terminal.
 * The input methods build events that push stamps and queues; pollEvent and waitEvent hand them to
 * the program through deliver. With run, the program has its own thread, and m_programsTurn says
 * whose turn it is: waitEvent gives the turn back when the queue is empty, and runUntilIdle passes
 * it over again. In scripted mode an empty queue ends the input instead. m_mutex guards the queue
 * and the turn, while the screen methods take no lock and rely on the turns.
 */
#include "drivers/headless/headless.h"

#include "common/text.h"

#include "win/platform.h"
#include "win/windows.h"

#include <cstdio>
#include <cstdlib>

namespace drv {
namespace {

void trimRight(std::string& s) {
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
}

} // namespace

HeadlessDriver::HeadlessDriver(Size size) : m_size(size) {
    m_cells.assign(size_t(size.columns) * size.rows, Cell{});
    win::resetWindowSystem();
    win::setDriver(this);
}

HeadlessDriver::~HeadlessDriver() {
    if (m_program.joinable()) {
        // Events queued earlier are still delivered before the Ended one. After it waitEvent keeps
        // answering Ended without giving up the turn, so the program has to finish by itself.
        hangUp();
        while (!m_finished)
            runUntilIdle();
        m_program.join();
    }
    // The driver is taken out only after the join, because until then the program's thread may
    // still be using it.
    win::setDriver(nullptr);
    win::resetWindowSystem();
}

// Takes m_mutex, which is not recursive, so it must not be called with the lock held. The stamp is
// the clock at queueing time, so advanceTime affects only events pushed after it.
void HeadlessDriver::push(InputEvent event) {
    std::lock_guard lock(m_mutex);
    event.time = m_now;
    m_queue.push_back({event, {}});
}

void HeadlessDriver::setSize(int columns, int rows) {
    InputEvent e{};
    e.kind = InputEvent::Kind::Resize;
    // At least one column and one row are kept, so deliver never makes an empty or negative-sized
    // screen.
    e.size = {std::max(columns, 1), std::max(rows, 1)};
    push(e);
}

void HeadlessDriver::key(unsigned virtualKey, std::uint8_t mods) {
    InputEvent e{};
    e.kind = InputEvent::Kind::Key;
    e.key = virtualKey;
    e.mods = mods;
    push(e);
}

void HeadlessDriver::character(char32_t ch, std::uint8_t mods) {
    InputEvent e{};
    e.kind = InputEvent::Kind::Char;
    e.ch = ch;
    e.mods = mods;
    push(e);
}

void HeadlessDriver::text(std::string_view s) {
    // The index moves by the byte length of each character read, so a character of three UTF-8
    // bytes gives one event, not three.
    for (size_t i = 0; i < s.size();) {
        TextChar c = readChar(s, i);
        character(c.ch);
        i += c.length;
    }
}

void HeadlessDriver::mouse(InputEvent::Mouse what, int column, int row, std::uint8_t mods) {
    InputEvent e{};
    e.kind = InputEvent::Kind::Mouse;
    e.mouse = what;
    e.column = column;
    e.row = row;
    e.mods = mods;
    push(e);
}

void HeadlessDriver::click(int column, int row) {
    mouse(InputEvent::Mouse::LeftDown, column, row);
    mouse(InputEvent::Mouse::LeftUp, column, row);
}

void HeadlessDriver::doubleClick(int column, int row) {
    // The clock does not move between the pushes, so the four events carry the same time unless
    // another thread advances it.
    click(column, row);
    click(column, row);
}

void HeadlessDriver::rightClick(int column, int row) {
    mouse(InputEvent::Mouse::RightDown, column, row);
    mouse(InputEvent::Mouse::RightUp, column, row);
}

void HeadlessDriver::advanceTime(std::uint64_t ms) {
    std::lock_guard lock(m_mutex);
    m_now += ms;
}

void HeadlessDriver::hangUp() {
    InputEvent e{};
    e.kind = InputEvent::Kind::Ended;
    push(e);
}

void HeadlessDriver::snapshot(const std::string& what) {
    std::lock_guard lock(m_mutex);
    // An empty name would make the entry look like an ordinary event, since the text is what marks
    // a snapshot; hence the default "screen".
    m_queue.push_back({InputEvent{}, what.empty() ? "screen" : what});
}

void HeadlessDriver::setScripted(std::function<void(const std::string&)> onSnapshot) {
    m_onSnapshot = std::move(onSnapshot);
}

// Call this once for each driver: the thread is joined only in the destructor, and assigning over
// a joinable std::thread terminates the process.
void HeadlessDriver::run(std::function<int()> program) {
    std::unique_lock lock(m_mutex);
    m_finished = false;
    m_programsTurn = true;
    // The lock is held while the thread starts, and the wait below releases it. A program that
    // ends at once therefore cannot report before this thread is ready to wait.
    m_program = std::thread([this, program = std::move(program)] {
        int code = program();
        std::lock_guard done(m_mutex);
        m_exitCode = code;
        m_finished = true;
        // Ending also gives the turn back; otherwise run or runUntilIdle would wait for a program
        // that no longer exists.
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
    // A finished program never hands the turn back, so passing it over here would block for ever.
    if (m_finished)
        return;
    // The test may have changed windows itself; the program shows them before it waits.
    if (m_queue.empty()) {
        InputEvent refresh{};
        refresh.kind = InputEvent::Kind::Refresh;
        m_queue.push_back({refresh, {}});
    }
    m_programsTurn = true;
    m_turnChanged.notify_all();
    m_turnChanged.wait(lock, [this] { return !m_programsTurn; });
}

void HeadlessDriver::pumpHere() {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // PeekMessage has already removed the quit message, and messages behind it stay where they
        // are.
        if (msg.message == WM_QUIT)
            break;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

// The caller holds m_mutex and has checked that the front entry exists and is an event, not a
// snapshot marker.
InputEvent HeadlessDriver::deliver() {
    InputEvent e = m_queue.front().event;
    m_queue.pop_front();
    if (e.kind == InputEvent::Kind::Resize) {
        // The size changes when the program receives the event, not when setSize queues it, so
        // size() gives the old value until then. The cells are blanked and the program has to draw
        // them again.
        m_size = e.size;
        m_cells.assign(size_t(m_size.columns) * m_size.rows, Cell{});
    }
    if (e.kind == InputEvent::Kind::Ended)
        m_ended = true;
    return e;
}

bool HeadlessDriver::pollEvent(InputEvent& event) {
    std::lock_guard lock(m_mutex);
    // A snapshot waits until the program asks for input with nothing else to do.
    if (m_ended || m_queue.empty() || !m_queue.front().snapshot.empty())
        return false;
    event = deliver();
    return true;
}

InputEvent HeadlessDriver::waitEvent() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        // The end of input is permanent: later calls get a new Ended event at once, so nested
        // loops that each wait for input see it too.
        if (m_ended) {
            InputEvent e{};
            e.kind = InputEvent::Kind::Ended;
            return e;
        }
        if (!m_queue.empty() && !m_queue.front().snapshot.empty()) {
            // The text is copied because pop_front destroys the entry. Without a callback the
            // marker is simply dropped.
            std::string what = m_queue.front().snapshot;
            m_queue.pop_front();
            if (m_onSnapshot) {
                // The callback runs unlocked so that it may call methods that take m_mutex, such
                // as push; the queue may have changed by then, so the loop looks at it afresh.
                lock.unlock();
                m_onSnapshot(what);
                lock.lock();
            }
            continue;
        }
        if (!m_queue.empty())
            return deliver();
        if (m_onSnapshot) {
            m_ended = true; // a script that has run out is input that has ended
            continue;
        }
        if (!m_program.joinable()) {
            // Only run() gives a program a thread to wait on; a modal loop started on the
            // test's own thread would wait for ever.
            std::fprintf(stderr, "headless: a modal loop waits for input; start the program "
                                 "with HeadlessDriver::run\n");
            std::abort();
        }
        m_programsTurn = false;
        m_turnChanged.notify_all();
        // The predicate guards against spurious wake-ups. Once the turn is back, the loop starts
        // over and finds the events queued meanwhile.
        m_turnChanged.wait(lock, [this] { return m_programsTurn; });
    }
}

void HeadlessDriver::putCells(int row, int column, std::span<const Cell> cells) {
    // Cells are clipped one by one, so a run may start left of the screen: at column -2 the first
    // two are dropped and cells[2] lands in column 0.
    for (size_t i = 0; i < cells.size(); ++i)
        if (row >= 0 && row < m_size.rows && column + int(i) >= 0 &&
            column + int(i) < m_size.columns)
            m_cells[size_t(row) * m_size.columns + column + i] = cells[i];
}

void HeadlessDriver::setCaret(int row, int column, bool visible) {
    m_caretRow = row;
    m_caretColumn = column;
    m_caretVisible = visible;
}

void HeadlessDriver::setBusy(bool busy) {
    // Only a change from idle to busy counts, so true, true, false, true gives two.
    if (busy && !m_busy)
        ++m_busyTimes;
    m_busy = busy;
}

Cell HeadlessDriver::cell(int row, int column) const {
    // Positions off the screen give a default cell. screenText relies on this when it looks at
    // column -1 or one past the last.
    if (row < 0 || row >= m_size.rows || column < 0 || column >= m_size.columns)
        return Cell{};
    return m_cells[size_t(row) * m_size.columns + column];
}

// A wide character is written once, for its two cells, so that a row of the text lines up
// with its row of attributes where both are shown in a fixed-pitch font; a half of one left
// without the other (which the window system never sends) would be a blank.
std::vector<std::string> HeadlessDriver::screenText() const {
    std::vector<std::string> rows;
    for (int row = 0; row < m_size.rows; ++row) {
        std::string line;
        auto isWide = [&](int column) {
            Cell c = cell(row, column);
            return !c.continuation && charCells(c.ch) == 2;
        };
        for (int column = 0; column < m_size.columns; ++column) {
            Cell here = cell(row, column);
            // The second half of a wide character adds nothing, as its first half was already
            // written: one at columns 4 and 5 is appended at 4 and skipped at 5.
            if (here.continuation) {
                if (!isWide(column - 1))
                    line += ' ';
                continue;
            }
            if (isWide(column) && !cell(row, column + 1).continuation) {
                line += ' ';
                continue;
            }
            appendUtf8(line, here.ch);
            // The mark follows its base character and takes no column of its own.
            if (here.mark)
                appendUtf8(line, here.mark);
        }
        trimRight(line);
        rows.push_back(line);
    }
    return rows;
}

std::string HeadlessDriver::screenString() const {
    std::string out;
    for (const std::string& row : screenText())
        out += row + "\n";
    return out;
}

char HeadlessDriver::attributeLetter(Attr attr) {
    switch (attr) {
    case Attr::Normal:
        // Normal is a blank, so trimRight cuts trailing Normal cells and an entirely Normal row
        // becomes an empty string; trailing Desktop cells stay as dots.
        return ' ';
    case Attr::Highlight:
        return 'H';
    case Attr::Caption:
        return 'C';
    case Attr::MenuBar:
        return 'M';
    case Attr::MenuHighlight:
        return 'm';
    case Attr::Grayed:
        return 'g';
    case Attr::Button:
        return 'b';
    case Attr::DefaultButton:
        return 'B';
    case Attr::Frame:
        return 'F';
    case Attr::ScrollBar:
        return 'S';
    case Attr::Field:
        return 'f';
    case Attr::Desktop:
        return '.';
    }
    // Reached only by a value that matches none of the cases.
    return '?';
}

std::vector<std::string> HeadlessDriver::attributeText() const {
    std::vector<std::string> rows;
    for (int row = 0; row < m_size.rows; ++row) {
        std::string line;
        for (int column = 0; column < m_size.columns; ++column)
            line += attributeLetter(cell(row, column).attr);
        trimRight(line);
        rows.push_back(line);
    }
    return rows;
}

} // namespace drv
