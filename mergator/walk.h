#pragma once

// The command line, the walk over a drive and the report.

#include "mergator/state.h"

void ParseArguments(RunState& run, int argc, char** argv);
// Says on standard error that the directory named on the command line is not there (or
// lies on no drive), before the synchronisation finds nothing to do in it.
void ReportMissingTarget(const RunState& run);
void WalkDrive(RunState& run);
// Prints the report and gives the exit code.
int PrintReport(RunState& run);
