// Memory blocks, files through the DOS view, profiles, the clipboard and the strings.

#include "support.h"
#include "temp_drive.h"

#include "dosfs/host_io.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// A block's contents must survive the gap between two locks, and the handle, not an earlier
// pointer, is what names the block.
TEST(Memory, MovableBlocksKeepTheirBytesAndStartZeroed) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 200000); // more than 64 KB
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GlobalSize(block), 200000u);
    auto* bytes = static_cast<unsigned char*>(GlobalLock(block));
    EXPECT_EQ(std::count(bytes, bytes + 200000, 0), 200000);
    // The last byte is the one marked, so a block cut short on the way to 200000 bytes would show
    // here.
    bytes[199999] = 7;
    GlobalUnlock(block);
    // The pointer is fetched again rather than reused, because a movable block may lie elsewhere
    // after it was unlocked.
    bytes = static_cast<unsigned char*>(GlobalLock(block));
    EXPECT_EQ(bytes[199999], 7);
    // GlobalUnlock answers FALSE when the lock count has come down to zero, so FALSE is the good
    // result here and shows that the locks and unlocks balance.
    EXPECT_TRUE(GlobalUnlock(block) == FALSE);
    EXPECT_EQ(GlobalFree(block), nullptr);
    EXPECT_EQ(GlobalLock(block), nullptr); // a freed handle names nothing
    // GlobalFree answers null on success and hands the handle back on failure, so getting the
    // block back means the second free was refused.
    EXPECT_EQ(GlobalFree(block), block);
}

TEST(Memory, TheNthAllocationCanBeMadeToFail) {
    // The failure strikes once: with nth 3, allocations 1 and 2 succeed, 3 gives null and 4
    // succeeds again. Nth 1 covers the very first allocation after arming.
    for (int nth : {1, 3}) {
        SetAllocationFailure(nth);
        std::vector<HGLOBAL> got;
        for (int i = 1; i <= 4; ++i)
            got.push_back(GlobalAlloc(GMEM_MOVEABLE, 16));
        for (int i = 1; i <= 4; ++i)
            EXPECT_EQ(got[size_t(i - 1)] == nullptr, i == nth)
                << "allocation " << i << " of " << nth;
        // One entry of the four is the null of the failed allocation, so GlobalFree is called with
        // null here too.
        for (HGLOBAL block : got)
            GlobalFree(block);
    }
    // The setting is not tied to this test's scope, so it is put back to 0 before other tests
    // allocate.
    SetAllocationFailure(0);
}

#ifdef QUILLMAR_MOVING_BLOCKS
// The suite name ends in DeathTest, which makes googletest run it ahead of the ordinary suites.
TEST(MemoryDeathTest, APointerKeptPastTheLastUnlockIsCaught) {
    // In this style the child process runs the test program again from its start instead of going
    // on from a bare fork, which matters when threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child must die and its error output must match the text at the end, which is how
    // AddressSanitizer reports a read of freed heap memory. Printing the byte makes the stale read
    // one whose value is used.
    EXPECT_DEATH(
        {
            HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 81);
            char* stale = static_cast<char*>(GlobalLock(block));
            GlobalUnlock(block);
            std::printf("%d\n", stale[0]);
        },
        "heap-use-after-free");
}
#endif

class FilesTest : public ::testing::Test {
  protected:
    TempDrive drive;
};

// The file is made by its full DOS path and opened again by a bare lower-case name, so both the
// current directory and the search without regard to case are exercised.
TEST_F(FilesTest, CreateWritesAndReadGivesADescriptorForFstat) {
    OFSTRUCT of;
    HFILE out = OpenFile("C:\\NOTES.DAT", &of, OF_CREATE);
    ASSERT_GE(out, 0);
    EXPECT_STREQ(of.szPathName, "C:\\NOTES.DAT");
    // The NUL in the middle shows that the count decides how much is written, not the end of a
    // string.
    EXPECT_EQ(_lwrite(out, "abc\0def", 7), 7u);
    EXPECT_EQ(_lclose(out), 0);
    HFILE in = OpenFile("notes.dat", &of, OF_READ);
    ASSERT_GE(in, 0);
    struct stat status;
    // The HFILE is handed straight to fstat, so it has to be a real host descriptor and not an
    // index into a table.
    ASSERT_EQ(fstat(in, &status), 0);
    EXPECT_EQ(status.st_size, 7);
    char buffer[16] = {};
    // The buffer has room for 16 bytes, but a read at the end of the file answers the 7 that were
    // there.
    EXPECT_EQ(_lread(in, buffer, sizeof buffer), 7u);
    EXPECT_EQ(std::string(buffer, 7), std::string("abc\0def", 7));
    EXPECT_EQ(_lclose(in), 0);
    // One name in the directory means that opening by another case made no second file and that
    // closing left no temporary one.
    EXPECT_EQ(namesIn(drive.root()), std::vector<std::string>{"NOTES.DAT"});
}

