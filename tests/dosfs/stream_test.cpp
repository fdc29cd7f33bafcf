/*
 * Tests a DOS-style stream: reading and writing in text and binary mode, and openReplacing, which
 * leaves the old file alone until close has succeeded. Streams open DOS names on a temporary
 * drive, while the checks look at the host files directly, so conversions and leftovers show.
 * Armed write faults come out at close, so its result decides whether the data arrived. The last
 * two tests cover the fault counter and its setting from the environment.
 */
#include "dosfs/stream.h"

#include "dosfs/host_io.h"
#include "temp_drive.h"

#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

std::string readAll(const char* dosPath, const char* mode) {
    dos::Stream in;
    EXPECT_TRUE(in.open(dosPath, mode));
    std::string bytes;
    // c must be an int: the end comes as a negative value, which a char could not tell from a high
    // byte.
    for (int c; (c = in.getc()) >= 0;)
        bytes += static_cast<char>(c);
    EXPECT_TRUE(in.close());
    return bytes;
}

TEST(Stream, TextModeDropsCrAndEndsAtCtrlZ) {
    TempDrive drive;
    // The literal is split after \x1a because the hex escape would otherwise take in the "a" and
    // "f" of the next word.
    drive.writeFile("t.txt", std::string("one\r\ntwo\r\r\n\x1a"
                                         "after",
                                         15));
    EXPECT_EQ(readAll("t.txt", "rt"), "one\ntwo\n");
    EXPECT_EQ(readAll("T.TXT", "rb"), std::string("one\r\ntwo\r\r\n\x1a"
                                                  "after",
                                                  15));

    dos::Stream in;
    ASSERT_TRUE(in.open("t.txt", "rt"));
    // Just holds "one\n" and its NUL. The size given to gets counts the NUL, so 3 yields "tw" and
    // leaves "o\n" for the next call.
    char line[5];
    EXPECT_TRUE(in.gets(line, sizeof line));
    EXPECT_STREQ(line, "one\n");
    EXPECT_TRUE(in.gets(line, 3)); // a long line comes in pieces
    EXPECT_STREQ(line, "tw");
    EXPECT_TRUE(in.gets(line, sizeof line));
    EXPECT_STREQ(line, "o\n");
    EXPECT_FALSE(in.gets(line, sizeof line));
}

TEST(Stream, TextModeWritesCrLf) {
    TempDrive drive;
    dos::Stream out;
    ASSERT_TRUE(out.open("new.txt", "wt"));
    ASSERT_TRUE(out.puts("a\nb"));
    // "b" had no line end, so this goes on in the same line, and "c" is padded to four places
    // before the bar.
    ASSERT_TRUE(out.printf("%-4s|\n", "c"));
    ASSERT_TRUE(out.close());
    EXPECT_EQ(drive.readFile("new.txt"), "a\r\nbc   |\r\n");
}

TEST(Stream, WritingFindsTheExistingSpelling) {
    TempDrive drive;
    drive.writeFile("QUILLMAR.DAT", "old");
    dos::Stream out;
    ASSERT_TRUE(out.open("quillmar.dat", "wb"));
    ASSERT_TRUE(out.puts("new"));
    ASSERT_TRUE(out.close());
    EXPECT_EQ(namesIn(drive.root()), std::vector<std::string>{"QUILLMAR.DAT"});
    EXPECT_EQ(drive.readFile("QUILLMAR.DAT"), "new");
}

TEST(Stream, NeverOpensWhatTheViewDoesNotShow) {
    TempDrive drive;
    mkfifo(drive.path("fifo").c_str(), 0644); // opening it must not block
    drive.makeDirectory("dir");
    dos::Stream stream;
    EXPECT_FALSE(stream.open("fifo", "rb"));
    EXPECT_FALSE(stream.open("fifo", "wb"));
    EXPECT_FALSE(stream.open("dir", "rb"));
    EXPECT_FALSE(stream.open("missing", "rt"));
    // In standard C, append mode would create the missing file, so the failure has to come from
    // the mode.
    EXPECT_FALSE(stream.open("x", "a"));
}

