/*
 * Drives the program's set and get commands from the outside: a test lays out files and a raw note
 * file on a temporary drive, runs the program, then compares the exit code, the output and the
 * bytes of QUILLMAR.DAT. Most checks come as tables, one situation a row, with a loop that puts
 * the rows through the same steps. Note files are compared byte for byte, because records the
 * command was not asked about have to come through as they were. Refusals exit with 1 when the
 * entry or note cannot be recorded and with 2 when the note is not one line; both must leave the
 * note file alone.
 */
#include "quillnotes_fixture.h"

#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

const std::string kBlank = "\xE2\x90\xA3"; // how the note file spells a blank in a name

// Repeats a whole string, which std::string(n, c) cannot do for a character of several bytes. For
// example, 81 times "λ" is 81 characters but 162 bytes, which tells a limit on characters from one
// on bytes.
std::string repeated(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

using Notes = QuillnotesTest;

// The rows fix the order of records: files first, sorted without regard to case, then directories
// in brackets. So Banana lands between apple and cherry, although a plain byte comparison would
// put "B" before "a", and [Alpha] goes after [..] but before [Beta]. A record that differs from
// the entry in case keeps its own spelling when its note changes, unless another file of exactly
// that spelling exists, as with README and readme.
TEST_F(Notes, SetChangesOneRecordAndPutsANewOneWhereQuillmarWould) {
    struct Case {
        // Names the row in failure messages; the program does not see it.
        const char* what;
        std::vector<std::string> files, directories;
        std::string before; // the note file; empty for none
        std::string entry, note;
        std::string after;
    } cases[] = {
        {"a note changes in place, every other byte stays",
         {"a.txt", "b.txt"},
         {"d"},
         // A record for nothing (empty name) and a record cut off at the end are kept.
         noteFile({{"b.txt", "old"}, {"a.txt", "x"}, {"", "stray"}, {"[d]", ""}}) + "cut\0of",
         "b.txt",
         "new",
         noteFile({{"b.txt", "new"}, {"a.txt", "x"}, {"", "stray"}, {"[d]", ""}}) + "cut\0of"},
        {"a new file among the files, without regard to case",
         {"apple", "Banana", "cherry"},
         {},
         noteFile({{"apple", "A"}, {"cherry", "C"}}),
         "Banana",
         "B",
         noteFile({{"apple", "A"}, {"Banana", "B"}, {"cherry", "C"}})},
        {"a new file before the directories",
         {"a.txt", "z.txt"},
         {"d"},
         noteFile({{"a.txt", "A"}, {"[d]", "D"}}),
         "z.txt",
         "Z",
         noteFile({{"a.txt", "A"}, {"z.txt", "Z"}, {"[d]", "D"}})},
        {"a new directory among the directories",
         {"a.txt"},
         {"Alpha", "Beta"},
         noteFile({{"a.txt", ""}, {"[..]", ""}, {"[Beta]", ""}}),
         "Alpha",
         "first",
         noteFile({{"a.txt", ""}, {"[..]", ""}, {"[Alpha]", "first"}, {"[Beta]", ""}})},
        {"a record in another case is the entry's",
         {"readme.txt"},
         {},
         noteFile({{"README.TXT", "old"}}),
         "readme.txt",
         "new",
         noteFile({{"README.TXT", "new"}})},
        {"a new note file",
         {"a.txt"},
         {},
         "",
         "a.txt",
         "first note",
         noteFile({{"a.txt", "first note"}})},
        {"an empty note for an entry without a record writes nothing",
         {"a.txt"},
         {},
         "",
         "a.txt",
         "",
         ""},
        {"an empty note empties the record",
         {"a.txt"},
         {},
         noteFile({{"a.txt", "gone soon"}}),
         "a.txt",
         "",
         noteFile({{"a.txt", ""}})},
        {"a name with blanks is kept with the blank's stand-in",
         {"My Doc.txt"},
         {},
         "",
         "My Doc.txt",
         "blanks",
         noteFile({{"My" + kBlank + "Doc.txt", "blanks"}})},
        {"the record of a case variant the view leaves out stays that entry's",
         {"README", "readme"},
         {},
         noteFile({{"readme", "of the other one"}}),
         "README",
         "mine",
         noteFile({{"README", "mine"}, {"readme", "of the other one"}})},
    };
    for (const Case& c : cases) {
        // The rows reuse one directory, so it is emptied first; a file or record left by the row
        // before would change where a new record goes.
        fs::remove_all(drive.path("dir"));
        for (const std::string& file : c.files)
            drive.writeFile("dir/" + file, "");
        for (const std::string& directory : c.directories)
            drive.makeDirectory("dir/" + directory);
        // An empty `before` means that no note file exists, so a row cannot describe one of zero
        // bytes.
        if (!c.before.empty())
            drive.writeFile("dir/QUILLMAR.DAT", c.before);
        ProgramResult result = run({"set", "dir/" + c.entry, c.note});
        EXPECT_EQ(result.exitCode, 0) << c.what << ": " << result.err;
        // Whether the file exists is checked apart from its contents: a set with nothing to record
        // must not leave a note file behind.
        EXPECT_EQ(drive.exists("dir/QUILLMAR.DAT"), !c.after.empty()) << c.what;
        if (!c.after.empty()) {
            EXPECT_EQ(drive.readFile("dir/QUILLMAR.DAT"), c.after) << c.what;
        }
    }
}

TEST_F(Notes, GetGivesBackWhatSetWrote) {
    touch({"work/a.txt", "work/My Letter.doc"});
    drive.makeDirectory("work/sub");
    struct Case {
        std::string entry, note;
    } cases[] = {
        {"work/a.txt", "plain"},
        {"C:\\WORK\\A.TXT", "a DOS path, another case"},
        {drive.path("work/sub"), "a directory by its host path"},
        {"C:\\work\\My" + kBlank + "Letter.doc", "the view's name"},
        {"work/My Letter.doc", "-begins with a dash"},
        {"work/a.txt", std::string(80, 'x')},
        {"work/a.txt", repeated("λ", 40) + repeated("日", 40)}, // 80 characters, 200 bytes
    };
    for (const Case& c : cases) {
        ProgramResult set = run({"set", c.entry, c.note});
        // Stops the test here, because after a failed set the get would show the note of an
        // earlier row and mislead.
        ASSERT_EQ(set.exitCode, 0) << c.entry << ": " << set.err;
        ProgramResult get = run({"get", c.entry});
        EXPECT_EQ(get.exitCode, 0) << c.entry;
        // With a single operand get prints the bare note and a line end, without the path.
        EXPECT_EQ(get.out, c.note + "\n") << c.entry;
    }
    // With several operands each line is the path as typed, a TAB and the note. The expected text
    // takes cases[6] because that row is the last to set work/a.txt; a row added after it for the
    // same file would have to be used here instead.
    ProgramResult several = run({"get", "work/a.txt", "work/sub"});
    EXPECT_EQ(several.out,
              "work/a.txt\t" + cases[6].note + "\nwork/sub\ta directory by its host path\n");
}

// Each row names an operand that must be refused, with a part of the message that tells the
// reason. The 81-character rows sit one past the 80 that GetGivesBackWhatSetWrote shows to be
// accepted.
TEST_F(Notes, RefusesWhatTheNoteFileCannotHold) {
    // The awkward names really exist on the drive, so these refusals are about the name and not
    // about a missing file. work/no*such is left out on purpose of the rows: there the name's
    // fault has to be reported before its absence.
    touch({"work/a.txt", "work/.hidden", "work/[x]", "work/a\x01z", "work/a" + kBlank + "b",
           "work/README", "work/readme", "work/a*b", "work/what?", "work/x|y", "odd*/a.txt"});
    // A FIFO exists and has a plain name, so its kind is the one thing left to refuse it for.
    mkfifo(drive.path("work/fifo").c_str(), 0600);
    // The file already has a note for a.txt, so a refused set on that entry also shows that the
    // old note survives.
    const std::string before = noteFile({{"a.txt", "kept"}});
    drive.writeFile("work/QUILLMAR.DAT", before);
    struct Case {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"set", "work/a.txt", std::string(81, 'x')}, "the note is 81 characters long"},
        {{"set", "work/a.txt", repeated("λ", 81)}, "the note is 81 characters long"},
        {{"set", "work/.hidden", "x"}, "begins with \".\""},
        {{"set", "work/[x]", "x"}, "begins with \"[\""},
        {{"set", "work/a\x01z", "x"}, "control character"},
        {{"set", "work/a" + kBlank + "b", "x"}, "stands for a blank"},
        {{"set", "work/readme", "x"}, "the programs show README in its place"},
        {{"set", "work/fifo", "x"}, "only plain files and directories"},
        {{"set", "C:\\", "x"}, "the root of a drive"},
        {{"set", "work/nothing.txt", "x"}, "no such file or directory"},
        {{"set", "nowhere/a.txt", "x"}, "no such directory"},
        {{"get", "work/.hidden"}, "begins with \".\""},
        {{"set", "work/x|y", "x"}, "cannot hold a note for it: its name holds |, which DOS"},
        {{"set", drive.path("work/a*b"), "x"}, "cannot hold a note for it: its name holds *"},
        {{"set", "C:\\work\\what?", "x"}, "cannot hold a note for it: its name holds ?"},
        {{"get", "work/a*b"}, "cannot hold a note for it: its name holds *, which DOS"},
        {{"get", "work/no*such"}, "cannot hold a note for it: its name holds *"},
        {{"get", "C:\\odd*\\a.txt"}, "the directory odd* on its way: its name holds *"},
    };
    for (const Case& c : cases) {
        ProgramResult result = run(c.args);
        // args[1] serves as the label here and below, so a row needs at least a command and one
        // operand.
        EXPECT_EQ(result.exitCode, 1) << c.args[1];
        EXPECT_NE(result.err.find(c.says), std::string::npos) << c.args[1] << ": " << result.err;
        EXPECT_EQ(drive.readFile("work/QUILLMAR.DAT"), before) << c.args[1];
    }
}

