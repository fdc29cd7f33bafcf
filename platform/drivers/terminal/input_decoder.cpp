#include "drivers/terminal/input_decoder.h"

#include "common/text.h"
#include "win/virtual_keys.h"

#include <cctype>

namespace drv::term {
namespace {

using Kind = InputEvent::Kind;
constexpr char kEsc = '\x1b';
constexpr std::string_view kPasteEnd = "\x1b[201~";

InputEvent keyEvent(unsigned vk, std::uint8_t mods = 0) {
    InputEvent e{};
    e.kind = Kind::Key;
    e.key = vk;
    e.mods = mods;
    return e;
}

// One character of text at the start, read as the platform reads text (a byte that is not
// UTF-8 comes from a terminal set to an old code page and is its Windows-1252 character):
// its length, or 0 while it may be a UTF-8 sequence whose last bytes have not come yet.
size_t textChar(std::string_view bytes, bool final, char32_t& ch) {
    if (!final && isUtf8SequenceStart(bytes))
        return 0;
    TextChar c = readChar(bytes);
    ch = c.ch;
    return c.length;
}

InputEvent charEvent(char32_t ch, std::uint8_t mods = 0) {
    InputEvent e{};
    e.kind = Kind::Char;
    e.ch = ch;
    e.mods = mods;
    return e;
}

// The xterm modifier parameter: 1 + a mask of Shift 1, Alt 2, Ctrl 4, Meta 8.
std::uint8_t modifiersFromParameter(int parameter) {
    if (parameter < 2)
        return 0;
    int mask = parameter - 1;
    std::uint8_t mods = 0;
    if (mask & 1)
        mods |= ModShift;
    if (mask & (2 | 8))
        mods |= ModAlt;
    if (mask & 4)
        mods |= ModCtrl;
    return mods;
}

// The key of "ESC [ n ~" (and rxvt's "ESC [ n $", "^", "@"), or 0.
unsigned tildeKey(int n) {
    switch (n) {
    case 1:
    case 7:
        return VK_HOME;
    case 2:
        return VK_INSERT;
    case 3:
        return VK_DELETE;
    case 4:
    case 8:
        return VK_END;
    case 5:
        return VK_PRIOR;
    case 6:
        return VK_NEXT;
    }
    if (n >= 11 && n <= 15)
        return VK_F1 + unsigned(n - 11);
    if (n >= 17 && n <= 21)
        return VK_F1 + 5 + unsigned(n - 17);
    if (n == 23 || n == 24)
        return VK_F1 + 10 + unsigned(n - 23);
    return 0;
}

// The key of a final letter after "ESC [" or "ESC O", or 0.
unsigned letterKey(char final) {
    switch (final) {
    case 'A':
        return VK_UP;
    case 'B':
        return VK_DOWN;
    case 'C':
        return VK_RIGHT;
    case 'D':
        return VK_LEFT;
    case 'H':
        return VK_HOME;
    case 'F':
        return VK_END;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
        return VK_F1 + unsigned(final - 'P');
    }
    return 0;
}

// A control byte or a printable character as typed, with `mods` added (Alt for a
// character that came after Esc). Letters and digits with Alt are keys, so that menus see
// their mnemonics; with Ctrl they are keys as well, for accelerators.
void typed(char32_t ch, std::uint8_t mods, std::vector<InputEvent>& out) {
    switch (ch) {
    case '\r':
    case '\n':
        out.push_back(keyEvent(VK_RETURN, mods));
        return;
    case '\t':
        out.push_back(keyEvent(VK_TAB, mods));
        return;
    case 0x7F: // the Backspace of most terminals
    case 0x08: // and of the others (Ctrl+H)
        out.push_back(keyEvent(VK_BACK, mods));
        return;
    case 0x00:
        out.push_back(keyEvent(VK_SPACE, mods | ModCtrl));
        return;
    case ' ':
        if (mods & ModAlt)
            out.push_back(keyEvent(VK_SPACE, mods));
        else
            out.push_back(charEvent(ch, mods));
        return;
    }
    if (ch >= 0x01 && ch <= 0x1A) {
        out.push_back(keyEvent('A' + unsigned(ch - 1), mods | ModCtrl));
        return;
    }
    if (ch < 0x20)
        return; // Ctrl with \ ] ^ _ means nothing here
    if ((mods & ModAlt) && ch < 0x80 && std::isalnum(int(ch))) {
        out.push_back(keyEvent(unsigned(std::toupper(int(ch))), mods));
        return;
    }
    out.push_back(charEvent(ch, mods));
}

struct Csi {
    int params[4] = {0, 0, 0, 0};
    int count = 0;
    char final = 0;
    size_t length = 0;  // of the whole sequence; 0 while unfinished
    bool bad = false;   // not a sequence at all: "ESC [" and something else
    bool reply = false; // a private sequence ("ESC [ ?"), a terminal's answer, not a key
};

// "ESC [" (or "ESC O") at the start of bytes, with parameters from `from`.
Csi readParameters(std::string_view bytes, size_t from) {
    Csi csi;
    bool inNumber = false;
    for (size_t i = from; i < bytes.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c >= '0' && c <= '9') {
            if (!inNumber && csi.count < 4)
                ++csi.count;
            inNumber = true;
            if (csi.count <= 4)
                csi.params[csi.count - 1] =
                    std::min(csi.params[csi.count - 1] * 10 + (c - '0'), 100000);
        } else if (c == ';' || c == ':') {
            if (!inNumber && csi.count < 4)
                ++csi.count;
            inNumber = false;
        } else if (c >= 0x3C && c <= 0x3F) {
            csi.reply = true;
        } else if (c >= 0x20 && c <= 0x2F && c != '$') {
            // An intermediate byte; rxvt ends its Shift keys with "$".
        } else if (c >= 0x20 && c <= 0x7E) {
            csi.final = char(c);
            csi.length = i + 1;
            return csi;
        } else {
            csi.bad = true;
            return csi;
        }
    }
    return csi;
}

} // namespace

