// The one-line edit control: its limit in bytes, the modified mark, editing and clipboard
// keys, and Enter going to the accelerator table instead of the field.

#include "support.h"

#include <gtest/gtest.h>

namespace {

constexpr int kEditId = 5;

class EditTest : public ::testing::Test {
  protected:
    void SetUp() override {
        edit = CreateWindow("edit", nullptr, WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 8, 16, 40 * 8,
                            17, parent, reinterpret_cast<HMENU>(kEditId), nullptr, nullptr);
        SetFocus(edit);
    }
    std::string text() {
        char buffer[256];
        SendMessage(edit, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer));
        return buffer;
    }
    void setText(const char* s) { SendMessage(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(s)); }
    bool modified() { return SendMessage(edit, EM_GETMODIFY, 0, 0) != 0; }

    drv::HeadlessDriver screen;
    HWND parent = createRecorder();
    HWND edit = nullptr;
};

TEST_F(EditTest, LimitCountsBytesAndNeverSplitsACharacter) {
    struct Case {
        int limit;
        const char* before;
        const char* typed;
        const char* after;
    } cases[] = {
        {5, "", "abcdefg", "abcde"}, {5, "", "ééé", "éé"}, // two bytes each
        {4, "", "a€b", "a€"},                              // the euro sign takes three
        {3, "abc", "x", "abc"},      {80, "", "Notiz über Æble", "Notiz über Æble"},
        {7, "", "日本語", "日本"},
    };
    for (const Case& c : cases) {
        setText(c.before);
        SendMessage(edit, EM_LIMITTEXT, c.limit, 0);
        SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(0x7FFF, 0x7FFF));
        screen.text(c.typed);
        screen.runUntilIdle();
        EXPECT_EQ(text(), c.after) << "limit " << c.limit << ", typed " << c.typed;
    }
}

TEST_F(EditTest, GetTextCutsAtWholeCharacters) {
    setText("aé€x");
    struct Case {
        int size;
        const char* got;
    } cases[] = {{1, ""}, {2, "a"}, {3, "a"}, {4, "aé"}, {6, "aé"}, {7, "aé€"}, {8, "aé€x"}};
    for (const Case& c : cases) {
        char buffer[16];
        LRESULT n = SendMessage(edit, WM_GETTEXT, c.size, reinterpret_cast<LPARAM>(buffer));
        EXPECT_STREQ(buffer, c.got) << "buffer of " << c.size;
        EXPECT_EQ(n, LRESULT(strlen(c.got)));
    }
}

TEST_F(EditTest, ModifiedMarkIsSetByTypingAndClearedOnlyByEmSetModify) {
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
    };
    for (const Case& c : cases) {
        setText("hello wörld");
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
            if (HANDLE data = GetClipboardData(CF_TEXT)) {
                clip = static_cast<const char*>(GlobalLock(data));
                GlobalUnlock(data);
            }
            CloseClipboard();
        }
        EXPECT_EQ(clip, c.clipboard) << c.what;
    }
}

TEST_F(EditTest, SetSelSelectsAllAndTheCaretShowsWhereTypingGoes) {
    setText("abc");
    SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(0, 0x7FFF));
    EXPECT_EQ(SendMessage(edit, EM_GETSEL, 0, 0), MAKELONG(0, 3));
    screen.text("xy");
    screen.runUntilIdle();
    EXPECT_EQ(text(), "xy");
    EXPECT_TRUE(screen.caretVisible());
    EXPECT_EQ(screen.caretRow(), 1);
    EXPECT_EQ(screen.caretColumn(), 1 + 2);
    SetFocus(nullptr);
    screen.runUntilIdle();
    EXPECT_FALSE(screen.caretVisible());
}

TEST_F(EditTest, AutoHScrollKeepsTheCaretInViewAndWithoutItTheFieldWidthIsTheLimit) {
    struct Case {
        DWORD style;
        const char* shown; // the field's row, which starts at column 1
        int caretColumn;
        size_t length;
    } cases[] = {
        {ES_AUTOHSCROLL, " defghijklmnopqrstuvwxyz0123456789ABCDEF", 40, 42},
        {0, " abcdefghijklmnopqrstuvwxyz0123456789ABC", 40, 39},
    };
    for (const Case& c : cases) {
        DestroyWindow(edit);
        edit = CreateWindow("edit", nullptr, WS_CHILD | WS_VISIBLE | c.style, 8, 16, 40 * 8, 17,
                            parent, reinterpret_cast<HMENU>(kEditId), nullptr, nullptr);
        SetFocus(edit);
        screen.text("abcdefghijklmnopqrstuvwxyz0123456789ABCDEF");
        screen.runUntilIdle();
        EXPECT_EQ(screen.screenText()[1], c.shown);
        EXPECT_EQ(screen.caretColumn(), c.caretColumn);
        EXPECT_EQ(text().size(), c.length);
    }
}

TEST_F(EditTest, AClickPutsTheCaretAtTheCharacterUnderTheMouse) {
    setText("äbcdef");
    screen.click(1 + 3, 1);
    screen.text("-");
    screen.runUntilIdle();
    EXPECT_EQ(text(), "äbc-def");
}

TEST(EditAccelerator, EnterGoesToTheAcceleratorTableNotIntoTheField) {
    drv::HeadlessDriver screen;
    HWND edit = nullptr;
    screen.run([&] {
        HWND parent = createRecorder();
        edit = CreateWindow("edit", nullptr, WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0, 0, 320, 17,
                            parent, reinterpret_cast<HMENU>(kEditId), nullptr, nullptr);
        SetFocus(edit);
        RegisterAcceleratorResource(
            "KEYS", {{FVIRTKEY, VK_RETURN, 405}, {FVIRTKEY | FCONTROL, VK_HOME, 408}});
        return messageLoop(parent, LoadAccelerators(nullptr, "keys"));
    });
    recorded().clear();
    screen.text("ab");
    screen.key(VK_RETURN);
    screen.key(VK_HOME, drv::ModCtrl);
    screen.key(VK_HOME); // Home alone is the field's
    screen.text("c");
    screen.runUntilIdle();
    char text[16];
    GetWindowText(edit, text, sizeof text);
    EXPECT_STREQ(text, "cab");
    std::vector<Notification> commands;
    for (const Notification& n : recorded())
        if (n.id != kEditId)
            commands.push_back(n);
    EXPECT_EQ(commands, (std::vector<Notification>{{405, 1}, {408, 1}}));
}

} // namespace
