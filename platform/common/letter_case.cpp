#include "common/letter_case.h"

#include "common/text.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace {

// A run of capitals and what to add to each for its small letter. In an alternating run
// capital and small letter take turns, the capital first, as most of Latin Extended does.
struct FoldRange {
    char32_t first, last;
    std::int32_t delta;
    bool alternating;
};

// clang-format off
constexpr FoldRange kFoldRanges[] = {
    {0x0041, 0x005A, 32, false},      // A-Z
    {0x00C0, 0x00D6, 32, false},      // À-Ö
    {0x00D8, 0x00DE, 32, false},      // Ø-Þ
    {0x0100, 0x012F, 1, true},        // Ā-į
    {0x0130, 0x0130, -0xC7, false},   // İ, dotted capital I, to i
    {0x0132, 0x0137, 1, true},        // Ĳ-ķ
    {0x0139, 0x0148, 1, true},        // Ĺ-ň
    {0x014A, 0x0177, 1, true},        // Ŋ-ŷ
    {0x0178, 0x0178, -0x79, false},   // Ÿ to ÿ
    {0x0179, 0x017E, 1, true},        // Ź-ž
    {0x017F, 0x017F, -0x10C, false},  // ſ, long s, to s
    {0x0182, 0x0185, 1, true},        // Ƃ-ƅ
    {0x0187, 0x0187, 1, false},       // Ƈ
    {0x018B, 0x018B, 1, false},       // Ƌ
    {0x0191, 0x0191, 1, false},       // Ƒ
    {0x0198, 0x0198, 1, false},       // Ƙ
    {0x01A0, 0x01A5, 1, true},        // Ơ-ƥ
    {0x01A7, 0x01A7, 1, false},       // Ƨ
    {0x01AC, 0x01AC, 1, false},       // Ƭ
    {0x01AF, 0x01AF, 1, false},       // Ư
    {0x01B3, 0x01B6, 1, true},        // Ƴ-ƶ
    {0x01B8, 0x01B8, 1, false},       // Ƹ
    {0x01BC, 0x01BC, 1, false},       // Ƽ
    {0x01C4, 0x01C4, 2, false},       // Ǆ to ǆ
    {0x01C5, 0x01C5, 1, false},       // ǅ, its title case, too
    {0x01C7, 0x01C7, 2, false},       // Ǉ
    {0x01C8, 0x01C8, 1, false},
    {0x01CA, 0x01CA, 2, false},       // Ǌ
    {0x01CB, 0x01CB, 1, false},
    {0x01CD, 0x01DC, 1, true},        // Ǎ-ǜ
    {0x01DE, 0x01EF, 1, true},        // Ǟ-ǯ
    {0x01F1, 0x01F1, 2, false},       // Ǳ
    {0x01F2, 0x01F2, 1, false},
    {0x01F4, 0x01F4, 1, false},       // Ǵ
    {0x01F8, 0x021F, 1, true},        // Ǹ-ȟ
    {0x0222, 0x0233, 1, true},        // Ȣ-ȳ
    {0x0246, 0x024F, 1, true},        // Ɇ-ɏ
    {0x0386, 0x0386, 38, false},      // Ά
    {0x0388, 0x038A, 37, false},      // Έ-Ί
    {0x038C, 0x038C, 64, false},      // Ό
    {0x038E, 0x038F, 63, false},      // Ύ-Ώ
    {0x0391, 0x03A1, 32, false},      // Α-Ρ
    {0x03A3, 0x03AB, 32, false},      // Σ-Ϋ
    {0x03C2, 0x03C2, 1, false},       // ς, final sigma, to σ
    {0x03D8, 0x03EF, 1, true},        // Ϙ-ϯ
    {0x0400, 0x040F, 80, false},      // Ѐ-Џ
    {0x0410, 0x042F, 32, false},      // А-Я
    {0x0460, 0x0481, 1, true},        // Ѡ-ҁ
    {0x048A, 0x04BF, 1, true},        // Ҋ-ҿ
    {0x04C0, 0x04C0, 15, false},      // Ӏ to ӏ
    {0x04C1, 0x04CE, 1, true},        // Ӂ-ӎ
    {0x04D0, 0x052F, 1, true},        // Ӑ-ԯ
    {0x0531, 0x0556, 48, false},      // Ա-Ֆ
    {0x1E00, 0x1E95, 1, true},        // Ḁ-ẕ
    {0x1E9E, 0x1E9E, -0x1DBF, false}, // ẞ, capital sharp s, to ß
    {0x1EA0, 0x1EFF, 1, true},        // Ạ-ỿ
};
// clang-format on

// The entries of the table that are no capital of their own: a small letter and the title
// cases, which fold to another small letter, and the capital sharp s, whose small letter
// has no capital (towupper keeps ß as it is).
bool isCapital(char32_t ch) {
    switch (ch) {
    case 0x017F: // ſ
    case 0x01C5: // ǅ
    case 0x01C8: // ǈ
    case 0x01CB: // ǋ
    case 0x01F2: // ǲ
    case 0x03C2: // ς
        return false;
    }
    return lowerLetter(ch) != ch;
}

} // namespace

char32_t lowerLetter(char32_t ch) {
    if (ch < 0x80)
        return ch >= 'A' && ch <= 'Z' ? ch + 32 : ch;
    auto range = std::lower_bound(std::begin(kFoldRanges), std::end(kFoldRanges), ch,
                                  [](const FoldRange& r, char32_t c) { return r.last < c; });
    if (range == std::end(kFoldRanges) || ch < range->first)
        return ch;
    if (range->alternating && (ch - range->first) % 2 != 0)
        return ch;
    return static_cast<char32_t>(static_cast<std::int32_t>(ch) + range->delta);
}

char32_t upperLetter(char32_t ch) {
    if (ch < 0x80)
        return ch >= 'a' && ch <= 'z' ? ch - 32 : ch;
    if (isCapital(ch))
        return ch;
    // The first capital of the table whose small letter this is: the table lists I before
    // İ, S before ſ, Σ before ς and Ǆ before ǅ, which is the capital towupper gives.
    char32_t small = lowerLetter(ch);
    for (const FoldRange& range : kFoldRanges) {
        auto capital = static_cast<char32_t>(static_cast<std::int32_t>(small) - range.delta);
        if (capital < range.first || capital > range.last || capital == 0x1E9E)
            continue;
        if (range.alternating && (capital - range.first) % 2 != 0)
            continue;
        return capital;
    }
    return ch;
}

std::string upperText(std::string_view text) {
    std::string upper;
    upper.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        TextChar c = readChar(text, at);
        if (c.utf8)
            appendUtf8(upper, upperLetter(c.ch));
        else
            upper += text[at];
        at += c.length;
    }
    return upper;
}
