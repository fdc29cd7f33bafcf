#pragma once

// What the process must remember to give the terminal back from anywhere: the terminal's
// modes as they were found and the bytes that undo ours (mouse reports, bracketed paste,
// the alternate screen). A signal that ends the program, a crash or exit() without the
// driver's destructor restore them from their handlers, so the user's shell is never left
// in raw mode on a blank screen. SIGHUP, SIGTERM and SIGINT do not end the process here:
// they are noted for the driver, which closes the main window so the notes are saved. So
// are SIGTSTP (Ctrl+Z), on which the driver gives the terminal back before the process
// stops, and SIGCONT, on which it takes the terminal again and draws the screen anew.

#include <string>

namespace drv::term::state {

// Saves the modes of `fd` and installs the handlers. False if `fd` is not a terminal.
bool install(int fd);
// The bytes that undo what the driver has switched on (written before the modes).
void setUndo(const std::string& bytes);
// Restores the terminal; safe in a signal handler and to call more than once.
void giveBack();
// Forgets the terminal once the driver has given it back itself.
void uninstall();

// The read end of the pipe that wakes the driver when a signal came.
int wakeFd();
// Whether a signal asked for the end or a resize since the last call.
bool takeEndRequest();
bool takeResize();
// Whether a stop was asked for (SIGTSTP), or the process was continued (SIGCONT), since
// the last call.
bool takeStopRequest();
bool takeContinued();

// Stops the process as SIGTSTP does when nobody handles it, and returns once it has been
// continued. The caller has given the terminal back.
void stopHere();
// While an outside program has the terminal, SIGTSTP stops this process with it, so that
// the shell sees the whole job stopped; afterwards it is noted for the driver again.
void letStopSignalStop(bool stops);

} // namespace drv::term::state