// New contents take the old file's place at _lclose or not at all. A fault in writing, keeping the
// mode, syncing or renaming must leave the old bytes as they were.
TEST_F(FilesTest, CreateReplacesTheFileOfAnyCaseOnlyWhenEveryWriteSucceeded) {
    struct Case {
        const char* what;
        // The fields are the operation, which call of it fails counted from 1, the errno it fails
        // with, and whether a write is cut short instead. An nth of 0 stands for no fault.
        hostio::Fault fault;
        bool replaced;
    } cases[] = {
        {"no fault", {hostio::Op::Open, 0, 0, false}, true},
        {"a short write", {hostio::Op::Write, 1, 0, true}, false},
        {"a full disk", {hostio::Op::Write, 1, ENOSPC, false}, false},
        {"a full disk at the second piece", {hostio::Op::Write, 2, ENOSPC, false}, false},
        {"the rename fails", {hostio::Op::Rename, 1, EIO, false}, false},
        {"the sync fails", {hostio::Op::Fsync, 1, EIO, false}, false},
        {"the mode cannot be kept", {hostio::Op::Fchmod, 1, EIO, false}, false},
    };
    for (const Case& c : cases) {
        // The old file is laid down afresh for each case, since a case that succeeds leaves "new
        // notes" behind.
        drive.writeFile("quillmar.dat", "old notes");
        hostio::clearFaults();
        if (c.fault.nth)
            hostio::armFault(c.fault);
        OFSTRUCT of;
        HFILE out = OpenFile("QUILLMAR.DAT", &of, OF_CREATE);
        ASSERT_GE(out, 0) << c.what;
        // In two pieces, as a large file is written: each goes to the disk as it comes.
        EXPECT_EQ(_lwrite(out, "new ", 4), 4u) << c.what;
        // Both writes must answer their full count even where the first or second disk write is
        // made to fail. The caller learns of the failure from _lclose, so its result has to be
        // checked.
        EXPECT_EQ(_lwrite(out, "notes", 5), 5u) << c.what;
        EXPECT_EQ(_lclose(out) == 0, c.replaced) << c.what;
        hostio::clearFaults();
        // The file keeps its lower-case name though it was opened as QUILLMAR.DAT, and a failed
        // case must clear away what it had written beside it.
        EXPECT_EQ(namesIn(drive.root()), std::vector<std::string>{"quillmar.dat"}) << c.what;
        EXPECT_EQ(drive.readFile("quillmar.dat"), c.replaced ? "new notes" : "old notes") << c.what;
    }
}

TEST_F(FilesTest, MissingFilesAndDeletion) {
    OFSTRUCT of;
    EXPECT_LT(OpenFile("MISSING.TXT", &of, OF_READ), 0);
    // 2 is the DOS code for a file not found. That is an ordinary answer, so no error text goes
    // with it.
    EXPECT_EQ(of.nErrCode, 2);
    EXPECT_TRUE(LastFileError().empty());
    // A file that is there but cannot be read is no missing file, and says why.
    drive.writeFile("there.txt", "x");
    hostio::armFault({hostio::Op::Open, 1, EIO, false});
    EXPECT_LT(OpenFile("THERE.TXT", &of, OF_READ), 0);
    hostio::clearFaults();
    // 5 is the DOS code for access denied, which lets a caller tell an unreadable file from an
    // absent one.
    EXPECT_EQ(of.nErrCode, 5);
    EXPECT_NE(LastFileError().find("Input/output error"), std::string::npos) << LastFileError();
    EXPECT_LT(OpenFile("X:\\ANY.TXT", &of, OF_READ), 0); // no such drive
    // OF_CREATE makes a file but not the directory it would lie in.
    EXPECT_LT(OpenFile("NODIR\\NEW.TXT", &of, OF_CREATE), 0);
    drive.writeFile("gone.txt", "x");
    EXPECT_GE(OpenFile("GONE.TXT", &of, OF_DELETE), 0);
    EXPECT_FALSE(drive.exists("gone.txt"));
    EXPECT_LT(OpenFile("GONE.TXT", &of, OF_DELETE), 0);
}

