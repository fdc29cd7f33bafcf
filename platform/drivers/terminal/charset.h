#pragma once

// Text bytes as characters: valid UTF-8 as it is, and each byte that is not part of valid
// UTF-8 as its Windows-1252 character (a terminal, or a note file, from an old code page).

#include <cstddef>
#include <string>
#include <string_view>

#include "common/utf8.h"

namespace drv::term {

// Windows-1252 for the bytes 0x80 to 0x9F; the rest of the high half is Latin-1. A byte
// that is not part of valid UTF-8 comes from a terminal set to an old code page.
inline constexpr char32_t kCp1252[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

// The length of the valid UTF-8 sequence at the start, 0 when it is not one, or the
// negative of the length still missing when the bytes end inside a possible sequence.
inline int utf8Length(std::string_view bytes) {
    auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    unsigned char lead = byte(0);
    int length = lead < 0x80                    ? 1
                 : lead >= 0xC2 && lead <= 0xDF ? 2
                 : (lead & 0xF0) == 0xE0        ? 3
                 : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                : 0;
    if (length == 0)
        return 0;
    for (int i = 1; i < length; ++i) {
        if (size_t(i) >= bytes.size())
            return -(length - i);
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
    }
    if (length == 3 && ((lead == 0xE0 && byte(1) < 0xA0) || (lead == 0xED && byte(1) >= 0xA0)))
        return 0; // overlong, or a surrogate
    if (length == 4 && ((lead == 0xF0 && byte(1) < 0x90) || (lead == 0xF4 && byte(1) >= 0x90)))
        return 0;
    return length;
}

inline char32_t utf8Value(std::string_view bytes, int length) {
    auto byte = [&](size_t i) { return char32_t(static_cast<unsigned char>(bytes[i])); };
    switch (length) {
    case 1:
        return byte(0);
    case 2:
        return ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
    case 3:
        return ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
    default:
        return ((byte(0) & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) |
               (byte(3) & 0x3F);
    }
}

inline char32_t cp1252(unsigned char b) {
    return b >= 0x80 && b < 0xA0 ? kCp1252[b - 0x80] : char32_t(b);
}

// One character of text at the start: its length, 0 while a UTF-8 sequence is unfinished.
inline size_t textChar(std::string_view bytes, bool final, char32_t& ch) {
    int length = utf8Length(bytes);
    if (length < 0 && !final)
        return 0;
    if (length <= 0) {
        ch = cp1252(static_cast<unsigned char>(bytes[0]));
        return 1;
    }
    ch = utf8Value(bytes, length);
    return size_t(length);
}

// The bytes as UTF-8, with the bytes that are not valid UTF-8 converted.
inline std::string toUtf8(std::string_view bytes) {
    std::string out;
    for (size_t i = 0; i < bytes.size();) {
        char32_t ch;
        i += textChar(bytes.substr(i), true, ch);
        out += encodeUtf8(ch);
    }
    return out;
}

} // namespace drv::term
