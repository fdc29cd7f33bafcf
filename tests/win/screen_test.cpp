// The screen as text: a small window with a list box, a rule and drawn text; the frame's
// scroll bar and its messages; resizing; the busy mark; wide characters in two cells.

#include "support.h"

#include <gtest/gtest.h>

#include <span>

namespace {

// Checks what the window system puts on a text screen where a cell stands for 8 by 16 pixels.
// SmallProc paints a known picture and logs its scroll and size messages in two vectors, which
// outlive a test and so are emptied before each fixture starts its window. The fixture runs a
// message loop inside the headless driver; its tests then feed input or call window functions and
// compare the screen or the logged messages. The wide character test builds its own smaller screen
// and also looks at the runs of cells handed to the driver.
std::vector<std::pair<int, int>> scrolls; // (code, position) of each WM_VSCROLL
std::vector<std::pair<int, int>> sizes;

LRESULT CALLBACK SmallProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        // HORZRES is the whole display, 36 columns, although the scroll bar leaves 35 to paint in:
        // the 23 characters start at column (36 - 23) / 2 = 6.
        RECT header{0, 0, GetDeviceCaps(dc, HORZRES), 16};
        DrawText(dc, "Current directory=> C:\\", -1, &header, DT_CENTER);
        // y 18 falls in the second cell row (18 / 16 = 1), so the rule fills that row of text.
        MoveTo(dc, 0, 18);
        LineTo(dc, GetDeviceCaps(dc, HORZRES), 18);
        TextOut(dc, 12 * 8, 2 * 16, "first note", 10);
        // From column 12 to the scroll bar at 35 there are 23 cells, so 23 of the 32 characters
        // appear, up to "far".
        TextOut(dc, 12 * 8, 3 * 16, "second note that is far too long", 32);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_VSCROLL:
        // The code is the whole wParam and the position the low word of lParam, as in 16-bit
        // Windows; Win32 packs both into wParam. The cast to short keeps a negative position
        // negative.
        scrolls.push_back({int(wParam), int(short(LOWORD(lParam)))});
        return 0;
    case WM_SIZE:
        sizes.push_back({LOWORD(lParam), HIWORD(lParam)});
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

class ScreenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        scrolls.clear();
        sizes.clear();
        // The body ends in a loop that lasts until WM_QUIT, so run has to come back while the
        // program is still waiting. Both handles are set before the loop starts, which lets the
        // tests use them.
        screen.run([this] {
            WNDCLASS wc{};
            wc.lpfnWndProc = SmallProc;
            wc.lpszClassName = "Small";
            RegisterClass(&wc);
            window = CreateWindow("Small", "Quillmars", WS_OVERLAPPEDWINDOW | WS_VSCROLL,
                                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                  nullptr, nullptr, nullptr, nullptr);
            list =
                CreateWindow("Listbox", nullptr, WS_CHILD | WS_VISIBLE | LBS_NOTIFY, 0, 32, 10 * 8,
                             3 * 16, window, reinterpret_cast<HMENU>(404), nullptr, nullptr);
            // The box is three rows high, so the fourth line stays out of sight.
            for (const char* line : {"A.TXT", "B.TXT", "[SUB]", "[..]"})
                SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
            // Index 1 is B.TXT, on screen row 4: below the caption, the two rows above the box and
            // one list line.
            SendMessage(list, LB_SETCURSEL, 1, 0);
            ShowWindow(window, SW_SHOWNORMAL);
            UpdateWindow(window);
            return messageLoop(window);
        });
    }

    // 36 columns by 7 rows: the caption takes the top row and the scroll bar the last column,
    // leaving a client area of 35 by 6.
    drv::HeadlessDriver screen{{36, 7}};
    HWND window = nullptr, list = nullptr;
};

TEST_F(ScreenTest, ASmallWindowShowsItsFrameChildrenAndPainting) {
    // The header is centred over the whole display, the notes are cut by the scroll bar.
    EXPECT_EQ(screen.screenString(), "[-]          Quillmars\n"
                                     "      Current directory=> C:\\      ▲\n"
                                     "───────────────────────────────────█\n"
                                     "A.TXT       first note             ░\n"
                                     "B.TXT       second note that is far░\n"
                                     "[SUB]                              ░\n"
                                     "                                   ▼\n");
    std::vector<std::string> attributes = screen.attributeText();
    EXPECT_EQ(attributes[0], std::string(36, 'C'));
    EXPECT_EQ(attributes[4].substr(0, 10), std::string(10, 'H')); // the selected line
    EXPECT_EQ(attributes[3].substr(0, 10), std::string(10, ' '));
    EXPECT_EQ(attributes[1].back(), 'S');
}

