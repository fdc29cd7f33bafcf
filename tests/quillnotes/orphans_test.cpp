/*
 * Tests the orphans command, which finds notes whose file or directory is no longer there and can
 * hand such a note to another entry. The fixture writes one directory with live, lost and doubled
 * records, and a second one below it for the recursive listing. The listing test only reads these,
 * while the attach test writes the note file again before each row and compares all its bytes
 * afterwards.
 */
#include "quillnotes_fixture.h"

namespace {

// A directory whose files were renamed by another program: gone.txt is now new.txt, and
// olddir is newdir.
class Orphans : public QuillnotesTest {
  protected:
    // new.txt and newdir have no record yet, so a note can be attached to them without --force.
    // kNotes is a member with an initializer, so it is already built when SetUp runs.
    void SetUp() override {
        touch({"work/kept.txt", "work/new.txt", "work/sub/now.txt"});
        drive.makeDirectory("work/newdir");
        drive.writeFile("work/QUILLMAR.DAT", kNotes);
        drive.writeFile("work/sub/QUILLMAR.DAT", noteFile({{"then.txt", "below"}}));
    }
    // Two records are expected in the listing of work: gone.txt and [olddir]. KEPT.TXT does not
    // count as lost, since it matches kept.txt without regard to case, and empty.txt is not
    // expected either, although no such file exists.
    const std::string kNotes = noteFile({{"gone.txt", "was here"},
                                         {"kept.txt", "still here"},
                                         {"KEPT.TXT", "a second record of kept.txt"},
                                         {"empty.txt", ""},
                                         {"[..]", ""},
                                         {"[olddir]", "a directory's note"},
                                         {"[sub]", "sub"}});
};

// A line is the directory, the record's name and its note, split by TABs; a directory's name keeps
// its brackets. With --dos the path is printed in the spelling on disk, C:\work\sub, even when
// typed in capitals.
TEST_F(Orphans, ListsTheNotesOfEntriesThatAreGone) {
    const std::string work = drive.path("work"), sub = drive.path("work/sub");
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> lines;
    } cases[] = {
        {{"orphans", "work"},
         {work + "\tgone.txt\twas here", work + "\t[olddir]\ta directory's note"}},
        {{"orphans", "-r", "work"},
         {work + "\tgone.txt\twas here", work + "\t[olddir]\ta directory's note",
          sub + "\tthen.txt\tbelow"}},
        {{"orphans", "--dos", "C:\\WORK\\SUB"}, {"C:\\work\\sub\tthen.txt\tbelow"}},
    };
    for (const Case& c : cases) {
        ProgramResult result = run(c.args);
        EXPECT_EQ(result.exitCode, 0) << c.args.back() << ": " << result.err;
        EXPECT_EQ(linesOf(result.out), c.lines) << c.args.back();
    }
}

// A moved note does not stay in the old record's place: new.txt goes after empty.txt, at the end
// of the files, and [newdir] between [..] and [sub]. With --force the note replaces that of
// kept.txt, the first of the two matching records, and KEPT.TXT stays as it was. The refused rows
// expect kNotes unchanged.
TEST_F(Orphans, AttachMovesANoteToTheEntryThatHoldsTheFileNow) {
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* says; // on standard error
        std::string after;
    } cases[] = {
        {{"gone.txt", "new.txt"},
         0,
         "",
         noteFile({{"kept.txt", "still here"},
                   {"KEPT.TXT", "a second record of kept.txt"},
                   {"empty.txt", ""},
                   {"new.txt", "was here"},
                   {"[..]", ""},
                   {"[olddir]", "a directory's note"},
                   {"[sub]", "sub"}})},
        {{"[olddir]", "newdir"},
         0,
         "",
         noteFile({{"gone.txt", "was here"},
                   {"kept.txt", "still here"},
                   {"KEPT.TXT", "a second record of kept.txt"},
                   {"empty.txt", ""},
                   {"[..]", ""},
                   {"[newdir]", "a directory's note"},
                   {"[sub]", "sub"}})},
        {{"GONE.TXT", "kept.txt"}, 1, "kept.txt: it has a note already", kNotes},
        {{"gone.txt", "kept.txt", "--force"},
         0,
         "",
         noteFile({{"kept.txt", "was here"},
                   {"KEPT.TXT", "a second record of kept.txt"},
                   {"empty.txt", ""},
                   {"[..]", ""},
                   {"[olddir]", "a directory's note"},
                   {"[sub]", "sub"}})},
        {{"kept.txt", "new.txt"}, 1, "kept.txt: its entry is there", kNotes},
        {{"nothing.txt", "new.txt"}, 1, "nothing.txt: no record of this name", kNotes},
        {{"gone.txt", "absent.txt"}, 1, "absent.txt: no such file or directory", kNotes},
        {{"gone.txt", "sub/now.txt"}, 1, "not a name of an entry", kNotes},
    };
    for (const Case& c : cases) {
        // Successful rows rewrite the file, so each row starts again from the full set of records.
        drive.writeFile("work/QUILLMAR.DAT", kNotes);
        std::vector<std::string> args{"orphans", "work", "--attach", c.args[0], c.args[1]};
        // The first two arguments are the record and the entry; whatever follows, such as --force,
        // is passed on at the end.
        args.insert(args.end(), c.args.begin() + 2, c.args.end());
        ProgramResult result = run(args);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.args[0] << ": " << result.err;
        EXPECT_NE(result.err.find(c.says), std::string::npos) << c.args[0] << ": " << result.err;
        EXPECT_EQ(drive.readFile("work/QUILLMAR.DAT"), c.after) << c.args[0];
    }
}

} // namespace
