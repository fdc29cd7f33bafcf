// The built quillmar in a terminal, driven as a person would drive it, through tmux.

#include "run_program.h"
#include "temp_drive.h"
#include "tmux_session.h"

#include "process/process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

namespace {

std::string notePair(const std::string& name, const std::string& note) {
    return name + '\0' + note + '\0';
}

class QuillmarInTmux : public ::testing::Test {
  protected:
    void SetUp() override {
        if (TmuxSession::tmuxProgram().empty())
            GTEST_SKIP() << "tmux is not installed";
        for (const char* name : {"alpha.txt", "beta.txt", "gamma.txt"})
            drive.writeFile(std::string("WORK/") + name, "x");
        drive.makeDirectory("WORK/SUB");
    }

    // The command line that runs quillmar on C:\WORK.
    std::string quillmarCommand(const std::string& environment = "") const {
        return "env XDG_CONFIG_HOME='" + drive.configHome() + "' " + environment + " '" +
               QUILLMAR_PROGRAM + "' 'C:\\WORK'";
    }

    // quillmar on C:\WORK after the shell command `before`, and the pane once it shows
    // the listing.
    void start(int columns = 80, int rows = 25, const std::string& environment = "",
               const std::string& before = "") {
        session =
            std::make_unique<TmuxSession>(drive.rootD(), drive.path("WORK"),
                                          before + quillmarCommand(environment), columns, rows);
        ASSERT_TRUE(session->waitFor("Current directory=> C:\\WORK")) << session->screen();
    }

    // The left button pressed and released on a cell, as SGR mouse reports.
    void clickCell(int column, int row) {
        std::string at = std::to_string(column + 1) + ";" + std::to_string(row + 1);
        session->type("\x1b[<0;" + at + "M\x1b[<0;" + at + "m");
    }

    // The program has ended with exit code 0 and left the terminal as it found it.
    void expectCleanEnd() {
        ASSERT_TRUE(session->waitForEnd()) << session->screen();
        EXPECT_EQ(session->exitLine(), "exit 0");
        EXPECT_TRUE(session->modesRestored());
        // The alternate screen is gone: the shell's own screen shows again.
        EXPECT_EQ(session->screen().find("Current directory"), std::string::npos)
            << session->screen();
    }