TEST_F(ScreenTest, TheScrollBarSendsItsCodesAndShowsThePosition) {
    // The bar is column 35, rows 1 to 6: arrows at both ends, the shaft between.
    screen.click(35, 1);
    screen.click(35, 6);
    // The thumb sits at row 2 for position 0, so row 5 is shaft below it and a click there pages
    // down.
    screen.click(35, 5);
    screen.runUntilIdle();
    EXPECT_EQ(scrolls, (std::vector<std::pair<int, int>>{{SB_LINEUP, 0},
                                                         {SB_ENDSCROLL, 0},
                                                         {SB_LINEDOWN, 0},
                                                         {SB_ENDSCROLL, 0},
                                                         {SB_PAGEDOWN, 0},
                                                         {SB_ENDSCROLL, 0}}));
    scrolls.clear();
    // Shaft rows 2 to 5 give the thumb three steps over the range 0 to 100: row 4 is two steps, 2
    // * 100 / 3 = 66, and row 5 is all three, 100.
    screen.mouse(drv::InputEvent::Mouse::LeftDown, 35, 2); // the thumb at 0
    screen.mouse(drv::InputEvent::Mouse::Move, 35, 4);
    screen.mouse(drv::InputEvent::Mouse::LeftUp, 35, 5);
    screen.runUntilIdle();
    EXPECT_EQ(scrolls, (std::vector<std::pair<int, int>>{
                           {SB_THUMBTRACK, 66}, {SB_THUMBPOSITION, 100}, {SB_ENDSCROLL, 0}}));
    // The result is the previous position, still 0 after the drag because SmallProc logs the
    // messages without calling SetScrollPos.
    EXPECT_EQ(SetScrollPos(window, SB_VERT, 50, TRUE), 0);
    EXPECT_EQ(SetScrollPos(window, SB_VERT, 500, TRUE), 50); // kept within 0 to 100
    EXPECT_EQ(GetScrollPos(window, SB_VERT), 100);
    screen.runUntilIdle();
    // back() gives a single byte, so the last of the three UTF-8 bytes of █ is compared; it
    // differs from that of ░ and ▼. Row 5 is the end of the shaft, where position 100 puts the
    // thumb.
    EXPECT_EQ(screen.screenText()[5].back(), "█"[2]);
}

TEST_F(ScreenTest, AResizeIsAWmSizeAndTheWindowFollowsTheScreen) {
    // Drops any WM_SIZE logged while the window was created and shown, so that the resize must
    // account for exactly one.
    sizes.clear();
    screen.setSize(50, 10);
    screen.runUntilIdle();
    // The client size, in pixels: 50 columns less the scroll bar and 10 rows less the caption.
    EXPECT_EQ(sizes, (std::vector<std::pair<int, int>>{{49 * 8, 9 * 16}}));
    EXPECT_EQ(screen.screenText()[0], "[-]                 Quillmars");
    EXPECT_EQ(screen.screenText()[9], std::string(49, ' ') + "▼");
}

TEST_F(ScreenTest, TheWaitCursorShowsTheProgramBusy) {
    HCURSOR wait = LoadCursor(nullptr, IDC_WAIT);
    HCURSOR old = SetCursor(wait);
    EXPECT_TRUE(screen.busy());
    SetCursor(old);
    EXPECT_FALSE(screen.busy());
    // The count outlasts the busy state, and putting the old cursor back does not add to it.
    EXPECT_EQ(screen.busyTimes(), 1);
}

TEST_F(ScreenTest, EveryFontMeasuresAsTheCellAndTheDisplayIsTheScreen) {
    HDC dc = GetDC(list);
    TEXTMETRIC system, fixed;
    ASSERT_TRUE(GetTextMetrics(dc, &system));
    HFONT font =
        CreateFont(16, 8, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                   CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, "System");
    HGDIOBJ old = SelectObject(dc, font);
    // A fresh DC holds the stock system font, which SelectObject hands back as the previous one.
    EXPECT_EQ(old, GetStockObject(SYSTEM_FONT));
    ASSERT_TRUE(GetTextMetrics(dc, &fixed));
    for (const TEXTMETRIC& m : {system, fixed}) {
        EXPECT_EQ(m.tmHeight + m.tmExternalLeading, 16);
        EXPECT_EQ(m.tmAveCharWidth, 8);
    }
    // The DC belongs to a list box 10 columns wide, yet the capabilities describe the whole
    // screen.
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 36 * 8);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 7 * 16);
    ReleaseDC(list, dc);
    SendMessage(list, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessage(list, WM_GETFONT, 0, 0)), font);
}

