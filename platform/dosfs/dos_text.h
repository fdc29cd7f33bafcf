#pragma once

// DOS text: the bytes of a text file as a DOS program reads and writes them in text mode.

#include <string>
#include <string_view>

namespace dos {

// The byte that ends a DOS text file's data for a program reading it in text mode.
inline constexpr char kCtrlZ = 26;

// DOS text as a program reads it: every CR dropped, the data ending at a Ctrl-Z.
std::string fromDosText(std::string_view bytes);
// Text as DOS writes it: every LF written as CR LF.
std::string toDosText(std::string_view text);
void appendDosText(std::string& bytes, std::string_view text);

} // namespace dos
