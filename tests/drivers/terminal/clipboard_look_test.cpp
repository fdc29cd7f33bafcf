/*
 * Tests two pure parts of the terminal driver: the bytes that put text on the terminal's
 * clipboard, and the look given to each kind of screen cell. The clipboard tests go from the
 * encoding, through the wrapping for a multiplexer, to how that multiplexer is recognised. The
 * look tests compare looks with one another instead of with fixed colours, so a palette may change
 * as long as marked cells stay distinct.
 */
#include "drivers/terminal/clipboard_sequence.h"
#include "drivers/terminal/look.h"

#include <gtest/gtest.h>

namespace {

using namespace drv::term;

// Inputs of one, two and three bytes cover both paddings and none; the four high bytes would come
// out wrong if a char were widened with its sign.
TEST(TerminalClipboard, Base64) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"\xff\xfe\xfd\xfc", "//79/A=="}};
    for (const auto& [bytes, expected] : cases)
        EXPECT_EQ(base64(bytes), expected) << bytes;
}

TEST(TerminalClipboard, SequenceForEachMultiplexer) {
    struct Case {
        Multiplexer where;
        std::string text, sequence;
    };
    // Screen gets the sequence inside ESC P and ESC \. Tmux gets it twice, first bare and then as
    // a passthrough, in which the inner ESC is doubled.
    const Case cases[] = {
        {Multiplexer::None, "foo", "\x1b]52;c;Zm9v\a"},
        // An old code page's byte goes out as its character in UTF-8: 0xE9 is "é".
        {Multiplexer::None, "\xe9", "\x1b]52;c;w6k=\a"},
        {Multiplexer::Screen, "foo", "\x1bP\x1b]52;c;Zm9v\a\x1b\\"},
        {Multiplexer::Tmux, "foo", "\x1b]52;c;Zm9v\a\x1bPtmux;\x1b\x1b]52;c;Zm9v\a\x1b\\"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(clipboardSequence(c.text, c.where), c.sequence) << int(c.where) << c.text;
}

TEST(TerminalClipboard, MultiplexerFromTheEnvironment) {
    // A tmux value wins although the terminal name says screen, a name that tmux uses too. Further
    // down, empty strings count the same as null.
    EXPECT_EQ(multiplexerFrom("/tmp/tmux-0/default,1,0", nullptr, "screen"), Multiplexer::Tmux);
    EXPECT_EQ(multiplexerFrom(nullptr, "123.pts-0", "xterm"), Multiplexer::Screen);
    EXPECT_EQ(multiplexerFrom(nullptr, nullptr, "screen.xterm-256color"), Multiplexer::Screen);
    EXPECT_EQ(multiplexerFrom("", "", "xterm-256color"), Multiplexer::None);
    EXPECT_EQ(multiplexerFrom(nullptr, nullptr, nullptr), Multiplexer::None);
}

// The tests below see no difference beyond the fields compared here.
bool sameLook(const Look& a, const Look& b) {
    return a.foreground == b.foreground && a.background == b.background && a.bright == b.bright &&
           a.brightBackground == b.brightBackground && a.bold == b.bold && a.reverse == b.reverse &&
           a.underline == b.underline && a.dim == b.dim;
}

// What a user must tell from the text around it, in colour and in monochrome alike.
TEST(TerminalLook, MarkedCellsStandOutInEveryMode) {
    using drv::Attr;
    struct Mode {
        int colours;
        bool noColour;
    };
    for (Mode mode :
         {Mode{256, false}, Mode{16, false}, Mode{8, false}, Mode{0, false}, Mode{256, true}}) {
        // The reference is taken anew in each mode, because a mark has to differ from normal text
        // shown in the same mode.
        Look normal = lookOf(Attr::Normal, false, mode.colours, mode.noColour);
        for (Attr marked : {Attr::Highlight, Attr::Caption, Attr::MenuHighlight, Attr::Grayed,
                            Attr::DefaultButton})
            EXPECT_FALSE(sameLook(lookOf(marked, false, mode.colours, mode.noColour), normal))
                << "attr " << int(marked) << " with " << mode.colours << " colours"
                << (mode.noColour ? ", NO_COLOR" : "");
        EXPECT_TRUE(lookOf(Attr::MenuBar, true, mode.colours, mode.noColour).underline);
        // Differing from normal text is not enough here: both buttons could do that and still look
        // alike.
        EXPECT_FALSE(sameLook(lookOf(Attr::DefaultButton, false, mode.colours, mode.noColour),
                              lookOf(Attr::Button, false, mode.colours, mode.noColour)));
    }
    // NO_COLOR leaves only the monochrome look.
    EXPECT_TRUE(
        sameLook(lookOf(Attr::Desktop, false, 256, true), lookOf(Attr::Desktop, false, 0, false)));
}

} // namespace
