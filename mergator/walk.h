#pragma once

// The command line, the walk over a drive and the report.

void ParseArguments(int argc, char** argv);
void WalkDrive();
// Prints the report and gives the exit code.
int PrintReport();
