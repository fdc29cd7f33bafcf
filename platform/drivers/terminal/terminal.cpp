#include "drivers/terminal/terminal.h"

#include "common/text.h"
#include "drivers/terminal/clipboard_sequence.h"
#include "drivers/terminal/look.h"
#include "drivers/terminal/terminal_state.h"
#include "process/process.h"

#define NCURSES_WIDECHAR 1
#include <algorithm>
#include <curses.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace drv::term {
namespace {

// Button presses, releases and drags (1000, 1002) reported in the SGR form (1006), which
// has no limit on the column; and pasted text marked as such (2004).
constexpr std::string_view kModesOn = "\x1b[?1000h\x1b[?1002h\x1b[?1006h\x1b[?2004h";
constexpr std::string_view kModesOff = "\x1b[?2004l\x1b[?1006l\x1b[?1002l\x1b[?1000l";
constexpr std::string_view kBusyMark = " Wait ";

void writeAll(std::string_view bytes) {
    std::fflush(stdout);
    while (!bytes.empty()) {
        ssize_t n = write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        bytes.remove_prefix(size_t(n));
    }
}

std::string capability(const char* name) {
    const char* value = tigetstr(name);
    return value && value != reinterpret_cast<const char*>(-1) ? value : "";
}

// Cells hold UTF-8 text. A locale that is plain C (nothing set) is taken as UTF-8, which
// every terminal of today speaks; any other locale is the user's choice and is kept.
void chooseLocale() {
    std::setlocale(LC_ALL, "");
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0)
        return;
    const char* name = std::setlocale(LC_CTYPE, nullptr);
    if (name && (std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0))
        std::setlocale(LC_CTYPE, "C.UTF-8");
}

short colourNumber(Colour colour, bool bright, int colourCount) {
    return short(int(colour) + (bright && colourCount >= 16 ? 8 : 0));
}

} // namespace

std::unique_ptr<TerminalDriver> TerminalDriver::open(const char* program) {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        std::fprintf(stderr,
                     "%s: standard %s is not a terminal. Run it in a terminal, or set "
                     "QUILLMAR_DRIVER=headless with QUILLMAR_INPUT and QUILLMAR_SCREEN to run "
                     "it scripted.\n",
                     program, isatty(STDOUT_FILENO) ? "input" : "output");
        return nullptr;
    }
    std::unique_ptr<TerminalDriver> driver(new TerminalDriver);
    if (!driver->start(program))
        return nullptr;
    return driver;
}

bool TerminalDriver::start(const char* program) {
    chooseLocale();
    if (!state::install(STDOUT_FILENO)) {
        std::fprintf(stderr, "%s: cannot read the terminal's modes: %s\n", program,
                     std::strerror(errno));
        return false;
    }
    const char* type = std::getenv("TERM");
    if (!newterm(nullptr, stdout, stdin)) {
        state::uninstall();
        std::fprintf(stderr, "%s: the terminal type \"%s\" is not known here (TERM)\n", program,
                     type ? type : "");
        return false;
    }
    if (capability("cup").empty()) {
        endwin();
        state::giveBack();
        state::uninstall();
        std::fprintf(stderr, "%s: the terminal \"%s\" cannot place the cursor (TERM)\n", program,
                     type ? type : "");
        return false;
    }
    // Keys are read and decoded here, not by curses. Ctrl+C stays an interrupt, which
    // closes the window with the notes saved, and Ctrl+Z the suspend, after which the
    // screen comes back whole; Ctrl+S, Ctrl+Q and Ctrl+V come through as keys (Ctrl+Backslash
    // too).
    cbreak();
    noecho();
    nonl();
    termios modes{};
    if (tcgetattr(STDIN_FILENO, &modes) == 0) {
        modes.c_iflag &= ~tcflag_t(IXON | IXOFF);
        modes.c_lflag &= ~tcflag_t(IEXTEN);
        modes.c_cc[VQUIT] = _POSIX_VDISABLE;
        tcsetattr(STDIN_FILENO, TCSANOW, &modes);
        def_prog_mode(); // so that curses keeps these modes when it comes back
    }
    setUpColours();
    m_clear = capability("clear");
    m_size = {std::max(COLS, 1), std::max(LINES, 1)};
    m_shadow.assign(size_t(m_size.columns) * m_size.rows, Cell{});
    curs_set(0);
    m_cursorShown = 0;
    refresh(); // enters the alternate screen
    state::setUndo(std::string(kModesOff) + capability("sgr0") + capability("cnorm") +
                   capability("rmcup"));
    writeAll(kModesOn);
    m_started = true;
    return true;
}

