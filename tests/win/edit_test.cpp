// The one-line edit control: its limit in characters, the modified mark, editing and
// clipboard keys, wide characters in two cells, and Enter going to the accelerator table
// instead of the field.

#include "support.h"

#include <gtest/gtest.h>

namespace {

// Puts a one-line edit control on a headless screen, changes it by messages and by typed input,
// and compares its text, selection, caret, cells and clipboard with what is expected. Messages act
// at once, but keys, text and clicks need runUntilIdle before their effect is read. Three measures
// are kept apart throughout: limits count characters, buffer sizes and selections count bytes of
// UTF-8, and columns count cells. The fixture calls the control directly; the accelerator test
// runs a program with a message loop of its own, since the table works there.
constexpr int kEditId = 5;

class EditTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Pixels, 8 to a column and 16 to a row: the field starts at column 1 of row 1 and is 40
        // cells wide. The expected columns below all build on this.
        edit = CreateWindow("edit", nullptr, WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 8, 16, 40 * 8,
                            17, parent, reinterpret_cast<HMENU>(kEditId), nullptr, nullptr);
        // Typed input goes to the window with the focus, so without this the keys would not reach
        // the field.
        SetFocus(edit);
    }
    std::string text() {
        // Large enough for the longest text read here, 80 two-byte letters or 160 bytes.
        char buffer[512];
        SendMessage(edit, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer));
        return buffer;
    }
    void setText(const char* s) { SendMessage(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(s)); }
    bool modified() { return SendMessage(edit, EM_GETMODIFY, 0, 0) != 0; }

    // Declared before parent, since the window can be created only once the driver is there. The
    // edit control needs the parent in turn and is made in SetUp.
    drv::HeadlessDriver screen;
    HWND parent = createRecorder();
    HWND edit = nullptr;
};

// Takes a number of copies, not of bytes: 25 copies of a three-byte character make 75 bytes. Zero
// copies give an empty string.
std::string repeated(const char* text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

TEST_F(EditTest, LimitCountsCharactersAndNeverSplitsOne) {
    // The limit binds what is typed or put in, not what the program sets: "abcd" stays under a
    // limit of 3, it just takes no more. Combining marks and lone bytes count one each, so "e"
    // with its accent fills a limit of 2.
    struct Case {
        int limit;
        std::string before, typed, after;
        bool replaced = false; // put in with EM_REPLACESEL, as bytes, rather than typed
    } cases[] = {
        {5, "", "abcdefg", "abcde"},
        {2, "", "ééé", "éé"},
        {2, "", "a€b", "a€"},
        {3, "abc", "x", "abc"},
        {3, "abcd", "x", "abcd"}, // a longer text set by the program stays
        {80, "", "Notiz über Æble", "Notiz über Æble"},
        {80, "", repeated("Ж", 81), repeated("Ж", 80)}, // 160 bytes
        {2, "", "日本語", "日本"},
        {2, "", "😀😀😀", "😀😀"},
        {2, "", "e\u0301x", "e\u0301"},      // a combining mark is a character of its own
        {2, "", "\xE9t\xE9", "\xE9t", true}, // a byte of an old code page is one too
    };
    for (const Case& c : cases) {
        setText(c.before.c_str());
        SendMessage(edit, EM_LIMITTEXT, c.limit, 0);
        // Both ends lie far past the text and are cut back to its end, so the input is added after
        // what is there.
        SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(0x7FFF, 0x7FFF));
        // A lone \xE9 is not valid UTF-8 and can't be typed as a character, so that case goes in
        // by message.
        if (c.replaced)
            SendMessage(edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(c.typed.c_str()));
        else
            screen.text(c.typed);
        screen.runUntilIdle();
        EXPECT_EQ(text(), c.after) << "limit " << c.limit << ", typed " << c.typed;
    }
}

