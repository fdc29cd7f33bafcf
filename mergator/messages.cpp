/*
 * Builds failure lines for standard error, passing both parts through Printable first.
 */
#include "mergator/messages.h"

#include "common/text.h"

#include <cstdio>

std::string Printable(std::string_view text) {
    return printableText(text);
}

void ReportFailure(std::string_view what, std::string_view reason) {
    std::string line = "mergator: " + Printable(what);
    if (!reason.empty())
        line += ": " + Printable(reason);
    // Given as an argument, a "%" in a name is printed as it stands.
    std::fprintf(stderr, "%s\n", line.c_str());
}