TEST_F(ScreenTest, AMessageToADestroyedWindowDoesNothing) {
    HWND stale = list;
    DestroyWindow(list);
    EXPECT_FALSE(IsWindow(stale));
    EXPECT_EQ(SendMessage(stale, LB_GETCOUNT, 0, 0), 0);
    EXPECT_FALSE(PostMessage(stale, WM_CLOSE, 0, 0));
    EXPECT_FALSE(ShowWindow(stale, SW_SHOW));
    // Made without WS_VISIBLE, so it cannot draw over the row checked at the end.
    HWND another =
        CreateWindow("listbox", nullptr, WS_CHILD, 0, 0, 8, 8, window, nullptr, nullptr, nullptr);
    EXPECT_NE(another, stale); // a handle is not given out again while others are free
    screen.runUntilIdle();
    EXPECT_EQ(screen.screenText()[4].substr(0, 5), "     "); // the list is gone from the screen
}

// The headless driver that also keeps each run of cells the window system gave it.
class RunRecorder : public drv::HeadlessDriver {
  public:
    RunRecorder() : HeadlessDriver({12, 2}) {}
    void putCells(int row, int column, std::span<const drv::Cell> cells) override {
        // The span only borrows the cells, so they are copied to be looked at after the call.
        runs.emplace_back(cells.begin(), cells.end());
        HeadlessDriver::putCells(row, column, cells);
    }
    std::vector<std::vector<drv::Cell>> runs;
};

TEST(WideCharacters, AreShownWholeOrAsABlankAndGoToTheDriverWhole) {
    struct Case {
        const char* line;
        int coverColumn; // a window over this cell, or -1
        const char* shown;
    } cases[] = {
        {"日本語", -1, "日本語"},  {"日本語", 2, "日| 語"}, // over the left half of 本
        {"日本語", 3, "日 |語"},                            // over its right half
        {"月本語", 3, "月 |語"},                            // only the first character changed
        {"a日本語", 2, "a |本語"},                          // over the right half of 日
    };
    // Each wide character used in the cases; a new case with another one must add it here, or the
    // checks below take it for narrow.
    const std::u32string_view wideOnes = U"日本語月";
    RunRecorder screen;
    HWND parent = createRecorder();
    HWND box = CreateWindow("listbox", nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 12 * 8, 16, parent,
                            nullptr, nullptr, nullptr);
    HWND cover = nullptr;
    for (const Case& c : cases) {
        SendMessage(box, LB_RESETCONTENT, 0, 0);
        SendMessage(box, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(c.line));
        if (cover)
            DestroyWindow(cover);
        cover = c.coverColumn < 0
                    ? nullptr
                    : CreateWindow("static", "|", WS_CHILD | WS_VISIBLE, c.coverColumn * 8, 0, 8,
                                   16, parent, nullptr, nullptr, nullptr);
        // Leaves only the runs sent for this case.
        screen.runs.clear();
        screen.runUntilIdle();
        EXPECT_EQ(screen.screenText()[0], c.shown) << c.line << " covered at " << c.coverColumn;
        for (int column = 0; column < 12; ++column) {
            bool wide = wideOnes.find(screen.cell(0, column).ch) != wideOnes.npos;
            // Checks both ways: a wide character must be followed by its continuation cell, and a
            // continuation must follow a wide character. With 本 covered at column 2, 日 keeps cells
            // 0 and 1, the cover has 2, 3 is blank and 語 has 4 and 5.
            EXPECT_EQ(wide, screen.cell(0, column + 1).continuation)
                << c.line << " covered at " << c.coverColumn << ", column " << column;
        }
        for (const std::vector<drv::Cell>& run : screen.runs) {
            EXPECT_FALSE(run.front().continuation) << c.line << " covered at " << c.coverColumn;
            // A run ending in a wide character has left its second cell behind. The 月 case is the
            // one to watch: only the first character changes, so a run trimmed to changed cells
            // could stop right after it.
            EXPECT_EQ(wideOnes.find(run.back().ch), wideOnes.npos)
                << c.line << ": a wide character went without its second cell";
        }
    }
}

} // namespace