class ProfileTest : public ::testing::Test {
  protected:
    // Where a profile given by a bare name such as "quillmar.ini" is kept on the host.
    std::string privatePath() { return drive.configHome() + "/quillmar/quillmar.ini"; }
    TempDrive drive;
};

TEST_F(ProfileTest, WritingAKeyLeavesTheRestOfTheFileAsItWas) {
    std::string before =
        "; quillmar settings\n[Options]\nSize = 0\nfont=0\n\n[other]\nkey=value ; kept\n";
    writeHostFile(privatePath(), before);
    EXPECT_TRUE(WritePrivateProfileString("options", "SIZE", "1", "quillmar.ini"));
    std::string after = readHostFile(privatePath());
    std::string expected = before;
    // The changed line keeps the file's own spelling "Size", not the caller's "SIZE", and loses
    // the blanks around the equals sign. Comments, blank lines and other keys must match byte for
    // byte.
    expected.replace(expected.find("Size = 0"), 8, "Size=1");
    EXPECT_EQ(after, expected);
    EXPECT_EQ(GetPrivateProfileInt("OPTIONS", "size", 0, "quillmar.ini"), 1u);
    char value[16];
    // The answer is the length without the NUL: "value ; kept" has 12 characters. A semicolon
    // inside a value does not start a comment.
    EXPECT_EQ(GetPrivateProfileString("other", "key", "", value, sizeof value, "quillmar.ini"), 12);
    EXPECT_STREQ(value, "value ; kept");
    // The listing would also show a temporary file left over from the write.
    EXPECT_EQ(namesIn(drive.configHome() + "/quillmar"),
              (std::vector<std::string>{"quillmar.ini", "win.ini"}));
}

// Writing one key means reading the whole file first. Were a failed read taken for an empty file,
// the write would wipe out [other] and all else in it.
TEST_F(ProfileTest, AProfileThatCannotBeReadIsNeverRewritten) {
    std::string before = "[options]\nsize=1\n[other]\nkept=yes\n";
    writeHostFile(privatePath(), before);
    struct Case {
        const char* what;
        hostio::Fault fault;
    } cases[] = {
        {"the open fails", {hostio::Op::Open, 1, EIO, false}},
        {"the read fails", {hostio::Op::Read, 1, EIO, false}},
        {"the status cannot be had", {hostio::Op::Fstat, 1, EACCES, false}},
    };
    for (const Case& c : cases) {
        hostio::armFault(c.fault);
        EXPECT_FALSE(WritePrivateProfileString("options", "font", "1", "quillmar.ini")) << c.what;
        hostio::clearFaults();
        EXPECT_EQ(readHostFile(privatePath()), before) << c.what;
    }
}

TEST_F(ProfileTest, AWrittenProfileKeepsItsMode) {
    writeHostFile(privatePath(), "[options]\nsize=1\n");
    ::chmod(privatePath().c_str(), 0600);
    EXPECT_TRUE(WritePrivateProfileString("options", "font", "1", "quillmar.ini"));
    struct stat status;
    ASSERT_EQ(::stat(privatePath().c_str(), &status), 0);
    // The mask drops the file type bits and keeps the permissions, so the comparison is with the
    // mode alone.
    EXPECT_EQ(status.st_mode & 07777, 0600u);
}

TEST_F(ProfileTest, ANewFileAndANewSectionAreMadeOnlyByWriting) {
    EXPECT_EQ(GetPrivateProfileInt("options", "font", 5, "quillmar.ini"), 5u);
    EXPECT_FALSE(drive.exists("../config/quillmar/quillmar.ini"));
    std::error_code ignored;
    EXPECT_TRUE(WritePrivateProfileString("options", "font", "1", "quillmar.ini"));
    EXPECT_TRUE(WritePrivateProfileString("options", "size", "0", "quillmar.ini"));
    // The second write finds the section the first one made and adds its key at the end of it.
    EXPECT_EQ(readHostFile(privatePath()), "[options]\nfont=1\nsize=0\n");
    // A name with a drive and a path goes to that DOS path and not to the system directory.
    EXPECT_TRUE(WritePrivateProfileString("options", "x", "y", "C:\\LOCAL.INI"));
    EXPECT_EQ(drive.readFile("LOCAL.INI"), "[options]\nx=y\n");
}

