#include "mergator/sync.h"

#include <gtest/gtest.h>

namespace {

TEST(Rules, CompareEntriesOrdersNamesBeforeExtensions) {
    struct Case {
        const char *noteName, *noteExt, *folderlyName, *folderlyExt;
        int sign;
    } cases[] = {
        {"readme", "txt", "README", "TXT", 0},
        {"NOTE", "TXT", "NOTE-A", "TXT", -1}, // NOTE is shorter than NOTE-A, whatever the dot
        {"A", "Y", "A-", "X", -1},
        {"A", "B", "A", "A", 1},
        {"readme", "", "README", "", 0},
        {"[..]", "", "ZZZ", "", 1}, // directory records come after letters and digits
        {"[..]", "", "_A", "", -1},
    };
    for (const Case& c : cases) {
        int result = CompareEntries(c.noteName, c.noteExt, c.folderlyName, c.folderlyExt);
        EXPECT_EQ((result > 0) - (result < 0), c.sign)
            << c.noteName << "." << c.noteExt << " vs " << c.folderlyName << "." << c.folderlyExt;
    }
}

TEST(Rules, FolderlyFileNameComesFromTheLastComponent) {
    struct Case {
        const char* directory;
        const char* base;
    } cases[] = {
        {"C:\\PROJECTS", "fold-PRO"}, {"C:\\WORK\\AB\\", "fold-AB-"},
        {"C:\\", "fold----"},         {"C:", "fold----"},
        {"C:SUB", "fold-SUB"},        {"WORK\\SUB", "fold-SUB"},
        {"SUB", "fold-SUB"},          {"C:\\WORK\\LETTERS", "fold-LET"},
        {"C:\\A.B", "fold-A.B"},      {"", "fold----"},
    };
    for (const Case& c : cases) {
        char base[9];
        FolderlyBaseName(c.directory, base);
        EXPECT_STREQ(base, c.base) << c.directory;
    }
}

TEST(Rules, OnlyEightDotThreeNamesFitTheFolderlyColumns) {
    struct Case {
        const char *name, *extension;
        bool fits;
    } cases[] = {
        {"README", "", true},     {"ABCDEFGH", "TXT", true},    {"ABCDEFGHI", "TXT", false},
        {"NOTES", "HTML", false}, {"ARCHIVE", "TAR.GZ", false}, {"", "TXT", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FitsFolderlyColumns(c.name, c.extension), c.fits) << c.name << "." << c.extension;
}

} // namespace
