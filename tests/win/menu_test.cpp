// Menus chosen by keyboard and mouse, grayed items refused, marks shown, accelerators
// refused for grayed commands, and the ways to close a window from its frame.

#include "support.h"

#include <gtest/gtest.h>

namespace {

// Feeds keys and clicks to a window with a menu on a headless driver and checks which command
// numbers come out. startProgram registers the menu and accelerators and starts a message loop in
// screen.run. MenuWindowProc then appends every WM_COMMAND to recorded(), and the tests read that
// list back through commands(). The list outlives a single window, so it is cleared when a program
// starts and again before each table case. Input has to be followed by runUntilIdle before the
// list or the screen is examined.
enum { kOpen = 10, kGray = 11, kExit = 12, kHelp = 20, kFixed = 30 };

// Posting the quit message on WM_DESTROY is what ends the message loop, and the closing test at
// the end of the file depends on it.
LRESULT CALLBACK MenuWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND) {
        // The second number is the notification code in the 16-bit packing of lParam. commands()
        // drops it, so a menu choice and an accelerator with the same id compare equal.
        recorded().push_back({int(LOWORD(wParam)), int(HIWORD(lParam))});
        return 0;
    }
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// Runs a window with the test menu and accelerators on the driver.
HWND startProgram(drv::HeadlessDriver& screen) {
    // The program writes the handle through a reference to this local, so run() must come back
    // after CreateWindow has been reached, with the program still waiting for input.
    HWND window = nullptr;
    recorded().clear();
    screen.run([&window] {
        RegisterMenuResource("TESTMENU",
                             {{"&File",
                               0,
                               MF_POPUP,
                               {{"&Open\tCtrl+O", kOpen},
                                MENU_SEPARATOR,
                                {"&Gray", kGray, MF_GRAYED},
                                {"E&xit", kExit}}},
                              {"&Help", kHelp},
                              {"&Options", 0, MF_POPUP, {{"&Fixed Font", kFixed, MF_CHECKED}}}});
        // Ctrl+G is bound to the grayed item on purpose: the key is in the table, so a refusal can
        // come only from the state of the menu item.
        RegisterAcceleratorResource(
            "TESTKEYS", {{FVIRTKEY | FCONTROL, 'O', kOpen}, {FVIRTKEY | FCONTROL, 'G', kGray}});
        WNDCLASS wc{};
        wc.lpfnWndProc = MenuWindowProc;
        wc.lpszClassName = "MenuWindow";
        // Registered above as TESTMENU, and the accelerators as TESTKEYS, so the lookup of both
        // names has to ignore case.
        wc.lpszMenuName = "TestMenu";
        RegisterClass(&wc);
        // The menu argument is null, which makes the window take the menu named by its class.
        window = CreateWindow("MenuWindow", "Menus", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr,
                              nullptr, nullptr, nullptr);
        return messageLoop(window, LoadAccelerators(nullptr, "TestKeys"));
    });
    return window;
}

class MenuTest : public ::testing::Test {
  protected:
    std::vector<int> commands() {
        std::vector<int> ids;
        for (const Notification& n : recorded())
            ids.push_back(n.id);
        return ids;
    }

    drv::HeadlessDriver screen;
    // Must stay below screen: members are initialized in declaration order, and startProgram runs
    // on that driver.
    HWND window = startProgram(screen);
};

// The bar is row 1: " File  Help  Options ", each item with a blank either side.
constexpr int kBarRow = 1, kFileColumn = 2, kHelpColumn = 8, kOptionsColumn = 14;

// All cases share one window, so each has to leave the menu closed or its successor would start
// inside it. Some end by typing "o" after leaving the menu: were the popup still open, that letter
// would choose Open and show up as an unexpected kOpen.
TEST_F(MenuTest, ItemsAreChosenByMnemonicArrowsAndMouseButGrayedOnesAreRefused) {
    struct Case {
        const char* what;
        std::function<void(drv::HeadlessDriver&)> input;
        std::vector<int> chosen;
    } cases[] = {
        {"Alt+F, O", [](auto& s) { s.key('F', drv::ModAlt), s.character(U'o'); }, {kOpen}},
        {"Alt+F, Alt+O",
         [](auto& s) { s.key('F', drv::ModAlt), s.key('O', drv::ModAlt); },
         {kOpen}},
        {"Alt+F, G refused",
         [](auto& s) {
             // The refused letter leaves the popup open. One Escape closes the popup and the other
             // leaves the bar.
             s.key('F', drv::ModAlt), s.character(U'g'), s.key(VK_ESCAPE), s.key(VK_ESCAPE);
         },
         {}},
        {"Alt+F, Down, Enter on grayed",
         [](auto& s) {
             // The popup opens with Open selected and Down skips the separator, so one Down lands
             // on Gray. The next case presses Down twice and reaches Exit.
             s.key('F', drv::ModAlt), s.key(VK_DOWN), s.key(VK_RETURN), s.key(VK_ESCAPE),
                 s.key(VK_ESCAPE);
         },
         {}},
        {"Alt+F, Down, Down, Enter",
         [](auto& s) { s.key('F', drv::ModAlt), s.key(VK_DOWN), s.key(VK_DOWN), s.key(VK_RETURN); },
         {kExit}},
        {"Alt+F, Up wraps",
         [](auto& s) { s.key('F', drv::ModAlt), s.key(VK_UP), s.key(VK_RETURN); },
         {kExit}},
        {"Alt+H acts at once", [](auto& s) { s.key('H', drv::ModAlt); }, {kHelp}},
        {"F10, Right, Enter",
         [](auto& s) { s.key(VK_F10), s.key(VK_RIGHT), s.key(VK_RETURN); },
         {kHelp}},
        {"Alt alone, Enter, Enter",
         [](auto& s) { s.key(VK_MENU), s.key(VK_RETURN), s.key(VK_RETURN); },
         {kOpen}},
        {"F10, Esc leaves", [](auto& s) { s.key(VK_F10), s.key(VK_ESCAPE), s.text("o"); }, {}},
        {"Alt+O, F", [](auto& s) { s.key('O', drv::ModAlt), s.character(U'f'); }, {kFixed}},
        {"click File, click Open",
         [](auto& s) { s.click(kFileColumn, kBarRow), s.click(4, 3); },
         {kOpen}},
        {"click File, click Gray",
         [](auto& s) {
             // The bar is row 1 and the popup's top border row 2, so Open is row 3, the separator
             // 4, Gray 5 and Exit 6.
             s.click(kFileColumn, kBarRow), s.click(4, 5), s.key(VK_ESCAPE), s.key(VK_ESCAPE);
         },
         {}},
        {"click File, click the separator",
         [](auto& s) { s.click(kFileColumn, kBarRow), s.click(4, 4), s.click(4, 3); },
         {kOpen}},
        {"click Help on the bar", [](auto& s) { s.click(kHelpColumn, kBarRow); }, {kHelp}},
        {"click File, click outside",
         [](auto& s) { s.click(kFileColumn, kBarRow), s.click(60, 20), s.text("o"); },
         {}},
        {"Ctrl+O accelerator", [](auto& s) { s.key('O', drv::ModCtrl); }, {kOpen}},
        {"Ctrl+G accelerator of a grayed item", [](auto& s) { s.key('G', drv::ModCtrl); }, {}},
    };
    for (const Case& c : cases) {
        recorded().clear();
        c.input(screen);
        screen.runUntilIdle();
        EXPECT_EQ(commands(), c.chosen) << c.what;
        // Every case ends with the menu closed.
        EXPECT_EQ(screen.screenText()[3].find("Open"), std::string::npos) << c.what;
    }
}