TEST_F(EditTest, GetTextCutsAtWholeCharacters) {
    setText("aé€x");
    // The text is 1 + 2 + 3 + 1 = 7 bytes and the size includes the closing zero. A size of 6
    // leaves room for 5 bytes: a and é take 3, the € needs 3 more and is left out whole, so "aé"
    // comes back. The full text needs 8.
    struct Case {
        int size;
        const char* got;
    } cases[] = {{1, ""}, {2, "a"}, {3, "a"}, {4, "aé"}, {6, "aé"}, {7, "aé€"}, {8, "aé€x"}};
    for (const Case& c : cases) {
        char buffer[16];
        LRESULT n = SendMessage(edit, WM_GETTEXT, c.size, reinterpret_cast<LPARAM>(buffer));
        EXPECT_STREQ(buffer, c.got) << "buffer of " << c.size;
        // The answer is the number of bytes copied, without the closing zero.
        EXPECT_EQ(n, LRESULT(strlen(c.got)));
    }
}

TEST_F(EditTest, ModifiedMarkIsSetByTypingAndClearedOnlyByEmSetModify) {
    // The steps run on one field and build on each other. WM_SETTEXT neither sets nor clears the
    // mark: it stays false in the first step, and true when a text is set after typing.
    struct Step {
        const char* what;
        std::function<void()> act;
        bool modified;
    } steps[] = {
        {"WM_SETTEXT", [&] { setText("note"); }, false},
        {"caret keys", [&] { screen.key(VK_END), screen.key(VK_LEFT, drv::ModShift); }, false},
        {"typing", [&] { screen.text("s"); }, true},
        {"WM_SETTEXT after typing", [&] { setText("other"); }, true},
        {"EM_SETMODIFY FALSE", [&] { SendMessage(edit, EM_SETMODIFY, FALSE, 0); }, false},
        {"Backspace", [&] { screen.key(VK_END), screen.key(VK_BACK); }, true},
        {"EM_SETMODIFY TRUE after clearing",
         [&] {
             // Cleared first, so that the TRUE seen afterwards comes from the message and not from
             // the Backspace before it.
             SendMessage(edit, EM_SETMODIFY, FALSE, 0), SendMessage(edit, EM_SETMODIFY, TRUE, 0);
         },
         true},
    };
    for (const Step& step : steps) {
        step.act();
        screen.runUntilIdle();
        EXPECT_EQ(modified(), step.modified) << step.what;
    }
}

