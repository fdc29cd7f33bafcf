// What the subcommands share: the report of a bad command line and the directory they
// work in.

#include "commands.h"
#include "common/text.h"
#include "dosfs/drives.h"
#include "messages.h"

#include <cstdio>

int UsageError(std::string_view problem) {
    std::fprintf(stderr, "quillnotes: %s\nTry 'quillnotes --help' for more.\n",
                 printableText(problem).c_str());
    return kExitUsage;
}

bool TargetDirectory(const std::vector<std::string>& operands, Place& place) {
    if (operands.empty() && dos::getdisk() < 0) {
        ReportFailure(dos::workingDirectoryProblem(), "");
        return false;
    }
    std::string typed = operands.empty() ? dos::getcwd() : operands[0];
    std::string error;
    if (findDirectory(typed, place, error))
        return true;
    ReportFailure(typed, error);
    return false;
}
