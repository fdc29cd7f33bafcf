/*
 * Tests the decoder that turns a terminal's bytes into key, character and mouse events. A table
 * pairs byte sequences with the events they must give, written as one line of text by describe(),
 * and is run twice: each sequence fed whole, then byte by byte. The remaining tests cover what the
 * table cannot: the wait that tells a lone Esc from the start of a sequence, the time stamped on
 * events, and a paste that arrives in pieces. The tests pass in every time as a number, so none of
 * them has to sleep.
 */
#include "drivers/terminal/input_decoder.h"
#include "win/virtual_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using drv::InputEvent;
using drv::term::InputDecoder;

std::string keyName(unsigned vk) {
    switch (vk) {
    case VK_RETURN:
        return "Enter";
    case VK_TAB:
        return "Tab";
    case VK_ESCAPE:
        return "Esc";
    case VK_BACK:
        return "Backspace";
    case VK_SPACE:
        return "Space";
    case VK_UP:
        return "Up";
    case VK_DOWN:
        return "Down";
    case VK_LEFT:
        return "Left";
    case VK_RIGHT:
        return "Right";
    case VK_HOME:
        return "Home";
    case VK_END:
        return "End";
    case VK_PRIOR:
        return "PgUp";
    case VK_NEXT:
        return "PgDn";
    case VK_INSERT:
        return "Ins";
    case VK_DELETE:
        return "Del";
    }
    // The function key codes are consecutive, so VK_F3 gives 3 - 1 + 1, that is "F3".
    if (vk >= VK_F1 && vk <= VK_F12)
        return "F" + std::to_string(vk - VK_F1 + 1);
    // The virtual key codes of letters and digits are their ASCII capitals and digits, which is
    // why Alt with a typed "f" reads "Alt+F". A key without a name above would show here as a raw
    // character.
    return std::string(1, char(vk));
}

// The order is fixed as Ctrl, Alt, Shift, and the expected strings have to follow it.
std::string modifiers(std::uint8_t mods) {
    std::string out;
    if (mods & drv::ModCtrl)
        out += "Ctrl+";
    if (mods & drv::ModAlt)
        out += "Alt+";
    if (mods & drv::ModShift)
        out += "Shift+";
    return out;
}

// The events as a line: keys by name, runs of typed characters as one quoted text.
std::string describe(const std::vector<InputEvent>& events) {
    // Indexed by the number of the mouse action, so the names must stay in the order of that
    // enumeration.
    static const char* kMouse[] = {"LeftDown", "LeftUp", "RightDown", "RightUp", "Move"};
    std::string out;
    bool inText = false;
    for (const InputEvent& e : events) {
        // Only a character without modifiers is text. One with Alt falls through to the switch and
        // reads "Alt+char U+45", which keeps it apart from both a key and typed text.
        if (e.kind == InputEvent::Kind::Char && e.mods == 0) {
            if (!inText)
                out += out.empty() ? "\"" : " \"";
            inText = true;
            std::u32string one(1, e.ch);
            for (char32_t ch : one) {
                // Other characters are written by their number in decimal, not in the usual
                // hexadecimal: the euro sign, 0x20AC, reads U+8364.
                if (ch < 0x80)
                    out += char(ch);
                else
                    out += "U+" + std::to_string(unsigned(ch));
            }
            continue;
        }
        // Any other event closes the quote first, so text followed by an arrow reads "[A" in
        // quotes and then Up.
        if (inText)
            out += "\"";
        inText = false;
        if (!out.empty())
            out += " ";
        switch (e.kind) {
        case InputEvent::Kind::Key:
            out += modifiers(e.mods) + keyName(e.key);
            break;
        case InputEvent::Kind::Char:
            out += modifiers(e.mods) + "char U+" + std::to_string(unsigned(e.ch));
            break;
        case InputEvent::Kind::Mouse:
            out += modifiers(e.mods) + kMouse[int(e.mouse)] + "@" + std::to_string(e.column) + "," +
                   std::to_string(e.row);
            break;
        default:
            out += "other";
        }
    }
    // Text at the very end has no later event to close its quote.
    if (inText)
        out += "\"";
    return out;
}