// The system directory is made by the first profile written to it, as the XDG base
// directory rules ask: 0700, and so is each directory missing above it; a directory
// already there keeps its mode. Reading makes nothing.
TEST_F(ProfileTest, TheFirstWriteMakesTheSystemDirectoryTheUsersAlone) {
    const char* home = std::getenv("HOME");
    // The value is copied because setenv below may make the pointer from getenv invalid. After
    // that the pointer serves only to tell whether HOME was set.
    std::string savedHome = home ? home : "";
    struct Case {
        const char* what;
        const char* configHome; // XDG_CONFIG_HOME below the case's directory; null: unset
        // Directories in "there" are made beforehand with mode 0755 and must keep it; those in
        // "made" must come from the write with mode 0700.
        std::vector<std::string> there, made; // below the case's directory
    } cases[] = {
        {"XDG_CONFIG_HOME and its parent missing", "new/config", {}, {"new", "new/config"}},
        {"XDG_CONFIG_HOME there", "config", {"config"}, {}},
        {"no XDG_CONFIG_HOME, ~/.config missing", nullptr, {"home"}, {"home/.config"}},
    };
    // A path that cannot be examined gives 0, so below a mode of 0 stands for a directory that
    // does not exist.
    auto mode = [](const std::string& path) {
        struct stat status;
        return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0u;
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // Each case works below a directory of its own, so what one case makes cannot stand in for
        // what the next expects to be missing.
        std::string base = drive.path("case" + std::to_string(i));
        for (const std::string& dir : c.there) {
            drive.makeDirectory("case" + std::to_string(i) + "/" + dir);
            ::chmod((base + "/" + dir).c_str(), 0755);
        }
        // Without XDG_CONFIG_HOME the place falls back to .config below HOME, which is set to the
        // case's own "home" directory.
        std::string system = base + "/" + (c.configHome ? c.configHome : "home/.config");
        if (c.configHome)
            setenv("XDG_CONFIG_HOME", (base + "/" + c.configHome).c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        setenv("HOME", (base + "/home").c_str(), 1);
        EXPECT_EQ(GetPrivateProfileInt("options", "font", 5, "quillmar.ini"), 5u) << c.what;
        // This has to be checked before the write, which makes the directory.
        EXPECT_EQ(mode(system + "/quillmar"), 0u) << c.what << ": made by a read";
        EXPECT_TRUE(WritePrivateProfileString("options", "font", "1", "quillmar.ini"))
            << c.what << ": " << LastProfileError();
        EXPECT_EQ(readHostFile(system + "/quillmar/quillmar.ini"), "[options]\nfont=1\n") << c.what;
        EXPECT_EQ(mode(system + "/quillmar"), 0700u) << c.what;
        for (const std::string& dir : c.made)
            EXPECT_EQ(mode(base + "/" + dir), 0700u) << c.what << ": " << dir;
        for (const std::string& dir : c.there)
            EXPECT_EQ(mode(base + "/" + dir), 0755u) << c.what << ": " << dir;
    }
    // The environment belongs to the whole process, so both variables are set back for the tests
    // that follow.
    if (home)
        setenv("HOME", savedHome.c_str(), 1);
    else
        unsetenv("HOME");
    setenv("XDG_CONFIG_HOME", drive.configHome().c_str(), 1);
}

TEST_F(ProfileTest, AProfileThatCannotBeWrittenSaysWhy) {
    drive.writeFile("file", "x");
    struct Case {
        const char* what;
        // The first case names a regular file as the configuration directory, so nothing can be
        // made below it. The second names a missing directory, and the message must give that
        // directory, whose making failed, not the one below it.
        std::string configHome;
        hostio::Fault fault; // none where nth is 0
        std::string told;
    } cases[] = {
        {"a file in the system directory's place",
         drive.path("file"),
         {hostio::Op::Open, 0, 0, false},
         drive.path("file") + "/quillmar: Not a directory"},
        {"its parent cannot be made",
         drive.path("new"),
         {hostio::Op::Mkdir, 1, EACCES, false},
         drive.path("new") + ": Permission denied"},
        {"the file cannot be put in place",
         drive.configHome(),
         {hostio::Op::Rename, 1, EIO, false},
         "Input/output error"},
        {"the file cannot be read",
         drive.configHome(),
         {hostio::Op::Read, 1, EIO, false},
         privatePath() + ": Input/output error"},
    };
    writeHostFile(privatePath(), "[options]\nsize=1\n");
    for (const Case& c : cases) {
        setenv("XDG_CONFIG_HOME", c.configHome.c_str(), 1);
        if (c.fault.nth)
            hostio::armFault(c.fault);
        EXPECT_FALSE(WritePrivateProfileString("options", "font", "1", "quillmar.ini")) << c.what;
        hostio::clearFaults();
        // The text is looked for anywhere in the message, so a case may give just the part it
        // cares about.
        EXPECT_NE(LastProfileError().find(c.told), std::string::npos)
            << c.what << ": " << LastProfileError();
    }
    setenv("XDG_CONFIG_HOME", drive.configHome().c_str(), 1);
    // After all four failures the profile in the usual place still holds what was written before
    // the loop.
    EXPECT_EQ(readHostFile(privatePath()), "[options]\nsize=1\n");
}

TEST_F(ProfileTest, IntegersReadTheirLeadingDigitsAndMissingOnesTheDefault) {
    // A value counts up to its first character that is no digit: "12x" gives 12, while "x1" and
    // "-3" begin with none and give 0. An empty value gives 0 as well, not the default, which is
    // kept for a missing key, section or file. Blanks around key and value are dropped.
    writeHostFile(privatePath(), "[n]\na=1\nb=12x\nc=x1\nd=-3\ne=\n f = 7 \n");
    struct Case {
        const char* key;
        UINT value;
    } cases[] = {{"a", 1}, {"b", 12}, {"c", 0}, {"d", 0}, {"e", 0}, {"f", 7}, {"missing", 99}};
    for (const Case& c : cases)
        EXPECT_EQ(GetPrivateProfileInt("N", c.key, 99, "quillmar.ini"), c.value) << c.key;
    EXPECT_EQ(GetPrivateProfileInt("nosuch", "a", 4, "quillmar.ini"), 4u);
    EXPECT_EQ(GetPrivateProfileInt("n", "a", 4, "none.ini"), 4u);
}

TEST_F(ProfileTest, WinIniIsReadThroughTheProfileFunctions) {
    writeHostFile(drive.configHome() + "/quillmar/win.ini",
                  "[drives]\nC=" + drive.root() + "\n[Extensions]\ntxt=notepad.exe ^.txt\n");
    // The restart comes after win.ini is written, so that the new contents are the ones in use.
    drive.restart();
    char value[79];
    EXPECT_EQ(GetProfileString("extensions", "TXT", "", value, sizeof value), 17);
    EXPECT_STREQ(value, "notepad.exe ^.txt");
    // A size of 3 leaves room for two characters and the NUL, so the default "none" comes back as
    // "no" and the answer is 2. Defaults are cut just as values are.
    EXPECT_EQ(GetProfileString("extensions", "bmp", "none", value, 3), 2); // cut to the buffer
    EXPECT_STREQ(value, "no");
    EXPECT_EQ(GetProfileInt("windows", "x", 3), 3u);
}

TEST(Clipboard, HoldsOneTextThatItOwns) {
    drv::HeadlessDriver screen;
    EXPECT_TRUE(OpenClipboard(nullptr));
    EXPECT_FALSE(OpenClipboard(nullptr)); // open already
    EXPECT_TRUE(EmptyClipboard());
    HGLOBAL text = GlobalAlloc(GHND, 8);
    std::strcpy(static_cast<char*>(GlobalLock(text)), "A.TXT");
    GlobalUnlock(text);
    // From here on the clipboard owns the block, so the test does not free it.
    EXPECT_EQ(SetClipboardData(CF_TEXT, text), text);
    EXPECT_TRUE(CloseClipboard());
    // The driver has the text once the clipboard is closed.
    EXPECT_EQ(screen.clipboard(), "A.TXT");
    EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr); // only while open
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(GetClipboardData(CF_TEXT))), "A.TXT");
    // The clipboard must hand out the same handle as before, for this unlock to balance the lock
    // above.
    GlobalUnlock(GetClipboardData(CF_TEXT));
    CloseClipboard();
}

