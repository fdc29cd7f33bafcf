// The menu commands: search, copy and paste, To Clipboard, Delete File, directories,
// About and Help.

#include "quillmar_fixture.h"

#include "run_program.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Plays the menu commands as keys and mouse clicks on a small directory, then checks the shared
// state, the screen text and the note file on disk. SetUp fills WORK before start opens it, which
// fixes the six listed lines at indices 0 to 5, the numbers the tests rely on. A test sends input
// through screen and calls idle() before it looks at a result. The last test leaves the fixture
// aside and runs the built program as a process of its own, fed from a script file.
class Commands : public QuillmarTest {
  protected:
    void SetUp() override {
        for (const char* file : {"ALPHA.TXT", "beta.c", "GAMMA"})
            drive.writeFile(std::string("WORK/") + file, "x");
        drive.makeDirectory("WORK/sub");
        // Only two entries start with a note, so the others must read as empty. A directory's
        // record is keyed by its name in brackets, as it is listed.
        drive.writeFile("WORK/QUILLMAR.DAT",
                        notePair("ALPHA.TXT", "a note") + notePair("[sub]", "the sub"));
        start("C:\\WORK");
    }
    bool showing(const std::string& text) const {
        return screenDump().find(text) != std::string::npos;
    }
    // Must be called with no dialog open. A prefix that matches nothing leaves a message box on
    // the screen, so callers of this helper pass prefixes that are found.
    void search(const std::string& prefix) {
        screen->key('S', drv::ModAlt);
        screen->text(prefix);
        screen->key(VK_RETURN);
        idle();
    }
};

// ALPHA.TXT, beta.c, GAMMA, QUILLMAR.DAT, [..], [sub]
TEST_F(Commands, SearchFindsTheFirstLineWithThePrefix) {
    // Matching ignores case and takes the first hit in listing order: "[" stops at [..], index 4,
    // although [sub] also begins with it, and "[S" goes on to [sub], index 5.
    struct Case {
        const char* prefix;
        int current;
    } cases[] = {{"gam", 2}, {"B", 1}, {"[", 4}, {"[S", 5}, {"quill", 3}};
    for (const Case& c : cases) {
        // Back to the top first, so that a case does not depend on where the one before it ended.
        screen->key(VK_HOME, drv::ModCtrl);
        search(c.prefix);
        EXPECT_EQ(state.currentIndex, c.current) << c.prefix;
        // The list's top line sits on screen row 4, so with topIndex 0 a match at index 2 puts the
        // caret on row 6.
        EXPECT_EQ(screen->caretRow(), 4 + state.currentIndex - state.topIndex) << c.prefix;
    }
}

TEST_F(Commands, SearchOpensCentredAndReportsAMissingPrefix) {
    // Leaves index 0, so that finding index 1 later shows that a failed search keeps the selection
    // instead of resetting it.
    screen->key(VK_DOWN);
    screen->key('S', drv::ModAlt);
    idle();
    ASSERT_TRUE(showing("Filename Search")) << screenDump();
    RECT dialog;
    GetWindowRect(GetActiveWindow(), &dialog);
    RECT client;
    GetClientRect(state.mainWindow, &client);
    POINT centre{client.right / 2, client.bottom / 2};
    ClientToScreen(state.mainWindow, &centre);
    // The dialog may be off centre by up to one character cell, 8 pixels across and 16 down.
    EXPECT_NEAR((dialog.left + dialog.right) / 2, centre.x, 8);
    EXPECT_NEAR((dialog.top + dialog.bottom) / 2, centre.y, 16);
    screen->text("lph"); // inside a name only
    screen->key(VK_RETURN);
    idle();
    EXPECT_TRUE(showing("Prefix not found.")) << screenDump();
    screen->key(VK_RETURN);
    idle();
    EXPECT_EQ(state.currentIndex, 1);

    // Cancelled: nothing happens.
    screen->key('S', drv::ModAlt);
    screen->text("gam");
    screen->key(VK_ESCAPE);
    idle();
    EXPECT_EQ(state.currentIndex, 1);
}

