#include "mergator/messages.h"

#include "common/text.h"

#include <cstdio>

std::string Printable(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        TextChar c = readChar(text, at);
        auto byte = static_cast<unsigned char>(text[at]);
        // A byte that is no UTF-8 is shown as its Windows-1252 character, as everywhere;
        // but one of 0x80 to 0x9F is a C1 control to an 8-bit terminal, so it is a "?".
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
    std::string line = "mergator: " + Printable(what);
    if (!reason.empty())
        line += ": " + Printable(reason);
    std::fprintf(stderr, "%s\n", line.c_str());
}
