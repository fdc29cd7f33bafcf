#include "mergator_fixture.h"

#include <filesystem>
#include <optional>

namespace fs = std::filesystem;

namespace {

using std::nullopt;
using Bytes = std::optional<std::string>;

std::string blanks(size_t n) {
    return std::string(n, ' ');
}

const std::string kFifty = "12345678901234567890123456789012345678901234567890";

struct SyncCase {
    const char* what;
    Bytes noteIn, folderlyIn;
    Bytes noteOut, folderlyOut; // what the directory holds afterwards
    const char* err = "";
    bool settled = true; // a second run changes nothing
};

std::vector<SyncCase> syncCases() {
    std::string readmeNote =
        notePair("readme", "first note") + notePair("notes.txt", "second note");
    return {
        // The copy keeps the FOLDERLY file's order; the next run's merge puts both files
        // into its own.
        {"only a FOLDERLY file: a note file is made from it, ending in [..]", nullopt,
         folderlyLine("README", "", "first note") + folderlyLine("NOTES", "TXT", "second note"),
         readmeNote + notePair("[..]", ""),
         folderlyLine("README", "", "first note") + folderlyLine("NOTES", "TXT", "second note"), "",
         false},
        {"entries pair up whatever order each file holds them in",
         notePair("NOTE-A.TXT", "a") + notePair("NOTE.TXT", "n") + notePair("[..]", ""),
         folderlyLine("NOTE", "TXT", "") + folderlyLine("NOTE-A", "TXT", ""),
         notePair("note.txt", "n") + notePair("note-a.txt", "a") + notePair("[..]", ""),
         folderlyLine("NOTE", "TXT", "n") + folderlyLine("NOTE-A", "TXT", "a")},
        {"of two records of one entry the first counts, its empty note filled by the other",
         notePair("a.txt", "") + notePair("A.TXT", "second") + notePair("a.txt", "third"),
         folderlyLine("A", "TXT", "") + folderlyLine("A", "TXT", "line"),
         notePair("a.txt", "second"), folderlyLine("A", "TXT", "line")},
        {"control bytes never reach the FOLDERLY file; the note file keeps every byte",
         notePair("a\x1a.txt", "z") + notePair("b.txt", "x\x7fy") + "\x1a",
         folderlyLine("C", "TXT", "c"),
         notePair("a\x1a.txt", "z") + notePair("b.txt", "x\x7fy") + notePair("c.txt", "c") + "\x1a",
         folderlyLine("B", "TXT", "x y") + folderlyLine("C", "TXT", "c"),
         "C:\\PROJECTS: 1 name that the FOLDERLY file cannot hold kept in the QUILLMAR file "
         "only.\n"},
        {"a name with blanks (shown with U+2423) stays in the note file only",
         notePair("my\xE2\x90\xA3"
                  "doc.txt",
                  "n") +
             notePair("a.txt", "a"),
         nullopt,
         notePair("my\xE2\x90\xA3"
                  "doc.txt",
                  "n") +
             notePair("a.txt", "a"),
         folderlyLine("A", "TXT", "a"),
         "C:\\PROJECTS: 1 name that the FOLDERLY file cannot hold kept in the QUILLMAR file "
         "only.\n",
         false},
        {"a record with an empty name is passed over and the reading goes on",
         notePair("a.txt", "1") + notePair("", "junk") + notePair("b.txt", "2"), nullopt,
         notePair("a.txt", "1") + notePair("", "junk") + notePair("b.txt", "2"),
         folderlyLine("A", "TXT", "1") + folderlyLine("B", "TXT", "2"), "", false},
        {"the rest of an overlong FOLDERLY line is passed over, never read as an entry",
         notePair("a.txt", ""),
         folderlyLine("A", "TXT", "one").substr(0, 79) + "  JUNK JUNK\r\n" +
             folderlyLine("B", "TXT", "two"),
         notePair("a.txt", "one") + notePair("b.txt", "two"),
         folderlyLine("A", "TXT", "one") + folderlyLine("B", "TXT", "two")},
        {"only a note file: its files become FOLDERLY lines, directories do not",
         notePair("a.txt", "hello") + notePair("[..]", "") + notePair("[sub]", "sub note"), nullopt,
         notePair("a.txt", "hello") + notePair("[..]", "") + notePair("[sub]", "sub note"),
         "A        TXT " + blanks(26) + "  hello" + blanks(33) + "\r\n"},
        {"only a note file that starts with a directory: an empty FOLDERLY file",
         notePair("[..]", "") + notePair("a.txt", "x"), nullopt,
         notePair("[..]", "") + notePair("a.txt", "x"), "", "", false},
        {"a long note is cut to 38 in the FOLDERLY line and kept whole in the note file",
         notePair("a.txt", kFifty), folderlyLine("A", "TXT", ""), notePair("a.txt", kFifty),
         folderlyLine("A", "TXT", kFifty.substr(0, 38))},
        {"two different notes: each file keeps its own", notePair("a.txt", "quill note"),
         folderlyLine("A", "TXT", "folderly note"), notePair("a.txt", "quill note"),
         folderlyLine("A", "TXT", "folderly note")},
        {"an empty note takes the other side's",
         notePair("a.txt", "") + notePair("b.txt", "from quill"),
         folderlyLine("A", "TXT", "from folderly") + folderlyLine("B", "TXT", ""),
         notePair("a.txt", "from folderly") + notePair("b.txt", "from quill"),
         folderlyLine("A", "TXT", "from folderly") + folderlyLine("B", "TXT", "from quill")},
        {"names match without case; FOLDERLY is written upper, the note file lower",
         notePair("README.TXT", "q"), folderlyLine("readme", "txt", "f"),
         notePair("readme.txt", "q"), folderlyLine("README", "TXT", "f")},
        {"entries of one side only are added at their place in merge order",
         notePair("a.txt", "A") + notePair("c.txt", "C") + notePair("[..]", "") +
             notePair("[src]", "s"),
         folderlyLine("B", "TXT", "B") + folderlyLine("D", "", "D"),
         notePair("a.txt", "A") + notePair("b.txt", "B") + notePair("c.txt", "C") +
             notePair("d", "D") + notePair("[..]", "") + notePair("[src]", "s"),
         folderlyLine("A", "TXT", "A") + folderlyLine("B", "TXT", "B") +
             folderlyLine("C", "TXT", "C") + folderlyLine("D", "", "D")},
        {"the FOLDERLY program's own field is carried through", notePair("a.txt", "x"),
         folderlyLine("A", "TXT", "", "12-03-91 10:00  4711 bytes"), notePair("a.txt", "x"),
         folderlyLine("A", "TXT", "x", "12-03-91 10:00  4711 bytes")},
        {"a last line without line end is merged like the others", notePair("a.txt", ""),
         folderlyLine("A", "TXT", "one") + "B        TXT " + blanks(26) + "  two",
         notePair("a.txt", "one") + notePair("b.txt", "two"),
         folderlyLine("A", "TXT", "one") + folderlyLine("B", "TXT", "two")},
        {"a Ctrl-Z ends the FOLDERLY data", notePair("a.txt", ""),
         folderlyLine("A", "TXT", "one") + "\x1a" + folderlyLine("B", "TXT", "lost"),
         notePair("a.txt", "one"), folderlyLine("A", "TXT", "one")},
        {"a line with a blank name field loses none of the lines after it", notePair("a.txt", ""),
         folderlyLine("A", "TXT", "one") + "\r\n" + folderlyLine("", "", "") +
             folderlyLine("B", "TXT", "two"),
         notePair("a.txt", "one") + notePair("b.txt", "two"),
         folderlyLine("A", "TXT", "one") + folderlyLine("B", "TXT", "two")},
        {"notes are bytes: CR and Ctrl-Z inside a note change nothing after it, and reach the "
         "FOLDERLY text as blanks",
         notePair("a.txt", "x\ry\x1az") + notePair("b.txt", "b"), nullopt,
         notePair("a.txt", "x\ry\x1az") + notePair("b.txt", "b"),
         folderlyLine("A", "TXT", "x y z") + folderlyLine("B", "TXT", "b")},
        {"a UTF-8 note is cut before a character, never inside it",
         notePair("a.txt", std::string(37, 'x') + "\xC3\xA9"), nullopt,
         notePair("a.txt", std::string(37, 'x') + "\xC3\xA9"),
         folderlyLine("A", "TXT", std::string(37, 'x'))},
        {"names too long for the FOLDERLY columns stay in the note file only",
         notePair("a-long-name.txt", "1") + notePair("b.html", "2") + notePair("c.tar.gz", "3") +
             notePair("d.txt", "4"),
         folderlyLine("E", "", "5"),
         notePair("a-long-name.txt", "1") + notePair("b.html", "2") + notePair("c.tar.gz", "3") +
             notePair("d.txt", "4") + notePair("e", "5"),
         folderlyLine("D", "TXT", "4") + folderlyLine("E", "", "5"),
         "C:\\PROJECTS: 3 names that the FOLDERLY file cannot hold kept in the QUILLMAR file "
         "only.\n"},
    };
}

TEST_F(MergatorTest, SynchronisesOneDirectory) {
    for (const SyncCase& c : syncCases()) {
        fs::remove_all(drive.path("PROJECTS"));
        drive.makeDirectory("PROJECTS");
        if (c.noteIn)
            drive.writeFile("PROJECTS/quillmar.dat", *c.noteIn);
        if (c.folderlyIn)
            drive.writeFile("PROJECTS/fold-PRO.dat", *c.folderlyIn);

        ProgramResult result = run({}, "PROJECTS");
        EXPECT_EQ(result.exitCode, 0) << c.what;
        EXPECT_EQ(result.out, "") << c.what;
        EXPECT_EQ(result.err, c.err) << c.what;
        EXPECT_EQ(drive.readFile("PROJECTS/quillmar.dat"), *c.noteOut) << c.what;
        EXPECT_EQ(drive.readFile("PROJECTS/fold-PRO.dat"), *c.folderlyOut) << c.what;
        EXPECT_EQ(namesIn(drive.path("PROJECTS")),
                  (std::vector<std::string>{"fold-PRO.dat", "quillmar.dat"}))
            << c.what;

        if (!c.settled)
            continue;
        // A second run finds the two files in agreement and changes nothing.
        result = run({}, "PROJECTS");
        EXPECT_EQ(result.exitCode, 0) << c.what;
        EXPECT_EQ(drive.readFile("PROJECTS/quillmar.dat"), *c.noteOut) << "again: " << c.what;
        EXPECT_EQ(drive.readFile("PROJECTS/fold-PRO.dat"), *c.folderlyOut) << "again: " << c.what;
    }
}

TEST_F(MergatorTest, FindsTheFilesWhereverTheDirectoryIsNamed) {
    struct Case {
        const char* argument;
        const char* where;     // host directory mergator runs in
        const char* directory; // host directory that holds the files
        const char* folderly;
    } cases[] = {
        {"C:\\", "", "", "fold----.dat"},
        {"C:\\WORK\\AB\\", "", "WORK/AB", "fold-AB-.dat"},
        {"C:\\WORK\\LETTERS", "", "WORK/LETTERS", "fold-LET.dat"},
        {"letters", "WORK", "WORK/LETTERS", "fold-let.dat"},
        {"", "WORK/AB", "WORK/AB", "fold-AB-.dat"},
    };
    for (const Case& c : cases) {
        fs::remove_all(drive.path("WORK"));
        fs::remove(drive.path("quillmar.dat"));
        fs::remove(drive.path("fold----.dat"));
        drive.makeDirectory("WORK/AB");
        drive.makeDirectory("WORK/LETTERS");
        std::string dir = c.directory[0] ? std::string(c.directory) + "/" : "";
        drive.writeFile(dir + "quillmar.dat", notePair("a.txt", "hello"));

        ProgramResult result =
            run(c.argument[0] ? std::vector<std::string>{c.argument} : std::vector<std::string>{},
                c.where);
        EXPECT_EQ(result.exitCode, 0) << c.argument << result.err;
        EXPECT_EQ(drive.readFile(dir + c.folderly), folderlyLine("A", "TXT", "hello"))
            << c.argument;
    }
}

TEST_F(MergatorTest, ReplacesFilesUnderTheSpellingTheyHave) {
    drive.makeDirectory("PROJECTS");
    drive.writeFile("PROJECTS/QUILLMAR.DAT", notePair("a.txt", ""));
    drive.writeFile("PROJECTS/FOLD-PRO.DAT", folderlyLine("A", "TXT", "note"));
    ProgramResult result = run({"c:\\projects"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(namesIn(drive.path("PROJECTS")),
              (std::vector<std::string>{"FOLD-PRO.DAT", "QUILLMAR.DAT"}));
    EXPECT_EQ(drive.readFile("PROJECTS/QUILLMAR.DAT"), notePair("a.txt", "note"));
}

TEST_F(MergatorTest, ADirectoryWithNeitherFileIsAFailure) {
    drive.makeDirectory("EMPTY");
    ProgramResult result = run({"C:\\EMPTY"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "Nothing to do\n");
    EXPECT_EQ(result.out, "Some files may not have been updated\n");
    EXPECT_TRUE(fs::is_empty(drive.path("EMPTY")));
}

TEST_F(MergatorTest, ANewFileThatCannotBeCreatedFailsTheDirectory) {
    drive.makeDirectory("PROJECTS/quillmar.new"); // in the way of the new note file
    drive.writeFile("PROJECTS/fold-PRO.dat", folderlyLine("A", "TXT", "note"));
    ProgramResult result = run({"C:\\PROJECTS"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "Cannot create new QUILLMAR file.\nmergator: " +
                              drive.path("PROJECTS/quillmar.new") + ": Is a directory\n");
    EXPECT_EQ(result.out, "Some files may not have been updated\n");
    EXPECT_FALSE(drive.exists("PROJECTS/quillmar.dat"));
    EXPECT_EQ(drive.readFile("PROJECTS/fold-PRO.dat"), folderlyLine("A", "TXT", "note"));
}

} // namespace