std::optional<unsigned> TerminalDriver::runInForeground(const std::vector<std::string>& argv) {
    if (argv.empty())
        return 2;
    // The terminal is the program's while it runs, as a DOS box had the whole screen: it
    // starts on a clear one.
    writeAll(kModesOff);
    endwin();
    writeAll(m_clear);
    // Ctrl+C and Ctrl+\ are for the program; quillmar waits, as a shell does. Ctrl+Z stops
    // both, so the shell sees the whole job stopped.
    state::letStopSignalStop(true);
    struct sigaction ignore = {};
    struct sigaction savedInt = {};
    struct sigaction savedQuit = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &savedInt);
    sigaction(SIGQUIT, &ignore, &savedQuit);
    proc::Command command;
    command.argv = argv;
    command.input = command.output = command.errors = proc::Stream::Inherit;
    proc::Outcome outcome = proc::run(command);
    sigaction(SIGINT, &savedInt, nullptr);
    sigaction(SIGQUIT, &savedQuit, nullptr);
    // What it printed stays on the screen until the user has read it, and no longer: the
    // screen the shell shows once quillmar has ended holds none of it.
    if (outcome.forked) {
        writeAll("\r\n[Press Enter to return to quillmar]");
        char byte = 0;
        while (read(STDIN_FILENO, &byte, 1) == 1 && byte != '\n' && byte != '\r') {
        }
    }
    state::letStopSignalStop(false);
    (void)state::takeContinued(); // the screen is drawn anew here in any case
    writeAll(m_clear);
    clearok(curscr, TRUE);
    refresh();
    writeAll(kModesOn);
    return outcome.ran() ? 33 : outcome.forked ? 2 : 0;
}

TerminalDriver::~TerminalDriver() {
    if (!m_started)
        return; // start() has undone what it began
    writeAll(kModesOff);
    endwin();
    state::giveBack();
    state::uninstall();
}

void TerminalDriver::setUpColours() {
    const char* noColour = std::getenv("NO_COLOR");
    m_colours = has_colors() && !(noColour && *noColour);
    if (m_colours && start_color() == OK) {
        m_colourCount = COLORS;
        for (int attr = 0; attr < kAttrCount; ++attr) {
            Look look = lookOf(Attr(attr), false, m_colourCount, false);
            init_pair(short(attr + 1), colourNumber(look.foreground, look.bright, m_colourCount),
                      colourNumber(look.background, look.brightBackground, m_colourCount));
        }
    } else {
        m_colours = false;
    }
}

std::uint64_t TerminalDriver::now() const {
    using namespace std::chrono;
    return std::uint64_t(duration_cast<milliseconds>(steady_clock::now() - m_start).count());
}

