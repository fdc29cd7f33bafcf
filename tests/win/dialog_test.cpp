// Modal dialogs: their tab order, Enter and Esc, mnemonics, ending from inside, the owner
// disabled while they run; and the answers of message boxes.

#include "support.h"

#include <gtest/gtest.h>

namespace {

// Runs small programs on a headless screen, feeds them keys and clicks, and compares the answers,
// the focus and the drawn text with what is expected. The modal tests go through startDialog,
// which returns while DialogBox is still waiting; input is then sent, and runUntilIdle lets the
// program work it off before anything is read. The program side and the checks share namespace
// variables, so these are set anew before a run. Message boxes follow the same path through
// showMessageBox, which also collects what the driver was told. The modeless dialog instead
// depends on its program's loop offering it each message first.
enum { kName = 10, kLabel = 11, kList = 12 };

// Holds -100 until DialogBox returns. No case expects that value, so a dialog that never ended
// can't pass for one that answered.
int dialogResult;
// Set inside the running program and read by the checks, which look at whether it is enabled and
// has the focus.
HWND owner;
// What the dialog procedure does with a command: end, end twice, or destroy itself.
enum class OnCommand { End, EndTwice, Destroy } onCommand;

// TRUE for WM_INITDIALOG asks the dialog manager to place the focus itself, which puts it on the
// first tab stop, the name field. FALSE at the end leaves other messages to default dialog
// handling.
BOOL CALLBACK TESTDLG(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        return TRUE;
    case WM_COMMAND:
        // Compares the whole wParam, so just a plain IDOK or IDCANCEL gets past here. Commands
        // from the name field count as handled and leave the dialog open.
        if (wParam != IDOK && wParam != IDCANCEL)
            return TRUE;
        // Must return before EndDialog is reached: this path stands for a dialog that goes away
        // without giving a result, for which DialogBox answers 0.
        if (onCommand == OnCommand::Destroy) {
            DestroyWindow(dialog);
            return TRUE;
        }
        // EndDialog records the result and marks the dialog as ending; the window still exists
        // until the procedure returns. That is why a second call can follow, and its 42 replaces
        // the IDOK recorded first.
        EndDialog(dialog, int(wParam));
        if (onCommand == OnCommand::EndTwice)
            EndDialog(dialog, 42);
        return TRUE;
    }
    return FALSE;
}

// Positions and sizes are in dialog units, 4 to a column and 8 to a row, so 120 by 48 gives an
// inside of 30 columns and 6 rows. The order of the controls is also the tab order, and it ties
// the label's mnemonic to the field listed next.
void registerTemplate() {
    RegisterDialogResource("TESTDLG",
                           {WS_POPUP | WS_CAPTION | DS_MODALFRAME,
                            4,
                            4,
                            120,
                            48,
                            "Test",
                            "Helv",
                            8,
                            {{"static", "&Name:", kLabel, SS_LEFT, 4, 8, 24, 8},
                             {"edit", "", kName, WS_BORDER | WS_TABSTOP, 32, 8, 80, 8},
                             {"button", "OK", IDOK, WS_TABSTOP | BS_DEFPUSHBUTTON, 16, 32, 32, 8},
                             {"button", "&Cancel", IDCANCEL, WS_TABSTOP, 64, 32, 32, 8}}});
}

// The owner window with a dialog run from it; dialogResult gets what DialogBox returned.
void startDialog(drv::HeadlessDriver& screen, OnCommand how = OnCommand::End) {
    // The choice has to be stored before the run, as the dialog procedure reads it when a command
    // arrives and has no other way to get it.
    onCommand = how;
    dialogResult = -100;
    screen.run([] {
        registerTemplate();
        owner = createRecorder();
        // The name differs in case from the registered one, so this also relies on a lookup that
        // ignores case. The call blocks until the dialog ends; the loop after it keeps the owner
        // alive for the checks on its state and focus.
        dialogResult = DialogBox(nullptr, "TestDlg", owner, TESTDLG);
        return messageLoop(owner);
    });
}

int focusedId() {
    return GetDlgCtrlID(GetFocus());
}