TEST_F(EditTest, EditingAndClipboardKeys) {
    using K = std::pair<unsigned, std::uint8_t>;
    // The keys are sent first, then the text is typed, so typing shows where the caret or
    // selection ended up. In the copying case two Shift+Rights select "he", End drops the
    // selection, and the paste adds "he" at the end.
    struct Case {
        const char* what;
        std::vector<K> keys;
        const char* typed;
        const char* after;
        const char* clipboard;
    } cases[] = {
        {"Shift+Right selects, typing replaces",
         {{VK_HOME, 0}, {VK_RIGHT, drv::ModShift}, {VK_RIGHT, drv::ModShift}},
         "X",
         "Xllo wörld",
         ""},
        {"Backspace at the end", {{VK_END, 0}, {VK_BACK, 0}}, "", "hello wörl", ""},
        {"Delete at the start", {{VK_HOME, 0}, {VK_DELETE, 0}}, "", "ello wörld", ""},
        {"Backspace over a two-byte letter",
         {{VK_END, 0}, {VK_LEFT, 0}, {VK_LEFT, 0}, {VK_LEFT, 0}, {VK_BACK, 0}},
         "",
         "hello wrld",
         ""},
        {"Shift+Del cuts",
         {{VK_END, 0}, {VK_LEFT, drv::ModCtrl | drv::ModShift}, {VK_DELETE, drv::ModShift}},
         "",
         "hello ",
         "wörld"},
        {"Ctrl+Ins copies, Shift+Ins pastes",
         {{VK_HOME, 0},
          {VK_RIGHT, drv::ModShift},
          {VK_RIGHT, drv::ModShift},
          {VK_INSERT, drv::ModCtrl},
          {VK_END, 0},
          {VK_INSERT, drv::ModShift}},
         "",
         "hello wörldhe",
         "he"},
        {"Shift+Home from the end", {{VK_END, 0}, {VK_HOME, drv::ModShift}}, "new", "new", ""},
        {"Left ends a selection at its start",
         {{VK_END, 0}, {VK_HOME, drv::ModShift}, {VK_LEFT, 0}},
         ">",
         ">hello wörld",
         ""},
        {"Ctrl+A selects it all", {{VK_END, 0}, {'A', drv::ModCtrl}}, "new", "new", ""},
        {"Ctrl+X cuts",
         {{VK_END, 0}, {VK_LEFT, drv::ModCtrl | drv::ModShift}, {'X', drv::ModCtrl}},
         "",
         "hello ",
         "wörld"},
        {"Ctrl+V pastes",
         {{'A', drv::ModCtrl}, {'X', drv::ModCtrl}, {'V', drv::ModCtrl}, {'V', drv::ModCtrl}},
         "",
         "hello wörldhello wörld",
         "hello wörld"},
        // Ctrl+C is the terminal's interrupt, never a key of the field.
        {"Ctrl+C copies nothing",
         {{'A', drv::ModCtrl}, {'C', drv::ModCtrl}},
         "",
         "hello wörld",
         ""},
    };
    for (const Case& c : cases) {
        setText("hello wörld");
        // The clipboard outlasts a case, so it is emptied here. Otherwise the cases that expect
        // nothing on it would find the text of an earlier cut.
        if (OpenClipboard(nullptr)) {
            EmptyClipboard();
            CloseClipboard();
        }
        for (const K& k : c.keys)
            screen.key(k.first, k.second);
        screen.text(c.typed);
        screen.runUntilIdle();
        EXPECT_EQ(text(), c.after) << c.what;
        std::string clip;
        if (OpenClipboard(nullptr)) {
            // Without text on the clipboard the string stays empty, which is what such cases
            // expect. The handle still belongs to the clipboard: the text is copied out while it
            // is locked, and the handle is not freed.
            if (HANDLE data = GetClipboardData(CF_TEXT)) {
                clip = static_cast<const char*>(GlobalLock(data));
                GlobalUnlock(data);
            }
            // Left open, the clipboard could not be opened again by the field or by the next case.
            CloseClipboard();
        }
        EXPECT_EQ(clip, c.clipboard) << c.what;
    }
}

