// The list box: top index, prefix selection, sorting, tab stops, the characters shown,
// notifications, limits, and the store its lines are kept in.

#include "support.h"
#include "win/detail/line_store.h"

#include <gtest/gtest.h>

#include <random>

namespace {

constexpr int kBoxId = 7;
constexpr int kRows = 5;

class ListBoxTest : public ::testing::Test {
  protected:
    HWND make(DWORD style) {
        return CreateWindow("listbox", nullptr, WS_CHILD | WS_VISIBLE | style, 0, 0, 20 * 8,
                            kRows * 16, parent, reinterpret_cast<HMENU>(kBoxId), nullptr, nullptr);
    }
    void add(HWND box, const char* line) {
        SendMessage(box, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
    }
    void fill(HWND box, int count) {
        for (int i = 0; i < count; ++i)
            add(box, ("line " + std::to_string(i)).c_str());
    }
    // A line read with LB_GETTEXT into a buffer of the size LB_GETTEXTLEN gave.
    std::string textAt(HWND box, int index) {
        LRESULT length = SendMessage(box, LB_GETTEXTLEN, WPARAM(index), 0);
        std::string text(size_t(length) + 1, '#');
        EXPECT_EQ(
            SendMessage(box, LB_GETTEXT, WPARAM(index), reinterpret_cast<LPARAM>(text.data())),
            length);
        EXPECT_EQ(text.back(), '\0') << "line " << index;
        text.pop_back();
        return text;
    }
    std::vector<std::string> lines(HWND box) {
        std::vector<std::string> out;
        int n = int(SendMessage(box, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i)
            out.push_back(textAt(box, i));
        return out;
    }
    // The user's notifications only: focus changes are left out.
    std::vector<Notification> userNotifications() {
        std::vector<Notification> out;
        for (const Notification& n : recorded())
            if (n.code == LBN_SELCHANGE || n.code == LBN_DBLCLK)
                out.push_back(n);
        return out;
    }

    drv::HeadlessDriver screen;
    HWND parent = createRecorder();
};

TEST_F(ListBoxTest, TopIndexNeverScrollsPastAFullLastPage) {
    struct Case {
        int lines, requested, top;
    } cases[] = {
        {10, 0, 0},  {10, 3, 3}, {10, 5, 5}, {10, 6, 5}, {10, 1000, 5},
        {10, -4, 0}, {5, 1, 0},  {3, 2, 0},  {0, 0, 0},  {0, 3, 0},
    };
    for (const Case& c : cases) {
        HWND box = make(0);
        fill(box, c.lines);
        EXPECT_EQ(SendMessage(box, LB_SETTOPINDEX, WPARAM(c.requested), 0), LB_OKAY);
        EXPECT_EQ(SendMessage(box, LB_GETTOPINDEX, 0, 0), c.top)
            << c.lines << " lines, top " << c.requested << " asked for";
        DestroyWindow(box);
    }
}

TEST_F(ListBoxTest, SelectingScrollsTheLineIntoViewAndDeletingKeepsAFullPage) {
    HWND box = make(0);
    fill(box, 10);
    EXPECT_EQ(SendMessage(box, LB_SETCURSEL, 7, 0), 7);
    EXPECT_EQ(SendMessage(box, LB_GETTOPINDEX, 0, 0), 3);
    EXPECT_EQ(SendMessage(box, LB_SETCURSEL, 1, 0), 1);
    EXPECT_EQ(SendMessage(box, LB_GETTOPINDEX, 0, 0), 1);
    SendMessage(box, LB_SETTOPINDEX, 5, 0);
    SendMessage(box, LB_DELETESTRING, 9, 0);
    EXPECT_EQ(SendMessage(box, LB_GETTOPINDEX, 0, 0), 4);
    EXPECT_EQ(SendMessage(box, LB_SETCURSEL, 9, 0), LB_ERR);
    EXPECT_EQ(SendMessage(box, LB_GETCURSEL, 0, 0), LB_ERR);
}

TEST_F(ListBoxTest, SelectStringFindsTheFirstLineBeginningWithAPrefixWithoutRegardToCase) {
    HWND box = make(LBS_NOTIFY);
    for (const char* line : {"README", "[..]", "apple.txt", "Apricot", "[SUB]"})
        add(box, line);
    struct Case {
        int start;
        const char* prefix;
        int found;
    } cases[] = {
        {-1, "ap", 2}, {2, "ap", 3},          {3, "ap", 2}, {-1, "AP", 2},     {-1, "[", 1},
        {1, "[", 4},   {-1, "ricot", LB_ERR}, {-1, "", 0},  {-1, "readme", 0},
    };
    for (const Case& c : cases) {
        SendMessage(box, LB_SETCURSEL, 4, 0);
        LRESULT index =
            SendMessage(box, LB_SELECTSTRING, WPARAM(c.start), reinterpret_cast<LPARAM>(c.prefix));
        EXPECT_EQ(index, c.found) << "\"" << c.prefix << "\" from " << c.start;
        EXPECT_EQ(SendMessage(box, LB_GETCURSEL, 0, 0), c.found == LB_ERR ? 4 : c.found);
    }
    EXPECT_TRUE(userNotifications().empty());
}

TEST_F(ListBoxTest, SortedBoxOrdersLinesAsLstrcmpiDoes) {
    HWND box = make(LBS_SORT);
    for (const char* line : {"b", "[x]", "Zeta", "a", "B", "alpha", "[..]", "Ärger"})
        add(box, line);
    std::vector<std::string> expected = {"a", "alpha", "b", "B", "Zeta", "[..]", "[x]", "Ärger"};
    EXPECT_EQ(lines(box), expected);
    for (size_t i = 1; i < expected.size(); ++i)
        EXPECT_LE(lstrcmpi(expected[i - 1].c_str(), expected[i].c_str()), 0) << expected[i];
    // Lines put in at a place keep it: only LB_ADDSTRING sorts.
    SendMessage(box, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>("zzz"));
    EXPECT_EQ(lines(box).front(), "zzz");
}

TEST_F(ListBoxTest, TabStopsAreCountedInDialogUnitsFromTheLeftEdge) {
    struct Case {
        std::vector<int> stops;
        const char* line;
        const char* shown;
    } cases[] = {
        {{}, "NAME\t12\tX", "NAME    12      X"},      // every 32 units: 8 cells
        {{30}, "NAME\t12\tX", "NAME   12      X"},     // every 30 units: 7.5 cells
        {{4}, "NAME\t12\tX", "NAME 12 X"},             // every cell
        {{24, 60}, "NAME\t12\tX", "NAME  12       X"}, // at 6 and 15 cells
        // A listing line with size and time: its stops at 22.5 and 30 cells do not drift.
        {{30},
         "A.TXT          \t   1024\t12/24/26 10:30",
         "A.TXT                    1024 12/24/26 10:30"},
    };
    for (const Case& c : cases) {
        HWND box = CreateWindow("listbox", nullptr, WS_CHILD | WS_VISIBLE | LBS_USETABSTOPS, 0, 0,
                                50 * 8, 16, parent, nullptr, nullptr, nullptr);
        add(box, c.line);
        SendMessage(box, LB_SETTABSTOPS, c.stops.size(),
                    reinterpret_cast<LPARAM>(c.stops.empty() ? nullptr : c.stops.data()));
        screen.runUntilIdle();
        EXPECT_EQ(screen.screenText()[0], c.shown) << c.line << ", " << c.stops.size() << " stops";
        DestroyWindow(box);
    }
}

// A text cut keeps its start and its end, somewhat more of the end, which is what tells
// names apart: "chang…ebian.gz" and "chang…amd64.gz".
TEST_F(ListBoxTest, ATextThatDoesNotFitItsBoxOrColumnIsCutInItsMiddle) {
    struct Case {
        std::vector<int> stops; // with LBS_USETABSTOPS; none: every 32 units
        std::string line, shown;
    } cases[] = {
        {{}, "twenty characters ok", "twenty characters ok"},
        {{}, "twenty-one characters", "twenty-o… characters"},
        {{}, "twenty-one characters" + std::string(9, ' '), "twenty-o… characters"},
        {{}, "short" + std::string(30, ' '), "short"}, // blanks past the edge lose nothing
        {{}, "NAME\t\t\tX", "NAME               …"},   // a tab takes X past the edge
        {{}, "eighteen character日", "eighteen character日"},
        {{}, "nineteen characters日", "nineteen…haracters日"},
        {{}, "日本語のとても長いファイル名.txt", "日本語の…イル名.txt"}, // never half of a wide one
        {{}, "eighteen charactere\u0301xy", "eighteen…haractere\u0301xy"},
        {{}, "e\u0301ighteen characterxyz", "e\u0301ighteen…haracterxyz"}, // the mark with its e
        // A field that would run into the next column ends in its column's last cell.
        {{24, 60}, "LONGNAME\t12\tX", "L…NAME12       X"},
        {{24, 60}, "NAME\tTWELVE CELLS\tX", "NAME  TWE…CELLSX"},
        {{24, 60}, "NAME\t12\tLONGER THAN THE REST", "NAME  12       L…EST"},
        {{30}, "A.TXT          \t   1024\t12/24/26", "A.TXT              …"},
        // A negative stop is a right edge: its field ends there, a wider one growing to the
        // left over the blanks before it, the field before it kept a blank cell away.
        {{-48, 60}, "NAME\t12\tX", "NAME      12   X"},
        {{-48, 60}, "A         \t123456\tX", "A     123456   X"},
        {{-48, 60}, "LONGNAME\t123456\tX", "L…AME 123456   X"},
    };
    for (const Case& c : cases) {
        HWND box = make(LBS_USETABSTOPS);
        if (!c.stops.empty())
            SendMessage(box, LB_SETTABSTOPS, c.stops.size(),
                        reinterpret_cast<LPARAM>(c.stops.data()));
        add(box, c.line.c_str());
        screen.runUntilIdle();
        EXPECT_EQ(screen.screenText()[0], c.shown) << c.line;
        EXPECT_EQ(screen.screenText()[1], "") << c.line;
        DestroyWindow(box);
    }
}

TEST_F(ListBoxTest, BytesThatAreNotUtf8AreShownAsTheirWindows1252Characters) {
    struct Case {
        const char* bytes;
        const char* shown;
    } cases[] = {
        {"caf\xC3\xA9", "café"},                     // UTF-8
        {"caf\xE9", "café"},                         // the same name from a Windows code page
        {"\x80 \x93x\x94", "€ “x”"},  {"\xC3", "Ã"}, // a sequence cut short
        {"\xE2\x82", "â‚"},           {"\xED\xA0\x80", "í\u00A0€"}, // a surrogate is no character
        {"\x81\x9D", "\uFFFD\uFFFD"}, // bytes the code page leaves undefined
    };
    for (const Case& c : cases) {
        HWND box = make(0);
        add(box, c.bytes);
        screen.runUntilIdle();
        std::string shown = screen.screenText()[0];
        EXPECT_EQ(shown, c.shown) << c.bytes;
        char back[16];
        SendMessage(box, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(back));
        EXPECT_STREQ(back, c.bytes); // stored unchanged
        DestroyWindow(box);
    }
}

TEST_F(ListBoxTest, WideCharactersTakeTwoCellsAndMarksNone) {
    struct Case {
        std::string line, shown;
        int column;        // a cell to look at
        char32_t ch, mark; // what it holds
    } cases[] = {
        {"日本.TXT", "日本.TXT", 4, U'.', 0},
        {"cafe\xCC\x81!", "cafe\xCC\x81!", 3, U'e', 0x0301}, // the mark is drawn over the e
        {"cafe\xCC\x81!", "cafe\xCC\x81!", 4, U'!', 0},
        {"a\u200D!", "a!", 0, U'a', 0}, // a joiner steers how others are drawn and is not
        // 1 + 10 * 2 cells in a box of 20, cut where no wide one is halved.
        {"a日日日日日日日日日日", "a日日日…日日日日日日", 7, U'…', 0},
    };
    for (const Case& c : cases) {
        HWND box = make(0);
        add(box, c.line.c_str());
        screen.runUntilIdle();
        EXPECT_EQ(screen.screenText()[0], c.shown) << c.line;
        EXPECT_EQ(screen.cell(0, c.column).ch, c.ch) << c.line << ", column " << c.column;
        EXPECT_EQ(screen.cell(0, c.column).mark, c.mark) << c.line << ", column " << c.column;
        DestroyWindow(box);
    }
}

TEST_F(ListBoxTest, TellsTheParentOnlyWhatTheUserDid) {
    HWND box = make(LBS_NOTIFY);
    fill(box, 8);
    auto selchange = Notification{kBoxId, LBN_SELCHANGE};
    auto dblclk = Notification{kBoxId, LBN_DBLCLK};
    struct Step {
        const char* what;
        std::function<void()> act;
        std::vector<Notification> told;
        int selection;
    } steps[] = {
        {"LB_SETCURSEL", [&] { SendMessage(box, LB_SETCURSEL, 3, 0); }, {}, 3},
        {"click on row 1", [&] { screen.click(2, 1); }, {selchange}, 1},
        {"click on the same row",
         [&] { screen.advanceTime(1000), screen.click(5, 1); },
         {selchange},
         1},
        {"Down", [&] { screen.key(VK_DOWN); }, {selchange}, 2},
        {"End", [&] { screen.key(VK_END); }, {selchange}, 7},
        {"End again", [&] { screen.key(VK_END); }, {}, 7},
        {"PgUp", [&] { screen.key(VK_PRIOR); }, {selchange}, 3},
        {"letter l", [&] { screen.character(U'l'); }, {selchange}, 4},
        // End scrolled the list: line 3 is on the top row now.
        {"double-click row 0",
         [&] { screen.advanceTime(1000), screen.doubleClick(2, 0); },
         {selchange, dblclk},
         3},
        {"two clicks far apart in time",
         [&] {
             screen.advanceTime(1000), screen.click(2, 2), screen.advanceTime(600),
                 screen.click(2, 2);
         },
         {selchange, selchange},
         5},
        {"LB_SELECTSTRING",
         [&] { SendMessage(box, LB_SELECTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>("line 6")); },
         {},
         6},
    };
    for (const Step& step : steps) {
        recorded().clear();
        step.act();
        screen.runUntilIdle();
        EXPECT_EQ(userNotifications(), step.told) << step.what;
        EXPECT_EQ(SendMessage(box, LB_GETCURSEL, 0, 0), step.selection) << step.what;
    }
}

TEST_F(ListBoxTest, WithoutLbsNotifyTheUserChangesTheSelectionSilently) {
    HWND box = make(0);
    fill(box, 3);
    screen.click(1, 2);
    screen.runUntilIdle();
    EXPECT_EQ(SendMessage(box, LB_GETCURSEL, 0, 0), 2);
    EXPECT_TRUE(userNotifications().empty());
}

// A million lines was once the most a box held; past it the lines go on, up to memory.
TEST_F(ListBoxTest, MoreThanAMillionLinesGoInAndReadBack) {
    constexpr int kLines = 1000000 + 2;
    HWND box = make(0);
    ASSERT_EQ(SendMessage(box, LB_INITSTORAGE, kLines, kLines * 8), kLines);
    char text[16];
    for (int i = 0; i < kLines; ++i) {
        wsprintf(text, "%07i", i);
        ASSERT_EQ(SendMessage(box, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)), i);
    }
    EXPECT_EQ(SendMessage(box, LB_GETCOUNT, 0, 0), kLines);
    EXPECT_EQ(textAt(box, kLines - 1), "1000001");
    EXPECT_EQ(SendMessage(box, LB_FINDSTRINGEXACT, 5, reinterpret_cast<LPARAM>("1000000")),
              1000000);
    SendMessage(box, LB_SETCURSEL, kLines - 1, 0);
    EXPECT_EQ(SendMessage(box, LB_GETCURSEL, 0, 0), kLines - 1);
}

// The box against a plain list, through a phase of growing, one of mostly deleting and one
// of growing again: lines go in and out at the front, the middle and the end, and after
// every step each text and item data reads back in order. The deleting leaves more garbage
// than text behind, so the texts are compacted on the way.
TEST_F(ListBoxTest, LinesInsertedAndDeletedAnywhereReadBackInOrderWithTheirData) {
    HWND box = make(0);
    using Line = std::pair<std::string, DWORD>;
    std::vector<Line> model;
    auto contents = [&] {
        std::vector<Line> out;
        for (int i = 0; i < int(SendMessage(box, LB_GETCOUNT, 0, 0)); ++i)
            out.emplace_back(textAt(box, i), DWORD(SendMessage(box, LB_GETITEMDATA, WPARAM(i), 0)));
        return out;
    };
    std::minstd_rand random(1);
    struct Phase {
        int steps, insertPercent;
    } phases[] = {{300, 90}, {400, 15}, {300, 85}, {100, 0}};
    DWORD step = 0;
    for (const Phase& phase : phases) {
        for (int i = 0; i < phase.steps; ++i, ++step) {
            int n = int(model.size());
            int places[] = {0, n / 2, n, int(random() % unsigned(n + 1))};
            int at = places[random() % 4];
            if (n == 0 || int(random() % 100) < phase.insertPercent) {
                std::string text = std::to_string(step) + ":";
                text.resize(random() % 41, char('a' + step % 26)); // from empty to 40 bytes
                ASSERT_EQ(SendMessage(box, LB_INSERTSTRING, WPARAM(at),
                                      reinterpret_cast<LPARAM>(text.c_str())),
                          at);
                SendMessage(box, LB_SETITEMDATA, WPARAM(at), LPARAM(step));
                model.insert(model.begin() + at, {text, step});
            } else {
                at = std::min(at, n - 1);
                ASSERT_EQ(SendMessage(box, LB_DELETESTRING, WPARAM(at), 0), n - 1);
                model.erase(model.begin() + at);
            }
            ASSERT_EQ(contents(), model) << "step " << step << " at " << at;
        }
    }
}

TEST_F(ListBoxTest, EmptyLinesAndAMegabyteLineReadBackWhole) {
    std::string big(size_t(1) << 20, 'm');
    big.back() = '!';
    HWND box = make(0);
    SendMessage(box, LB_ADDSTRING, 0, 0); // no text at all: an empty line
    for (const char* line : {big.c_str(), "", "x"})
        add(box, line);
    EXPECT_EQ(lines(box), (std::vector<std::string>{"", big, "", "x"}));
    auto findExact = [&](int start, const char* text) {
        return SendMessage(box, LB_FINDSTRINGEXACT, WPARAM(start), reinterpret_cast<LPARAM>(text));
    };
    EXPECT_EQ(findExact(-1, ""), 0);
    EXPECT_EQ(findExact(0, ""), 2);
    EXPECT_EQ(findExact(-1, big.c_str()), 1);
    big.back() = '?';
    EXPECT_EQ(findExact(-1, big.c_str()), LB_ERR);
    SendMessage(box, LB_DELETESTRING, 1, 0);
    EXPECT_EQ(lines(box), (std::vector<std::string>{"", "", "x"}));
    add(box, "after");
    EXPECT_EQ(lines(box), (std::vector<std::string>{"", "", "x", "after"}));
}

TEST_F(ListBoxTest, InitStorageAnswersHowManyLinesThereIsRoomFor) {
    struct Case {
        int lines;
        WPARAM more;
        LPARAM bytes;
        LRESULT answer;
    } cases[] = {
        {0, 0, 0, 0},
        {0, 100, 1600, 100},
        {10, 100, 1600, 110},
        {3, WPARAM(LB_MAXLINES) * 2, 0, LB_ERRSPACE}, // more lines than int indices name
        {3, 10, LPARAM{1} << 32, LB_ERRSPACE},        // more text than 32-bit offsets reach
        {3, 10, -1, LB_ERRSPACE},
    };
    for (const Case& c : cases) {
        HWND box = make(0);
        fill(box, c.lines);
        recorded().clear();
        EXPECT_EQ(SendMessage(box, LB_INITSTORAGE, c.more, c.bytes), c.answer)
            << c.lines << " lines, room for " << c.more << " more and " << c.bytes << " bytes";
        std::vector<Notification> told;
        if (c.answer == LB_ERRSPACE)
            told.push_back({kBoxId, LBN_ERRSPACE});
        EXPECT_EQ(recorded(), told) << c.lines << " lines, " << c.bytes << " bytes";
        EXPECT_EQ(SendMessage(box, LB_GETCOUNT, 0, 0), c.lines);
        DestroyWindow(box);
    }
    // The lines reserved for go in without the room growing.
    HWND box = make(0);
    EXPECT_EQ(SendMessage(box, LB_INITSTORAGE, 50, 50 * 8), 50);
    fill(box, 50);
    EXPECT_EQ(SendMessage(box, LB_INITSTORAGE, 0, 0), 50);
    EXPECT_EQ(textAt(box, 49), "line 49");
}

// The box's limit is 4 GiB of text; a store of 8 bytes shows where it lies. Text that erased
// lines left behind counts only until compacting gives it back, whether for a line put in
// or for room reserved first.
TEST(LineStoreTest, TakesTextUpToItsLimitOnceErasedTextIsCompactedAway) {
    struct Case {
        std::vector<std::string> lines;
        int erased;    // -1: none
        size_t length; // of a line then put in at the front
        bool fits;
    } cases[] = {
        {{}, -1, 8, true},
        {{}, -1, 9, false},
        {{"12345678"}, -1, 0, true},
        {{"abc", "defg"}, -1, 1, true},
        {{"abc", "defg"}, -1, 2, false},
        {{"abc", "defg"}, 0, 4, true}, // only once "abc" is compacted away
        {{"abc", "defg"}, 0, 5, false},
        {{"abc", "defg"}, 1, 5, true}, // the last text put in gives its room back at once
    };
    for (const Case& c : cases) {
        for (bool reserving : {false, true}) {
            win::detail::LineStore store(8);
            for (const std::string& line : c.lines)
                ASSERT_TRUE(store.insert(store.size(), line));
            std::vector<std::string> expected = c.lines;
            if (c.erased >= 0) {
                store.erase(size_t(c.erased));
                expected.erase(expected.begin() + c.erased);
            }
            std::string line(c.length, 'x');
            if (reserving) {
                EXPECT_EQ(store.reserveMore(1, c.length), c.fits) << c.length << " bytes reserved";
            }
            EXPECT_EQ(store.insert(0, line), c.fits) << c.length << " bytes put in";
            if (c.fits)
                expected.insert(expected.begin(), line);
            std::vector<std::string> texts;
            for (size_t i = 0; i < store.size(); ++i)
                texts.emplace_back(store.text(i));
            EXPECT_EQ(texts, expected) << c.length << " bytes, erased " << c.erased;
        }
    }
}

TEST_F(ListBoxTest, BadIndicesAnswerLbErr) {
    HWND box = make(0);
    fill(box, 2);
    char text[16] = "unchanged";
    EXPECT_EQ(SendMessage(box, LB_GETTEXT, 2, reinterpret_cast<LPARAM>(text)), LB_ERR);
    EXPECT_STREQ(text, "unchanged");
    EXPECT_EQ(SendMessage(box, LB_GETTEXT, WPARAM(-1), reinterpret_cast<LPARAM>(text)), LB_ERR);
    EXPECT_EQ(SendMessage(box, LB_DELETESTRING, 5, 0), LB_ERR);
    EXPECT_EQ(SendMessage(box, LB_GETTEXTLEN, 9, 0), LB_ERR);
    DestroyWindow(box);
    EXPECT_EQ(SendMessage(box, LB_GETCOUNT, 0, 0), 0); // a destroyed window does nothing
}

} // namespace