struct Case {
    const char* what;
    std::string bytes;
    // In the form that describe() writes; an empty string means that the bytes give no event.
    const char* events;
};

// Some literals are split after an escape because a hexadecimal escape takes every hex digit that
// follows: "\x1bf" would be one number, not Esc and f. In the X10 mouse form each value has 32
// added and cells count from 1, so 0x25 is 37 - 33 = column 4, and a button byte of 0x23 is 3, a
// release. In the paste of lines, each line ending or tab between words becomes one blank and the
// last line ending is dropped.
const std::vector<Case> kCases = {
    // The accelerators of the main window, as xterm, the Linux console, rxvt, tmux and
    // screen send them.
    {"Enter as CR", "\r", "Enter"},
    {"Enter as LF", "\n", "Enter"},
    {"arrows, normal mode", "\x1b[A\x1b[B", "Up Down"},
    {"arrows, application mode", "\x1bOA\x1bOB", "Up Down"},
    {"pages", "\x1b[5~\x1b[6~", "PgUp PgDn"},
    {"Ctrl with the pages, xterm and tmux", "\x1b[6;5~\x1b[5;5~", "Ctrl+PgDn Ctrl+PgUp"},
    {"Ctrl with the pages, rxvt", "\x1b[6^\x1b[5^", "Ctrl+PgDn Ctrl+PgUp"},
    {"xterm Ctrl+Home, Ctrl+End", "\x1b[1;5H\x1b[1;5F", "Ctrl+Home Ctrl+End"},
    {"Ctrl+Home with the tilde form", "\x1b[1;5~\x1b[4;5~", "Ctrl+Home Ctrl+End"},
    {"rxvt Ctrl+Home, Ctrl+End", "\x1b[7^\x1b[8^", "Ctrl+Home Ctrl+End"},
    {"Home and End of every kind", "\x1b[H\x1bOF\x1b[1~\x1b[4~\x1b[7~\x1b[8~",
     "Home End Home End Home End"},
    {"fallback: Alt+Home, Alt+End on the Linux console", "\x1b\x1b[1~\x1b\x1b[4~",
     "Ctrl+Home Ctrl+End"},
    {"fallback: xterm Alt+Home, Alt+End", "\x1b[1;3H\x1b[1;3F", "Ctrl+Home Ctrl+End"},
    // The menus and closing.
    {"F10 and F1 forms", "\x1b[21~\x1bOP\x1b[[A\x1b[11~", "F10 F1 F1 F1"},
    {"F2 (Rename) forms", "\x1bOQ\x1b[[B\x1b[12~", "F2 F2 F2"},
    {"Alt+letter opens a menu",
     "\x1b"
     "f\x1b"
     "E",
     "Alt+F Alt+E"},
    {"Ctrl+F", "\x06", "Ctrl+F"},
    {"F3 forms: xterm, vt100, the Linux console", "\x1bOR\x1b[13~\x1b[[C", "F3 F3 F3"},
    {"Shift+F3: xterm, its older form, rxvt and the Linux console", "\x1b[1;2R\x1bO2R\x1b[25~",
     "Shift+F3 Shift+F3 Shift+F3"},
    {"Alt+F4 from xterm", "\x1b[1;3S", "Alt+F4"},
    {"Alt+F4 with Esc in front", "\x1b\x1bOS\x1b\x1b[14~", "Alt+F4 Alt+F4"},
    {"Alt+Space", "\x1b ", "Alt+Space"},
    {"Alt with a character that is no letter", "\x1b-", "Alt+char U+45"},
    // Dialogs and editing.
    {"Tab, Shift+Tab", "\t\x1b[Z", "Tab Shift+Tab"},
    {"both Backspace codes", "\x7f\x08", "Backspace Backspace"},
    {"Ctrl with a letter: select all, cut, paste", "\x01\x18\x16", "Ctrl+A Ctrl+X Ctrl+V"},
    {"Alt+Backspace, both codes", "\x1b\x7f\x1b\x08", "Alt+Backspace Alt+Backspace"},
    {"clipboard keys of the edit field", "\x1b[2;5~\x1b[2;2~\x1b[3;2~",
     "Ctrl+Ins Shift+Ins Shift+Del"},
    {"Shift with arrows, xterm and rxvt", "\x1b[1;2D\x1b[c", "Shift+Left Shift+Right"},
    {"text", "a b", "\"a b\""},
    {"UTF-8 text", "\xc3\xa9\xe2\x82\xac", "\"U+233U+8364\""},
    {"bytes that are not UTF-8 as Windows-1252", "\xe9x\x80", "\"U+233xU+8364\""},
    {"a character of four bytes", "\xf0\x9f\x98\x80", "\"U+128512\""},
    // What can start no character is not waited for.
    {"the start of an overlong form", "\xe0\x80", "\"U+224U+8364\""},
    {"the start of a surrogate", "\xed\xa0", "\"U+237U+160\""},
    {"an answer of the terminal is no key",
     "\x1b[?1;2c"
     "a",
     "\"a\""},
    {"an unknown sequence is skipped whole",
     "\x1b[99~\x1b[I"
     "b",
     "\"b\""},
    // The mouse, SGR form: columns and rows count from 1 there and from 0 here.
    {"click", "\x1b[<0;5;3M\x1b[<0;5;3m", "LeftDown@4,2 LeftUp@4,2"},
    {"dragging the thumb", "\x1b[<0;80;5M\x1b[<32;80;9M\x1b[<0;80;9m",
     "LeftDown@79,4 Move@79,8 LeftUp@79,8"},
    {"right button", "\x1b[<2;1;1M\x1b[<2;1;1m", "RightDown@0,0 RightUp@0,0"},
    {"the middle button is ignored", "\x1b[<1;1;1M\x1b[<1;1;1m", ""},
    {"the wheel moves a line", "\x1b[<64;3;3M\x1b[<65;3;3M", "Up Down"},
    {"a click beyond column 223", "\x1b[<0;300;2M", "LeftDown@299,1"},
    {"mouse with Ctrl", "\x1b[<16;2;2M", "Ctrl+LeftDown@1,1"},
    // The older X10 form, where a release does not say which button.
    {"X10 click", "\x1b[M\x20\x25\x23\x1b[M\x23\x25\x23", "LeftDown@4,2 LeftUp@4,2"},
    {"X10 right click", "\x1b[M\x22\x21\x21\x1b[M\x23\x21\x21", "RightDown@0,0 RightUp@0,0"},
    // Bracketed paste: text typed into the field, one line.
    {"paste", "\x1b[200~two words\x1b[201~", "\"two words\""},
    {"paste of lines", "\x1b[200~one\r\ntwo\tthree\r\n\x1b[201~", "\"one two three\""},
    {"keys inside a paste are text", "\x1b[200~\r\x1b[A\x1b[201~\x1b[A", "\"[A\" Up"},
};