std::vector<InputEvent> InputDecoder::feed(std::string_view bytes, std::uint64_t now) {
    m_now = now;
    if (m_pending.empty())
        m_pendingSince = now;
    m_pending.append(bytes);
    std::vector<InputEvent> out;
    decode(false, out);
    return out;
}

std::optional<std::uint64_t> InputDecoder::deadline() const {
    if (m_pending.empty())
        return std::nullopt;
    return m_pendingSince + kEscDelayMs;
}

std::vector<InputEvent> InputDecoder::expire(std::uint64_t now) {
    m_now = now;
    std::vector<InputEvent> out;
    decode(true, out);
    return out;
}

void InputDecoder::decode(bool final, std::vector<InputEvent>& out) {
    size_t done = 0;
    while (done < m_pending.size()) {
        std::string_view rest = std::string_view(m_pending).substr(done);
        size_t used = m_pasting ? decodePaste(rest, final, out) : decodeOne(rest, final, out);
        if (used == 0)
            break;
        done += used;
    }
    if (done > 0) {
        m_pending.erase(0, done);
        m_pendingSince = m_now;
    }
    for (InputEvent& e : out) {
        e.time = m_now;
        // Where Ctrl+Home and Ctrl+End send nothing of their own (the Linux console, and
        // screen on some terminals), Alt+Home and Alt+End stand in for them.
        if (e.kind == Kind::Key && (e.key == VK_HOME || e.key == VK_END) && e.mods == ModAlt)
            e.mods = ModCtrl;
    }
}

