#pragma once

// Searching notes and names without regard to case, character by character.
//
// Each letter is folded to its small letter by the table of common/letter_case.h, the same
// under every locale. It is simple folding, one character for one: "ß" does not match "ss",
// and a letter with a combining accent does not match the precomposed one.
//
// Texts are read as the text module reads them: a byte that is no UTF-8 is its
// Windows-1252 character, so an old note "caf\xE9" is found by "CAFÉ".

#include <string>
#include <string_view>

// A search text, folded once and then matched against many notes and names.
class FoldedSearch {
  public:
    explicit FoldedSearch(std::string_view text);
    bool foundIn(std::string_view text) const;

  private:
    std::u32string m_folded;
    // The search text as folded ASCII bytes, when every character of it is ASCII: a text
    // that is all ASCII too is then searched byte by byte.
    std::string m_ascii;
    bool m_isAscii = true;
};