TEST(TerminalInput, SequencesGiveTheirEvents) {
    for (const Case& c : kCases) {
        InputDecoder decoder;
        EXPECT_EQ(describe(decoder.feed(c.bytes, 5)), c.events) << c.what;
        // A deadline is set while bytes wait for more to come, so a finished sequence must leave
        // none.
        EXPECT_FALSE(decoder.deadline()) << c.what << ": bytes left waiting";
    }
}

// A terminal's bytes may arrive in pieces of any size; within the Esc delay that changes
// nothing.
TEST(TerminalInput, SequencesArrivingByteByByteGiveTheSameEvents) {
    for (const Case& c : kCases) {
        InputDecoder decoder;
        // Gathered before they are described, since describing each piece alone would put every
        // typed character in quotes of its own.
        std::vector<InputEvent> events;
        // The index is also the time, so the bytes come 1 ms apart; the test of the delay below
        // shows that even 50 ms is within it.
        for (size_t i = 0; i < c.bytes.size(); ++i)
            for (const InputEvent& e : decoder.feed(c.bytes.substr(i, 1), i))
                events.push_back(e);
        EXPECT_EQ(describe(events), c.events) << c.what;
    }
}

TEST(TerminalInput, EscAloneWaitsForTheDelay) {
    struct Step {
        const char* what;
        // Each piece of bytes with the time in milliseconds at which it arrives.
        std::vector<std::pair<std::string, std::uint64_t>> feeds;
        std::uint64_t expireAt; // 0: never
        const char* events;
    };
    const std::uint64_t delay = InputDecoder::kEscDelayMs;
    // Where a step expires, the deadline is the arrival of its bytes plus the delay. What then
    // still waits is given up as a sequence: "\x1b[" becomes the Esc key and a typed bracket, and
    // half a UTF-8 character becomes the character of its single byte, 0xC3 = 195.
    const std::vector<Step> steps = {
        {"Esc alone, decided at the deadline", {{"\x1b", 1000}}, 1000 + delay, "Esc"},
        {"Esc alone, not yet", {{"\x1b", 1000}}, 0, ""},
        {"a sequence split within the delay", {{"\x1b", 1000}, {"[B", 1050}}, 0, "Down"},
        {"Alt+letter split within the delay", {{"\x1b", 1000}, {"o", 1050}}, 0, "Alt+O"},
        {"Esc then Esc", {{"\x1b\x1b", 1000}}, 1000 + delay, "Esc Esc"},
        {"an unfinished sequence gives Esc and text", {{"\x1b[", 1000}}, 1000 + delay, "Esc \"[\""},
        {"an unfinished UTF-8 character", {{"\xc3", 1000}}, 1000 + delay, "\"U+195\""},
    };
    for (const Step& s : steps) {
        InputDecoder decoder;
        std::vector<InputEvent> events;
        for (const auto& [bytes, time] : s.feeds)
            for (const InputEvent& e : decoder.feed(bytes, time))
                events.push_back(e);
        if (s.expireAt) {
            // Asserted, not just expected, because the next line reads the value, which must
            // exist.
            ASSERT_TRUE(decoder.deadline()) << s.what;
            EXPECT_EQ(*decoder.deadline(), s.expireAt) << s.what;
            for (const InputEvent& e : decoder.expire(s.expireAt))
                events.push_back(e);
            // Expiring has to settle everything, or the caller would be left with a deadline that
            // has already passed.
            EXPECT_FALSE(decoder.deadline()) << s.what;
        }
        EXPECT_EQ(describe(events), s.events) << s.what;
    }
}