// The label has no WS_TABSTOP and is passed over, leaving a ring of name, OK and Cancel. Tab from
// Cancel wraps to the name, and Shift+Tab from the name wraps back to Cancel.
TEST(Dialog, TabMovesAmongTabStopsInOrderAndTheFirstHasTheFocusAtStart) {
    drv::HeadlessDriver screen;
    startDialog(screen);
    EXPECT_FALSE(IsWindowEnabled(owner));
    // The steps build on one another, each starting from the focus the last one left. Key 0 sends
    // nothing, so the first step checks where the focus is at the start.
    struct Step {
        unsigned key;
        std::uint8_t mods;
        int focused;
    } steps[] = {{0, 0, kName},
                 {VK_TAB, 0, IDOK},
                 {VK_TAB, 0, IDCANCEL},
                 {VK_TAB, 0, kName},
                 {VK_TAB, drv::ModShift, IDCANCEL},
                 {VK_TAB, drv::ModShift, IDOK}};
    for (const Step& step : steps) {
        if (step.key)
            screen.key(step.key, step.mods);
        screen.runUntilIdle();
        EXPECT_EQ(focusedId(), step.focused) << "after Tab to " << step.focused;
    }
}

TEST(Dialog, EnterEscAndMnemonicsEndIt) {
    // The click at column 8, row 5 hits OK: the inside of the dialog starts at column 2, row 1,
    // and the button lies 16 / 4 = 4 columns and 32 / 8 = 4 rows further in, covering columns 6 to
    // 13 of row 5.
    struct Case {
        const char* what;
        std::function<void(drv::HeadlessDriver&)> input;
        int result;
        OnCommand how = OnCommand::End;
    } cases[] = {
        {"Enter in the field presses the default button",
         [](auto& s) { s.text("x"), s.key(VK_RETURN); }, IDOK},
        {"Esc", [](auto& s) { s.key(VK_ESCAPE); }, IDCANCEL},
        {"Enter on the focused Cancel",
         [](auto& s) { s.key(VK_TAB), s.key(VK_TAB), s.key(VK_RETURN); }, IDCANCEL},
        {"Alt+C", [](auto& s) { s.key('C', drv::ModAlt); }, IDCANCEL},
        {"a click on OK", [](auto& s) { s.click(8, 5); }, IDOK},
        {"Alt+F4 on the dialog", [](auto& s) { s.key(VK_F4, drv::ModAlt); }, IDCANCEL},
        {"EndDialog twice: the last result stands", [](auto& s) { s.key(VK_RETURN); }, 42,
         OnCommand::EndTwice},
        {"destroyed from inside without EndDialog: answers 0, as Cancel",
         [](auto& s) { s.key(VK_RETURN); }, 0, OnCommand::Destroy},
    };
    for (const Case& c : cases) {
        // A new driver for each case, so that no window or focus from the case before carries
        // over.
        drv::HeadlessDriver screen;
        startDialog(screen, c.how);
        c.input(screen);
        screen.runUntilIdle();
        EXPECT_EQ(dialogResult, c.result) << c.what;
        // Holds for the destroyed dialog too: the owner has to be usable again however the dialog
        // went away, or the program would be left without a window that takes input.
        EXPECT_TRUE(IsWindowEnabled(owner)) << c.what;
        EXPECT_EQ(GetFocus(), owner) << c.what;
    }
}

TEST(Dialog, AMnemonicOnALabelFocusesTheFieldAfterIt) {
    drv::HeadlessDriver screen;
    startDialog(screen);
    // Moves the focus to OK first. Without this the name field would have the focus from the start
    // and the check would pass even if Alt+N did nothing.
    screen.key(VK_TAB);
    screen.key('N', drv::ModAlt);
    screen.runUntilIdle();
    EXPECT_EQ(focusedId(), kName);
}