// The terminal is given one complex character for each character, and curses fills a wide
// one's second column itself: the cell of its continuation gives nothing. Where the C
// library measures a character otherwise than the window system did (an older table, or a
// locale that cannot show it), it is shown as a question mark, followed by a blank for the
// second cell of a wide one, so the columns never shift.
void TerminalDriver::putShadow(int row, int column, int count) {
    const Cell* cells = &m_shadow[size_t(row) * m_size.columns];
    int end = column + count;
    while (column > 0 && cells[column].continuation)
        --column;
    while (end < m_size.columns && cells[end].continuation)
        ++end;
    std::vector<cchar_t> line;
    line.reserve(size_t(end - column));
    for (int c = column; c < end; ++c) {
        const Cell& cell = cells[c];
        bool wide = !cell.continuation && charCells(cell.ch) == 2 && c + 1 < end &&
                    cells[c + 1].continuation;
        Look look = lookOf(cell.attr, cell.mnemonic, m_colourCount, !m_colours);
        attr_t attrs = A_NORMAL;
        if (look.bold || (look.bright && m_colours && m_colourCount < 16))
            attrs |= A_BOLD;
        if (look.reverse)
            attrs |= A_REVERSE;
        if (look.underline)
            attrs |= A_UNDERLINE;
        if (look.dim)
            attrs |= A_DIM;
        short pair = m_colours ? short(int(cell.attr) + 1) : 0;
        wchar_t text[3] = {wchar_t(cell.ch), 0, 0};
        if (cell.continuation) {
            text[0] = L' '; // a half without its wide character
        } else if (cell.ch < U' ' || (cell.ch >= 0x7F && wcwidth(text[0]) != (wide ? 2 : 1))) {
            text[0] = L'?';
        } else if (cell.mark && wcwidth(wchar_t(cell.mark)) == 0) {
            text[1] = wchar_t(cell.mark);
        }
        line.emplace_back();
        setcchar(&line.back(), text, attrs, pair, nullptr);
        if (wide) {
            ++c;
            if (text[0] == L'?') {
                wchar_t blank[2] = {L' ', 0};
                line.emplace_back();
                setcchar(&line.back(), blank, attrs, pair, nullptr);
            }
        }
    }
    mvadd_wchnstr(row, column, line.data(), int(line.size()));
}

void TerminalDriver::putCells(int row, int column, std::span<const Cell> cells) {
    if (row < 0 || row >= m_size.rows || column >= m_size.columns)
        return;
    int first = std::max(column, 0);
    int last = std::min(column + int(cells.size()), m_size.columns);
    if (first >= last)
        return;
    for (int c = first; c < last; ++c)
        m_shadow[size_t(row) * m_size.columns + c] = cells[size_t(c - column)];
    putShadow(row, first, last - first);
}

void TerminalDriver::drawBusyMark(bool shown) {
    int width = int(kBusyMark.size());
    int column = std::max(m_size.columns - width - 1, 0);
    width = std::min(width, m_size.columns - column);
    if (!shown) {
        putShadow(0, column, width);
        return;
    }
    attr_t attrs = A_BOLD | A_REVERSE;
    short pair = m_colours ? short(int(Attr::Highlight) + 1) : 0;
    for (int i = 0; i < width; ++i) {
        cchar_t cell;
        wchar_t text[2] = {wchar_t(kBusyMark[size_t(i)]), 0};
        setcchar(&cell, text, attrs, pair, nullptr);
        mvadd_wchnstr(0, column + i, &cell, 1);
    }
}

void TerminalDriver::updateCursor() {
    bool shown = m_caret.visible && !m_busy && m_caret.row >= 0 && m_caret.row < m_size.rows &&
                 m_caret.column >= 0 && m_caret.column < m_size.columns;
    if (shown)
        move(m_caret.row, m_caret.column);
    if (int(shown) != m_cursorShown) {
        curs_set(shown ? 1 : 0);
        m_cursorShown = shown;
    }
}

void TerminalDriver::flush() {
    if (m_busy)
        drawBusyMark(true);
    updateCursor();
    refresh();
}

void TerminalDriver::setCaret(int row, int column, bool visible) {
    m_caret = {row, column, visible};
}

void TerminalDriver::setBusy(bool busy) {
    if (busy == m_busy)
        return;
    m_busy = busy;
    // The program does not come back to its message loop while it is busy: the mark is
    // shown at once, and taken away at once.
    drawBusyMark(busy);
    updateCursor();
    refresh();
}

