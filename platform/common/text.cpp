#include "common/text.h"

#include "common/byte_words.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace {

unsigned char byteAt(std::string_view text, std::size_t i) {
    return static_cast<unsigned char>(text[i]);
}

// How long a sequence the lead byte announces, 0 for a byte that starts none (a
// continuation byte, C0 and C1 that could only start overlong forms, F5 and above).
std::size_t announcedLength(unsigned char lead) {
    return lead < 0x80                    ? 1
           : lead >= 0xC2 && lead <= 0xDF ? 2
           : lead >= 0xE0 && lead <= 0xEF ? 3
           : lead >= 0xF0 && lead <= 0xF4 ? 4
                                          : 0;
}

// The second byte is where overlong forms, surrogates and values past U+10FFFF show.
bool secondByteFits(unsigned char lead, unsigned char second) {
    if ((second & 0xC0) != 0x80)
        return false;
    switch (lead) {
    case 0xE0:
        return second >= 0xA0;
    case 0xED:
        return second <= 0x9F;
    case 0xF0:
        return second >= 0x90;
    case 0xF4:
        return second <= 0x8F;
    }
    return true;
}

// Whether the first `length` bytes (at most the announced length) can begin a sequence.
bool wellFormedSoFar(std::string_view text, std::size_t length) {
    unsigned char lead = byteAt(text, 0);
    if (length >= 2 && !secondByteFits(lead, byteAt(text, 1)))
        return false;
    for (std::size_t k = 2; k < length; ++k)
        if ((byteAt(text, k) & 0xC0) != 0x80)
            return false;
    return true;
}

// Windows-1252 for 0x80 to 0x9F; the rest of the high half is Latin-1, as in that code page.
constexpr char32_t kWindows1252[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

struct CharRange {
    char32_t first, last;
};

#include "common/char_widths.inc"

// Zero-width characters that are no marks: joiners, direction marks, invisible operators,
// variation selectors, tags, and the format controls of a few scripts.
constexpr CharRange kNotDrawn[] = {
    {0x061C, 0x061C},   {0x180B, 0x180F},   {0x200B, 0x200F},   {0x202A, 0x202E},
    {0x2060, 0x206F},   {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},
    {0x13430, 0x13438}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
};

bool inRanges(const CharRange* begin, const CharRange* end, char32_t ch) {
    const CharRange* range = std::upper_bound(
        begin, end, ch, [](char32_t c, const CharRange& r) { return c < r.first; });
    return range != begin && ch <= std::prev(range)->last;
}

} // namespace

std::size_t utf8SequenceLength(std::string_view text) {
    if (text.empty())
        return 0;
    std::size_t length = announcedLength(byteAt(text, 0));
    if (length == 0 || text.size() < length || !wellFormedSoFar(text, length))
        return 0;
    return length;
}

bool isUtf8SequenceStart(std::string_view text) {
    if (text.empty())
        return false;
    std::size_t length = announcedLength(byteAt(text, 0));
    return text.size() < length && wellFormedSoFar(text, text.size());
}

char32_t decodeUtf8(std::string_view sequence) {
    auto byte = [&](std::size_t i) { return char32_t(byteAt(sequence, i)); };
    switch (sequence.size()) {
    case 1:
        return byte(0);
    case 2:
        return (byte(0) & 0x1F) << 6 | (byte(1) & 0x3F);
    case 3:
        return (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
    default:
        return (byte(0) & 0x07) << 18 | (byte(1) & 0x3F) << 12 | (byte(2) & 0x3F) << 6 |
               (byte(3) & 0x3F);
    }
}

char32_t windows1252Char(unsigned char byte) {
    return byte >= 0x80 && byte < 0xA0 ? kWindows1252[byte - 0x80] : char32_t(byte);
}

TextChar readChar(std::string_view text, std::size_t at) {
    if (at >= text.size())
        return {};
    std::string_view rest = text.substr(at);
    if (std::size_t length = utf8SequenceLength(rest))
        return {decodeUtf8(rest.substr(0, length)), length, true};
    return {windows1252Char(byteAt(rest, 0)), 1, false};
}

std::size_t nextCharStart(std::string_view text, std::size_t at) {
    return at >= text.size() ? text.size() : at + readChar(text, at).length;
}

std::size_t previousCharStart(std::string_view text, std::size_t at) {
    at = std::min(at, text.size());
    // A sequence ending at `at` starts with a byte that is no continuation byte, so it cannot
    // lie inside a character read from the start: stepping back agrees with reading forward.
    for (std::size_t back = 2; back <= 4 && back <= at; ++back)
        if (utf8SequenceLength(text.substr(at - back, back)) == back)
            return at - back;
    return at > 0 ? at - 1 : 0;
}

std::size_t countChars(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); i = nextCharStart(text, i))
        ++count;
    return count;
}