size_t InputDecoder::decodePaste(std::string_view bytes, bool final, std::vector<InputEvent>& out) {
    size_t end = bytes.find(kPasteEnd);
    size_t text = end == bytes.npos ? bytes.size() : end;
    if (end == bytes.npos && !final) {
        // Keep back what may be the start of the end marker.
        for (size_t keep = std::min(kPasteEnd.size() - 1, bytes.size()); keep > 0; --keep)
            if (kPasteEnd.starts_with(bytes.substr(bytes.size() - keep))) {
                text = bytes.size() - keep;
                break;
            }
    }
    size_t i = 0;
    while (i < text) {
        char32_t ch;
        size_t used = textChar(bytes.substr(i, text - i), final || end != bytes.npos, ch);
        if (used == 0)
            break;
        i += used;
        // A pasted note is one line: line breaks and tabs between words become one blank,
        // those at either end are dropped, other control characters are left out.
        if (ch == '\r' || ch == '\n' || ch == '\t') {
            m_pasteLineBreak = m_pasteTyped;
        } else if (ch >= 0x20 && ch != 0x7F) {
            if (m_pasteLineBreak)
                out.push_back(charEvent(U' '));
            m_pasteLineBreak = false;
            m_pasteTyped = true;
            out.push_back(charEvent(ch));
        }
    }
    if (end != bytes.npos && i == end) {
        m_pasting = false;
        m_pasteLineBreak = false;
        return end + kPasteEnd.size();
    }
    return i;
}

void InputDecoder::mouseEvent(int code, int column, int row, bool release,
                              std::vector<InputEvent>& out) {
    using M = InputEvent::Mouse;
    std::uint8_t mods = 0;
    if (code & 4)
        mods |= ModShift;
    if (code & 8)
        mods |= ModAlt;
    if (code & 16)
        mods |= ModCtrl;
    if (code & 64) {
        // The wheel moves through the list (or the open menu) a line at a time.
        if (!release && (code & 3) <= 1)
            out.push_back(keyEvent((code & 3) == 0 ? VK_UP : VK_DOWN, mods));
        return;
    }
    InputEvent e{};
    e.kind = Kind::Mouse;
    e.mods = mods;
    e.column = std::max(column - 1, 0);
    e.row = std::max(row - 1, 0);
    int button = code & 3;
    if (code & 32) {
        e.mouse = M::Move;
    } else if (button == 3 || release) {
        // The X10 form does not say which button went up: the one that went down.
        int which = button != 3 ? button : (m_buttonsDown & 1) ? 0 : (m_buttonsDown & 4) ? 2 : 1;
        m_buttonsDown &= std::uint8_t(~(1u << which));
        if (which == 1)
            return;
        e.mouse = which == 0 ? M::LeftUp : M::RightUp;
    } else {
        m_buttonsDown |= std::uint8_t(1u << button);
        if (button == 1)
            return; // the middle button has no use here
        e.mouse = button == 0 ? M::LeftDown : M::RightDown;
    }
    out.push_back(e);
}

size_t InputDecoder::decodeMouseSgr(std::string_view bytes, std::vector<InputEvent>& out) {
    Csi csi = readParameters(bytes, 3);
    if (csi.length == 0)
        return csi.bad ? 3 : 0;
    if ((csi.final == 'M' || csi.final == 'm') && csi.count == 3)
        mouseEvent(csi.params[0], csi.params[1], csi.params[2], csi.final == 'm', out);
    return csi.length;
}

size_t InputDecoder::decodeMouseX10(std::string_view bytes, std::vector<InputEvent>& out) {
    if (bytes.size() < 6)
        return 0;
    auto value = [&](size_t i) { return int(static_cast<unsigned char>(bytes[i])) - 32; };
    mouseEvent(value(3), value(4), value(5), false, out);
    return 6;
}