void TerminalDriver::clipboardChanged(std::string_view text) {
    refresh();
    writeAll(clipboardSequence(
        text, multiplexerFrom(std::getenv("TMUX"), std::getenv("STY"), std::getenv("TERM"))));
}

void TerminalDriver::followResize() {
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0)
        return;
    resizeterm(ws.ws_row, ws.ws_col);
    // The terminal may have reflowed what it showed: draw everything anew.
    clearok(curscr, TRUE);
    InputEvent e{};
    e.kind = InputEvent::Kind::Resize;
    e.size = {ws.ws_col, ws.ws_row};
    e.time = now();
    m_events.push_back(e);
}

// Ctrl+Z: the shell gets the terminal as it was found, its own screen shown again, and the
// process stops. Once continued, the terminal is taken back.
void TerminalDriver::suspend() {
    writeAll(kModesOff);
    endwin();
    state::stopHere();
    (void)state::takeContinued();
    takeBack();
}

// The terminal may have been used by anyone since we last drew on it (the shell after a
// stop, or whatever ran while the process was stopped from outside): our modes are set
// again and every cell is drawn anew, at the size it has now.
void TerminalDriver::takeBack() {
    reset_prog_mode();
    clearok(curscr, TRUE);
    refresh();
    writeAll(kModesOn);
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 &&
        (ws.ws_col != m_size.columns || ws.ws_row != m_size.rows))
        followResize();
}

void TerminalDriver::gather(int timeoutMs) {
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {state::wakeFd(), POLLIN, 0}};
    int ready = poll(fds, 2, timeoutMs);
    if (ready < 0 && errno != EINTR)
        ready = 0;
    bool ended = state::takeEndRequest();
    if (state::takeStopRequest())
        suspend();
    else if (state::takeContinued())
        takeBack();
    if (state::takeResize())
        followResize();
    if (!ended && ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
        char buffer[4096];
        ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n > 0) {
            for (const InputEvent& e : m_decoder.feed(std::string_view(buffer, size_t(n)), now()))
                m_events.push_back(e);
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            ended = true; // the terminal has gone
        }
    }
    if (auto deadline = m_decoder.deadline(); deadline && now() >= *deadline)
        for (const InputEvent& e : m_decoder.expire(now()))
            m_events.push_back(e);
    if (ended) {
        InputEvent e{};
        e.kind = InputEvent::Kind::Ended;
        e.time = now();
        m_events.push_back(e);
    }
}

bool TerminalDriver::pollEvent(InputEvent& event) {
    if (m_events.empty() && !m_ended)
        gather(0);
    if (m_events.empty() && !m_ended)
        return false;
    event = waitEvent();
    return true;
}

InputEvent TerminalDriver::waitEvent() {
    while (m_events.empty() && !m_ended) {
        int timeout = -1;
        if (auto deadline = m_decoder.deadline())
            timeout = int(*deadline > now() ? *deadline - now() : 0);
        if (m_wakeAt) {
            if (now() >= *m_wakeAt) {
                m_wakeAt.reset();
                InputEvent e{};
                e.kind = InputEvent::Kind::Refresh;
                e.time = now();
                return e;
            }
            int untilWake = int(*m_wakeAt - now());
            timeout = timeout < 0 ? untilWake : std::min(timeout, untilWake);
        }
        gather(timeout);
    }
    if (m_ended) {
        InputEvent e{};
        e.kind = InputEvent::Kind::Ended;
        e.time = now();
        return e;
    }
    InputEvent e = m_events.front();
    m_events.pop_front();
    if (e.kind == InputEvent::Kind::Resize) {
        m_size = e.size;
        m_shadow.assign(size_t(m_size.columns) * m_size.rows, Cell{});
    }
    if (e.kind == InputEvent::Kind::Ended)
        m_ended = true;
    return e;
}

} // namespace drv::term

std::unique_ptr<drv::Driver> drv::term::openTerminal() {
    return TerminalDriver::open(program_invocation_short_name);
}
