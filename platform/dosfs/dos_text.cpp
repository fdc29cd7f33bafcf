/*
 * Translates line ends in runs rather than byte by byte: each loop copies up to the next CR or LF,
 * and a last run without one ends it.
 */
#include "dosfs/dos_text.h"

namespace dos {

std::string fromDosText(std::string_view bytes) {
    // Without a Ctrl-Z, find gives npos and the whole text stays.
    bytes = bytes.substr(0, bytes.find(kCtrlZ));
    std::string text;
    text.reserve(bytes.size());
    for (;;) {
        std::size_t cr = bytes.find('\r');
        text.append(bytes.substr(0, cr));
        if (cr == std::string_view::npos)
            return text;
        bytes.remove_prefix(cr + 1);
    }
}

std::string toDosText(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size() + text.size() / 64);
    appendDosText(bytes, text);
    return bytes;
}

void appendDosText(std::string& bytes, std::string_view text) {
    for (;;) {
        std::size_t lf = text.find('\n');
        bytes.append(text.substr(0, lf));
        if (lf == std::string_view::npos)
            return;
        bytes.append("\r\n");
        text.remove_prefix(lf + 1);
    }
}

} // namespace dos