TEST_F(EditTest, AltBackspaceUndoesTheLastChangeAndAgainRedoesIt) {
    // With a key of 0 the step types its text instead, which lets one list mix keys and typing in
    // the order they happen.
    struct Step {
        unsigned key = 0; // or, with none, text typed
        std::uint8_t mods = 0;
        const char* typed = "";
    };
    const Step undo{VK_BACK, drv::ModAlt};
    // One change is kept, and an undo is itself a change that can be undone. After five Backspaces
    // the text is "hello ", 6 bytes; the undo brings back "wörld", 6 bytes as the ö takes two, and
    // selects it from 6 to 12. In the last case the Backspace is the latest change, so the undo
    // restores the "1" and not the text before it.
    struct Case {
        const char* what;
        std::vector<Step> steps;
        const char* after;
        int selStart, selEnd; // in bytes; "hello wörld" has 12
        bool modified;
    } cases[] = {
        {"nothing to undo in a text the program set", {undo}, "hello wörld", 0, 0, false},
        {"what was typed in a row goes at once",
         {{VK_END}, {0, 0, " and more"}, undo},
         "hello wörld",
         12,
         12,
         true},
        {"an undo of the undo types it again",
         {{VK_END}, {0, 0, "!"}, undo, undo},
         "hello wörld!",
         12,
         13,
         true},
        {"Backspaces in a row come back together, selected",
         {{VK_END}, {VK_BACK}, {VK_BACK}, {VK_BACK}, {VK_BACK}, {VK_BACK}, undo},
         "hello wörld",
         6,
         12,
         true},
        {"Deletes in a row too",
         {{VK_HOME}, {VK_DELETE}, {VK_DELETE}, {VK_DELETE}, undo},
         "hello wörld",
         0,
         3,
         true},
        {"typing elsewhere is a change of its own",
         {{VK_END}, {0, 0, "a"}, {VK_HOME}, {0, 0, "b"}, undo},
         "hello wörlda",
         0,
         0,
         true},
        {"typing over a selection gives the selection back",
         {{'A', drv::ModCtrl}, {0, 0, "new"}, undo},
         "hello wörld",
         0,
         12,
         true},
        {"a cut", {{'A', drv::ModCtrl}, {'X', drv::ModCtrl}, undo}, "hello wörld", 0, 12, true},
        {"a paste",
         {{VK_HOME},
          {VK_RIGHT, drv::ModShift},
          {VK_INSERT, drv::ModCtrl},
          {VK_END},
          {VK_INSERT, drv::ModShift},
          undo},
         "hello wörld",
         12,
         12,
         true},
        {"only the last change",
         {{VK_END}, {0, 0, "1"}, {VK_BACK}, undo},
         "hello wörld1",
         12,
         13,
         true},
    };
    for (const Case& c : cases) {
        setText("hello wörld");
        // Needed because WM_SETTEXT leaves the mark as the case before had it. An undo then sets
        // it even where the text is back to what it was.
        SendMessage(edit, EM_SETMODIFY, FALSE, 0);
        for (const Step& step : c.steps)
            step.key ? screen.key(step.key, step.mods) : screen.text(step.typed);
        screen.runUntilIdle();
        EXPECT_EQ(text(), c.after) << c.what;
        // EM_GETSEL answers with the start in the low word and the end in the high word, so one
        // comparison covers both.
        EXPECT_EQ(SendMessage(edit, EM_GETSEL, 0, 0), MAKELONG(c.selStart, c.selEnd)) << c.what;
        EXPECT_EQ(modified(), c.modified) << c.what;
    }
}

TEST_F(EditTest, EmUndoIsTheKeysUndoAndEmptyingTheBufferLeavesNothingToUndo) {
    setText("note");
    // A text set by the program is no change of the user's, so there is nothing to take back.
    EXPECT_FALSE(SendMessage(edit, EM_CANUNDO, 0, 0));
    EXPECT_FALSE(SendMessage(edit, EM_UNDO, 0, 0));
    screen.key(VK_END);
    screen.text("s");
    screen.runUntilIdle();
    EXPECT_TRUE(SendMessage(edit, EM_CANUNDO, 0, 0));
    EXPECT_TRUE(SendMessage(edit, EM_UNDO, 0, 0));
    EXPECT_EQ(text(), "note");
    // WM_UNDO and EM_UNDO do the same, so this second undo takes back the first and the "s"
    // returns.
    EXPECT_TRUE(SendMessage(edit, WM_UNDO, 0, 0));
    EXPECT_EQ(text(), "notes");
    SendMessage(edit, EM_EMPTYUNDOBUFFER, 0, 0);
    EXPECT_FALSE(SendMessage(edit, EM_CANUNDO, 0, 0));
    // With nothing to undo, the key must leave the text alone, and not act as a plain Backspace,
    // which would give "note".
    screen.key(VK_BACK, drv::ModAlt);
    screen.runUntilIdle();
    EXPECT_EQ(text(), "notes");
}

TEST_F(EditTest, SetSelSelectsAllAndTheCaretShowsWhereTypingGoes) {
    setText("abc");
    // An end past the text is cut back to it: 0x7FFF becomes 3. Typing then replaces all three
    // letters.
    SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(0, 0x7FFF));
    EXPECT_EQ(SendMessage(edit, EM_GETSEL, 0, 0), MAKELONG(0, 3));
    screen.text("xy");
    screen.runUntilIdle();
    EXPECT_EQ(text(), "xy");
    EXPECT_TRUE(screen.caretVisible());
    EXPECT_EQ(screen.caretRow(), 1);
    EXPECT_EQ(screen.caretColumn(), 1 + 2);
    // Without the focus the field must not show a caret, as typing would no longer go into it.
    SetFocus(nullptr);
    screen.runUntilIdle();
    EXPECT_FALSE(screen.caretVisible());
}

