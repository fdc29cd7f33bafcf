/*
 * Puts the terminal into unbuffered, unechoed input on the first call that needs it, and moves or
 * queries the cursor with escape sequences. Keys and the terminal's cursor reports arrive on the
 * same input, so wherey may read keys by accident; it queues them in typedAhead, which kbhit and
 * getch look at before the terminal. The saved mode and its flag are shared by the readers, the
 * exit handler and the signal handler.
 */
#include "console/console.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace dos {
namespace {

bool rawModeSet = false;
termios savedMode;
// Bytes that arrived while the cursor position was asked for: keys the user typed.
std::deque<unsigned char> typedAhead;

void restoreTerminal() {
    if (rawModeSet) {
        tcsetattr(STDIN_FILENO, TCSANOW, &savedMode);
        rawModeSet = false;
    }
}

// With the default action back in place, the second raise ends the process by the same signal, so
// its parent sees the true cause.
void restoreAndRaise(int signal) {
    restoreTerminal();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

bool inputIsTerminal() {
    static const bool terminal = isatty(STDIN_FILENO);
    return terminal;
}

// Keys are read one at a time without echo while the program runs; the terminal gets its
// own mode back at exit and on the signals that end a program.
bool enterRawMode() {
    // A second pass would save the raw mode as the one to restore, and register the exit handler
    // again.
    if (rawModeSet)
        return true;
    if (!inputIsTerminal() || tcgetattr(STDIN_FILENO, &savedMode) != 0)
        return false;
    termios raw = savedMode;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0)
        return false;
    rawModeSet = true;
    std::atexit(restoreTerminal);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        std::signal(signal, restoreAndRaise);
    return true;
}

// A negative timeout waits without limit. A hang-up counts as ready, so that the read which
// follows meets the end of input.
bool inputReady(int timeoutMs) {
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    int n;
    do
        n = poll(&fd, 1, timeoutMs);
    while (n < 0 && errno == EINTR);
    return n > 0 && (fd.revents & (POLLIN | POLLHUP));
}

// Timeout, end of input and error all give -1; a byte is 0 to 255, so 0xFF stays distinct.
int readByte(int timeoutMs) {
    if (!inputReady(timeoutMs))
        return -1;
    unsigned char c;
    ssize_t n;
    do
        n = read(STDIN_FILENO, &c, 1);
    while (n < 0 && errno == EINTR);
    return n == 1 ? c : -1;
}

} // namespace

bool outputIsConsole() {
    static const bool terminal = isatty(STDOUT_FILENO);
    return terminal;
}

bool kbhit() {
    if (!typedAhead.empty())
        return true;
    return enterRawMode() && inputReady(0);
}

int getch() {
    if (!typedAhead.empty()) {
        int c = typedAhead.front();
        typedAhead.pop_front();
        return c;
    }
    if (!enterRawMode())
        return -1;
    std::fflush(stdout);
    return readByte(-1);
}

void discardTypedKeys() {
    typedAhead.clear();
    if (inputIsTerminal())
        tcflush(STDIN_FILENO, TCIFLUSH);
}

void gotoxy(int x, int y) {
    if (!outputIsConsole())
        return;
    if (x < 1)
        x = 1;
    // With no row known only the column is set: x = 5 returns to column 1, then moves 4 right.
    if (y < 1) {
        std::fputs("\r", stdout);
        if (x > 1)
            std::fprintf(stdout, "\x1b[%dC", x - 1);
    } else {
        std::fprintf(stdout, "\x1b[%d;%dH", y, x);
    }
    std::fflush(stdout);
}

int wherey() {
    if (!outputIsConsole() || !enterRawMode())
        return 0;
    std::fputs("\x1b[6n", stdout);
    std::fflush(stdout);
    // The answer is ESC [ row ; column R; anything else that arrives first was typed.
    std::deque<unsigned char> seen;
    for (;;) {
        // The 250 ms run anew for each byte.
        int c = readByte(250);
        if (c < 0)
            break;
        seen.push_back(static_cast<unsigned char>(c));
        if (c != 'R')
            continue;
        // Searches back for the last ESC. For "a", ESC, "[12;5R" start becomes 2, the digits begin
        // at index 3, row is 12, and "a" is queued as typed.
        size_t start = seen.size();
        while (start > 0 && seen[start - 1] != 0x1b)
            --start;
        if (start == 0)
            continue;
        int row = 0;
        size_t i = start + 1; // past ESC and '['
        for (; i < seen.size() && seen[i] >= '0' && seen[i] <= '9'; ++i)
            row = row * 10 + (seen[i] - '0');
        typedAhead.insert(typedAhead.end(), seen.begin(),
                          seen.begin() + static_cast<long>(start - 1));
        return row;
    }
    typedAhead.insert(typedAhead.end(), seen.begin(), seen.end());
    return 0;
}

void clreol() {
    if (!outputIsConsole())
        return;
    std::fputs("\x1b[K", stdout);
    std::fflush(stdout);
}

} // namespace dos