// A note holding a line break would be two records to a reader of find or get; a TAB would
// split find's "path TAB note". Such a note is a bad operand, and nothing is written. Notes
// already on disk that hold them are still read as they are.
TEST_F(Notes, SetRefusesANoteThatIsNotOneLine) {
    touch({"work/a.txt", "work/old.txt"});
    // old.txt starts with a note that set would refuse, put there directly as bytes. It must
    // survive the refused runs and the good one at the end.
    const std::string before =
        noteFile({{"a.txt", "kept"}, {"old.txt", "old\tnote\nof two lines"}});
    drive.writeFile("work/QUILLMAR.DAT", before);
    struct Case {
        std::string note;
        const char* says;
    } cases[] = {
        {"two\nlines", "line break (character 4)"},
        {"two\r\nlines", "line break (character 4)"},
        {"tab\there", "TAB (character 4)"},
        {"\x1B]52;c;eA==\a", "control character U+001B"},
        {"del\x7F", "control character U+007F"},
        {std::string(90, 'x') + "\n", "line break"},
    };
    // Positions in the messages count characters from 1: in "two\nlines" the line break follows
    // three letters and is character 4. The last row is also too long, but the line break must be
    // what is reported.
    for (const Case& c : cases) {
        ProgramResult result = run({"set", "work/a.txt", c.note});
        // Exit code 2 marks a bad operand, unlike the 1 given for a note that is too long.
        EXPECT_EQ(result.exitCode, 2) << c.says;
        // The label is c.says and not the note, which would send its control characters to the
        // terminal of whoever reads the failure.
        EXPECT_NE(result.err.find("the note for work/a.txt: a note"), std::string::npos)
            << c.says << ": " << result.err;
        EXPECT_NE(result.err.find(c.says), std::string::npos) << c.says << ": " << result.err;
        EXPECT_NE(result.err.find("nothing was changed"), std::string::npos) << result.err;
        EXPECT_EQ(drive.readFile("work/QUILLMAR.DAT"), before) << c.says;
    }
    EXPECT_EQ(run({"get", "work/old.txt"}).out, "old\tnote\nof two lines\n");
    // A good note after the refusals shows that the TAB and line break in old.txt's record do not
    // stop a change to its neighbour.
    ASSERT_EQ(run({"set", "work/a.txt", "one line"}).exitCode, 0);
    EXPECT_EQ(drive.readFile("work/QUILLMAR.DAT"),
              noteFile({{"a.txt", "one line"}, {"old.txt", "old\tnote\nof two lines"}}));
}

TEST_F(Notes, NeverWritesOverANoteFileThatCannotBeRead) {
    touch({"work/a.txt"});
    // A directory in the note file's place cannot be read as a file whatever the user's
    // permissions, so the test also works when run as root.
    drive.makeDirectory("work/QUILLMAR.DAT");
    // get has to fail as well: answering as if there were no note would hide that the notes could
    // not be read.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"set", "work/a.txt", "x"}, {"get", "work/a.txt"}}) {
        ProgramResult result = run(args);
        EXPECT_EQ(result.exitCode, 1) << args[0];
        EXPECT_NE(result.err.find("cannot read " + drive.path("work/QUILLMAR.DAT")),
                  std::string::npos)
            << result.err;
    }
    // The set must not have replaced or removed what it could not read.
    EXPECT_TRUE(fs::is_directory(drive.path("work/QUILLMAR.DAT")));
}

} // namespace