TEST_F(EditTest, AutoHScrollKeepsTheCaretInViewAndWithoutItTheFieldWidthIsTheLimit) {
    const std::string latin = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEF";
    const std::string wide = repeated("語", 25); // 50 cells
    // The caret needs a cell of its own, so 39 of the 40 cells are left for text. The 42 letters
    // scroll by 3 and begin at d; without scrolling the last 3 are refused. Wide characters fit 19
    // times, in 38 cells, and put the caret at column 1 + 38 = 39.
    struct Case {
        DWORD style;
        std::string typed;
        std::string shown; // the field's row, which starts at column 1
        int caretColumn;
        size_t length;
    } cases[] = {
        {ES_AUTOHSCROLL, latin, " defghijklmnopqrstuvwxyz0123456789ABCDEF", 40, 42},
        {0, latin, " abcdefghijklmnopqrstuvwxyz0123456789ABC", 40, 39},
        {ES_AUTOHSCROLL, wide, " " + repeated("語", 19), 39, 25 * 3},
        {0, wide, " " + repeated("語", 19), 39, 19 * 3}, // a 20th would need the caret's cell
    };
    for (const Case& c : cases) {
        // The style is fixed when the control is created, so each case needs a new one, which then
        // has to be given the focus again.
        DestroyWindow(edit);
        edit = CreateWindow("edit", nullptr, WS_CHILD | WS_VISIBLE | c.style, 8, 16, 40 * 8, 17,
                            parent, reinterpret_cast<HMENU>(kEditId), nullptr, nullptr);
        SetFocus(edit);
        screen.text(c.typed);
        screen.runUntilIdle();
        EXPECT_EQ(screen.screenText()[1], c.shown) << c.typed;
        EXPECT_EQ(screen.caretColumn(), c.caretColumn) << c.typed;
        // Counted in bytes, and taken from the control and not the screen: with scrolling the
        // field holds more than it shows.
        EXPECT_EQ(text().size(), c.length) << c.typed;
    }
}

// The field starts at column 1: 日 takes columns 1 and 2, 本 3 and 4, 語 5 and 6.
TEST_F(EditTest, TheCaretStepsOverWholeCharactersCountedInCells) {
    using K = std::pair<unsigned, std::uint8_t>;
    // Either half of a wide character counts as the whole: clicks on columns 3 and 4 both put the
    // caret before 本. A click past the end goes to the end of the text, column 1 + 3 * 2 + 2 = 9.
    struct Case {
        const char* what;
        std::vector<K> keys;
        int click; // a column clicked after the keys, or 0
        int caretColumn;
        const char* after; // once "-" is typed
    } cases[] = {
        {"Right over a wide character", {{VK_HOME, 0}, {VK_RIGHT, 0}}, 0, 3, "日-本語ab"},
        {"Left from the end",
         {{VK_END, 0}, {VK_LEFT, 0}, {VK_LEFT, 0}, {VK_LEFT, 0}},
         0,
         5,
         "日本-語ab"},
        {"Backspace takes the whole character",
         {{VK_HOME, 0}, {VK_RIGHT, 0}, {VK_BACK, 0}},
         0,
         1,
         "-本語ab"},
        {"Delete takes the whole character", {{VK_HOME, 0}, {VK_DELETE, 0}}, 0, 1, "-本語ab"},
        {"Shift+Right selects one character",
         {{VK_HOME, 0}, {VK_RIGHT, drv::ModShift}},
         0,
         3,
         "-本語ab"},
        {"a click on the left half", {}, 3, 3, "日-本語ab"},
        {"a click on the right half", {}, 4, 3, "日-本語ab"},
        {"a click after the text", {}, 20, 9, "日本語ab-"},
    };
    for (const Case& c : cases) {
        setText("日本語ab");
        for (const K& k : c.keys)
            screen.key(k.first, k.second);
        if (c.click)
            screen.click(c.click, 1);
        screen.runUntilIdle();
        // Read before the "-" is typed, as that moves the caret on by a cell.
        EXPECT_EQ(screen.caretColumn(), c.caretColumn) << c.what;
        screen.text("-");
        screen.runUntilIdle();
        EXPECT_EQ(text(), c.after) << c.what;
    }
}

