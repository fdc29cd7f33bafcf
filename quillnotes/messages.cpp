#include "messages.h"

#include "common/text.h"

#include <cstdio>

namespace {

int failures = 0;

void Say(std::string_view what, std::string_view reason) {
    std::string line = "quillnotes: " + Printable(what);
    if (!reason.empty())
        line += ": " + Printable(reason);
    line += '\n';
    std::fputs(line.c_str(), stderr);
}

} // namespace

std::string Printable(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        TextChar c = readChar(text, at);
        auto byte = static_cast<unsigned char>(text[at]);
        // Bytes 0x80 to 0x9F that are no UTF-8 are C1 controls to an 8-bit terminal.
        if (isControlChar(c.ch) || (!c.utf8 && byte >= 0x80 && byte < 0xA0))
            shown += '?';
        else if (!c.utf8)
            appendUtf8(shown, c.ch);
        else
            shown.append(text.substr(at, c.length));
        at += c.length;
    }
    return shown;
}

void ReportFailure(std::string_view what, std::string_view reason) {
    ++failures;
    Say(what, reason);
}

void Warn(std::string_view what, std::string_view reason) {
    Say(what, reason);
}

int FailureCount() {
    return failures;
}

int ExitCode() {
    return failures == 0 ? kExitDone : kExitFailed;
}