TEST(Dialog, TheDialogLiesOverItsOwnersClientAreaWithItsControlsInDialogUnits) {
    drv::HeadlessDriver screen({40, 10});
    startDialog(screen);
    // Needs no Tab or click, as the field has the focus from the start.
    screen.text("Ann");
    screen.runUntilIdle();
    // At (4, 4) units, 8 pixels: half a row down, so the caption takes row 0.
    EXPECT_EQ(joinRows(screen.screenText(), 0, 8), "               Test\n"
                                                   " │                              │\n"
                                                   " │ Name:  Ann                   │\n"
                                                   " │                              │\n"
                                                   " │                              │\n"
                                                   " │    <  OK  >    [Cancel]      │\n"
                                                   " │                              │\n"
                                                   " └──────────────────────────────┘\n");
    // The field starts at 32 / 4 = 8 columns inside the dialog, so at column 10, and is 80 / 4 =
    // 20 cells wide. Its colour must fill the whole width, not just the three cells of the typed
    // name.
    EXPECT_EQ(screen.attributeText()[2].substr(10, 20), std::string(20, 'f'));
    // Row 2, column 3 is the N of the label; the ampersand takes no cell and leaves the mark on
    // the letter after it.
    EXPECT_TRUE(screen.cell(2, 3).mnemonic);
    // Neither button has the focus here, yet they differ: OK is the default button and has its own
    // attribute and angle brackets, Cancel has the plain one and square brackets.
    EXPECT_EQ(screen.attributeText()[5].substr(6, 8), std::string(8, 'B'));
    EXPECT_EQ(screen.attributeText()[5].substr(18, 8), std::string(8, 'b'));
}

// A modeless dialog found by number, run from the program's own loop as a print job's
// cancel box is: its keys reach it through IsDialogMessage.
std::vector<int> cancelCommands;
// Used both by the program's loop and by the checks after run has returned.
HWND modeless;

BOOL CALLBACK CANCELDLG(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) {
        SetFocus(GetDlgItem(dialog, kName)); // placed by the procedure itself
        // FALSE keeps the focus just set; TRUE would let the dialog manager choose the control
        // instead.
        return FALSE;
    }
    if (message == WM_COMMAND) {
        // The low word is the control's id. The procedure just records it and never ends the
        // dialog, so one dialog can take several cancels in a row.
        if (LOWORD(wParam) != kName) // the field's own notifications
            cancelCommands.push_back(int(LOWORD(wParam)));
        return TRUE;
    }
    return FALSE;
}

TEST(Dialog, AModelessDialogByNumberGetsItsKeysThroughIsDialogMessage) {
    drv::HeadlessDriver screen;
    // The vector outlives a single test, so it is emptied before the program starts.
    cancelCommands.clear();
    screen.run([] {
        RegisterDialogResource(
            MAKEINTRESOURCE(100),
            {WS_POPUP | WS_CAPTION | WS_VISIBLE,
             20,
             20,
             90,
             40,
             "Print Notes",
             "Helv",
             8,
             {{"edit", "", kName, WS_TABSTOP, 4, 4, 40, 8},
              {"button", "Cancel", IDCANCEL, WS_TABSTOP | BS_DEFPUSHBUTTON, 29, 24, 32, 8}}});
        owner = createRecorder();
        // Unlike DialogBox, this returns at once and does not show the window by itself, so the
        // template needs WS_VISIBLE.
        modeless = CreateDialog(nullptr, MAKEINTRESOURCE(100), owner, CANCELDLG);
        // A modeless dialog leaves its owner enabled; the program disables it to keep input in the
        // dialog.
        EnableWindow(owner, FALSE);
        MSG msg;
        while (GetMessage(&msg, nullptr, 0, 0))
            if (!IsDialogMessage(modeless, &msg)) {
                // Reached just for messages the dialog did not take. IsDialogMessage has already
                // translated and dispatched those it took, so passing them on here would handle
                // them twice.
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            }
        return 0;
    });
    EXPECT_EQ(focusedId(), kName);
    EXPECT_TRUE(IsWindowVisible(modeless));
    // Three ways to the same command: Enter presses the default button although the field has the
    // focus, Esc stands for IDCANCEL, and after Tab the space bar presses the focused button.
    screen.key(VK_RETURN);
    screen.key(VK_ESCAPE);
    screen.key(VK_TAB);
    screen.character(U' ');
    screen.runUntilIdle();
    EXPECT_EQ(cancelCommands, (std::vector<int>{IDCANCEL, IDCANCEL, IDCANCEL}));
    EXPECT_EQ(focusedId(), IDCANCEL);
    // A template that can't be found gives -1 at once, without waiting for input, which sets the
    // failure apart from an answer of 0.
    EXPECT_EQ(DialogBox(nullptr, "NoSuchTemplate", owner, CANCELDLG), -1);
}

