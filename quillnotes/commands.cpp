// What the subcommands share: the report of a bad command line and the directory they
// work in.

#include "commands.h"
#include "common/text.h"
#include "dosfs/drives.h"
#include "messages.h"

#include <cstdio>

// The problem may repeat a word as it was typed, so it goes through printableText before it
// reaches the terminal.
int UsageError(std::string_view problem) {
    std::fprintf(stderr, "quillnotes: %s\nTry 'quillnotes --help' for more.\n",
                 printableText(problem).c_str());
    return kExitUsage;
}

bool TargetDirectory(const std::vector<std::string>& operands, Place& place) {
    std::string what, reason;
    if (FindTargetDirectory(operands, place, what, reason))
        return true;
    ReportFailure(what, reason);
    return false;
}

bool FindTargetDirectory(const std::vector<std::string>& operands, Place& place, std::string& what,
                         std::string& reason) {
    // The current directory matters only without an operand. Here `reason` is left as the caller
    // passed it, since `what` already tells the whole problem.
    if (operands.empty() && dos::getdisk() < 0) {
        what = dos::workingDirectoryProblem();
        return false;
    }
    // Operands after the first are ignored, so a caller that allows just one must check that
    // itself.
    what = operands.empty() ? dos::getcwd() : operands[0];
    return findDirectory(what, place, reason);
}