TEST(Strings, WsprintfFormatsWin16Arguments) {
    char out[1100];
    struct Case {
        // Each case wraps its call in a function because the number and types of the variable
        // arguments differ. The short case shows 16-bit wrapping: 40000 - 65536 is -25536.
        std::function<int(char*)> format;
        const char* expected;
    } cases[] = {
        {[](char* b) { return wsprintf(b, "%-15s|", "A.TXT"); }, "A.TXT          |"},
        {[](char* b) { return wsprintf(b, "%-15s\t%7lu\t%s", "B", DWORD(1234567), "x"); },
         "B              \t1234567\tx"},
        {[](char* b) { return wsprintf(b, "%lu", DWORD(4000000000u)); }, "4000000000"},
        {[](char* b) { return wsprintf(b, "%i files", int(short(40000))); }, "-25536 files"},
        {[](char* b) { return wsprintf(b, "%02d/%02d %5ld%%", 3, 7, LONG(-42)); }, "03/07   -42%"},
        {[](char* b) { return wsprintf(b, "Delete the file: %s ?", "[..]"); },
         "Delete the file: [..] ?"},
        {[](char* b) { return wsprintf(b, "%c%x%X%.2s", 'q', 255u, 255u, "abc"); }, "qffFFab"},
    };
    for (const Case& c : cases) {
        int n = c.format(out);
        EXPECT_STREQ(out, c.expected);
        EXPECT_EQ(n, int(std::strlen(c.expected)));
    }
    // The buffer of 1100 bytes is larger than the limit, so the cut at 1023 characters and a NUL
    // is wsprintf's own.
    std::string big(2000, 'x');
    EXPECT_EQ(wsprintf(out, "%s", big.c_str()), 1023); // as Windows: 1024 bytes at most
}