// What the window system told the driver of a message box it showed.
struct ToldBox {
    std::string caption, text;
    bool error;
    friend bool operator==(const ToldBox&, const ToldBox&) = default;
};
// Lets a failed comparison print the box in readable form, such as "Print": "text", with the word
// error after it when the flag is set.
std::ostream& operator<<(std::ostream& out, const ToldBox& box) {
    return out << '"' << box.caption << "\": \"" << box.text << (box.error ? "\" error" : "\"");
}

class BoxRecorder : public drv::HeadlessDriver {
  public:
    std::vector<ToldBox> told;

  private:
    // The views are copied into strings because they don't own their text, and the records are
    // read after the call is over.
    void messageBoxShown(std::string_view caption, std::string_view text, bool error) override {
        told.push_back({std::string(caption), std::string(text), error});
    }
};

// The answer of a message box shown by a program, what its screen showed and what the
// driver was told.
struct Shown {
    // Again a value that no button gives, so a box left open shows up as a wrong answer.
    int answer = -100;
    std::vector<std::string> rows;
    std::vector<ToldBox> told;
};

// The box is still open when run returns, so the input function decides how it is answered. Input
// that answers nothing leaves the answer at -100.
Shown showMessageBox(UINT style, const char* caption,
                     std::function<void(drv::HeadlessDriver&)> input,
                     const char* text = "Delete the file: A.TXT ?") {
    BoxRecorder screen;
    // Static so that the lambda can use them without a capture. They keep their values between
    // calls, hence the assignments before each run.
    static int answer;
    static const char *title, *message;
    static UINT boxStyle;
    answer = -100;
    title = caption;
    message = text;
    boxStyle = style;
    screen.run([] {
        HWND window = createRecorder();
        answer = MessageBox(window, message, title, boxStyle);
        return messageLoop(window);
    });
    Shown shown;
    // Taken before the input, while the box is on the screen; an answered box would be gone.
    shown.rows = screen.screenText();
    input(screen);
    screen.runUntilIdle();
    // MessageBox returns during runUntilIdle, so the answer can't be read earlier.
    shown.answer = answer;
    shown.told = screen.told;
    return shown;
}

TEST(MessageBoxTest, AnswersByEnterEscLettersAndClicks) {
    // For the Yes/No box, Esc must leave the box open for the n that follows; had it answered as
    // Cancel, the result would be IDCANCEL. A box with OK alone does take Esc, and answers IDOK.
    struct Case {
        const char* what;
        UINT style;
        std::function<void(drv::HeadlessDriver&)> input;
        int answer;
    } cases[] = {
        {"Yes/No, Enter", MB_YESNO, [](auto& s) { s.key(VK_RETURN); }, IDYES},
        {"Yes/No, n", MB_YESNO, [](auto& s) { s.character(U'n'); }, IDNO},
        {"Yes/No, Y", MB_YESNO, [](auto& s) { s.character(U'Y'); }, IDYES},
        // A letter key alone, as a script sends it, is the letter typed.
        {"Yes/No, the N key", MB_YESNO, [](auto& s) { s.key('N'); }, IDNO},
        {"Yes/No, Tab, Enter", MB_YESNO, [](auto& s) { s.key(VK_TAB), s.key(VK_RETURN); }, IDNO},
        {"Yes/No, Right, Enter", MB_YESNO, [](auto& s) { s.key(VK_RIGHT), s.key(VK_RETURN); },
         IDNO},
        {"Yes/No, Right twice wraps round", MB_YESNO,
         [](auto& s) { s.key(VK_RIGHT), s.key(VK_RIGHT), s.key(VK_RETURN); }, IDYES},
        {"Yes/No has no answer for Esc", MB_YESNO,
         [](auto& s) { s.key(VK_ESCAPE), s.character(U'n'); }, IDNO},
        {"Yes/No, second button default", MB_YESNO | MB_DEFBUTTON2,
         [](auto& s) { s.key(VK_RETURN); }, IDNO},
        {"OK, Esc", MB_OK, [](auto& s) { s.key(VK_ESCAPE); }, IDOK},
        {"OK/Cancel, Esc", MB_OKCANCEL, [](auto& s) { s.key(VK_ESCAPE); }, IDCANCEL},
        {"OK with the stop sign, Enter", MB_OK | MB_ICONHAND, [](auto& s) { s.key(VK_RETURN); },
         IDOK},
    };
    for (const Case& c : cases)
        EXPECT_EQ(showMessageBox(c.style, "Delete File", c.input).answer, c.answer) << c.what;
}