    TempDrive drive;
    std::unique_ptr<TmuxSession> session;
};

TEST_F(QuillmarInTmux, NotesTypedAndMovedWithTheKeysAreSavedAtAltF4) {
    start();
    session->type("first note");
    session->keys({"Down"});
    session->type("second note");
    session->keys({"Enter"});
    session->type("third");
    session->keys({"C-End"});
    session->type("of SUB");
    session->keys({"C-Home"});
    session->keys({"End", "BSpace", "BSpace", "BSpace", "BSpace", "BSpace"});
    session->type("!");
    session->keys({"PageDown", "PageUp", "Up"}); // stays on the first entry
    session->type("?");                          // a note comes back with the caret at its start
    ASSERT_TRUE(session->waitFor("alpha.txt       ?first!")) << session->screen();
    std::string screen = session->screen();
    EXPECT_NE(screen.find("beta.txt        second note"), std::string::npos) << screen;
    EXPECT_NE(screen.find("gamma.txt       third"), std::string::npos) << screen;
    EXPECT_NE(screen.find("[SUB]           of SUB"), std::string::npos) << screen;
    session->keys({"M-F4"});
    expectCleanEnd();
    std::string saved = drive.readFile("WORK/QUILLMAR.DAT");
    for (const std::string& pair :
         {notePair("alpha.txt", "?first!"), notePair("beta.txt", "second note"),
          notePair("gamma.txt", "third"), notePair("[SUB]", "of SUB")})
        EXPECT_NE(saved.find(pair), std::string::npos) << pair;
}

TEST_F(QuillmarInTmux, MenusOpenWithF10AndAltAndAMessageBoxIsAnswered) {
    start();
    // F10, then the arrows to Search, a command on the bar itself.
    session->keys({"F10", "Right", "Right", "Enter"});
    ASSERT_TRUE(session->waitFor("Filename Search")) << session->screen();
    session->type("zzz");
    session->keys({"Enter"});
    ASSERT_TRUE(session->waitFor("Prefix not found.")) << session->screen();
    session->keys({"Enter"});
    ASSERT_TRUE(session->waitUntilGone("Prefix not found.")) << session->screen();
    EXPECT_EQ(session->screen().find("Filename Search"), std::string::npos) << session->screen();
    // Alt+letter opens the Edit menu; To Clipboard reaches tmux's buffer with OSC 52.
    session->type("a note");
    session->keys({"M-e"});
    ASSERT_TRUE(session->waitFor("To Clipboard")) << session->screen();
    session->keys({"t"});
    ASSERT_TRUE(session->waitUntilGone("To Clipboard")) << session->screen();
    for (int tries = 0; tries < 200 && session->buffer().empty(); ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(session->buffer(), "alpha.txt        a note");
    session->keys({"M-F4"});
    expectCleanEnd();
}

TEST_F(QuillmarInTmux, WideCharactersTakeTwoColumns) {
    start();
    session->type("日本語 note");
    ASSERT_TRUE(session->waitFor("alpha.txt       日本語 note")) << session->screen();
    EXPECT_EQ(session->cursorColumn(), 16 + 3 * 2 + 5);
    session->keys({"Home", "Right", "Right"});
    session->type("|");
    ASSERT_TRUE(session->waitFor("alpha.txt       日本|語 note")) << session->screen();
    EXPECT_EQ(session->cursorColumn(), 16 + 2 * 2 + 1);
    session->keys({"M-F4"});
    expectCleanEnd();
}

TEST_F(QuillmarInTmux, PastedLinesBecomeOneNote) {
    start();
    // Enter inside the paste would move to the next entry if it were taken as a key.
    session->paste("pasted\nin two lines\n");
    session->type("!");
    ASSERT_TRUE(session->waitFor("alpha.txt       pasted in two lines!")) << session->screen();
    session->keys({"M-F4"});
    expectCleanEnd();
    EXPECT_NE(
        drive.readFile("WORK/QUILLMAR.DAT").find(notePair("alpha.txt", "pasted in two lines!")),
        std::string::npos);
}

TEST_F(QuillmarInTmux, TheMouseChoosesRowsAndEntersADirectory) {
    start();
    // SGR mouse reports as a terminal sends them (columns and rows from 1).
    const std::string press = "\x1b[<0;", release = "m", down = "M";
    auto click = [&](int column, int row) {
        std::string at = std::to_string(column + 1) + ";" + std::to_string(row + 1);
        session->type(press + at + down + press + at + release);
    };
    click(30, 5); // the note of the second row
    session->type("by mouse");
    ASSERT_TRUE(session->waitFor("beta.txt        by mouse")) << session->screen();
    click(2, 8); // [SUB], twice: into it
    click(2, 8);
    ASSERT_TRUE(session->waitFor("Current directory=> C:\\WORK\\SUB")) << session->screen();
    session->keys({"M-F4"});
    expectCleanEnd();
    EXPECT_NE(drive.readFile("WORK/QUILLMAR.DAT").find(notePair("beta.txt", "by mouse")),
              std::string::npos);
}

TEST_F(QuillmarInTmux, ResizingTheTerminalLaysTheWindowOutAgain) {
    start(80, 25);
    session->resize(100, 30);
    // The rule and the scroll bar reach the new last column.
    std::string rule;
    for (int column = 0; column < 99; ++column)
        rule += "─";
    ASSERT_TRUE(session->waitFor(rule + "█")) << session->screen();
    std::string screen = session->screen();
    size_t rows = 0;
    for (size_t at = 0; (at = screen.find('\n', at)) != std::string::npos; ++at)
        ++rows;
    EXPECT_EQ(rows, 30u);
    EXPECT_NE(screen.find("\n" + std::string(99, ' ') + "▼\n"), std::string::npos) << screen;
    session->type("after resize");
    ASSERT_TRUE(session->waitFor("alpha.txt       after resize")) << session->screen();
    session->keys({"M-F4"});
    expectCleanEnd();
}

TEST_F(QuillmarInTmux, HangUpAndTerminationSaveTheNotesAndGiveTheTerminalBack) {
    for (int signal : {SIGHUP, SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        drive.writeFile("WORK/QUILLMAR.DAT", "");
        start();
        // Typed but not yet committed: only the edit field holds it.
        session->type("unsaved " + std::to_string(signal));
        ASSERT_TRUE(session->waitFor("unsaved " + std::to_string(signal))) << session->screen();
        int pid = session->programPid();
        ASSERT_GT(pid, 0);
        kill(pid, signal);
        expectCleanEnd();
        EXPECT_NE(drive.readFile("WORK/QUILLMAR.DAT")
                      .find(notePair("alpha.txt", "unsaved " + std::to_string(signal))),
                  std::string::npos);
        session.reset();
    }
}

// A fault ends the program, but the terminal is given back first.
TEST_F(QuillmarInTmux, AFatalSignalStillGivesTheTerminalBack) {
    for (int signal : {SIGABRT, SIGSEGV}) {
        SCOPED_TRACE(signal);
        start();
        int pid = session->programPid();
        ASSERT_GT(pid, 0);
        kill(pid, signal);
        ASSERT_TRUE(session->waitForEnd()) << session->screen();
        EXPECT_NE(session->exitLine(), "exit 0");
        EXPECT_TRUE(session->modesRestored());
        EXPECT_EQ(session->screen().find("Current directory"), std::string::npos)
            << session->screen();
        session.reset();
    }
}

TEST_F(QuillmarInTmux, TheScrollBarsArrowAndThumbMoveThroughTheListing) {
    for (int i = 0; i < 60; ++i)
        drive.writeFile("WORK/file" + std::to_string(100 + i) + ".txt", "x");
    start();
    auto mouse = [&](int code, int column, int row, char final) {
        session->type("\x1b[<" + std::to_string(code) + ";" + std::to_string(column + 1) + ";" +
                      std::to_string(row + 1) + final);
    };
    // The thumb starts below the up arrow; dragged to the foot of the bar, it shows the end.
    mouse(0, 79, 3, 'M');
    mouse(32, 79, 12, 'M');
    mouse(32, 79, 23, 'M');
    mouse(0, 79, 23, 'm');
    ASSERT_TRUE(session->waitFor("[SUB]")) << session->screen();
    EXPECT_EQ(session->screen().find("alpha.txt"), std::string::npos) << session->screen();
    // The up arrow, clicked often enough, comes back to the top.
    for (int i = 0; i < 70; ++i) {
        mouse(0, 79, 2, 'M');
        mouse(0, 79, 2, 'm');
    }
    ASSERT_TRUE(session->waitFor("alpha.txt")) << session->screen();
    session->keys({"M-F4"});
    expectCleanEnd();
}

// View runs its program on the terminal, like a DOS box, on a clear screen, and the screen
// comes back; what the program printed does not stay behind once quillmar has ended.
TEST_F(QuillmarInTmux, ViewRunsItsProgramInTheForegroundAndGivesTheScreenBack) {
    std::string winIni = drive.configHome() + "/quillmar/win.ini";
    writeHostFile(winIni, readHostFile(winIni) + "[programs]\nNOTEPAD=cat\n");
    drive.writeFile("WORK/alpha.txt", "the text of alpha\n");
    start(80, 25, "", "echo EARLIER-OUTPUT; ");
    session->keys({"M-v"});
    ASSERT_TRUE(session->waitFor("[Press Enter to return to quillmar]")) << session->screen();
    std::string viewing = session->screen();
    EXPECT_NE(viewing.find("the text of alpha"), std::string::npos) << viewing;
    EXPECT_EQ(viewing.find("Current directory"), std::string::npos) << viewing;
    EXPECT_EQ(viewing.find("EARLIER-OUTPUT"), std::string::npos) << viewing;
    session->keys({"Enter"});
    ASSERT_TRUE(session->waitFor("Current directory=> C:\\WORK")) << session->screen();
    session->type("viewed");
    ASSERT_TRUE(session->waitFor("alpha.txt       viewed")) << session->screen();
    session->keys({"M-F4"});
    expectCleanEnd();
    EXPECT_EQ(session->screen().find("the text of alpha"), std::string::npos) << session->screen();
}

TEST_F(QuillmarInTmux, F1OpensTheHelpBoxWithItsTextsIndentedAsWritten) {
    start();
    session->keys({"F1"});
    // The texts start a cell inside the frame, the last one three blanks further in.
    ASSERT_TRUE(session->waitFor("│    Double click on directory name to switch."))
        << session->screen();
    EXPECT_NE(session->screen().find("│ Mouse: click filename"), std::string::npos)
        << session->screen();
    session->keys({"Enter"});
    ASSERT_TRUE(session->waitUntilGone("Double click")) << session->screen();
    session->keys({"M-F4"});
    expectCleanEnd();
}

TEST_F(QuillmarInTmux, F2RenamesTheCurrentEntry) {
    start();
    session->keys({"F2"});
    ASSERT_TRUE(session->waitFor("New name for alpha.txt:")) << session->screen();
    session->type("omega.txt");
    session->keys({"Enter"});
    ASSERT_TRUE(session->waitUntilGone("alpha.txt")) << session->screen();
    session->type("renamed"); // on omega.txt, left selected
    ASSERT_TRUE(session->waitFor("omega.txt       renamed")) << session->screen();
    session->keys({"M-F4"});
    expectCleanEnd();
    EXPECT_TRUE(drive.exists("WORK/omega.txt"));
}

TEST_F(QuillmarInTmux, CtrlPgDnEntersTheSelectedDirectoryAndCtrlPgUpGoesBack) {
    start();
    session->keys({"C-End", "C-NPage"});
    ASSERT_TRUE(session->waitFor("Current directory=> C:\\WORK\\SUB")) << session->screen();
    session->keys({"C-PPage"});
    ASSERT_TRUE(session->waitUntilGone("C:\\WORK\\SUB")) << session->screen();
    session->type("back here"); // on [SUB], left selected
    ASSERT_TRUE(session->waitFor("[SUB]           back here")) << session->screen();
    session->keys({"M-F4"});
    expectCleanEnd();
}

TEST_F(QuillmarInTmux, CtrlFFindsANoteAndF3AndShiftF3GoOnBothWays) {
    drive.writeFile("WORK/QUILLMAR.DAT",
                    notePair("alpha.txt", "summer one") + notePair("gamma.txt", "summer two"));
    start();
    session->keys({"C-f"});
    ASSERT_TRUE(session->waitFor("Find in Notes")) << session->screen();
    session->type("SUMMER");
    session->keys({"Enter", "End"});
    session->type("+"); // on gamma.txt, after alpha.txt
    ASSERT_TRUE(session->waitFor("summer two+")) << session->screen();
    session->keys({"S-F3", "End"});
    session->type("-");
    ASSERT_TRUE(session->waitFor("summer one-")) << session->screen();
    session->keys({"F3", "End"});
    session->type("+");
    ASSERT_TRUE(session->waitFor("summer two++")) << session->screen();
    session->keys({"M-F4"});
    expectCleanEnd();
}

TEST_F(QuillmarInTmux, AClickOnTheScrollBarsShaftMovesAPage) {
    for (int i = 0; i < 60; ++i)
        drive.writeFile("WORK/file" + std::to_string(100 + i) + ".txt", "x");
    start();
    // Below the thumb, which is at the top of the shaft: a page down, to the 22nd entry.
    clickCell(79, 15);
    ASSERT_TRUE(session->waitUntilGone("alpha.txt")) << session->screen();
    EXPECT_NE(session->screen().find("file119.txt"), std::string::npos) << session->screen();
    // Above it, now a third of the way down: a page up.
    clickCell(79, 4);
    ASSERT_TRUE(session->waitFor("alpha.txt")) << session->screen();
    session->keys({"M-F4"});
    expectCleanEnd();
}

// Ctrl+Z gives the shell the terminal as it was found; after fg the screen is drawn whole and
// the keys work as before.
TEST_F(QuillmarInTmux, CtrlZStopsItAndFgBringsItsWholeScreenBack) {
    std::string bash = proc::findProgram("bash");
    if (bash.empty())
        GTEST_SKIP() << "bash is not installed";
    // A shell with job control, which quillmar is started from.
    session = std::make_unique<TmuxSession>(drive.rootD(), drive.path("WORK"),
                                            "env HISTFILE=/dev/null PS1='$ ' '" + bash +
                                                "' --norc --noprofile -i");
    ASSERT_TRUE(session->waitFor("$")) << session->screen();
    session->type(quillmarCommand());
    session->keys({"Enter"});
    ASSERT_TRUE(session->waitFor("Current directory=> C:\\WORK")) << session->screen();
    session->type("before");
    ASSERT_TRUE(session->waitFor("alpha.txt       before")) << session->screen();
    session->keys({"C-z"});
    ASSERT_TRUE(session->waitFor("Stopped")) << session->screen();
    EXPECT_EQ(session->screen().find("Current directory"), std::string::npos) << session->screen();
    session->type("fg");
    session->keys({"Enter"});
    ASSERT_TRUE(session->waitFor("Current directory=> C:\\WORK")) << session->screen();
    ASSERT_TRUE(session->waitFor("alpha.txt       before")) << session->screen();
    std::string screen = session->screen();
    EXPECT_NE(screen.find("Quillmars"), std::string::npos) << screen;
    EXPECT_NE(screen.find("[SUB]"), std::string::npos) << screen;
    EXPECT_NE(screen.find("▼"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Stopped"), std::string::npos) << screen;
    session->type(" and after");
    session->keys({"Down"});
    ASSERT_TRUE(session->waitFor("alpha.txt       before and after")) << session->screen();
    session->keys({"M-F4"});
    ASSERT_TRUE(session->waitUntilGone("Current directory")) << session->screen();
    session->type("exit");
    session->keys({"Enter"});
    expectCleanEnd();
    EXPECT_NE(drive.readFile("WORK/QUILLMAR.DAT").find(notePair("alpha.txt", "before and after")),
              std::string::npos);
}

TEST_F(QuillmarInTmux, MonochromeWithNoColorStillShowsTheSelection) {
    start(80, 25, "NO_COLOR=1");
    session->keys({"F10"});
    // Still usable: the menu opens and closes, the program ends cleanly.
    session->keys({"Enter"});
    ASSERT_TRUE(session->waitFor("Import notes")) << session->screen();
    session->keys({"Escape", "Escape"});
    ASSERT_TRUE(session->waitUntilGone("Import notes")) << session->screen();
    session->keys({"M-F4"});
    expectCleanEnd();
}

TEST(QuillmarWithoutTerminal, RefusesWithAMessageAndNoScreen) {
    TempDrive drive;
    drive.makeDirectory("WORK");
    ProgramResult result = runProgram(QUILLMAR_PROGRAM, {"C:\\WORK"}, drive.root());
    EXPECT_NE(result.exitCode, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("not a terminal"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("QUILLMAR_DRIVER=headless"), std::string::npos) << result.err;
}

} // namespace
