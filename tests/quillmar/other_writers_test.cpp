// quillmar open on a directory while other programs change its notes.

#include "quillmar_fixture.h"

#include "dosfs/host_io.h"

#include <cerrno>
#include <fcntl.h>

namespace {

using OtherWriters = QuillmarTest;

// The save must merge. Only a.txt was edited here, so its note comes from the screen and the other
// two from the file as it stands now. Writing back the notes as loaded would restore "old b" and
// lose the note on c.txt. QUILLMAR.DAT gets a pair as well, being an entry of the directory
// itself.
TEST_F(OtherWriters, ASaveKeepsTheNotesAnotherProgramWroteMeanwhile) {
    for (const char* file : {"a.txt", "b.txt", "c.txt"})
        drive.writeFile(file, "x");
    drive.writeFile("QUILLMAR.DAT",
                    notePair("a.txt", "") + notePair("b.txt", "old b") + notePair("c.txt", ""));
    start();
    // quillnotes sets two other notes while quillmar shows the directory.
    drive.writeFile("QUILLMAR.DAT",
                    notePair("a.txt", "") + notePair("b.txt", "new b") + notePair("c.txt", "c"));
    screen->text("typed on a");
    idle();
    hangUp();
    EXPECT_EQ(drive.readFile("QUILLMAR.DAT"),
              notePair("a.txt", "typed on a") + notePair("b.txt", "new b") +
                  notePair("c.txt", "c") + notePair("QUILLMAR.DAT", ""));
}

// Three texts meet: "base" as loaded, "theirs" now in the file and "mine" on the screen. A
// question is due only because both sides differ from the base.
TEST_F(OtherWriters, ANoteChangedOnBothSidesIsTheUsersToChoose) {
    struct Case {
        const char* what;
        char32_t answer; // 0: no question, the program is closed without one
        std::string kept;
    } cases[] = {
        {"kept", U'y', "mine"},
        {"the other's taken", U'n', "theirs"},
        {"closing without questions keeps the user's", 0, "mine"},
    };
    for (const Case& c : cases) {
        drive.writeFile("a.txt", "x");
        drive.writeFile("b.txt", "x");
        std::string rest = notePair("b.txt", "") + notePair("QUILLMAR.DAT", "");
        drive.writeFile("QUILLMAR.DAT", notePair("a.txt", "base") + rest);
        start();
        // Written after the start, so the program still holds "base" as what it loaded.
        drive.writeFile("QUILLMAR.DAT", notePair("a.txt", "theirs") + rest);
        // The caret goes to the end of the note, and four Backspaces take away the four letters of
        // "base".
        screen->key(VK_END);
        screen->key(VK_BACK, 0);
        screen->key(VK_BACK, 0);
        screen->key(VK_BACK, 0);
        screen->key(VK_BACK, 0);
        screen->text("mine");
        if (c.answer) {
            screen->key(VK_DOWN); // the note is committed; a save asks when it runs
            idle();
            screen->key('F', drv::ModAlt);
            screen->character(U'd'); // Dir...: leaving the directory saves
            idle();
            EXPECT_NE(screenDump().find("theirs"), std::string::npos) << c.what << screenDump();
            screen->character(c.answer);
            idle();
            // Closes the Dir dialog, which opens once the save is settled.
            screen->key(VK_ESCAPE);
            idle();
        }
        testing::internal::CaptureStderr();
        hangUp();
        // Called in every case, because a capture must be ended before the next one can begin.
        // Only the case without a question checks the text.
        std::string told = testing::internal::GetCapturedStderr();
        EXPECT_EQ(drive.readFile("QUILLMAR.DAT"), notePair("a.txt", c.kept) + rest) << c.what;
        if (!c.answer) { // the other text is never lost unseen
            EXPECT_EQ(told, "quillmar: C:\\a.txt: another program's note was replaced by yours: "
                            "theirs\n");
        }
    }
}

} // namespace

namespace {

// The numbers run from 10 to 49, all of two digits, so the names sort in the order of i and entry
// 39 is f49.txt.
TEST_F(OtherWriters, AnotherProgramsChangeAppearsWhileTheDirectoryIsShown) {
    for (int i = 0; i < 40; ++i)
        drive.writeFile("f" + std::to_string(10 + i) + ".txt", "x");
    start();
    screen->key(VK_END, drv::ModCtrl); // the last entry, the listing scrolled
    screen->key(VK_UP);
    screen->key(VK_UP);
    // Goes on f47.txt, two above the last entry, and is never committed. The other program sets a
    // note for that same file, so the refresh has to pass over the entry being edited.
    screen->text("being typed");
    idle();
    int selected = state.currentIndex, top = state.topIndex;

    std::string notes;
    for (int i = 0; i < 40; ++i)
        notes +=
            notePair("f" + std::to_string(10 + i) + ".txt", "from elsewhere " + std::to_string(i));
    drive.writeFile("QUILLMAR.DAT", notes);
    // Lets the program's clock run two seconds, in which it notices the changed file without any
    // key.
    screen->passTime(2000);
    idle();
    EXPECT_EQ(state.currentIndex, selected);
    EXPECT_EQ(state.topIndex, top);
    // The local string hides the fixture's method of the same name, hence this->.
    std::vector<std::string> shown = this->notes();
    EXPECT_EQ(shown.at(39), "from elsewhere 39");
    EXPECT_NE(screenDump().find("from elsewhere 39"), std::string::npos) << screenDump();
    // The note being typed stays as typed, on the screen and when it is saved.
    EXPECT_NE(screenDump().find("being typed"), std::string::npos) << screenDump();
    hangUp();
    std::string saved = drive.readFile("QUILLMAR.DAT");
    EXPECT_NE(saved.find(std::string("being typed")), std::string::npos);
    EXPECT_NE(saved.find(std::string("from elsewhere 39")), std::string::npos);
}

} // namespace

