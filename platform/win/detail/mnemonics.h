#pragma once

// The texts of labels, buttons and menu items: "&" marks the character after it as a
// mnemonic, underlined where the text is shown; "&&" is one "&", and a lone "&" at the end
// marks nothing and shows nothing. Of several marks, the first is the one its letter
// chooses.

#include <functional>
#include <string>
#include <string_view>

namespace win::detail {

// Calls `each` for every character the text shows, in order, with whether it is marked.
void forEachShownChar(std::string_view text,
                      const std::function<void(char32_t ch, bool mnemonic)>& each);
// The text as shown, without its marks.
std::string shownText(std::string_view text);
// The first mnemonic of a text, as mnemonicKey gives it; 0 when it has none.
char32_t mnemonicOf(std::string_view text);
// A typed letter as mnemonics are compared: ASCII in lower case, any other as it is.
char32_t mnemonicKey(char32_t letter);

} // namespace win::detail