TEST_F(Commands, CopyAndPasteCarryANoteAndTheMenuFollows) {
    HMENU menu = GetMenu(state.mainWindow);
    // Nothing has been copied yet, so Paste starts out grey.
    EXPECT_TRUE(GetMenuState(menu, CmdPaste, MF_BYCOMMAND) & MF_GRAYED);
    screen->key('E', drv::ModAlt);
    screen->character(U'c'); // the first note is "a note"
    idle();
    EXPECT_FALSE(GetMenuState(menu, CmdPaste, MF_BYCOMMAND) & MF_GRAYED);
    screen->key(VK_DOWN);
    screen->key('E', drv::ModAlt);
    screen->character(U'p');
    idle();
    EXPECT_EQ(notes()[1], "a note");
    EXPECT_TRUE(state.notesDirty);
    // Copying an empty note replaces the text copied before, so Paste must turn grey again and not
    // go on offering "a note".
    screen->key(VK_DOWN); // GAMMA has no note
    screen->key('E', drv::ModAlt);
    screen->character(U'c');
    idle();
    EXPECT_TRUE(GetMenuState(menu, CmdPaste, MF_BYCOMMAND) & MF_GRAYED);
}

// Copy and paste on the same entry leave the text as it was, so notesDirty cannot come from
// comparing the old and new notes.
TEST_F(Commands, PasteMarksTheNotesChangedEvenWhenEqual) {
    screen->key('E', drv::ModAlt);
    screen->character(U'c');
    screen->key('E', drv::ModAlt);
    screen->character(U'p');
    idle();
    EXPECT_EQ(notes()[0], "a note");
    EXPECT_TRUE(state.notesDirty);
}

// Alt+Backspace takes a paste back as it takes back typing, and pressed again makes it again;
// what the undo gives back is the note kept and saved.
TEST_F(Commands, UndoGivesBackTheNoteAPasteReplaced) {
    screen->key(VK_END, drv::ModCtrl); // [sub], "the sub"
    screen->key('E', drv::ModAlt);
    screen->character(U'c');
    screen->key(VK_HOME, drv::ModCtrl); // ALPHA.TXT, "a note"
    screen->key('E', drv::ModAlt);
    screen->character(U'p');
    idle();
    ASSERT_EQ(notes()[0], "the sub");
    // Three presses run undo, redo, undo. The odd count ends on the original "a note", which the
    // checks after the loop expect to be kept.
    for (const char* note : {"a note", "the sub", "a note"}) {
        screen->key(VK_BACK, drv::ModAlt);
        idle();
        char shown[kSlotBytes] = "";
        // Reads the edit field itself, to see what the user sees. The stored note is checked
        // further down, once the selection has moved off the line.
        GetWindowText(state.noteEdit, shown, sizeof shown);
        EXPECT_STREQ(shown, note);
    }
    screen->key(VK_DOWN);
    idle();
    EXPECT_EQ(notes()[0], "a note");
    hangUp();
    // Only the record of ALPHA.TXT can supply this text, since the other saved note is "the sub".
    EXPECT_NE(drive.readFile("WORK/QUILLMAR.DAT").find("a note"), std::string::npos);
}

TEST_F(Commands, ToClipboardPutsTheLineAndTheNote) {
    screen->key('E', drv::ModAlt);
    screen->character(U't');
    idle();
    // The name is padded to 15 characters and two spaces follow, so the note begins after 17: 9
    // for ALPHA.TXT and 8 blanks.
    EXPECT_EQ(screen->clipboard(), "ALPHA.TXT        a note");
}

TEST_F(Commands, DeleteFileAsksSavesAndListsTheDirectoryAgain) {
    screen->key(VK_DOWN); // beta.c
    // Typed but not yet saved, so the note file shows whether an answer to the question caused a
    // save.
    screen->text("typed");
    screen->key('F', drv::ModAlt);
    screen->character(U'e');
    idle();
    EXPECT_TRUE(showing("Delete the file: beta.c ?")) << screenDump();
    EXPECT_TRUE(showing("Delete File"));
    screen->character(U'n');
    idle();
    EXPECT_TRUE(drive.exists("WORK/beta.c"));
    // Answering no must not save either: the file still holds the bytes SetUp wrote, without
    // "typed".
    EXPECT_EQ(drive.readFile("WORK/QUILLMAR.DAT"),
              notePair("ALPHA.TXT", "a note") + notePair("[sub]", "the sub"));

    screen->key('F', drv::ModAlt);
    screen->character(U'e');
    screen->character(U'y');
    idle();
    EXPECT_FALSE(drive.exists("WORK/beta.c"));
    EXPECT_EQ(listing(), (std::vector<std::string>{"ALPHA.TXT      ", "GAMMA          ",
                                                   "QUILLMAR.DAT   ", "[..]", "[sub]"}));
    // The notes were saved before the file went; its note is no longer listed.
    EXPECT_NE(drive.readFile("WORK/QUILLMAR.DAT").find(notePair("beta.c", "typed")),
              std::string::npos);
    // Five entries are left, so the note of [sub] moves from index 5 to 4, and GAMMA, now at index
    // 1, must not inherit "typed".
    EXPECT_EQ(notes(), (std::vector<std::string>{"a note", "", "", "", "the sub"}));
}

