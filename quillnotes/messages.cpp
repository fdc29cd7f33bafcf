/*
 * Writes each message to standard error with a single call and keeps one count of failures for the
 * whole run, which ExitCode turns into 0 or 1; Warn leaves it alone.
 */
#include "messages.h"

#include "common/text.h"

#include <cstdio>

namespace {

int failures = 0;

void Say(std::string_view what, std::string_view reason) {
    std::string line = "quillnotes: " + printableText(what);
    if (!reason.empty())
        line += ": " + printableText(reason);
    line += '\n';
    std::fputs(line.c_str(), stderr);
}

} // namespace

void ReportFailure(std::string_view what, std::string_view reason) {
    ++failures;
    Say(what, reason);
}

void Warn(std::string_view what, std::string_view reason) {
    Say(what, reason);
}

int ExitCode() {
    return failures == 0 ? kExitDone : kExitFailed;
}
