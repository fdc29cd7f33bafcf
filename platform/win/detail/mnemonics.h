#pragma once

// The texts of labels, buttons and menu items: "&x" marks x as the mnemonic and "&&" is
// one "&".

namespace win::detail {

// The mnemonic of a text, in lower case, or 0.
char32_t mnemonicOf(const char* text);

} // namespace win::detail
