#pragma once

// What quillnotes tells the user, and the exit code that sums it up: 0 when everything was
// done, 1 when some entry or directory failed (each named on standard error), 2 for a
// command line or an input file that could not be understood.

#include <string>
#include <string_view>

constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
// find answers as grep does: 0 found, 1 nothing found, 2 an error (a failure told).
constexpr int kExitNothingFound = 1;
constexpr int kExitFindError = 2;

// "quillnotes: what: reason" on standard error, made printable; counts a failure.
void ReportFailure(std::string_view what, std::string_view reason);
// The same without counting: for what is said and does not change the outcome.
void Warn(std::string_view what, std::string_view reason);

// The exit code of a run that got through its work: 0, or 1 after any failure.
int ExitCode();
