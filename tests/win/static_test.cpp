// Static text: wrapped at blanks into the control's lines, each paragraph keeping its indent.

#include "support.h"

#include <gtest/gtest.h>

namespace {

TEST(StaticText, WrapsAtBlanksAndKeepsTheIndentOfEachParagraph) {
    struct Case {
        int columns;
        const char* text;
        std::vector<std::string> shown; // the control's rows, trailing blanks dropped
    } cases[] = {
        {50,
         "   Double click on directory name to switch.",
         {"   Double click on directory name to switch."}},
        {12, "   Double click on it.", {"   Double", "click on it."}},
        {12, "one  two   three", {"one  two", "three"}}, // the blanks at the break go
        {12, "  first\n    second", {"  first", "    second"}},
        {12, "a\n\nb", {"a", "", "b"}},
        {10, "   日本語 x", {"   日本語", "x"}}, // cells, not bytes, count
    };
    for (const Case& c : cases) {
        drv::HeadlessDriver screen;
        HWND parent = createRecorder();
        CreateWindow("static", c.text, WS_CHILD | WS_VISIBLE | SS_NOPREFIX, 0, 0, c.columns * 8,
                     4 * 16, parent, nullptr, nullptr, nullptr);
        screen.runUntilIdle();
        std::vector<std::string> rows = screen.screenText();
        rows.resize(c.shown.size());
        EXPECT_EQ(rows, c.shown) << c.text << " in " << c.columns << " columns";
        EXPECT_EQ(screen.screenText()[c.shown.size()], "") << c.text;
        DestroyWindow(parent);
    }
}

} // namespace
