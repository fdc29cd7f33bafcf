#pragma once

// The subcommands. Each gets its words after the subcommand's name, already parsed, and
// gives the exit code (see messages.h).

#include "command_line.h"
#include "places.h"

int FindNotes(const Arguments& args);
int GetNotes(const Arguments& args);
int SetNote(const Arguments& args);
int ExportNotes(const Arguments& args);
int ImportNotes(const Arguments& args);
int ListOrphans(const Arguments& args);
int SyncDescriptIon(const Arguments& args);
int SyncXattr(const Arguments& args);
int MoveEntries(const Arguments& args);
int CopyEntries(const Arguments& args);
int RemoveEntries(const Arguments& args);

// Says what is wrong with the command line and how it is used; gives kExitUsage.
int UsageError(std::string_view problem);

// The directory named by the only operand left, or the current directory; false after
// reporting one that is not there.
[[nodiscard]] bool TargetDirectory(const std::vector<std::string>& operands, Place& place);
// The same, what is wrong given in `what` and `reason` rather than told, for a caller that
// tells it later or not at all.
[[nodiscard]] bool FindTargetDirectory(const std::vector<std::string>& operands, Place& place,
                                       std::string& what, std::string& reason);
