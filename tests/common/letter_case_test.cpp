// Small and capital letters by the table, the same under every locale.

#include "common/letter_case.h"

#include <gtest/gtest.h>

namespace {

TEST(LetterCase, EveryLetterHasTheCapitalTowupperGivesIt) {
    struct Case {
        std::string_view text, upper;
    } cases[] = {
        {"Ünïcode.txt", "ÜNÏCODE.TXT"},
        {"àéîõüýÿ æøþ", "ÀÉÎÕÜÝŸ ÆØÞ"},
        {"ąčęğıłńőřşšůžſ", "ĄČĘĞıŁŃŐŘŞŠŮŽS"}, // dotless ı is not in the table
        {"ǆǅǄ ǉǈ ǳǲ", "ǄǄǄ ǇǇ ǱǱ"},           // title cases too
        {"ßẞ", "ßẞ"},                         // ß has no capital of its own
        {"İi", "İI"},                         // the dotted capital keeps its dot, i is I
        {"σοφίας άέήίόύώ ς", "ΣΟΦΊΑΣ ΆΈΉΊΌΎΏ Σ"},
        {"ѐёжщя ґӏ", "ЀЁЖЩЯ ҐӀ"},
        {"աբգֆ", "ԱԲԳՖ"},
        {"ḁẁỳạỹ", "ḀẀỲẠỸ"},
        {"日本語 e\xCC\x81", "日本語 E\xCC\x81"}, // a combining mark stays on its letter
        {"caf\xE9 \xFF", "CAF\xE9 \xFF"},         // bytes that are not UTF-8 stay as they are
    };
    for (const Case& c : cases)
        EXPECT_EQ(upperText(c.text), c.upper) << c.text;
}

TEST(LetterCase, CapitalsAndSmallLettersPairUp) {
    // Every capital's small letter has that capital again, except where two capitals share
    // one small letter (İ and I, ẞ and none).
    for (char32_t ch = 0; ch < 0x2000; ++ch) {
        char32_t small = lowerLetter(ch);
        if (small == ch || ch == 0x130 || ch == 0x1E9E)
            continue;
        EXPECT_EQ(lowerLetter(upperLetter(small)), small) << std::hex << unsigned(ch);
        EXPECT_EQ(upperLetter(upperLetter(ch)), upperLetter(ch)) << std::hex << unsigned(ch);
    }
}

} // namespace