TEST_F(MenuTest, AnOpenPopupShowsMarksKeysAndGrayedItems) {
    screen.key('F', drv::ModAlt);
    screen.runUntilIdle();
    // Six rows from row 2, just below the bar: two borders, three items and the separator.
    EXPECT_EQ(joinRows(screen.screenText(), 2, 6), " ┌──────────────┐\n"
                                                   " │ Open  Ctrl+O │\n"
                                                   " ├──────────────┤\n"
                                                   " │ Gray         │\n"
                                                   " │ Exit         │\n"
                                                   " └──────────────┘\n");
    std::vector<std::string> attributes = screen.attributeText();
    EXPECT_EQ(attributes[1].substr(1, 6), "mmmmmm"); // File highlighted on the bar
    // The popup's borders stand in columns 1 and 16, which leaves 14 cells from column 2. The
    // highlight has to fill all of them, not just the text.
    EXPECT_EQ(attributes[3].substr(2, 14), std::string(14, 'm'));
    EXPECT_EQ(attributes[5].substr(2, 14), std::string(14, 'g'));
    EXPECT_TRUE(screen.cell(3, 3).mnemonic); // the O of Open
    screen.key(VK_ESCAPE);
    screen.key(VK_ESCAPE);
    // CheckMenuItem returns the state before the call. Unchecking first makes that answer known,
    // and the second call puts the mark back for the popup examined below.
    CheckMenuItem(GetMenu(window), kFixed, MF_UNCHECKED);
    EXPECT_EQ(CheckMenuItem(GetMenu(window), kFixed, MF_CHECKED), MF_UNCHECKED);
    screen.click(kOptionsColumn, kBarRow);
    screen.runUntilIdle();
    // The mark takes the cell that is blank in front of an unmarked item, so the text does not
    // move.
    EXPECT_NE(screen.screenText()[3].find("│√Fixed Font │"), std::string::npos);
    screen.key(VK_ESCAPE);
    screen.key(VK_ESCAPE);
    screen.runUntilIdle();
}

TEST_F(MenuTest, EnablingAnItemLetsItBeChosen) {
    // The return value is the old state, here the gray one from registration. The same keys that
    // the table test sees refused now deliver kGray.
    EXPECT_EQ(EnableMenuItem(GetMenu(window), kGray, MF_ENABLED), MF_GRAYED);
    screen.key('F', drv::ModAlt);
    screen.character(U'g');
    screen.runUntilIdle();
    EXPECT_EQ(commands(), std::vector<int>{kGray});
    // No item has the id 999, and -1 tells that apart from either earlier state.
    EXPECT_EQ(CheckMenuItem(GetMenu(window), 999, MF_CHECKED), -1);
}

TEST(MenuClose, AltF4AndTheSystemMenuCloseTheWindow) {
    struct Case {
        const char* what;
        std::function<void(drv::HeadlessDriver&)> input;
    } cases[] = {
        {"Alt+F4", [](auto& s) { s.key(VK_F4, drv::ModAlt); }},
        {"Alt+Space, C", [](auto& s) { s.key(VK_SPACE, drv::ModAlt), s.character(U'c'); }},
        {"click the caption's box, click Close", [](auto& s) { s.click(1, 0), s.click(3, 2); }},
    };
    for (const Case& c : cases) {
        // A case ends its program, so each one needs a new driver and window; this is why the test
        // does without the fixture.
        drv::HeadlessDriver screen;
        startProgram(screen);
        c.input(screen);
        screen.runUntilIdle();
        // Closing destroys the window, WM_DESTROY posts the quit message and the message loop
        // returns, so this covers the whole chain and not just a vanished frame.
        EXPECT_TRUE(screen.programEnded()) << c.what;
    }
}

} // namespace
