// Moving the current entry: keys, the scroll bar, the mouse, resizing.

#include "quillmar_fixture.h"

#include <cstdio>

namespace {

// SetUp leaves the program running over the drive's root. The tests with a table of cases call
// start() again for each one, which replaces that program but keeps the files, so no case inherits
// the selection of the one before it.
class Selection : public QuillmarTest {
  protected:
    // 201 files F000 to F200 in the root (which has no [..]); an 80 by 25 screen leaves
    // 21 entry rows below the header and the rule.
    void SetUp() override {
        for (int i = 0; i <= 200; ++i) {
            char name[16];
            // Three digits keep the order by name the same as the order by index: entry 22 is
            // F022, and a row's text tells which entry it shows.
            std::snprintf(name, sizeof name, "F%03d", i);
            drive.writeFile(name, "");
        }
        start();
    }
    // From 0 to 100, the current index as a share of the last one, the fraction dropped: entry 21
    // of 200 gives 10.5 and reads 10.
    int thumb() const { return GetScrollPos(state.mainWindow, SB_VERT); }
};

struct Step {
    enum Kind { Key, CtrlKey, Thumb, Click } kind;
    // A virtual key for Key and CtrlKey, the scroll position for Thumb; Click takes column and row
    // instead.
    unsigned value;
    int column = 0, row = 0;
};

TEST_F(Selection, EveryWayOfMovingKeepsTheFieldOnTheCurrentRow) {
    struct Case {
        const char* what;
        std::vector<Step> steps;
        // Indexes count from 0. At the far end top is 180, since 201 entries less 21 rows leave
        // entry 200 on the last row. A thumb at 50 picks entry 50 * 200 / 100 = 100, ten rows
        // below top 90.
        int current, top, thumb;
    } cases[] = {
        {"down", {{Step::Key, VK_DOWN}}, 1, 0, 0},
        {"up on the first entry does nothing", {{Step::Key, VK_UP}}, 0, 0, 0},
        {"enter moves down", {{Step::Key, VK_RETURN}, {Step::Key, VK_RETURN}}, 2, 0, 1},
        {"down past the last row that fits scrolls by one row",
         std::vector<Step>(20, {Step::Key, VK_DOWN}), 20, 1, 10},
        {"page down", {{Step::Key, VK_NEXT}}, 21, 21, 10},
        {"page up after page down",
         {{Step::Key, VK_NEXT}, {Step::Key, VK_NEXT}, {Step::Key, VK_PRIOR}},
         21,
         21,
         10},
        {"page up near the top goes to the first entry",
         {{Step::Key, VK_DOWN}, {Step::Key, VK_PRIOR}},
         0,
         0,
         0},
        // The last entry half a page below the top, as far as the list box scrolls.
        {"ctrl+end", {{Step::CtrlKey, VK_END}}, 200, 180, 100},
        {"page down near the end",
         {{Step::CtrlKey, VK_END}, {Step::Key, VK_UP}, {Step::Key, VK_NEXT}},
         200,
         180,
         100},
        {"ctrl+home", {{Step::CtrlKey, VK_END}, {Step::CtrlKey, VK_HOME}}, 0, 0, 0},
        {"thumb at 50 centres entry 100", {{Step::Thumb, 50}}, 100, 90, 50},
        {"thumb at 100", {{Step::Thumb, 100}}, 200, 180, 100},
        {"thumb at 0", {{Step::Thumb, 100}, {Step::Thumb, 0}}, 0, 0, 0},
        {"the scroll bar's down arrow", {{Step::Click, 0, 79, 24}}, 1, 0, 0},
        {"the scroll bar's shaft below the thumb pages down",
         {{Step::Click, 0, 79, 15}},
         21,
         21,
         10},
        // Two pages down the thumb is on row 7.
        {"the shaft above the thumb pages up",
         {{Step::Key, VK_NEXT}, {Step::Key, VK_NEXT}, {Step::Click, 0, 79, 4}},
         21,
         21,
         10},
        {"a click on another row's note", {{Step::Click, 0, 40, 9}}, 5, 0, 2},
        {"a click on the header does nothing",
         {{Step::Key, VK_DOWN}, {Step::Click, 0, 40, 2}},
         1,
         0,
         0},
        {"a click on a listing line", {{Step::Click, 0, 3, 7}}, 3, 0, 1},
    };
    for (const Case& c : cases) {
        start();
        for (const Step& step : c.steps) {
            switch (step.kind) {
            case Step::Key:
                screen->key(step.value);
                break;
            case Step::CtrlKey:
                screen->key(step.value, drv::ModCtrl);
                break;
            case Step::Thumb:
                // The scroll message is posted straight to the window, so the program first
                // handles the steps queued before it.
                idle();
                // The position goes in the low word of lParam and wParam holds the scroll code
                // alone, as in 16-bit Windows.
                PostMessage(state.mainWindow, WM_VSCROLL, SB_THUMBPOSITION,
                            MAKELPARAM(step.value, 0));
                break;
            case Step::Click:
                screen->click(step.column, step.row);
                screen->advanceTime(1000);
                break;
            }
        }
        idle();
        EXPECT_EQ(state.currentIndex, c.current) << c.what;
        EXPECT_EQ(state.topIndex, c.top) << c.what;
        // The list box keeps its own top and selection beside the program's state; if they
        // differed, the selected line and the edited note would belong to different entries.
        EXPECT_EQ(SendMessage(state.listBox, LB_GETTOPINDEX, 0, 0), c.top) << c.what;
        EXPECT_EQ(SendMessage(state.listBox, LB_GETCURSEL, 0, 0), c.current) << c.what;
        EXPECT_EQ(thumb(), c.thumb) << c.what;
        // The field lies on the current row at the note column, with the caret in it.
        EXPECT_EQ(screen->caretRow(), 4 + c.current - c.top) << c.what;
        EXPECT_EQ(screen->caretColumn(), 16) << c.what;
    }
}

TEST_F(Selection, NotesFollowTheirEntriesAndOnlyEditsMarkThemChanged) {
    screen->key(VK_DOWN);
    screen->key(VK_UP);
    idle();
    EXPECT_FALSE(state.notesDirty);
    screen->text("first");
    screen->key(VK_RETURN); // reaches the accelerator, not the field
    screen->text("second");
    // Moves off entry 1 before the table is read, as Enter did for entry 0.
    screen->key(VK_DOWN);
    idle();
    EXPECT_TRUE(state.notesDirty);
    EXPECT_EQ(notes()[0], "first");
    EXPECT_EQ(notes()[1], "second");
    // The name's column is 16 wide, so a note of five letters ends the first 21 characters and one
    // of six the first 22.
    EXPECT_EQ(row(4).substr(0, 21), "F000            first");
    EXPECT_EQ(row(5).substr(0, 22), "F001            second");
}

// A new size keeps the current entry selected, its field on its row, and that row in view,
// whether the window shrinks below it or grows again.
TEST_F(Selection, ANewSizeKeepsTheCurrentEntrySelectedAndInView) {
    struct Case {
        const char* what;
        std::vector<Step> steps;
        int current;
        // Applied in turn to the same running program, so each size starts from the scroll
        // position the last one left.
        std::vector<drv::Size> sizes;
    } cases[] = {
        {"ctrl+end, then smaller", {{Step::CtrlKey, VK_END}}, 200, {{80, 12}}},
        {"ctrl+end, smaller, then as it was", {{Step::CtrlKey, VK_END}}, 200, {{80, 12}, {80, 25}}},
        {"ctrl+end, then larger", {{Step::CtrlKey, VK_END}}, 200, {{80, 40}}},
        {"a middle entry, larger then smaller",
         std::vector<Step>(15, {Step::Key, VK_DOWN}),
         15,
         {{80, 30}, {80, 12}}},
        {"a page down, then small, tiny and large",
         {{Step::Key, VK_NEXT}, {Step::Key, VK_DOWN}},
         22,
         {{80, 8}, {80, 5}, {80, 50}, {80, 9}}},
        {"the first entry, smaller", {}, 0, {{80, 10}}},
    };
    for (const Case& c : cases) {
        start();
        // Only key steps work here: a Thumb or Click step would be sent as a plain key.
        for (const Step& step : c.steps)
            screen->key(step.value, step.kind == Step::CtrlKey ? drv::ModCtrl : 0);
        idle();
        ASSERT_EQ(state.currentIndex, c.current) << c.what;
        for (drv::Size size : c.sizes) {
            screen->setSize(size.columns, size.rows);
            idle();
            std::string at = std::string(c.what) + " at " + std::to_string(size.rows) + " rows";
            EXPECT_EQ(state.currentIndex, c.current) << at;
            EXPECT_EQ(SendMessage(state.listBox, LB_GETCURSEL, 0, 0), c.current) << at;
            // No fixed top is expected, since it depends on the size: 12 rows leave 8 for entries,
            // so entry 200 needs a top of at least 193.
            EXPECT_EQ(SendMessage(state.listBox, LB_GETTOPINDEX, 0, 0), state.topIndex) << at;
            int caretRow = screen->caretRow();
            EXPECT_EQ(caretRow, 4 + c.current - state.topIndex) << at;
            // Ends the test if the caret is below the screen, since row() would throw for a row
            // that is not there. At 5 rows only row 4 can show an entry, so entry 22 has to be the
            // top one.
            ASSERT_LT(caretRow, size.rows) << at;
            char name[16];
            std::snprintf(name, sizeof name, "F%03d", c.current);
            EXPECT_EQ(row(caretRow).substr(0, 4), name) << at << "\n" << screenDump();
        }
    }
}

} // namespace
