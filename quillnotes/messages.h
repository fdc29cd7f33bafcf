#pragma once

// What quillnotes tells the user, and the exit code that sums it up: 0 when everything was
// done, 1 when some entry or directory failed (each named on standard error), 2 for a
// command line or an input file that could not be understood.

#include <string>
#include <string_view>

constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// A text as the terminal can show it: a control character (C0, DEL, C1) as "?", which a
// terminal would otherwise take for a command, and a byte that is no UTF-8 as its
// Windows-1252 character, as the programs show old notes everywhere.
std::string Printable(std::string_view text);

// "quillnotes: what: reason" on standard error; counts a failure.
void ReportFailure(std::string_view what, std::string_view reason);
// The same without counting: for what is said and does not change the outcome.
void Warn(std::string_view what, std::string_view reason);

int FailureCount();
// The exit code of a run that got through its work: 0, or 1 after any failure.
int ExitCode();