size_t InputDecoder::decodeOne(std::string_view bytes, bool final, std::vector<InputEvent>& out) {
    if (bytes[0] != kEsc) {
        char32_t ch;
        size_t used = textChar(bytes, final, ch);
        if (used)
            typed(ch, 0, out);
        return used;
    }
    if (bytes.size() == 1) {
        if (!final)
            return 0;
        out.push_back(keyEvent(VK_ESCAPE));
        return 1;
    }
    char second = bytes[1];
    if (second == '[' || second == 'O') {
        size_t used = 0;
        if (second == '[' && bytes.size() >= 3 && bytes[2] == '<') {
            used = decodeMouseSgr(bytes, out);
        } else if (second == '[' && bytes.size() >= 3 && bytes[2] == 'M') {
            used = decodeMouseX10(bytes, out);
        } else if (second == '[' && bytes.size() >= 3 && bytes[2] == '[') {
            // The Linux console's F1 to F5: "ESC [ [ A" to "ESC [ [ E".
            if (bytes.size() >= 4) {
                if (bytes[3] >= 'A' && bytes[3] <= 'E')
                    out.push_back(keyEvent(VK_F1 + unsigned(bytes[3] - 'A')));
                used = 4;
            }
        } else {
            Csi csi = readParameters(bytes, 2);
            if (csi.bad) {
                used = 2;
            } else if (csi.length && csi.reply) {
                used = csi.length;
            } else if (csi.length) {
                used = csi.length;
                int first = csi.count >= 1 ? csi.params[0] : 0;
                std::uint8_t mods = modifiersFromParameter(csi.count >= 2 ? csi.params[1] : 0);
                if (second == 'O' && csi.count == 1)
                    mods = modifiersFromParameter(first); // "ESC O 5 P" of some terminals
                unsigned vk = 0;
                char final = csi.final;
                if (final == '~' || final == '$' || final == '^' || final == '@') {
                    if (second == '[' && first == 200) {
                        m_pasting = true;
                        m_pasteLineBreak = m_pasteTyped = false;
                    }
                    vk = second == '[' ? tildeKey(first) : 0;
                    // rxvt and the Linux console send F1 to F10 with Shift as F11 to F20, and
                    // F13 is "ESC [ 25 ~", which xterm never sends: it is their Shift+F3,
                    // Find Previous. (F11 and F12 themselves stay xterm's F11 and F12.)
                    if (second == '[' && first == 25) {
                        vk = VK_F3;
                        mods |= ModShift;
                    }
                    if (final == '$' || final == '@')
                        mods |= ModShift; // rxvt
                    if (final == '^' || final == '@')
                        mods |= ModCtrl;
                } else if (final == 'Z' && second == '[') {
                    vk = VK_TAB;
                    mods |= ModShift;
                } else if (final >= 'a' && final <= 'd') {
                    // rxvt: Shift with the arrows after "ESC [", Ctrl after "ESC O".
                    vk = letterKey(char(final - 'a' + 'A'));
                    mods |= second == '[' ? ModShift : ModCtrl;
                } else if (second == 'O' && final == 'M') {
                    vk = VK_RETURN; // Enter of the keypad
                } else if (second == 'O' && final >= 'j' && final <= 'y') {
                    // The keypad in application mode types what is printed on its keys.
                    static constexpr char kKeypad[] = "*+,-./0123456789";
                    typed(char32_t(kKeypad[final - 'j']), 0, out);
                } else if (second == '[' && (final == 'P' || final == 'Q' || final == 'S') &&
                           csi.count == 0) {
                    vk = 0; // not function keys without parameters after "ESC ["
                } else {
                    vk = letterKey(final);
                }
                if (vk)
                    out.push_back(keyEvent(vk, mods));
            }
        }
        if (used)
            return used;
        if (!final)
            return 0;
        // An unfinished sequence that has waited long enough: Esc, then what followed.
        out.push_back(keyEvent(VK_ESCAPE));
        return 1;
    }
    if (second == kEsc) {
        // Esc before a sequence, as the Linux console and screen send Alt with a key.
        if (bytes.size() >= 3 && (bytes[2] == '[' || bytes[2] == 'O')) {
            std::vector<InputEvent> inner;
            size_t used = decodeOne(bytes.substr(1), final, inner);
            if (used == 0)
                return 0;
            if (inner.size() == 1 && inner[0].kind == Kind::Key && inner[0].key != VK_ESCAPE) {
                inner[0].mods |= ModAlt;
                out.push_back(inner[0]);
                return used + 1;
            }
        } else if (bytes.size() == 2 && !final) {
            return 0;
        }
        out.push_back(keyEvent(VK_ESCAPE));
        return 1;
    }
    // Esc before a character: that character with Alt.
    char32_t ch;
    size_t used = textChar(bytes.substr(1), final, ch);
    if (used == 0)
        return 0;
    typed(ch, ModAlt, out);
    return used + 1;
}

} // namespace drv::term