TEST_F(Commands, DeleteFileRefusesADirectory) {
    screen->key(VK_END, drv::ModCtrl);
    screen->key('F', drv::ModAlt);
    screen->character(U'e');
    idle();
    EXPECT_TRUE(showing("Not a file.")) << screenDump();
    screen->key(VK_RETURN);
    idle();
    EXPECT_TRUE(fs::exists(drive.path("WORK/sub")));
}

TEST_F(Commands, ADoubleClickEntersADirectoryAndTheParent) {
    drive.writeFile("WORK/sub/inner.txt", "x");
    drive.writeFile("WORK/sub/QUILLMAR.DAT", notePair("inner.txt", "inside"));
    // The caret starts at the front of the note, so this text lands before "a note".
    screen->text("left behind ");
    // Row 9 is index 5 below the first list row, 4.
    screen->doubleClick(2, 9); // [sub]
    idle();
    EXPECT_TRUE(showing("Current directory=> C:\\WORK\\sub")) << screenDump();
    EXPECT_EQ(notes()[0], "inside");
    std::string saved = notePair("ALPHA.TXT", "left behind a note");
    // Compares only the start of the file, because the first record is the one that was edited.
    EXPECT_EQ(drive.readFile("WORK/QUILLMAR.DAT").substr(0, saved.size()), saved);
    // Moves the clock on, so that the next click is not counted together with the double-click
    // before it.
    screen->advanceTime(1000);
    // The listing here is inner.txt, QUILLMAR.DAT, [..], so the parent has index 2 and row 6.
    screen->doubleClick(2, 6); // [..]
    idle();
    // The blank after WORK matters: without it the text would also match while C:\WORK\sub is
    // shown.
    EXPECT_TRUE(showing("Current directory=> C:\\WORK ")) << screenDump();
    EXPECT_EQ(notes()[0], "left behind a note");
    // A double-click on a file only selects it.
    screen->advanceTime(1000);
    screen->doubleClick(2, 5);
    idle();
    EXPECT_EQ(state.currentIndex, 1);
    EXPECT_TRUE(showing("Current directory=> C:\\WORK "));
}

TEST_F(Commands, CtrlPgDnEntersADirectoryAndCtrlPgUpGoesBackToIt) {
    drive.writeFile("WORK/sub/inner.txt", "x");
    screen->key(VK_NEXT, drv::ModCtrl); // on a file: nothing
    idle();
    EXPECT_TRUE(showing("Current directory=> C:\\WORK "));
    state.currentIndex = 5; // [sub]
    SyncEditPosition();
    screen->key(VK_NEXT, drv::ModCtrl);
    idle();
    EXPECT_TRUE(showing("Current directory=> C:\\WORK\\sub")) << screenDump();
    screen->key(VK_PRIOR, drv::ModCtrl);
    idle();
    EXPECT_TRUE(showing("Current directory=> C:\\WORK ")) << screenDump();
    EXPECT_EQ(state.currentIndex, 5) << "the directory left is the current entry";
    EXPECT_EQ(notes()[5], "the sub");
    // The first press goes from WORK to the root and the second finds no parent, so the root must
    // still be shown.
    screen->key(VK_PRIOR, drv::ModCtrl);
    screen->key(VK_PRIOR, drv::ModCtrl); // the root has no parent
    idle();
    EXPECT_TRUE(showing("Current directory=> C:\\ ")) << screenDump();
}

