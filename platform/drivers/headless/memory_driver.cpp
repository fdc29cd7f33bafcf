/*
 * Keeps a screen in m_cells and an input queue in m_queue, for use on a single thread: there is no
 * lock and no handing over of turns. The input methods build events that push stamps with m_now,
 * and pollEvent and waitEvent take them out through deliver. When the queue is empty, waitEvent
 * asks waitForInput for more and treats a refusal as the end of the input. Drawing calls change
 * the cells and caret at once, and the text methods read them back as strings.
 */
#include "drivers/headless/memory_driver.h"

#include "common/text.h"

#include <algorithm>

namespace drv {
namespace {

void trimRight(std::string& s) {
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
}

} // namespace

MemoryDriver::MemoryDriver(Size size) : m_size(size) {
    // The size is converted before multiplying, so the product is computed in size_t: 80 by 25
    // gives 2000 cells. The window system is not touched here, so installing the driver is left to
    // others.
    m_cells.assign(size_t(size.columns) * size.rows, Cell{});
}

void MemoryDriver::push(InputEvent event) {
    event.time = m_now;
    m_queue.push_back(event);
}

void MemoryDriver::setSize(int columns, int rows) {
    InputEvent e{};
    e.kind = InputEvent::Kind::Resize;
    // A size below one is raised to one, so the screen has at least one cell after a resize.
    e.size = {std::max(columns, 1), std::max(rows, 1)};
    push(e);
}

void MemoryDriver::key(unsigned virtualKey, std::uint8_t mods) {
    InputEvent e{};
    e.kind = InputEvent::Kind::Key;
    e.key = virtualKey;
    e.mods = mods;
    push(e);
}

void MemoryDriver::character(char32_t ch, std::uint8_t mods) {
    InputEvent e{};
    e.kind = InputEvent::Kind::Char;
    e.ch = ch;
    e.mods = mods;
    push(e);
}

void MemoryDriver::text(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        // readChar gives both the character and its length in bytes, and the length moves the
        // index to the start of the next one.
        TextChar c = readChar(s, i);
        character(c.ch);
        i += c.length;
    }
}

void MemoryDriver::mouse(InputEvent::Mouse what, int column, int row, std::uint8_t mods) {
    InputEvent e{};
    e.kind = InputEvent::Kind::Mouse;
    e.mouse = what;
    e.column = column;
    e.row = row;
    e.mods = mods;
    push(e);
}

void MemoryDriver::click(int column, int row) {
    mouse(InputEvent::Mouse::LeftDown, column, row);
    mouse(InputEvent::Mouse::LeftUp, column, row);
}

void MemoryDriver::doubleClick(int column, int row) {
    // Nothing moves the clock between the two clicks, so the four events are stamped with the same
    // time.
    click(column, row);
    click(column, row);
}

void MemoryDriver::rightClick(int column, int row) {
    mouse(InputEvent::Mouse::RightDown, column, row);
    mouse(InputEvent::Mouse::RightUp, column, row);
}

void MemoryDriver::passTime(std::uint64_t ms) {
    // The clock is advanced before the push, so the Refresh event is stamped after that call. The
    // event also gives a waiting program a reason to wake and notice the time.
    advanceTime(ms);
    InputEvent e{};
    e.kind = InputEvent::Kind::Refresh;
    push(e);
}

void MemoryDriver::hangUp() {
    InputEvent e{};
    e.kind = InputEvent::Kind::Ended;
    push(e);
}

// The queue must not be empty, which both callers check first.
InputEvent MemoryDriver::deliver() {
    InputEvent e = m_queue.front();
    m_queue.pop_front();
    if (e.kind == InputEvent::Kind::Resize) {
        // The new size takes effect on delivery, in step with the program learning of it, and the
        // old contents are blanked, not moved.
        m_size = e.size;
        m_cells.assign(size_t(m_size.columns) * m_size.rows, Cell{});
    }
    if (e.kind == InputEvent::Kind::Ended)
        m_ended = true;
    return e;
}

bool MemoryDriver::pollEvent(InputEvent& event) {
    // After the Ended event has been delivered, anything still queued behind it stays undelivered.
    if (m_ended || m_queue.empty())
        return false;
    event = deliver();
    return true;
}

InputEvent MemoryDriver::waitEvent() {
    for (;;) {
        // Once ended, the driver answers each wait with a new Ended event and does not call
        // waitForInput again.
        if (m_ended) {
            InputEvent e{};
            e.kind = InputEvent::Kind::Ended;
            return e;
        }
        if (!m_queue.empty())
            return deliver();
        // A true result only means to look again: the loop rechecks the queue, so waitForInput may
        // return true without having added an event.
        if (!waitForInput())
            m_ended = true;
    }
}

void MemoryDriver::putCells(int row, int column, std::span<const Cell> cells) {
    for (size_t i = 0; i < cells.size(); ++i)
        if (row >= 0 && row < m_size.rows && column + int(i) >= 0 &&
            column + int(i) < m_size.columns)
            m_cells[size_t(row) * m_size.columns + column + i] = cells[i];
}

void MemoryDriver::setCaret(int row, int column, bool visible) {
    m_caretRow = row;
    m_caretColumn = column;
    m_caretVisible = visible;
}

void MemoryDriver::setBusy(bool busy) {
    // Repeated calls with true count as one showing until a call with false comes between them.
    if (busy && !m_busy)
        ++m_busyTimes;
    m_busy = busy;
}

Cell MemoryDriver::cell(int row, int column) const {
    // The checks let screenText look at the neighbours of the first and last columns without tests
    // of its own.
    if (row < 0 || row >= m_size.rows || column < 0 || column >= m_size.columns)
        return Cell{};
    return m_cells[size_t(row) * m_size.columns + column];
}

// A wide character is written once, for its two cells, so that a row of the text lines up
// with its row of attributes where both are shown in a fixed-pitch font; a half of one left
// without the other (which the window system never sends) would be a blank.
std::vector<std::string> MemoryDriver::screenText() const {
    std::vector<std::string> rows;
    for (int row = 0; row < m_size.rows; ++row) {
        std::string line;
        auto isWide = [&](int column) {
            Cell c = cell(row, column);
            return !c.continuation && charCells(c.ch) == 2;
        };
        for (int column = 0; column < m_size.columns; ++column) {
            Cell here = cell(row, column);
            if (here.continuation) {
                // A second half counts as orphaned when the cell to its left is not a wide first
                // half; a blank then keeps the columns in step.
                if (!isWide(column - 1))
                    line += ' ';
                continue;
            }
            // The opposite case: a wide character whose right neighbour is not its second half, as
            // in the last column, has only one cell and becomes one blank.
            if (isWide(column) && !cell(row, column + 1).continuation) {
                line += ' ';
                continue;
            }
            appendUtf8(line, here.ch);
            if (here.mark)
                appendUtf8(line, here.mark);
        }
        // Only spaces are cut, so a row with nothing drawn on its right ends at its last visible
        // character.
        trimRight(line);
        rows.push_back(line);
    }
    return rows;
}

std::string MemoryDriver::screenString() const {
    std::string out;
    for (const std::string& row : screenText())
        out += row + "\n";
    return out;
}

char MemoryDriver::attributeLetter(Attr attr) {
    switch (attr) {
    case Attr::Normal:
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
    return '?';
}

std::vector<std::string> MemoryDriver::attributeText() const {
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
