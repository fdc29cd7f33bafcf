#pragma once

// Texts are bytes: UTF-8 as typed today, or the code page of an old DOS or Windows file.
// Every part of the platform reads them the one way written here. A well-formed UTF-8
// sequence is its character; any other byte (a stray continuation byte, an overlong form,
// a surrogate, a value above U+10FFFF, a sequence cut off) is one character on its own, the
// Windows-1252 character of that byte, so an old note shows as it did and is stored as it
// was. Offsets are in bytes and always lie between characters read this way.
//
// On the screen a character takes cells: two for the wide ones (East Asian Wide and
// Fullwidth, emoji shown as emoji), none for combining marks and other zero-width
// characters, one for everything else (a control character is drawn as a blank).

#include <cstddef>
#include <string>
#include <string_view>

// One character of a text.
struct TextChar {
    char32_t ch = 0;
    std::size_t length = 0; // its bytes, 1 to 4; 0 only past the end of the text
    bool utf8 = false;      // false: a byte that is not UTF-8, read as Windows-1252
};

// The character that starts at byte `at`.
TextChar readChar(std::string_view text, std::size_t at = 0);
// Where the character after the one at `at` starts; the text's size at its end.
std::size_t nextCharStart(std::string_view text, std::size_t at);
// Where the character before the one at `at` starts; 0 at the start.
std::size_t previousCharStart(std::string_view text, std::size_t at);
std::size_t countChars(std::string_view text);

// The Windows-1252 character of a byte. The five bytes that code page leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) are U+FFFD, which every terminal and font can show; their
// C1 control code points would be taken as controls by some terminals.
char32_t windows1252Char(unsigned char byte);

// The length of the well-formed UTF-8 sequence at the start of text, 1 to 4, or 0.
std::size_t utf8SequenceLength(std::string_view text);
// True when the text is the beginning of a well-formed sequence whose last bytes are still
// missing, as input read in pieces may end.
bool isUtf8SequenceStart(std::string_view text);
// The character of a well-formed sequence (see utf8SequenceLength).
char32_t decodeUtf8(std::string_view sequence);
std::string encodeUtf8(char32_t ch);
// A character's number as Unicode writes it, "U+00E9", for a message that names a character
// that cannot be shown or has no place where it was to go.
std::string codePointName(char32_t ch);
void appendUtf8(std::string& out, char32_t ch);
// The text in UTF-8 alone, each byte that is not UTF-8 given as its Windows-1252 character:
// for what leaves the platform (the terminal's clipboard, a PDF).
std::string toUtf8(std::string_view text);

// The cells a character takes: 0, 1 or 2.
int charCells(char32_t ch);
// C0 and C1 controls and DEL: characters with nothing to show, drawn as blanks.
bool isControlChar(char32_t ch);
std::size_t textCells(std::string_view text);
// A zero-width character that is drawn over the character before it. The others (joiners,
// direction marks, variation selectors, tags) only steer how text is shown and are not
// drawn at all.
bool isCombiningMark(char32_t ch);

// The first `chars` characters of a text.
std::string_view cutChars(std::string_view text, std::size_t chars);
// As much of a text as fits `cells`; a wide character that would need one cell more is left
// out, the zero-width characters after the last one kept stay with it.
std::string_view cutCells(std::string_view text, std::size_t cells);
// A text as it may be written to a terminal: every control character (C0, DEL and C1, the
// latter also as a byte 0x80 to 0x9F that is no UTF-8, the 8-bit CSI among them) as "?",
// which a terminal would take as a command; other bytes that are no UTF-8 as the UTF-8 of
// their Windows-1252 characters.
std::string printableText(std::string_view text);

// A text that does not fit `cells` loses its start, behind an ellipsis ("…\WORK\SUB"), so a
// long path shows its innermost names and never ends cut off in silence.
std::string shortenLeft(std::string_view text, std::size_t cells);
// At most the first `bytes` bytes of a text, for a slot of fixed size: never ending inside a
// character.
std::string_view cutText(std::string_view text, std::size_t bytes);
