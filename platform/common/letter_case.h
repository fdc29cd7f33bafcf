#pragma once

// Small and capital letters, by a table of our own rather than towlower and towupper: those
// know only what the process's locale knows, so the same name would be matched or printed
// otherwise under LANG=C than under a UTF-8 locale. The table pairs the letters of Basic
// Latin, Latin-1, Latin Extended-A and -B (their regular pairs), Latin Extended Additional,
// Greek, Cyrillic and Armenian; every other character stays as it is. It maps one character
// to one: "ß" has no capital here, as towupper gives it none.
//
// Texts are read as the text module reads them (common/text.h).

#include <string>
#include <string_view>

// The small letter of a capital or title case letter, and of a letter that has a second
// small form (final sigma and long s fold to σ and s), for matching without regard to case.
char32_t lowerLetter(char32_t ch);
// The capital of a small letter (of a title case letter, of ς and ſ: Σ and S).
char32_t upperLetter(char32_t ch);
// Each letter of a text as its capital. A byte that is not UTF-8 stays as it is: its
// Windows-1252 capital could make a UTF-8 sequence with the bytes after it.
std::string upperText(std::string_view text);
