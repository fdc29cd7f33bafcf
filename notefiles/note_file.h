#pragma once

// QUILLMAR.DAT, the note file of a directory: records of the entry's name, a NUL, its
// note (any byte but NUL, at most 80 characters as the programs write it) and a NUL, back
// to back, with no header and no terminator.

#include <string>
#include <string_view>
#include <vector>

namespace notefiles {

// A note holds at most this many characters (UTF-8 characters; an old note's bytes that are
// no UTF-8 count one each). Readers cut a longer note of a damaged file to it, never inside
// a character; writers refuse or cut what is longer.
constexpr std::size_t kNoteLimit = 80;
// The note file of a directory, as quillmar spells it; the file system ignores case.
constexpr std::string_view kNoteFileName = "QUILLMAR.DAT";

struct NoteRecord {
    std::string_view name, note;
};

// The records of a note file's bytes, in file order. A record with an empty name holds a
// note for nothing and is left out; the reading goes on after it. Whatever follows the
// last whole record (a record cut off, a stray byte) is the tail, kept apart so that a
// writer can put it back and nothing of the file is lost.
struct NoteFileImage {
    std::vector<NoteRecord> records;
    std::string_view tail;
};
NoteFileImage parseNoteFile(std::string_view bytes);

// The same records one by one, for a reader that keeps few of them: each call gives the next
// (false after the last); then the rest of the bytes is the tail.
class NoteRecordReader {
  public:
    explicit NoteRecordReader(std::string_view bytes) : m_rest(bytes) {}
    bool next(NoteRecord& record);
    std::string_view tail() const { return m_rest; }

  private:
    std::string_view m_rest;
};

// The part of a tail that reads as a record cut off inside its note: the name and what
// stands of the note. Empty when the tail is cut inside its name.
NoteRecord partialRecord(std::string_view tail);

// The name on disk, as the host spells it, of the entry a record stands for: a file's name,
// a directory's without its brackets, blanks where the view shows U+2423. Empty for a name
// that no entry of the directory itself can have ("[x", "[]", ".", "..", one holding "/").
std::string diskName(std::string_view recordName);

// Why a note is not one line of text, for the user; empty when it is. A note is shown on one
// line everywhere: after its name in a listing, one a line in get's results, after a TAB in
// find's. So it holds no control character (C0, DEL, C1; a TAB among them, which would split
// find's results) and no line or paragraph separator. A byte of an old code page is its
// Windows-1252 character, none of which is a control.
std::string noteLineProblem(std::string_view note);

// Why a note cannot go into a note file, for the user; empty when it can: one line
// (noteLineProblem) of at most kNoteLimit characters. Every writer of a note given from
// outside asks it; readers take the notes of a file as they stand.
std::string noteProblem(std::string_view note);

void appendNoteRecord(std::string& out, std::string_view name, std::string_view note);
// The same into a buffer sized by the caller (noteRecordSize bytes); gives the bytes put.
std::size_t noteRecordSize(std::string_view name, std::string_view note);
std::size_t putNoteRecord(char* at, std::string_view name, std::string_view note);

} // namespace notefiles
