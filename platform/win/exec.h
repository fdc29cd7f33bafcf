#pragma once

// Starting outside programs. A command line is split into words and never given to a
// shell, so no character of a file name can change what runs.

#include "win/types.h"

#include <string>
#include <vector>

// Starts the program the command line names: on the driver's terminal, which it has until it
// ends, where the driver has one to lend, and otherwise in the background, not waited for.
// Greater than 31 when it was started; 2 when the program was not found or the host could
// not run it, 0 when no process could be made for it.
UINT WinExec(LPCSTR commandLine, UINT show);

namespace win {

// The words of a command line: split at blanks; a word that begins with a double quote
// runs to the next one (the quotes dropped), so a path with blanks can still be named.
std::vector<std::string> splitCommandLine(const char* commandLine);

// What WinExec will run: the host program and its arguments. The first word is looked up
// without regard to case in WIN.INI [programs] (a host command line that takes its place),
// then on PATH as given and in lower case; the other words that are DOS paths on a drive
// become host paths. Empty when there is no program to run.
std::vector<std::string> resolveCommand(const std::vector<std::string>& words);

// Starts a resolved command in the background, with standard input from /dev/null, and
// never waits for it; gives WinExec's result. WinExec does this where the driver has no
// terminal to run the program on in the foreground (drv::Driver::runInForeground).
UINT startInBackground(const std::vector<std::string>& argv);

} // namespace win
