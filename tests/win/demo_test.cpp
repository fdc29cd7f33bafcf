// The small program built from the window system's services (a window with a list box, an
// edit field on the current row, a menu and a dialog), driven headless in this process and
// run as a whole process in the scripted mode.

#include "demo/demo.h"
#include "run_program.h"
#include "support.h"
#include "temp_drive.h"

#include <gtest/gtest.h>

namespace {

// Runs the demo on the headless screen in this process. Each test begins with the window up and
// the program waiting for input, since run() returns only then.
class DemoTest : public ::testing::Test {
  protected:
    void SetUp() override {
        screen.run([] {
            // WinMain takes a writable string. It lives in the lambda, on the program's own stack,
            // for as long as WinMain runs.
            char commandLine[] = "";
            return WinMain(reinterpret_cast<HINSTANCE>(1), nullptr, commandLine, SW_SHOWNORMAL);
        });
    }
    // Declared before the screen so that it is destroyed after it: a program still running is
    // ended first and can save its notes while the directory exists.
    TempDrive drive;
    drv::HeadlessDriver screen;
};

// Input is only queued by text() and key(); runUntilIdle() has the program work through it, so the
// checks come after that.
TEST_F(DemoTest, TypingAndEnterCommitTheNoteAndMoveTheFieldToTheNextRow) {
    screen.text("hello");
    screen.key(VK_RETURN);
    screen.text("world");
    screen.runUntilIdle();
    EXPECT_STREQ(demo::note(0), "hello");
    EXPECT_EQ(demo::current(), 1);
    std::vector<std::string> rows = screen.screenText();
    // The title, the menu bar and the two header rows take rows 0 to 3, so note 0 stands in row 4.
    EXPECT_EQ(rows[4],
              "FILE01.TXT      hello                                                          ░");
    EXPECT_EQ(rows[5].substr(0, 21), "FILE02.TXT      world");
    // The list is kNoteColumn - 2 = 14 columns wide, and the highlight covers just that.
    EXPECT_EQ(screen.attributeText()[5].substr(0, 14), std::string(14, 'H'));
    EXPECT_TRUE(screen.caretVisible());
    EXPECT_EQ(screen.caretRow(), 5);
    // The notes begin in column 16, and "world" puts the caret 5 further on.
    EXPECT_EQ(screen.caretColumn(), 16 + 5);
}

TEST_F(DemoTest, AClickOnAListLineMakesItCurrentWithTheCaretInItsNote) {
    screen.click(3, 10);
    screen.text("x");
    screen.runUntilIdle();
    // Screen row 10 less the 4 rows above the list gives index 6.
    EXPECT_EQ(demo::current(), 6);
    EXPECT_EQ(screen.caretRow(), 10);
    EXPECT_EQ(screen.caretColumn(), 17);
}

TEST_F(DemoTest, CopyEnablesPasteInTheMenu) {
    HMENU menu = GetMenu(demo::mainWindow());
    EXPECT_EQ(GetMenuState(menu, 2100, MF_BYCOMMAND) & MF_GRAYED, UINT(MF_GRAYED));
    screen.text("copied");
    screen.key('E', drv::ModAlt);
    screen.character(U'p'); // grayed: refused, the menu stays open
    screen.character(U'c');
    // Copy leaves the current row alone, so Down is needed to show that Paste fills another note,
    // index 1.
    screen.key(VK_DOWN);
    screen.key('E', drv::ModAlt);
    screen.character(U'p');
    screen.runUntilIdle();
    EXPECT_EQ(GetMenuState(menu, 2100, MF_BYCOMMAND) & MF_GRAYED, 0u);
    EXPECT_STREQ(demo::note(1), "copied");
}

// Follows one successful search and one that fails, and checks that the failure leaves the current
// note where it was.
TEST_F(DemoTest, TheSearchDialogFindsAPrefixAndScrollsAsFarAsTheListGoes) {
    screen.key('S', drv::ModAlt);
    screen.runUntilIdle();
    EXPECT_NE(screen.screenString().find("Find"), std::string::npos);
    // A modal dialog disables its owner while it is open.
    EXPECT_FALSE(IsWindowEnabled(demo::mainWindow()));
    screen.text("file2");
    screen.key(VK_RETURN);
    screen.runUntilIdle();
    // FILE20.TXT is the first name beginning with "file2", and names count from 1, so its index is
    // 19.
    EXPECT_EQ(demo::current(), 19);
    EXPECT_TRUE(IsWindowEnabled(demo::mainWindow()));
    std::vector<std::string> rows = screen.screenText();
    EXPECT_EQ(rows[4].substr(0, 10), "FILE10.TXT"); // 30 lines, 21 rows: the top stops at 9
    // Index 19 with the top at 9 is the list's eleventh line, 10 below row 4.
    EXPECT_EQ(screen.caretRow(), 4 + 10);
    screen.key('S', drv::ModAlt);
    screen.text("nothing");
    screen.key(VK_RETURN);
    screen.runUntilIdle();
    EXPECT_NE(screen.screenString().find("Prefix not found."), std::string::npos);
    // The demo passes no caption, and a message box then calls itself "Error".
    EXPECT_NE(screen.screenString().find("Error"), std::string::npos);
    screen.key(VK_RETURN);
    screen.runUntilIdle();
    EXPECT_EQ(screen.screenString().find("Prefix not found."), std::string::npos);
    EXPECT_EQ(demo::current(), 19);
}

TEST_F(DemoTest, ClosingAsksAndAHangUpDoesNot) {
    screen.text("note");
    screen.key(VK_F4, drv::ModAlt);
    screen.runUntilIdle();
    EXPECT_NE(screen.screenString().find("Save the notes?"), std::string::npos);
    // Answers Yes by its letter; the window then closes, and WM_DESTROY writes the file and ends
    // the message loop.
    screen.character(U'y');
    screen.runUntilIdle();
    EXPECT_TRUE(screen.programEnded());
    // The first line of the file is note 0 with its line end, 5 characters in all.
    EXPECT_EQ(drive.readFile(demo::kNotesFile).substr(0, 5), "note\n");
}

// The hang-up has to get through the open Find dialog's own message loop as well as the main one,
// and the text still in the edit field must reach the file.
TEST_F(DemoTest, AHangUpClosesWithoutQuestionsAndSavesTheNotes) {
    screen.text("kept");
    screen.key('S', drv::ModAlt); // a dialog is open when the terminal goes
    screen.runUntilIdle();
    screen.hangUp();
    screen.runUntilIdle();
    EXPECT_TRUE(screen.programEnded());
    // The value given to PostQuitMessage comes back as WinMain's result.
    EXPECT_EQ(screen.exitCode(), 0);
    EXPECT_EQ(drive.readFile(demo::kNotesFile).substr(0, 5), "kept\n");
}

// Runs the demo as a separate process, with the driver, the script and the screen file named in
// its environment. The child shares this drive through XDG_CONFIG_HOME and starts in the root of
// C, so the test finds DEMO.DAT there afterwards.
class ScriptedTest : public ::testing::Test {
  protected:
    ProgramResult run(const std::string& script) {
        writeHostFile(drive.path("input.txt"), script);
        return runProgram(WIN_DEMO_PATH, {"from the command line"}, drive.root(),
                          {"QUILLMAR_DRIVER=headless", "QUILLMAR_INPUT=" + drive.path("input.txt"),
                           "QUILLMAR_SCREEN=" + drive.path("screen.txt"),
                           "XDG_CONFIG_HOME=" + drive.configHome()});
    }
    TempDrive drive;
};

TEST_F(ScriptedTest, TheWholeProgramRunsFromAScriptAndWritesItsScreens) {
    // The command line becomes note 0, and End puts the caret behind it so that ", typed" is
    // appended.
    ProgramResult result = run("# a note, the next row, and a search\n"
                               "key End\n"
                               "text , typed\n"
                               "key Enter\n"
                               "text second\n"
                               "size 60 12\n"
                               "screen\n"
                               "key Alt+S\n"
                               "text file1\n"
                               "wait 100\n"
                               "key Enter\n"
                               "attributes\n");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    std::string screens = drive.readFile("screen.txt");
    // Of 12 rows, 4 go to the title, the menu and the header, which leaves FILE01 to FILE08.
    EXPECT_EQ(screens.substr(0, screens.find("--- attributes")),
              "--- screen 1 (60x12) ---\n"
              "[-]                         Demo\n"
              "  File  Edit  Search  Options\n"
              "                  Demo notes    30 entries                 ▲\n"
              "───────────────────────────────────────────────────────────█\n"
              "FILE01.TXT      from the command line, typed               ░\n"
              "FILE02.TXT      second                                     ░\n"
              "FILE03.TXT                                                 ░\n"
              "FILE04.TXT                                                 ░\n"
              "FILE05.TXT                                                 ░\n"
              "FILE06.TXT                                                 ░\n"
              "FILE07.TXT                                                 ░\n"
              "FILE08.TXT                                                 ▼\n");
    // Screens and attribute dumps share one count, so the dump after screen 1 is number 2.
    EXPECT_NE(screens.find("--- attributes 2 (60x12) ---\nCCCC"), std::string::npos);
    // The input used up, the window closed as on a hang-up: no question, notes saved.
    EXPECT_EQ(drive.readFile(demo::kNotesFile).substr(0, 36),
              "from the command line, typed\nsecond\n");
}

// The first line is valid, so the number reported must be that of the second, with the unknown
// modifier.
TEST_F(ScriptedTest, ABadLineIsReportedWithItsNumber) {
    ProgramResult result = run("key Enter\nkey Hyper+Q\n");
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.err.find("line 2"), std::string::npos) << result.err;
}

TEST_F(ScriptedTest, WithoutADriverTheProgramSaysWhatToDo) {
    writeHostFile(drive.path("input.txt"), "");
    ProgramResult result =
        runProgram(WIN_DEMO_PATH, {}, drive.root(),
                   {"QUILLMAR_DRIVER=", "XDG_CONFIG_HOME=" + drive.configHome()});
    EXPECT_NE(result.exitCode, 0);
    // The message has to name the setting that would let the program run.
    EXPECT_NE(result.err.find("QUILLMAR_DRIVER=headless"), std::string::npos) << result.err;
}

} // namespace
