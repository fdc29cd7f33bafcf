#include "mergator/messages.h"
#include "notefiles/folderly_file.h"

#include <gtest/gtest.h>

namespace {

TEST(Rules, FolderlyFileNameComesFromTheLastComponent) {
    struct Case {
        const char* directory;
        const char* base;
    } cases[] = {
        {"C:\\PROJECTS", "fold-PRO"},
        {"C:\\WORK\\AB\\", "fold-AB-"},
        {"C:\\", "fold----"},
        {"C:", "fold----"},
        {"C:SUB", "fold-SUB"},
        {"WORK\\SUB", "fold-SUB"},
        {"SUB", "fold-SUB"},
        {"C:\\WORK\\LETTERS", "fold-LET"},
        {"C:\\A.B", "fold-A.B"},
        {"", "fold----"},
        // Characters, not bytes: a name is never cut inside one.
        {"C:\\\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", "fold-\xC3\xA9\xC3\xA9\xC3\xA9"},
        {"C:\\My\xE2\x90\xA3"
         "Documents",
         "fold-My\xE2\x90\xA3"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(notefiles::folderlyBaseName(c.directory), c.base) << c.directory;
    }
}

TEST(Rules, OnlyEightDotThreeNamesFitTheFolderlyColumns) {
    struct Case {
        const char *name, *extension;
        bool fits;
    } cases[] = {
        {"README", "", true},
        {"ABCDEFGH", "TXT", true},
        {"ABCDEFGHI", "TXT", false},
        {"NOTES", "HTML", false},
        {"ARCHIVE", "TAR.GZ", false},
        {"", "TXT", false},
        // A DOS text line cannot hold a control byte, and a blank ends the name field.
        {"NO\x1aTE", "TXT", false},
        {"A\rB", "", false},
        {"A", "T\x7f", false},
        {"MY DOC", "TXT", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(notefiles::fitsFolderlyColumns(c.name, c.extension), c.fits)
            << c.name << "." << c.extension;
}

} // namespace

namespace {

TEST(Rules, NamesReachTheTerminalWithoutControlBytes) {
    struct Case {
        const char *name, *shown;
    } cases[] = {
        {"C:\\WORK\\", "C:\\WORK\\"},
        {"C:\\caf\xC3\xA9\\", "C:\\caf\xC3\xA9\\"}, // UTF-8 stays
        {"C:\\a\x1b[2Jb", "C:\\a?[2Jb"},            // an escape sequence is defused
        {"C:\\a\x9b"
         "2J",
         "C:\\a?2J"}, // the 8-bit CSI, a byte that is no UTF-8
        {"C:\\a\xC2\x9b"
         "2J",
         "C:\\a?2J"}, // the CSI written as a UTF-8 character
        {"C:\\tab\there\x7f", "C:\\tab?here?"},
        {"C:\\caf\xE9", "C:\\caf\xC3\xA9"}, // an old code page's byte, as Windows-1252
    };
    for (const Case& c : cases)
        EXPECT_EQ(Printable(c.name), c.shown) << c.name;
}

} // namespace