TEST(TerminalInput, EventsCarryTheTimeTheirBytesWereDecided) {
    InputDecoder decoder;
    std::vector<InputEvent> first = decoder.feed("\x1b[<0;1;1M", 700);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].time, 700u);
    EXPECT_TRUE(decoder.feed("\x1b", 900).empty());
    // The Esc arrived at 900 but was only known to be a key at 1000, and the event carries the
    // later time.
    std::vector<InputEvent> esc = decoder.expire(1000);
    ASSERT_EQ(esc.size(), 1u);
    EXPECT_EQ(esc[0].time, 1000u);
    // After the Esc key, a letter is typed text again, not Alt with it.
    EXPECT_EQ(describe(decoder.feed("x", 1200)), "\"x\"");
}

TEST(TerminalInput, APasteContinuesOverPiecesAndEndsForGood) {
    InputDecoder decoder;
    std::vector<InputEvent> events;
    // The mark that ends the paste is cut in two after "\x1b[20", so it must be recognised across
    // pieces without any of it landing in the text. The arrow after it must be a key again.
    for (const char* piece : {"\x1b[200~ab", "c\x1b[20", "1~", "\x1bOA"})
        for (const InputEvent& e : decoder.feed(piece, 0))
            events.push_back(e);
    EXPECT_EQ(describe(events), "\"abc\" Up");
    EXPECT_FALSE(decoder.pasting());
}

} // namespace
