// Mnemonics in the texts of labels, buttons and menu items: the one reader of their marks.

#include "win/detail/mnemonics.h"

#include "common/text.h"
#include "dosfs/names.h"

namespace win::detail {

// Walks the text once, swallowing each lone "&" and flagging the character after it; shown text
// and mnemonic key both come from this walk, so they agree on what a mark is.
void forEachShownChar(std::string_view text,
                      const std::function<void(char32_t ch, bool mnemonic)>& each) {
    bool marked = false;
    for (size_t i = 0; i < text.size();) {
        TextChar c = readChar(text, i);
        i += c.length;
        if (c.ch == U'&' && !marked) {
            if (i < text.size() && text[i] == '&') {
                ++i; // "&&" shows one "&"
            } else {
                // A lone "&" at the very end has no character to carry the mark and vanishes:
                // "Save&" shows "Save".
                marked = true;
                continue;
            }
        }
        each(c.ch, marked);
        marked = false;
    }
}

std::string shownText(std::string_view text) {
    std::string shown;
    forEachShownChar(text, [&](char32_t ch, bool) { appendUtf8(shown, ch); });
    return shown;
}

char32_t mnemonicOf(std::string_view text) {
    char32_t first = 0;
    forEachShownChar(text, [&](char32_t ch, bool mnemonic) {
        // The first mark wins, and 0 means the text has none.
        if (mnemonic && !first)
            first = mnemonicKey(ch);
    });
    return first;
}

char32_t mnemonicKey(char32_t letter) {
    return letter < 0x80 ? char32_t(dos::lowerCase(char(letter))) : letter;
}

} // namespace win::detail
