// The text module: how bytes read as characters, how many cells they take, and where a
// text may be cut.

#include "common/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string hex(std::string_view bytes) {
    std::string out;
    for (unsigned char b : bytes) {
        char digits[4];
        std::snprintf(digits, sizeof digits, "%02X ", b);
        out += digits;
    }
    return out;
}

TEST(Text, EachByteThatIsNotUtf8IsItsWindows1252Character) {
    struct Case {
        std::string_view bytes;
        char32_t ch;
        std::size_t length;
        bool utf8;
    } cases[] = {
        {"A", U'A', 1, true},
        {"\xC3\xA9", U'é', 2, true},
        {"\xD0\x96", U'Ж', 2, true},
        {"\xE4\xB8\xAD", U'中', 3, true},
        {"\xF0\x9F\x98\x80", U'😀', 4, true},
        {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4, true},
        {"\xE9t", U'é', 1, false},            // Latin-1 half of the code page
        {"\x80", U'€', 1, false},             // a stray continuation byte
        {"\x9F", U'Ÿ', 1, false},             // 0x80 to 0x9F are the code page's own
        {"\x81", 0xFFFD, 1, false},           // undefined in Windows-1252
        {"\x9D", 0xFFFD, 1, false},           //
        {"\xC0\x80", U'À', 1, false},         // overlong NUL
        {"\xC1\xBF", U'Á', 1, false},         // overlong
        {"\xE0\x80\x80", U'à', 1, false},     // overlong
        {"\xF0\x8F\xBF\xBF", U'ð', 1, false}, // overlong
        {"\xED\xA0\x80", U'í', 1, false},     // a surrogate
        {"\xF4\x90\x80\x80", U'ô', 1, false}, // above U+10FFFF
        {"\xF5\x80\x80\x80", U'õ', 1, false},
        {"\xFF", U'ÿ', 1, false},
        {"\xE4\xB8", U'ä', 1, false}, // cut off at the end
        {"\xE4"
         "A",
         U'ä', 1, false}, // cut off by another character
        {"\xC3", U'Ã', 1, false},
    };
    for (const Case& c : cases) {
        TextChar got = readChar(c.bytes);
        EXPECT_EQ(got.ch, c.ch) << hex(c.bytes);
        EXPECT_EQ(got.length, c.length) << hex(c.bytes);
        EXPECT_EQ(got.utf8, c.utf8) << hex(c.bytes);
    }
}

// Stepping back from the end meets the same characters that reading from the start does.
TEST(Text, StepsOverWholeCharactersBothWays) {
    struct Case {
        std::string_view bytes;
        std::vector<char32_t> chars;
    } cases[] = {
        {"", {}},
        {"Notiz", {U'N', U'o', U't', U'i', U'z'}},
        {"\xD0\x9F\xD1\x80\xD0\xB8", {U'П', U'р', U'и'}},
        {"a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xE9z", {U'a', U'é', U'€', U'😀', U'é', U'z'}},
        {"\xE4\xB8\xE4\xB8\xAD", {U'ä', U'¸', U'中'}}, // a cut sequence, then a whole one
        {"\xC3\xA9\xA9", {U'é', U'©'}},                // a continuation byte too many
        {"\x80\x80\x80\x80\xF0\x9F\x98\x80", {U'€', U'€', U'€', U'€', U'😀'}},
        {"e\xCC\x81", {U'e', 0x0301}}, // a combining mark is a character
        {"\xED\xA0\x80\xED\xB0\x80", {U'í', 0xA0, U'€', U'í', U'°', U'€'}}, // a surrogate pair
    };
    for (const Case& c : cases) {
        std::vector<char32_t> forward;
        std::vector<std::size_t> starts;
        for (std::size_t i = 0; i < c.bytes.size(); i = nextCharStart(c.bytes, i)) {
            forward.push_back(readChar(c.bytes, i).ch);
            starts.push_back(i);
        }
        EXPECT_EQ(forward, c.chars) << hex(c.bytes);
        EXPECT_EQ(countChars(c.bytes), c.chars.size()) << hex(c.bytes);
        std::vector<std::size_t> backward;
        for (std::size_t i = c.bytes.size(); i > 0;) {
            i = previousCharStart(c.bytes, i);
            backward.insert(backward.begin(), i);
        }
        EXPECT_EQ(backward, starts) << hex(c.bytes);
    }
}

