/*
 * Checks the functions that build listing lines, date texts and note file names by comparing their
 * results with fixed strings. Each test is a table of inputs and expected texts, with no drive or
 * screen behind it.
 */
#include "notestore/entry_text.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace {

// The widths are minimums: 12345 is padded to 7 characters, while a 12-digit size runs over its
// column uncut.
TEST(EntryText, ListingLines) {
    struct Case {
        std::string line, expected;
    } cases[] = {
        {NameOnlyLine("README").c_str(), "README         "},
        {NameOnlyLine("a-name-longer-than-15.txt").c_str(), "a-name-longer-than-15.txt"},
        {SizeTimeLine("X.BAT", 12345, "03/05/91 09:07").c_str(),
         "X.BAT          \t  12345\t03/05/91 09:07"},
        {SizeTimeLine("LOCKED", 0, "").c_str(), "LOCKED         \t      0\t"},
        {SizeTimeLine("BIG.ISO", 123456789012ull, "12/31/99 23:59").c_str(),
         "BIG.ISO        \t123456789012\t12/31/99 23:59"},
        {NameOnlyLine(std::string(300, 'n')).c_str(), std::string(300, 'n')}, // no name is cut
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.line, c.expected);
}

TEST(EntryText, DateTimeTextIsLocalMonthDayYearHourMinute) {
    // The text is in local time, so the zone is fixed before the first conversion.
    setenv("TZ", "UTC", 1);
    tzset();
    struct Case {
        std::time_t time;
        const char* text;
    } cases[] = {
        {668164053, "03/05/91 09:07"}, // 5 March 1991, 09:07:33
        {946684799, "12/31/99 23:59"},
        {1767225600, "01/01/26 00:00"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(DateTimeText(c.time).c_str(), c.text) << c.time;
}

// Short components are filled up with dashes: AB gives "AB-", and the root, which has no name,
// gives "---".
TEST(EntryText, FolderlyFileNameTakesThreeCharactersOfTheLastComponent) {
    struct Case {
        const char *directory, *name;
    } cases[] = {
        {"C:\\PROJECTS", "FOLD-PRO.DAT"}, {"C:\\WORK\\AB", "FOLD-AB-.DAT"},
        {"C:\\", "FOLD----.DAT"},         {"C:\\A.B", "FOLD-A.B.DAT"},
        {"D:\\work", "FOLD-wor.DAT"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(FolderlyFileName(c.directory).c_str(), c.name) << c.directory;
}

} // namespace