void appendUtf8(std::string& out, char32_t ch) {
    if (ch < 0x80) {
        out += char(ch);
    } else if (ch < 0x800) {
        out += char(0xC0 | (ch >> 6));
        out += char(0x80 | (ch & 0x3F));
    } else if (ch < 0x10000) {
        out += char(0xE0 | (ch >> 12));
        out += char(0x80 | ((ch >> 6) & 0x3F));
        out += char(0x80 | (ch & 0x3F));
    } else {
        out += char(0xF0 | (ch >> 18));
        out += char(0x80 | ((ch >> 12) & 0x3F));
        out += char(0x80 | ((ch >> 6) & 0x3F));
        out += char(0x80 | (ch & 0x3F));
    }
}

std::string encodeUtf8(char32_t ch) {
    std::string out;
    appendUtf8(out, ch);
    return out;
}

std::string codePointName(char32_t ch) {
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(ch));
    return name;
}

std::string toUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        TextChar c = readChar(text, i);
        if (c.utf8)
            out.append(text.substr(i, c.length));
        else
            appendUtf8(out, c.ch);
        i += c.length;
    }
    return out;
}

int charCells(char32_t ch) {
    // Nothing below the combining diacritics is wide or zero-width, which decides most
    // characters of a note without a search.
    if (ch < 0x300)
        return 1;
    if (inRanges(std::begin(kZeroWidth), std::end(kZeroWidth), ch))
        return 0;
    if (inRanges(std::begin(kDoubleWidth), std::end(kDoubleWidth), ch))
        return 2;
    return 1;
}

bool isControlChar(char32_t ch) {
    return ch < 0x20 || (ch >= 0x7F && ch < 0xA0);
}

bool isCombiningMark(char32_t ch) {
    return charCells(ch) == 0 && !inRanges(std::begin(kNotDrawn), std::end(kNotDrawn), ch);
}

namespace {

// Whether every byte is ASCII: one character and one cell each, with nothing to decode.
bool isAscii(std::string_view text) {
    unsigned char any = 0;
    for (char c : text)
        any |= static_cast<unsigned char>(c);
    return any < 0x80;
}

} // namespace

std::size_t textCells(std::string_view text) {
    // Most names and notes are ASCII: the Listing pads every one of its lines by this count.
    if (isAscii(text))
        return text.size();
    std::size_t cells = 0;
    for (std::size_t i = 0; i < text.size();) {
        TextChar c = readChar(text, i);
        cells += std::size_t(charCells(c.ch));
        i += c.length;
    }
    return cells;
}

std::string_view cutChars(std::string_view text, std::size_t chars) {
    // Each character takes a byte at least: a text of no more bytes fits as it stands.
    if (text.size() <= chars)
        return text;
    std::size_t end = 0;
    for (; chars > 0 && end < text.size(); --chars)
        end = nextCharStart(text, end);
    return text.substr(0, end);
}

std::string_view cutCells(std::string_view text, std::size_t cells) {
    std::size_t end = 0, used = 0;
    while (end < text.size()) {
        TextChar c = readChar(text, end);
        used += std::size_t(charCells(c.ch));
        if (used > cells)
            break;
        end += c.length;
    }
    return text.substr(0, end);
}

std::string printableText(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        TextChar c = readChar(text, at);
        auto byte = static_cast<unsigned char>(text[at]);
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

std::string shortenLeft(std::string_view text, std::size_t cells) {
    if (textCells(text) <= cells)
        return std::string(text);
    constexpr std::string_view kEllipsis = "\xE2\x80\xA6"; // one cell
    if (cells == 0)
        return {};
    // Drop whole characters from the start until the rest fits beside the ellipsis.
    std::size_t from = 0;
    while (from < text.size() && textCells(text.substr(from)) > cells - 1)
        from = nextCharStart(text, from);
    std::string shortened(kEllipsis);
    shortened.append(text.substr(from));
    return shortened;
}

std::string_view cutText(std::string_view text, std::size_t bytes) {
    // What fits needs no decoding: the common case of a short note costs nothing.
    if (text.size() <= bytes)
        return text;
    // An ASCII byte is a character of its own: decoding starts at the first byte that is
    // not one, so a long note of ASCII alone (most notes cut to a FOLDERLY column) is cut
    // after one look at each byte.
    std::size_t end = 0;
    // Eight bytes at a time first: no high bit among them is eight ASCII characters.
    while (end + 8 <= bytes && (bytewords::leadingBytes(text.substr(end)) & bytewords::kHigh) == 0)
        end += 8;
    while (end < bytes && static_cast<unsigned char>(text[end]) < 0x80)
        ++end;
    while (end < text.size()) {
        std::size_t next = nextCharStart(text, end);
        if (next > bytes)
            break;
        end = next;
    }
    return text.substr(0, end);
}
