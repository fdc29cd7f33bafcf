/*
 * Keeps the terminal's saved modes and undo bytes in static storage, where signal handlers and the
 * exit hook can reach them. Signals split into two paths: fatal ones restore the terminal and then
 * die, while the others set a flag and write a byte to a pipe, so the driver can react in its own
 * loop. install() comes first, since giveBack() does nothing until it has succeeded.
 */
#include "drivers/terminal/terminal_state.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace drv::term::state {
namespace {

int terminalFd = -1;
termios found{};
// Fixed storage, so that a signal handler can write it without allocating.
char undo[512];
size_t undoLength = 0;
volatile std::sig_atomic_t installed = 0;
volatile std::sig_atomic_t endRequested = 0;
volatile std::sig_atomic_t resized = 0;
volatile std::sig_atomic_t stopRequested = 0;
volatile std::sig_atomic_t continued = 0;
int wakePipe[2] = {-1, -1};

constexpr int kEndSignals[] = {SIGHUP, SIGTERM, SIGINT};
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT};

// The flag is set before this call, so a woken reader finds it. The pipe is non-blocking: when
// full, the write fails instead of hanging the handler, and the bytes already queued still wake
// the reader.
void wake() {
    if (wakePipe[1] >= 0) {
        char byte = 1;
        [[maybe_unused]] ssize_t ignored = write(wakePipe[1], &byte, 1);
    }
}

void onEndSignal(int) {
    endRequested = 1;
    wake();
}

void onResize(int) {
    resized = 1;
    wake();
}

void onStop(int) {
    stopRequested = 1;
    wake();
}

void onContinue(int) {
    continued = 1;
    wake();
}

void onFatalSignal(int signal) {
    giveBack();
    // The handler was installed to run once: the signal now does what it always does.
    std::signal(signal, SIG_DFL);
    // SA_NODEFER leaves the signal unblocked here, so this takes effect at once.
    raise(signal);
}

void atExit() {
    giveBack();
}

void handle(int signal, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    sigaction(signal, &action, nullptr);
}

} // namespace

bool install(int fd) {
    if (tcgetattr(fd, &found) != 0)
        return false;
    terminalFd = fd;
    // The pipe outlives uninstall() and is reused by a later install().
    if (wakePipe[0] < 0 && pipe(wakePipe) == 0)
        for (int end : wakePipe)
            fcntl(end, F_SETFL, fcntl(end, F_GETFL) | O_NONBLOCK), fcntl(end, F_SETFD, FD_CLOEXEC);
    static bool registered = false;
    if (!registered)
        std::atexit(atExit);
    registered = true;
    for (int signal : kEndSignals)
        handle(signal, onEndSignal, 0);
    handle(SIGWINCH, onResize, SA_RESTART);
    // Installed before curses starts, which then leaves SIGTSTP to us.
    handle(SIGTSTP, onStop, SA_RESTART);
    handle(SIGCONT, onContinue, SA_RESTART);
    for (int signal : kFatalSignals)
        handle(signal, onFatalSignal, SA_RESETHAND | SA_NODEFER);
    // Drops requests left from an earlier installation.
    endRequested = 0;
    resized = 0;
    stopRequested = 0;
    continued = 0;
    installed = 1;
    return true;
}

void setUndo(const std::string& bytes) {
    undoLength = std::min(bytes.size(), sizeof undo);
    std::memcpy(undo, bytes.data(), undoLength);
}

void giveBack() {
    if (!installed)
        return;
    // Cleared first, so a fatal signal during the restore, or the exit hook after it, does not
    // start it again.
    installed = 0;
    size_t done = 0;
    while (done < undoLength) {
        ssize_t n = write(terminalFd, undo + done, undoLength - done);
        if (n <= 0)
            break;
        done += size_t(n);
    }
    // Reached even when the write failed. TCSAFLUSH also discards unread input, such as late mouse
    // reports, before the shell can read it.
    tcsetattr(terminalFd, TCSAFLUSH, &found);
}

void uninstall() {
    installed = 0;
    for (int signal : kFatalSignals)
        handle(signal, SIG_DFL, 0);
    for (int signal : kEndSignals)
        handle(signal, SIG_DFL, 0);
    handle(SIGWINCH, SIG_DFL, 0);
    handle(SIGTSTP, SIG_DFL, 0);
    handle(SIGCONT, SIG_DFL, 0);
}

int wakeFd() {
    return wakePipe[0];
}

bool takeEndRequest() {
    char buffer[64];
    // Only this function empties the pipe; the other take functions just clear their flags.
    // Draining precedes the flag check, so a signal arriving in between leaves a byte for the next
    // wait.
    while (read(wakePipe[0], buffer, sizeof buffer) > 0) {
    }
    bool requested = endRequested != 0;
    endRequested = 0;
    return requested;
}

bool takeResize() {
    bool was = resized != 0;
    resized = 0;
    return was;
}

bool takeStopRequest() {
    bool was = stopRequested != 0;
    stopRequested = 0;
    return was;
}

bool takeContinued() {
    bool was = continued != 0;
    continued = 0;
    return was;
}

void stopHere() {
    letStopSignalStop(true);
    // With the default action in place the process stops here, and goes on to the next line after
    // SIGCONT.
    raise(SIGTSTP);
    letStopSignalStop(false);
}

void letStopSignalStop(bool stops) {
    if (stops)
        handle(SIGTSTP, SIG_DFL, 0);
    else
        handle(SIGTSTP, onStop, SA_RESTART);
}

} // namespace drv::term::state
