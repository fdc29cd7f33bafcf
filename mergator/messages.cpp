#include "mergator/messages.h"

#include "common/utf8.h"

#include <cstdio>

std::string Printable(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = utf8SequenceLength(text.substr(i));
        if (length == 0) {
            shown += '?';
            ++i;
            continue;
        }
        char32_t ch = decodeUtf8(text.substr(i, length));
        shown += ch < 0x20 || (ch >= 0x7F && ch < 0xA0) ? std::string_view("?")
                                                          : text.substr(i, length);
        i += length;
    }
    return shown;
}

void ReportFailure(std::string_view what, std::string_view reason) {
    std::string line = "mergator: " + Printable(what);
    if (!reason.empty())
        line += ": " + Printable(reason);
    std::fprintf(stderr, "%s\n", line.c_str());
}