TEST_F(EditTest, AWideCharacterShowsInTwoCellsAndNeverInHalf) {
    // 39 cells of text, then a wide character on the field's last cell and the one after.
    setText(("a" + repeated("日", 20)).c_str());
    // Selections are in bytes: the "a" is byte 0 and the three bytes of the first 日 end at 4.
    SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(1, 4)); // the first 日
    screen.runUntilIdle();
    EXPECT_EQ(screen.screenText()[1], " a" + repeated("日", 19));
    EXPECT_EQ(screen.attributeText()[1], "  HH"); // one letter a cell, text and attributes alike
    // The right half of a wide character has a cell of its own, marked as belonging to the one
    // before it.
    EXPECT_TRUE(screen.cell(1, 3).continuation);
    // The last character would need columns 40 and 41, and the field ends at 40, so the cell stays
    // blank.
    EXPECT_EQ(screen.cell(1, 40).ch, U' ');
}

TEST_F(EditTest, AClickPutsTheCaretAtTheCharacterUnderTheMouse) {
    setText("äbcdef");
    // The field starts at column 1, so this is the fourth character, d, and the caret goes before
    // it. Counted in bytes the place would be one letter too early, since the ä takes two.
    screen.click(1 + 3, 1);
    screen.text("-");
    screen.runUntilIdle();
    EXPECT_EQ(text(), "äbc-def");
}

TEST(EditAccelerator, EnterGoesToTheAcceleratorTableNotIntoTheField) {
    drv::HeadlessDriver screen;
    HWND edit = nullptr;
    // Captures by reference because the control is made inside the program and its text is read
    // after run has returned.
    screen.run([&] {
        HWND parent = createRecorder();
        edit = CreateWindow("edit", nullptr, WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0, 0, 320, 17,
                            parent, reinterpret_cast<HMENU>(kEditId), nullptr, nullptr);
        SetFocus(edit);
        RegisterAcceleratorResource(
            "KEYS", {{FVIRTKEY, VK_RETURN, 405}, {FVIRTKEY | FCONTROL, VK_HOME, 408}});
        // The loop offers keys to the table before the field gets them. The table is asked for in
        // another case than it was registered in, so the lookup has to ignore it.
        return messageLoop(parent, LoadAccelerators(nullptr, "keys"));
    });
    // Drops what creating and focusing the field may have recorded.
    recorded().clear();
    screen.text("ab");
    screen.key(VK_RETURN);
    screen.key(VK_HOME, drv::ModCtrl);
    screen.key(VK_HOME); // Home alone is the field's
    screen.text("c");
    screen.runUntilIdle();
    char text[16];
    GetWindowText(edit, text, sizeof text);
    // Ctrl+Home goes to the table, Home alone moves the caret to the start, and the c typed there
    // comes before "ab".
    EXPECT_STREQ(text, "cab");
    std::vector<Notification> commands;
    // The field reports its own changes to the same parent; those are left out by their id, and
    // what stays are the commands of the table. Their code of 1 marks them as coming from an
    // accelerator.
    for (const Notification& n : recorded())
        if (n.id != kEditId)
            commands.push_back(n);
    EXPECT_EQ(commands, (std::vector<Notification>{{405, 1}, {408, 1}}));
}

} // namespace