TEST(Stream, ReplacingKeepsTheOldFileUntilEverythingSucceeded) {
    struct Case {
        const char* what;
        hostio::Fault fault;
    } cases[] = {
        {"disk full on write", {hostio::Op::Write, 1, ENOSPC, false}},
        {"short write", {hostio::Op::Write, 1, 0, true}},
        {"failed sync", {hostio::Op::Fsync, 1, EIO, false}},
        {"failed close", {hostio::Op::Close, 1, EIO, false}},
        {"failed rename", {hostio::Op::Rename, 1, EIO, false}},
    };
    for (const Case& c : cases) {
        TempDrive drive;
        drive.writeFile("Notes.dat", "old content");
        dos::Stream out;
        ASSERT_TRUE(out.openReplacing("NOTES.DAT", false)) << c.what;
        // Armed only after the open, so that the count starts with the calls made by puts and
        // close.
        hostio::armFault(c.fault);
        (void)out.puts("new content");
        // puts may only fill a buffer, so its result is set aside and close has to report the
        // failure.
        EXPECT_FALSE(out.close()) << c.what;
        EXPECT_EQ(drive.readFile("Notes.dat"), "old content") << c.what;
        EXPECT_EQ(namesIn(drive.root()), std::vector<std::string>{"Notes.dat"}) << c.what;
    }
}

TEST(Stream, ReplacingPutsTheFileInPlaceWithItsPermissions) {
    TempDrive drive;
    drive.writeFile("Notes.dat", "old");
    // This is 0640, which differs from the 0644 a new file gets under the common umask of 022, so
    // a mode that was not carried over would show.
    fs::permissions(drive.path("Notes.dat"),
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    dos::Stream out;
    ASSERT_TRUE(out.openReplacing("notes.dat", true));
    ASSERT_TRUE(out.puts("line\n"));
    ASSERT_TRUE(out.close());
    EXPECT_EQ(drive.readFile("Notes.dat"), "line\r\n");
    EXPECT_EQ(namesIn(drive.root()), std::vector<std::string>{"Notes.dat"});
    EXPECT_EQ(fs::status(drive.path("Notes.dat")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    // A stream given up before close leaves no trace.
    dos::Stream abandoned;
    ASSERT_TRUE(abandoned.openReplacing("fresh.dat", false));
    abandoned.discard();
    EXPECT_EQ(namesIn(drive.root()), std::vector<std::string>{"Notes.dat"});
}

TEST(Stream, FaultsFireAtTheNthCall) {
    TempDrive drive;
    // The count runs on across streams: each one writes once, so the second write belongs to
    // "second". The fault fires once, and "third" succeeds again.
    hostio::armFault({hostio::Op::Write, 2, ENOSPC, false});
    for (const char* name : {"first", "second", "third"}) {
        dos::Stream out;
        ASSERT_TRUE(out.open(name, "wb"));
        ASSERT_TRUE(out.puts(name));
        EXPECT_EQ(out.close(), std::string(name) != "second") << name;
    }
}

TEST(Stream, FaultsAreReadFromTheEnvironment) {
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {{"write:2:ENOSPC,rename:1:EIO", true},
                 {"write:1:short", true},
                 {"", true},
                 {"write:0:EIO", false},
                 {"bogus:1:EIO", false},
                 {"write:1", false},
                 {"write:x:EIO", false}};
    // An entry is operation, call number from 1, and an error name or "short"; commas separate
    // entries, and an empty text arms nothing.
    for (const Case& c : cases) {
        // The final 1 lets each case overwrite the value of the one before.
        setenv("QUILLMAR_FAULTS", c.text, 1);
        std::string error;
        EXPECT_EQ(hostio::armFaultsFromEnvironment(&error), c.ok) << c.text;
        // Accepted entries are really armed and would otherwise strike in later tests of the same
        // process.
        hostio::clearFaults();
    }
    unsetenv("QUILLMAR_FAULTS");
}

} // namespace
