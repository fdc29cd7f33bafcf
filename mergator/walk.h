#pragma once

// The command line, the walk over a drive and the report.

void ParseArguments(int argc, char** argv);
// Says on standard error that the directory named on the command line is not there (or
// lies on no drive), before the synchronisation finds nothing to do in it.
void ReportMissingTarget();
void WalkDrive();
// Prints the report and gives the exit code.
int PrintReport();