TEST(Strings, AnsiNextAndPrevStepOverWholeCharacters) {
    const char text[] = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xE9z"; // a é € 😀, a lone byte, z
    // The offsets at which characters start: lengths of 1, 2, 3 and 4 bytes give 0, 1, 3, 6 and
    // 10. The byte E9 at 10 would open a longer sequence, but z does not continue it, so it counts
    // as one character. 12 is the NUL.
    std::vector<int> starts = {0, 1, 3, 6, 10, 11, 12};
    const char* p = text;
    for (size_t i = 1; i < starts.size(); ++i) {
        p = AnsiNext(p);
        EXPECT_EQ(p - text, starts[i]);
    }
    EXPECT_EQ(AnsiNext(p), p); // the NUL stays
    // The way back starts at the NUL, where the first loop ended, and must meet the same offsets
    // in reverse.
    for (size_t i = starts.size() - 1; i > 0; --i) {
        p = AnsiPrev(text, p);
        EXPECT_EQ(p - text, starts[i - 1]);
    }
    EXPECT_EQ(AnsiPrev(text, text), text);
}

TEST(Strings, CollationAndCase) {
    // Letters are compared as capitals: "_" is 5F and comes after "A" at 41, though it would come
    // before "a" at 61. For the same reason "[" follows "Z". A prefix comes before the longer
    // text, and the sign must be exactly -1, 0 or 1.
    struct Case {
        const char *a, *b;
        int sign;
    } cases[] = {{"abc", "ABC", 0}, {"a", "B", -1}, {"[..]", "Z", 1},
                 {"ab", "abc", -1}, {"é", "z", 1},  {"_", "a", 1}};
    for (const Case& c : cases)
        EXPECT_EQ(lstrcmpi(c.a, c.b), c.sign) << c.a << " " << c.b;
    // With case counted, the capital B at 42 comes before the small a at 61.
    EXPECT_LT(lstrcmp("B", "a"), 0);
    // An array and not a pointer to a literal, because AnsiUpper changes the text in place. The
    // two bytes of é must come through unchanged.
    char text[] = "readme.txt é";
    EXPECT_STREQ(AnsiUpper(text), "README.TXT é");
}

} // namespace