TEST(MessageBoxTest, NoCaptionGivesTheDefaultOneAndTheHandIconIsAStopSign) {
    Shown shown = showMessageBox(MB_OK | MB_ICONHAND, nullptr, [](auto& s) { s.key(VK_RETURN); });
    // The inside is 35 cells: a blank, 6 for the sign, 2 blanks, 24 of text and 2 blanks. The
    // 10-cell button leaves 25 over, 12 to its left and 13 to its right.
    EXPECT_EQ(joinRows(shown.rows, 8, 9),
              "                     [-]             Error\n"
              "                     │                                   │\n"
              "                     │  ____                             │\n"
              "                     │ /STOP\\  Delete the file: A.TXT ?  │\n"
              "                     │ \\____/                            │\n"
              "                     │                                   │\n"
              "                     │            <   OK   >             │\n"
              "                     │                                   │\n"
              "                     └───────────────────────────────────┘\n");
}

TEST(MessageBoxTest, TellsTheDriverOfEachBoxAndWhetherItTellsOfAnError) {
    // Longer than a row of the box, which wraps it; the driver is given it as it was.
    const char* text = "C:\\WORK\\QUILLMAR.DAT could not be read:\nInput/output error, and "
                       "no note of this directory will be saved.";
    // A box counts as an error if it has no caption, or if it has the hand icon and OK as its sole
    // button. The hand on a Yes/No box with a caption is a question, not an error. MB_ICONHAND
    // alone is an OK box, since MB_OK is 0.
    struct Case {
        UINT style;
        const char* caption;
        ToldBox told;
    } cases[] = {
        {MB_OK, nullptr, {"Error", text, true}},
        {MB_OK | MB_ICONHAND, nullptr, {"Error", text, true}},
        {MB_ICONHAND, "quillmars", {"quillmars", text, true}},
        {MB_YESNO, nullptr, {"Error", text, true}},
        {MB_OK, "Print", {"Print", text, false}},
        {MB_YESNO, "Delete File", {"Delete File", text, false}},
        {MB_YESNO | MB_ICONHAND | MB_DEFBUTTON2, "Notes", {"Notes", text, false}},
        {MB_OKCANCEL, "Options", {"Options", text, false}},
    };
    for (const Case& c : cases) {
        Shown shown = showMessageBox(
            c.style, c.caption, [](auto& s) { s.key(VK_RETURN); }, text);
        // Compares whole vectors, so a box reported twice or not at all fails too.
        EXPECT_EQ(shown.told, std::vector<ToldBox>{c.told}) << c.told.caption << " " << c.style;
    }
}

TEST(MessageBoxTest, WideCharactersWidenTheBoxByTheirCells) {
    // The message is 16 characters and 36 bytes, but the width follows its 26 cells: with 2 blanks
    // on each side the inside is 30. Counting bytes or characters would put the right edge out of
    // line.
    Shown shown = showMessageBox(
        MB_OK, "削除", [](auto& s) { s.key(VK_RETURN); }, "日本語.TXT を削除しますか?");
    // 26 cells of text, in a box whose frame lines up with them.
    EXPECT_EQ(joinRows(shown.rows, 9, 7),
              "                        [-]           削除\n"
              "                        │                              │\n"
              "                        │  日本語.TXT を削除しますか?  │\n"
              "                        │                              │\n"
              "                        │          <   OK   >          │\n"
              "                        │                              │\n"
              "                        └──────────────────────────────┘\n");
}

TEST(MessageBoxTest, AClickOnAButtonAnswers) {
    // This input answers nothing; the first box is shown just to find where its No button is
    // drawn.
    Shown shown = showMessageBox(MB_YESNO, "Import", [](auto& s) { s.advanceTime(10); });
    int row = -1, column = -1;
    for (size_t r = 0; r < shown.rows.size(); ++r)
        if (auto at = shown.rows[r].find("No"); at != std::string::npos)
            row = int(r), column = int(at);
    // Stops here if the button was not found, rather than clicking at -1.
    ASSERT_GE(row, 0);
    // The same style, caption and text as before, so the box is laid out alike and the position
    // found in the first one holds for the second.
    EXPECT_EQ(showMessageBox(MB_YESNO, "Import", [&](auto& s) { s.click(column, row); }).answer,
              IDNO);
}

} // namespace
