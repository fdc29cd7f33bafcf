#pragma once

// The two forms of the notes of many entries that other programs read and write: JSON Lines,
// one object a line, and CSV as RFC 4180 has it (a header line, CR LF line ends, fields in
// double quotes where they hold a comma, a quote or a line end, quotes doubled). Each entry
// has its host path, its DOS path, its name and its note; all four are UTF-8 text, a byte
// of an old note that is no UTF-8 going out as its Windows-1252 character.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct NoteLine {
    std::size_t line = 0; // where the entry begins in the input, from 1
    std::string hostPath, dosPath, name, note;
};

void appendJsonLine(std::string& out, const NoteLine& entry);
void appendCsvHeader(std::string& out);
void appendCsvRow(std::string& out, const NoteLine& entry);

// Every entry of an input in either form, told apart by its first character: "{" begins
// JSON Lines. Unknown members and columns are passed over; an entry needs its note and a
// host or a DOS path. False at the first fault, with its line and what is wrong.
[[nodiscard]] bool parseNoteLines(std::string_view input, std::vector<NoteLine>& entries,
                                  std::size_t& faultLine, std::string& fault);