namespace {

TEST_F(OtherWriters, ASaveClearsWhatAKilledWriterLeft) {
    drive.writeFile("a.txt", "x");
    drive.writeFile(".QUILLMAR.DAT.1a2b3c4d", "half written by a killed program");
    start();
    // Gives the program something to save, since it is the save that clears the leftover.
    screen->text("note");
    idle();
    hangUp();
    // The whole directory is compared, so a temporary file of this save's own would fail the test
    // too.
    EXPECT_EQ(namesIn(drive.root()), (std::vector<std::string>{"QUILLMAR.DAT", "a.txt"}));
}

} // namespace

namespace {

TEST_F(OtherWriters, ClosingWithoutQuestionsWhileTheQuestionIsOpenKeepsEveryNote) {
    drive.writeFile("a.txt", "x");
    drive.writeFile("b.txt", "x");
    drive.makeDirectory("sub");
    std::string rest =
        notePair("b.txt", "") + notePair("QUILLMAR.DAT", "") + notePair("[sub]", "s");
    drive.writeFile("QUILLMAR.DAT", notePair("a.txt", "base") + rest);
    start();
    drive.writeFile("QUILLMAR.DAT", notePair("a.txt", "theirs") + rest);
    screen->key(VK_END);
    // Appended to "base", so the note that must win is "base and mine".
    screen->text(" and mine");
    screen->key(VK_DOWN);
    screen->key('F', drv::ModAlt);
    screen->character(U'd'); // the save asks which note stays
    idle();
    // Asserted, because without the question on the screen the hang-up below would only test an
    // ordinary close. The open question then counts as answered for the user's note.
    ASSERT_NE(screenDump().find("theirs"), std::string::npos) << screenDump();
    testing::internal::CaptureStderr();
    hangUp();
    std::string told = testing::internal::GetCapturedStderr();
    EXPECT_EQ(drive.readFile("QUILLMAR.DAT"), notePair("a.txt", "base and mine") + rest);
    EXPECT_EQ(told, "quillmar: C:\\a.txt: another program's note was replaced by yours: theirs\n");
}

} // namespace

namespace {

// writeMeanwhile is a plain function, so its count and the drive it writes to have to stand
// outside the test.
int noteFileOpens = 0;
TempDrive* traced = nullptr;

// Another program writes the note file as the save, with no lock to hold, reads it.
void writeMeanwhile(const std::string& path, int flags) {
    // Counts only read-only opens of a path that ends in the note file's 12-character name. The
    // length is checked first, since size() - 12 would wrap round for a shorter path.
    if ((flags & O_ACCMODE) != O_RDONLY || path.size() < 12 ||
        path.compare(path.size() - 12, 12, "QUILLMAR.DAT") != 0)
        return;
    // Equality lets the other program write just once, so any later read finds the file settled.
    if (++noteFileOpens == 3) // the load, the look for questions, then the save's own read
        traced->writeFile("QUILLMAR.DAT", notePair("a.txt", "") + notePair("b.txt", "theirs") +
                                              notePair("QUILLMAR.DAT", ""));
}

TEST_F(OtherWriters, WithoutLocksASaveStillKeepsWhatAnotherProgramWrote) {
    drive.writeFile("a.txt", "x");
    drive.writeFile("b.txt", "x");
    drive.writeFile("QUILLMAR.DAT",
                    notePair("a.txt", "") + notePair("b.txt", "") + notePair("QUILLMAR.DAT", ""));
    hostio::armFault({hostio::Op::Flock, 1, ENOLCK, false}); // a file system without locks
    start();
    screen->text("mine");
    idle();
    // Stands for the load, which start() has done before the trace is set. The first read in
    // hangUp() then makes 2 and the second 3.
    noteFileOpens = 1;
    // Set before the trace is installed, because writeMeanwhile uses the pointer without a check.
    traced = &drive;
    hostio::setOpenTrace(writeMeanwhile);
    hangUp();
    // Removed before the result is read, as that opens the same file, and before the drive goes
    // away with the test.
    hostio::setOpenTrace(nullptr);
    hostio::clearFaults();
    EXPECT_EQ(drive.readFile("QUILLMAR.DAT"), notePair("a.txt", "mine") +
                                                  notePair("b.txt", "theirs") +
                                                  notePair("QUILLMAR.DAT", ""));
}

} // namespace
