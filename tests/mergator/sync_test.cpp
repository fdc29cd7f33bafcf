/*
 * Runs mergator on a scratch drive and compares its exit code, its two output streams and the
 * bytes of quillmar.dat and the fold file with what a case expects. Each test builds its
 * directories through drive, starts the program with run and then reads the files back. The cases
 * of a loop share one drive, so each pass wipes what the last one left before it writes its own
 * input.
 */
#include "mergator_fixture.h"

#include <filesystem>
#include <optional>

namespace fs = std::filesystem;

namespace {

using std::nullopt;
using Bytes = std::optional<std::string>;

// Spells out a line's padding: in the "hello" case name and extension take 13 columns with their
// blanks, 26 and 2 more follow, and the note fills 5 + 33 = 38, so the line is 79 characters
// before its CR LF.
std::string blanks(size_t n) {
    return std::string(n, ' ');
}

// Each digit is its position modulo ten, so a cut shows where it fell: the first 38 characters end
// in 8.
const std::string kFifty = "12345678901234567890123456789012345678901234567890";

struct SyncCase {
    const char* what;
    // nullopt means the file is not there before the run, which differs from an empty file.
    Bytes noteIn, folderlyIn;
    // Must hold a value in every case, as the test dereferences both without looking.
    Bytes noteOut, folderlyOut; // what the directory holds afterwards
    const char* err = "";
    bool settled = true; // a second run changes nothing
};

// The merge itself is tested in memory with notefiles; these are the ways a directory's files
// reach it and come back from it.
std::vector<SyncCase> syncCases() {
    // Names change case on the way across: README becomes readme in the note file, a.txt becomes A
    // TXT in the FOLDERLY file. In the paired case the notes disagree (qa1 against first), yet
    // neither file takes over the other's text.
    return {
        // The copy keeps the FOLDERLY file's order; the next run's merge puts both files
        // into its own.
        {"only a FOLDERLY file: a note file is made from it, ending in [..]", nullopt,
         folderlyLine("README", "", "first note") + folderlyLine("NOTES", "TXT", "second note"),
         notePair("readme", "first note") + notePair("notes.txt", "second note") +
             notePair("[..]", ""),
         folderlyLine("README", "", "first note") + folderlyLine("NOTES", "TXT", "second note"), "",
         false},
        {"only a note file: its files become FOLDERLY lines, directories do not",
         notePair("a.txt", "hello") + notePair("[..]", "") + notePair("[sub]", "sub note"), nullopt,
         notePair("a.txt", "hello") + notePair("[..]", "") + notePair("[sub]", "sub note"),
         "A        TXT " + blanks(26) + "  hello" + blanks(33) + "\r\n"},
        {"both files: every record of an entry is kept, the k-th paired with the k-th",
         notePair("a.txt", "qa1") + notePair("a.txt", "qa2"),
         folderlyLine("A", "TXT", "first", "F1") + folderlyLine("A", "TXT", "second", "F2"),
         notePair("a.txt", "qa1") + notePair("a.txt", "qa2"),
         folderlyLine("A", "TXT", "first", "F1") + folderlyLine("A", "TXT", "second", "F2")},
        {"a name the FOLDERLY columns cannot hold stays in the note file only, and is told",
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
        {"a long note is cut to 38 in the FOLDERLY line and kept whole in the note file",
         notePair("a.txt", kFifty), folderlyLine("A", "TXT", ""), notePair("a.txt", kFifty),
         folderlyLine("A", "TXT", kFifty.substr(0, 38))},
    };
}

TEST_F(MergatorTest, SynchronisesOneDirectory) {
    for (const SyncCase& c : syncCases()) {
        // Both files of the last case must go, or a nullopt input would find a file left over.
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
        // The complete listing also shows that no temporary or backup name stays behind.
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
    // The FOLDERLY name comes from the last component as the run knows it: AB is padded to AB-,
    // the root has none and gives ----, and letters typed in lower case gives fold-let.dat
    // although the directory is LETTERS.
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
        // The root case leaves its two files beside WORK, so these are removed by name; fs::remove
        // accepts a missing file.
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
    // The empty note forces a rewrite: the merge takes "note" from the FOLDERLY line, so the
    // capitals are tested on a file that is really replaced.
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
    // Both names are reported as they would be made: EMPTY gives its first three characters, EMP.
    EXPECT_EQ(result.err,
              "Nothing to do\n(looked for quillmar.dat and fold-EMP.dat in C:\\EMPTY)\n");
    EXPECT_EQ(result.out, "Some files may not have been updated\n");
    EXPECT_TRUE(fs::is_empty(drive.path("EMPTY")));
}

// A file that cannot be written is named as the user knows it, never by its temporary;
// "Cannot create" is said only of a new file that could not be made.
TEST_F(MergatorTest, AFileThatCannotBeWrittenIsNamedAndNothingChanges) {
    // The first name does not fit the FOLDERLY columns, which on success brings a message about
    // it. The expected errors lack that message, so a failed run must not print it.
    const std::string note = notePair("my\xE2\x90\xA3"
                                      "doc.txt",
                                      "n") +
                             notePair("a.txt", "x");
    struct Case {
        const char* what;
        // Handed to the program in QUILLMAR_FAULTS; empty leaves the variable out.
        const char* fault;
        bool newInTheWay; // a directory quillmar.new where the new note file goes
        std::string err;
    } cases[] = {
        {"a directory where the new note file goes", "", true,
         "Cannot create new QUILLMAR file.\nmergator: quillmar.dat in C:\\PROJECTS: "
         "quillmar.new is a directory\n"},
        {"the new file cannot be made", "open:3:ENOSPC", false,
         "Cannot create new FOLDERLY file.\nmergator: fold-PRO.dat in C:\\PROJECTS: No space "
         "left on device\n"},
        {"a full disk", "write:1:ENOSPC", false,
         "mergator: fold-PRO.dat in C:\\PROJECTS: No space left on device\n"},
        {"a short write", "write:1:short", false,
         "mergator: fold-PRO.dat in C:\\PROJECTS: No space left on device\n"},
        {"a sync that fails", "fsync:1:EIO", false,
         "mergator: fold-PRO.dat in C:\\PROJECTS: Input/output error\n"},
        {"a rename that fails", "rename:1:EIO", false,
         "mergator: fold-PRO.dat in C:\\PROJECTS: Input/output error\n"},
    };
    for (const Case& c : cases) {
        fs::remove_all(drive.path("PROJECTS"));
        drive.writeFile("PROJECTS/quillmar.dat", note);
        // An existing FOLDERLY file with an entry the note file lacks makes the merge rewrite the
        // note file. With the note file alone only a FOLDERLY file would be made, and the
        // directory named quillmar.new would not be in the way.
        if (c.newInTheWay) {
            drive.makeDirectory("PROJECTS/quillmar.new");
            drive.writeFile("PROJECTS/fold-PRO.dat", folderlyLine("B", "TXT", "note"));
        }
        std::vector<std::string> environment;
        if (c.fault[0])
            environment.push_back(std::string("QUILLMAR_FAULTS=") + c.fault);
        ProgramResult result = run({"C:\\PROJECTS"}, "", environment);
        EXPECT_EQ(result.exitCode, 1) << c.what;
        EXPECT_EQ(result.err, c.err) << c.what;
        EXPECT_EQ(result.out, "Some files may not have been updated\n") << c.what;
        EXPECT_EQ(drive.readFile("PROJECTS/quillmar.dat"), note) << c.what;
        // No FOLDERLY file existed in the fault cases, so after the failure there must be none,
        // not even a partly written one.
        if (c.newInTheWay)
            EXPECT_EQ(drive.readFile("PROJECTS/fold-PRO.dat"), folderlyLine("B", "TXT", "note"))
                << c.what;
        else
            EXPECT_FALSE(drive.exists("PROJECTS/fold-PRO.dat")) << c.what;
    }
}

} // namespace
