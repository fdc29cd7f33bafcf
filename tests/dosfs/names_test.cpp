#include "dosfs/names.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

TEST(Names, VisibleNames) {
    struct Case {
        const char* name;
        bool visible;
    } cases[] = {
        {"readme.txt", true},
        {"README", true},
        {"x[y]", true},
        {"\xC3\xA9t\xC3\xA9.txt", true},
        {"a-very-long-name-indeed.tar.gz", true},
        {".hidden", false},
        {"[x]", false},
        {"a b", true}, // shown with U+2423 for the blank
        {"a\xE2\x90\xA3"
         "b",
         false}, // would be taken for "a b"
        {"a\tb", false},
        {"a\x01", false},
        {"a\x7f", false},
        {"a*b", false},
        {"a?b", false},
        {"a:b", false},
        {"a<b", false},
        {"a>b", false},
        {"a|b", false},
        {"a\"b", false},
        {"a\\b", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dos::isVisibleName(c.name), c.visible) << c.name;
}

TEST(Names, EachByteAtEachPlaceOfANameIsSeenAsTheRuleHasIt) {
    // The rule byte by byte, as the DOS view states it; the view looks at many bytes at once.
    // Names of every length up to beyond two such looks, each byte at each place, held in
    // memory of exactly their size, so that a look past a name's end is caught.
    const std::string_view standIn = "\xE2\x90\xA3";
    auto visibleByRule = [&](std::string_view name) {
        if (name.empty() || name[0] == '.' || name[0] == '[' ||
            name.find(standIn) != std::string_view::npos)
            return false;
        for (char c : name) {
            auto u = static_cast<unsigned char>(c);
            if (u < 0x20 || u == 0x7F ||
                std::string_view("\"*/:<>?\\|").find(c) != std::string_view::npos)
                return false;
        }
        return true;
    };
    auto check = [&](const std::string& name) {
        auto exact = std::make_unique<char[]>(name.size());
        std::copy(name.begin(), name.end(), exact.get());
        std::string_view held(exact.get(), name.size());
        EXPECT_EQ(dos::isVisibleName(held), visibleByRule(name)) << testing::PrintToString(name);
    };
    for (std::size_t size = 1; size <= 40; ++size)
        for (std::size_t at = 0; at < size; ++at) {
            for (int byte = 0; byte < 256; ++byte) {
                std::string name(size, 'n');
                name[at] = static_cast<char>(byte);
                check(name);
            }
            for (std::string_view sequence : {standIn, std::string_view("\xE2\x82\xAC")})
                if (at + sequence.size() <= size) {
                    std::string name(size, 'n');
                    name.replace(at, sequence.size(), sequence);
                    check(name);
                }
        }
}

TEST(Names, BlanksAreShownAsOpenBoxesAndMappedBack) {
    struct Case {
        const char *host, *shown;
    } cases[] = {
        {"My Documents", "My\xE2\x90\xA3"
                         "Documents"},
        {" two  blanks ", "\xE2\x90\xA3"
                          "two\xE2\x90\xA3\xE2\x90\xA3"
                          "blanks\xE2\x90\xA3"},
        {"none", "none"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dos::viewName(c.host), c.shown) << c.host;
        EXPECT_EQ(dos::hostName(c.shown), c.host) << c.host;
    }
}

TEST(Names, CollationFoldsAsciiOnlyAndComparesUnsigned) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"readme.txt", "README.TXT", 0},
        {"a", "b", -1},
        {"B", "a", 1},
        {"NOTE", "NOTE-A", -1},      // a prefix sorts first
        {"[SRC]", "ZZZ", 1},         // "[" lies above the letters...
        {"[SRC]", "_X", -1},         // ...and below "_"
        {"\xC3\xA9", "z", 1},        // bytes above 127 compare as unsigned
        {"\xC3\xA9", "\xC3\x89", 1}, // no folding outside ASCII
        // Long names: equal beginnings are passed over, and folding still decides after them.
        {"Data10022.exe", "DATA10022.EXE", 0},
        {"Data1002_long_nameZ", "Data1002_long_namea", 1},
        {"abcdefghABCDEFGH", "ABCDEFGHabcdefghX", -1},
        {"abcdefgh", "abcdefgi", -1},
    };
    for (const Case& c : cases) {
        int result = dos::compareFolded(c.a, c.b);
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " vs " << c.b;
        // The folded beginnings, where they differ, order the names the same way.
        std::uint64_t a = dos::foldedPrefix(c.a), b = dos::foldedPrefix(c.b);
        if (a != b) {
            EXPECT_EQ(a < b ? -1 : 1, c.sign) << c.a << " vs " << c.b;
        }
    }
}

TEST(Names, FoldedPrefixFoldsOnlyAToZInEveryPlace) {
    // Every byte value in every one of the eight places, the others held at a byte that
    // folds: only a to z change, and a name shorter than eight bytes ends in zeros.
    for (unsigned byte = 1; byte < 256; ++byte) {
        for (std::size_t at = 0; at < 8; ++at) {
            std::string name = "qqqqqqqqq";
            name[at] = static_cast<char>(byte);
            std::uint64_t expected = 0;
            for (std::size_t i = 0; i < 8; ++i)
                expected = expected << 8 | static_cast<unsigned char>(dos::foldCase(name[i]));
            ASSERT_EQ(dos::foldedPrefix(name), expected) << byte << " at " << at;
            std::uint64_t kept = at == 7 ? ~std::uint64_t(0) : ~(~std::uint64_t(0) >> 8 * (at + 1));
            ASSERT_EQ(dos::foldedPrefix(std::string_view(name).substr(0, at + 1)), expected & kept)
                << byte << " ending at " << at;
        }
    }
}

TEST(Names, DosWildcards) {
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    } cases[] = {
        {"*.*", "README", true},      {"*.*", "a.b.c", true},
        {"*.TXT", "x.txt", true},     {"*.TXT", "x.bat", false},
        {"A?C", "abc", true},         {"A?C", "abcd", false},
        {"README.*", "readme", true}, {"README.*", "readme.md", true},
        {"*", "x.y", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dos::matchesPattern(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
}

} // namespace