TEST_F(Commands, TheDialogsShowWhatTheyHoldAndNoMore) {
    // The search field in its place (71,11, 74 by 12 dialog units), its label whole.
    screen->key('S', drv::ModAlt);
    idle();
    HWND dialog = GetActiveWindow();
    RECT field, frame;
    GetWindowRect(GetDlgItem(dialog, 2001), &field);
    GetWindowRect(GetDlgItem(dialog, 101), &frame);
    // GetWindowRect gives screen coordinates, so the client area's own corner is needed to measure
    // the field's place within the dialog.
    POINT origin{0, 0};
    ClientToScreen(dialog, &origin);
    // A dialog unit is a quarter of the character width and an eighth of its height. With cells of
    // 8 by 16 pixels both come to 2, so the field starts 142 pixels across and 22 down.
    EXPECT_EQ(field.left - origin.x, 71 * 2);
    EXPECT_EQ(field.top - origin.y, 11 * 2);
    EXPECT_EQ(field.right - field.left, 74 * 2);
    EXPECT_TRUE(showing("Enter Search prefix:")) << screenDump();
    screen->key(VK_ESCAPE);
    // The About box: the icon, the program's name and OK.
    screen->key('F', drv::ModAlt);
    screen->character(U'a');
    idle();
    EXPECT_TRUE(showing("Quillmar") && showing("< OK >")) << screenDump();
    EXPECT_FALSE(showing("A note for every file")) << screenDump();
    screen->key(VK_ESCAPE);
    idle();
}

TEST_F(Commands, AboutAndHelpCloseBackToTheNote) {
    // The plus sign turns each lambda into a plain function pointer. Lambdas have distinct types,
    // and the braced list needs a single element type to compile.
    for (auto open : {+[](drv::HeadlessDriver& s) {
                          s.key('F', drv::ModAlt);
                          s.character(U'a');
                      },
                      +[](drv::HeadlessDriver& s) { s.key('H', drv::ModAlt); },
                      +[](drv::HeadlessDriver& s) { s.key(VK_F1); }}) {
        open(*screen);
        idle();
        // One loop serves both boxes, so either text counts as open, and both must be gone after
        // Esc.
        EXPECT_TRUE(showing("About Quillmar") || showing("Ctl_Home: go to top of list."))
            << "\n"
            << screenDump();
        screen->key(VK_ESCAPE);
        idle();
        EXPECT_FALSE(showing("About Quillmar") || showing("Ctl_Home"));
        EXPECT_EQ(GetFocus(), state.noteEdit);
    }
}

TEST_F(Commands, ClosingWithUnsavedNotesSavesThem) {
    screen->key(VK_DOWN);
    screen->text("closing");
    screen->key(VK_F4, drv::ModAlt);
    idle();
    EXPECT_TRUE(screen->programEnded());
    // A save writes a record for all six listed entries, also those with an empty note, where the
    // file from SetUp had only two.
    EXPECT_EQ(drive.readFile("WORK/QUILLMAR.DAT"),
              notePair("ALPHA.TXT", "a note") + notePair("beta.c", "closing") +
                  notePair("GAMMA", "") + notePair("QUILLMAR.DAT", "") + notePair("[..]", "") +
                  notePair("[sub]", "the sub"));
}

TEST(Scripted, TheBuiltProgramKeepsNotesTypedInTheScriptedMode) {
    TempDrive drive;
    drive.writeFile("WORK/one.txt", "1");
    drive.writeFile("WORK/two.txt", "2");
    writeHostFile(drive.path("input"), "# notes for both files\n"
                                       "text first note\n"
                                       "key Down\n"
                                       "text second note\n"
                                       "screen\n");
    ProgramResult result =
        runProgram(QUILLMAR_PROGRAM, {"C:\\WORK"}, drive.root(),
                   {"QUILLMAR_DRIVER=headless", "QUILLMAR_INPUT=" + drive.path("input"),
                    "QUILLMAR_SCREEN=" + drive.path("screen")});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // QUILLMAR.DAT gets no record of its own here, because it did not exist when WORK was listed.
    // The script has no closing key, yet the notes must be saved when it ends.
    EXPECT_EQ(drive.readFile("WORK/QUILLMAR.DAT"), notePair("one.txt", "first note") +
                                                       notePair("two.txt", "second note") +
                                                       notePair("[..]", ""));
    std::string shown = drive.readFile("screen");
    EXPECT_NE(shown.find("two.txt         second note"), std::string::npos) << shown;
}

} // namespace
