#pragma once

#include <string>

// The texts the note store makes of directory entries: the lines of the Listing, the
// date-time text and the name of a directory's FOLDERLY file.

#include "common/fixed_text.h"

#include <cstdint>
#include <ctime>
#include <string_view>

// A Listing line holds a name as long as the host allows, a size of up to 20 digits and
// the date-time text, so no name is ever cut.
constexpr std::size_t kLineBytes = 320;
using LineText = FixedText<kLineBytes>;

// The file's last-write time in local time as MM/DD/YY HH:MM.
FixedText<15> DateTimeText(std::time_t lastWrite);

// "%-15s": the name padded with blanks to 15 characters.
LineText NameOnlyLine(std::string_view name);
// "%-15s\t%7lu\t%s": name, size and date-time text; a file that could not be opened has
// size 0 and no date-time text.
LineText SizeTimeLine(std::string_view name, std::uint64_t size, std::string_view dateTime);

// "FOLD----.DAT" with the first three characters of the directory's last component in
// positions 5 to 7, for a path as getcwd gives it (X:\ or X:\DIR\SUB).
std::string FolderlyFileName(std::string_view directory);
