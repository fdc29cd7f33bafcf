/*
 * Checks an INI parser on text held in memory: each test parses into a fresh IniFile, then looks
 * up values or sets one and compares the whole resulting text.
 */
#include "dosfs/ini_file.h"

#include <gtest/gtest.h>

namespace {

// "size" stands in both sections with different values, so a lookup that ignored the section would
// be caught.
const char* kProfile = "; a comment\n"
                       "[Options]\n"
                       "Size = 1\n"
                       "font=0\n"
                       "\n"
                       "[Other]\n"
                       "size=9\n";

TEST(IniFile, FindsSectionsAndKeysWithoutCase) {
    IniFile ini;
    ini.parse(kProfile);
    EXPECT_EQ(ini.get("options", "SIZE"), "1");
    EXPECT_EQ(ini.get("OPTIONS", "Font"), "0");
    EXPECT_EQ(ini.get("other", "size"), "9");
    EXPECT_FALSE(ini.get("options", "missing"));
    EXPECT_FALSE(ini.get("missing", "size"));
    EXPECT_EQ(ini.section("Options").size(), 2u);
}

// A changed line keeps the file's spelling of the key but loses the blanks around "=", a new key
// goes in before the section's closing blank line, and a new section is appended after one.
TEST(IniFile, SettingAKeyKeepsEveryOtherLine) {
    struct Case {
        const char* section;
        const char* key;
        const char* value;
        const char* expected;
    } cases[] = {
        {"options", "SIZE", "0", "; a comment\n[Options]\nSize=0\nfont=0\n\n[Other]\nsize=9\n"},
        {"Options", "extra", "x",
         "; a comment\n[Options]\nSize = 1\nfont=0\nextra=x\n\n[Other]\nsize=9\n"},
        {"new", "k", "v",
         "; a comment\n[Options]\nSize = 1\nfont=0\n\n[Other]\nsize=9\n\n[new]\nk=v\n"},
    };
    for (const Case& c : cases) {
        IniFile ini;
        ini.parse(kProfile);
        ini.set(c.section, c.key, c.value);
        EXPECT_EQ(ini.text(), c.expected) << c.section << "/" << c.key;
        EXPECT_EQ(ini.get(c.section, c.key), c.value);
    }
}

TEST(IniFile, CrLfLinesAreRead) {
    IniFile ini;
    ini.parse("[drives]\r\nC=/srv\r\n");
    EXPECT_EQ(ini.get("drives", "c"), "/srv");
}

} // namespace
