/*
 * Builds the escape sequence that sets the terminal's clipboard: the text becomes UTF-8, then
 * base64, and is wrapped for the multiplexer that multiplexerFrom has found. The functions keep no
 * state; the caller sends the result.
 */
#include "drivers/terminal/clipboard_sequence.h"

#include "common/text.h"

namespace drv::term {

Multiplexer multiplexerFrom(const char* tmux, const char* sty, const char* term) {
    std::string_view name = term ? term : "";
    // tmux is tested first because TERM may begin with "screen" inside it too.
    if (tmux && *tmux)
        return Multiplexer::Tmux;
    if ((sty && *sty) || name.starts_with("screen"))
        return Multiplexer::Screen;
    return Multiplexer::None;
}

std::string base64(std::string_view bytes) {
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Three bytes make 24 bits and four digits; missing bytes count as zero and their digits
    // become "=". "Hi" is 0x486900, digits 18, 6 and 36: "SGk=".
    for (size_t i = 0; i < bytes.size(); i += 3) {
        unsigned group = unsigned(static_cast<unsigned char>(bytes[i])) << 16;
        if (i + 1 < bytes.size())
            group |= unsigned(static_cast<unsigned char>(bytes[i + 1])) << 8;
        if (i + 2 < bytes.size())
            group |= unsigned(static_cast<unsigned char>(bytes[i + 2]));
        out += kDigits[(group >> 18) & 63];
        out += kDigits[(group >> 12) & 63];
        out += i + 1 < bytes.size() ? kDigits[(group >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kDigits[group & 63] : '=';
    }
    return out;
}

std::string clipboardSequence(std::string_view text, Multiplexer where) {
    // BEL ends it rather than ESC \, so that the sequence can sit inside a DCS wrapper.
    std::string plain = "\x1b]52;c;" + base64(toUtf8(text)) + "\a";
    switch (where) {
    case Multiplexer::None:
        return plain;
    case Multiplexer::Tmux: {
        std::string doubled;
        // Only the ESC at the start is doubled, as base64 has none.
        for (char c : plain) {
            doubled += c;
            if (c == '\x1b')
                doubled += c; // tmux's passthrough takes ESC doubled
        }
        return plain + "\x1bPtmux;" + doubled + "\x1b\\";
    }
    case Multiplexer::Screen:
        return "\x1bP" + plain + "\x1b\\";
    }
    return plain;
}

} // namespace drv::term