TEST(Text, ASequenceCutOffIsToldFromOneThatCannotBe) {
    struct Case {
        std::string_view bytes;
        bool start;
    } cases[] = {
        {"\xC3", true},
        {"\xE4", true},
        {"\xE4\xB8", true},
        {"\xF0\x9F\x98", true},
        {"\xE4\xB8\xAD", false},
        {"a", false},
        {"\x80", false},
        {"\xC0", false},
        {"\xF5", false},
        {"\xE0\x80", false},
        {"\xED\xA0", false},
        {"\xF4\x90", false},
        {"\xF0\x8F", false},
        {"\xE4"
         "A",
         false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isUtf8SequenceStart(c.bytes), c.start) << hex(c.bytes);
}

TEST(Text, BytesThatAreNotUtf8LeaveAsUtf8) {
    struct Case {
        std::string_view bytes, utf8;
    } cases[] = {
        {"caf\xC3\xA9", "café"},      {"caf\xE9", "café"},
        {"\x80 \x93x\x94", "€ “x”"},  {"\x81", "\uFFFD"},
        {"\xED\xA0\x80", "í\u00A0€"}, {"\xE6\x97\xA5\xE6\x97", "日æ—"}, // a sequence cut off
    };
    for (const Case& c : cases)
        EXPECT_EQ(toUtf8(c.bytes), c.utf8) << hex(c.bytes);
}

TEST(Text, CharactersTakeNoneOneOrTwoCells) {
    struct Case {
        char32_t ch;
        int cells;
    } cases[] = {
        {U'A', 1},   {0x07, 1},    {U'é', 1},    {0xAD, 1},    // the soft hyphen shows
        {U'Ж', 1},   {U'ع', 1},    {0x0600, 1},  {U'中', 2},   // the Arabic number sign shows
        {U'ア', 2},  {U'ｱ', 1},    {U'한', 2},   {U'Ａ', 2},   // halfwidth and fullwidth forms
        {0x3000, 2}, {0x20000, 2}, {0x2FFFD, 2}, {U'😀', 2},    // unassigned in a CJK plane
        {U'⌚', 2},   {U'☺', 1},    {0x1F1E6, 2}, {0x1F3FB, 2}, // text-style emoji take one
        {0x0301, 0}, {0x20DD, 0},  {0x200B, 0},  {0x200D, 0},  // marks and zero-width ones
        {0xFE0F, 0}, {0xFEFF, 0},  {0x1160, 0},  {0xE0001, 0}, {0x10FFFF, 1}, {0xFFFD, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(charCells(c.ch), c.cells) << "U+" << std::hex << unsigned(c.ch);
}

TEST(Text, CountsCharactersAndCells) {
    struct Case {
        std::string_view text;
        std::size_t chars, cells;
    } cases[] = {
        {"", 0, 0},
        {"Notiz \xC3\xBC"
         "ber",
         10, 10},
        {"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", 6, 6}, // Привет, 12 bytes
        {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", 3, 6},             // 日本語
        {"a\xF0\x9F\x98\x80"
         "b",
         3, 4},
        {"e\xCC\x81", 2, 1},
        {"\xE9t\xE9", 3, 3},
        {"\xE6\x97", 2, 2}, // a cut sequence is two Windows-1252 characters
    };
    for (const Case& c : cases) {
        EXPECT_EQ(countChars(c.text), c.chars) << c.text;
        EXPECT_EQ(textCells(c.text), c.cells) << c.text;
    }
}

TEST(Text, CutsNeverFallInsideACharacter) {
    enum By { Chars, Cells, Bytes };
    struct Case {
        By by;
        std::string_view text;
        std::size_t count;
        std::string_view cut;
    } cases[] = {
        {Chars, "abc", 2, "ab"},
        {Chars, "abc", 10, "abc"},
        {Chars, "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2", 3, "\xD0\x9F\xD1\x80\xD0\xB8"},
        {Chars, "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", 2, "\xE6\x97\xA5\xE6\x9C\xAC"},
        {Chars,
         "a\xF0\x9F\x98\x80"
         "b",
         2, "a\xF0\x9F\x98\x80"},
        {Chars, "e\xCC\x81x", 1, "e"},
        {Chars, "\xE9t\xE9", 2, "\xE9t"},
        {Chars, "\xE6\x97\xE6\x97\xA5", 2, "\xE6\x97"},
        {Cells, "abc", 2, "ab"},
        {Cells, "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", 5, "\xE6\x97\xA5\xE6\x9C\xAC"},
        {Cells, "a\xE6\x97\xA5", 2, "a"},
        {Cells, "\xF0\x9F\x98\x80\xF0\x9F\x98\x80", 3, "\xF0\x9F\x98\x80"},
        {Cells, "e\xCC\x81x", 1, "e\xCC\x81"}, // the mark stays with its letter
        {Cells, "\xD0\x9F\xD1\x80\xD0\xB8", 2, "\xD0\x9F\xD1\x80"},
        {Cells, "\x80\x81", 1, "\x80"},
        {Bytes, "\xE6\x97\xA5\xE6\x9C\xAC", 5, "\xE6\x97\xA5"},
        {Bytes, "a\xC3\xA9", 2, "a"},
        {Bytes, "\xE9\xE9\xE9", 2, "\xE9\xE9"},
        {Bytes, "\xE9\xE6\x97\xA5", 3, "\xE9"}, // an old byte does not make the rest bytes
    };
    for (const Case& c : cases) {
        std::string_view cut = c.by == Chars   ? cutChars(c.text, c.count)
                               : c.by == Cells ? cutCells(c.text, c.count)
                                               : cutText(c.text, c.count);
        EXPECT_EQ(hex(cut), hex(c.cut)) << "cut " << hex(c.text) << "at " << c.count
                                        << (c.by == Chars   ? " characters"
                                            : c.by == Cells ? " cells"
                                                            : " bytes");
    }
}

// A cut by bytes passes over a run of ASCII without decoding it; wherever the first other
// byte lies, before the cut, at it or after it, the cut is the longest run of whole
// characters that fits, as reading the text character by character gives it.
TEST(Text, ACutByBytesAgreesWithReadingEachCharacter) {
    const std::string_view texts[] = {
        "a plain note of ASCII alone, longer than the column",
        "abc\xC3\xA9"
        "def",
        "abcd\xE6\x97\xA5\xE6\x9C\xAC",
        "ab\xF0\x9F\x98\x80xyz",
        "abc\xE9\xE9x", // Windows-1252 bytes
        "abc\xE6\x97",  // a sequence cut short
        "\xC3\xA9"
        "abcdef",             // no ASCII before the first other byte
        "abcdef\x80\x80\x80", // continuation bytes with no start
    };
    for (std::string_view text : texts)
        for (std::size_t bytes = 0; bytes <= text.size() + 1; ++bytes) {
            std::size_t whole = 0;
            while (whole < text.size() && nextCharStart(text, whole) <= bytes)
                whole = nextCharStart(text, whole);
            EXPECT_EQ(hex(cutText(text, bytes)), hex(text.substr(0, whole)))
                << "cut " << hex(text) << "at " << bytes << " bytes";
        }
}

// The cut passes over ASCII eight bytes at a time: the first other byte in every place of
// those words and after them, and every cut of it.
TEST(Text, ACutByBytesAgreesWhereverTheFirstOtherByteLies) {
    for (std::size_t ascii = 0; ascii <= 42; ++ascii) {
        std::string text = std::string(ascii, 'a') + "\xC3\xA9" + std::string(10, 'b');
        for (std::size_t bytes = 0; bytes <= text.size() + 1; ++bytes) {
            std::size_t whole = 0;
            while (whole < text.size() && nextCharStart(text, whole) <= bytes)
                whole = nextCharStart(text, whole);
            ASSERT_EQ(hex(cutText(text, bytes)), hex(std::string_view(text).substr(0, whole)))
                << "cut " << hex(text) << "at " << bytes << " bytes";
        }
    }
}

TEST(Text, EncodesEveryLengthOfSequence) {
    for (char32_t ch : {char32_t(0x41), char32_t(0x7FF), char32_t(0x800), char32_t(0xFFFF),
                        char32_t(0x10000), char32_t(0x10FFFF)}) {
        std::string bytes = encodeUtf8(ch);
        EXPECT_EQ(utf8SequenceLength(bytes), bytes.size()) << std::hex << unsigned(ch);
        EXPECT_EQ(decodeUtf8(bytes), ch) << std::hex << unsigned(ch);
    }
}

} // namespace

namespace {

TEST(Text, ALongTextLosesItsStartBehindAnEllipsis) {
    struct Case {
        const char* text;
        std::size_t cells;
        const char* shown;
    } cases[] = {
        {"C:\\WORK", 10, "C:\\WORK"},
        {"C:\\WORK\\LETTERS", 10, "\xE2\x80\xA6K\\LETTERS"},
        {"C:\\\xE6\xBC\xA2\xE6\xBC\xA2\\ab", 6, "\xE2\x80\xA6\xE6\xBC\xA2\\ab"}, // wide: 2 cells
        {"C:\\\xE6\xBC\xA2\xE6\xBC\xA2\\ab", 5, "\xE2\x80\xA6\\ab"},
        {"abc", 0, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shortenLeft(c.text, c.cells), c.shown) << c.text << " in " << c.cells;
        EXPECT_LE(textCells(shortenLeft(c.text, c.cells)), c.cells) << c.text;
    }
}

} // namespace
