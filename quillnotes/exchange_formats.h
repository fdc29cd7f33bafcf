#pragma once

// The two forms of the notes of many entries that other programs read and write: JSON Lines,
// one object a line, and CSV as RFC 4180 has it (a header line, CR LF line ends, fields in
// double quotes where they hold a comma, a quote or a line end, quotes doubled). Each entry
// has its host path, its DOS path, its name and its note; all four are UTF-8 text, a byte
// of an old note that is no UTF-8 going out as its Windows-1252 character.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct NoteLine {
    std::size_t line = 0; // where the entry begins in the input, from 1
    std::string hostPath, dosPath, name, note;
};

void appendJsonLine(std::string& out, const NoteLine& entry);
// The JSON lines of the entries of one directory, each as appendJsonLine writes it: what
// their paths share is escaped once for all of them, and an entry's name once for the
// members that hold it, so that an export of a large directory escapes little.
class DirectoryJsonLines {
  public:
    DirectoryJsonLines(std::string_view hostDir, std::string_view dosDir);
    // The line of the entry {hostDir + name, dosDir + shownName, name, note}.
    void append(std::string& out, std::string_view name, std::string_view shownName,
                std::string_view note);

  private:
    std::string m_hostDir, m_dosDir;
    // Where the directory's paths are UTF-8 already (on a UTF-8 system, all): the line's
    // beginning to the name in the host path, and what follows it to the name in the DOS path.
    bool m_utf8 = false;
    std::string m_toHostName, m_toDosName;
    std::string m_name, m_shownName; // the entry's, escaped
    NoteLine m_line; // an entry whose line is made whole, made again in the same memory
};

void appendCsvHeader(std::string& out);
void appendCsvRow(std::string& out, const NoteLine& entry);

// Gives the input in pieces: appends what follows to `bytes`, nothing at the input's end;
// false where it could not be read.
using ReadPiece = std::function<bool(std::string& bytes)>;
// An entry as it is read: views of its fields, in the input or in the reader's own memory,
// good until `take` returns, so that no field is copied that needs no escape read.
struct NoteLineView {
    std::size_t line = 0;
    std::string_view hostPath, dosPath, name, note;
};
using TakeNoteLine = std::function<void(const NoteLineView& entry)>;

// What a reading of an input is to look at and to give: by default everything.
struct NoteLineReading {
    // The input is, byte for byte, one that a reading before found without a fault: its
    // text is not checked for UTF-8 and NUL bytes again.
    bool checkedBefore = false;
    // Where false, an entry's name may be given empty: it is passed over (checked all the
    // same where the input was not checked before), not unescaped.
    bool name = true;
    // Where false, the DOS path of an entry whose host path is not empty may be given empty,
    // as the name may.
    bool dosPathBesideHostPath = true;
};

// Every entry of an input in either form, told apart by its first character: "{" begins
// JSON Lines. Unknown members and columns are passed over; an entry needs its note and a
// host or a DOS path. The input is read in pieces, so that it is never held whole, and each
// entry is given to `take` as it is read. False at the first fault, with its line and what
// is wrong, after the entries before it were given; false with no fault where a piece could
// not be read.
[[nodiscard]] bool parseNoteLines(const ReadPiece& read, const TakeNoteLine& take,
                                  std::size_t& faultLine, std::string& fault,
                                  const NoteLineReading& reading = {});
