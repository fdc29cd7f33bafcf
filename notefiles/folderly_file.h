#pragma once

// The FOLDERLY file of a directory: the fixed-column text file of a DOS directory-notes
// program, one line per file. Each line is 79 columns and a line end (CR LF on disk):
//
//   columns  0-7   the name without its extension, blank-padded
//            9-11  the extension without its dot
//           13-38  a field of the FOLDERLY program's own, carried through unread
//           41-78  the note, blank-padded, cut to 38 characters
//
// The functions here work on the text as a DOS program reads it (see dos::fromDosText):
// CRs dropped, the data ended at a Ctrl-Z.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace notefiles {

constexpr std::size_t kFolderlyNameWidth = 8;
constexpr std::size_t kFolderlyExtensionColumn = 9;
constexpr std::size_t kFolderlyExtensionWidth = 3;
constexpr std::size_t kFolderlyFieldColumn = 13;
constexpr std::size_t kFolderlyFieldWidth = 26;
constexpr std::size_t kFolderlyNoteColumn = 41;
constexpr std::size_t kFolderlyNoteWidth = 38;
// The columns of a line as the FOLDERLY program writes it, without its line end.
constexpr std::size_t kFolderlyLineWidth = kFolderlyNoteColumn + kFolderlyNoteWidth;
// A line is read up to this many characters with its line end; the rest of a longer line
// is passed over, never read as another line.
constexpr std::size_t kFolderlyLineLimit = 81;

struct FolderlyRecord {
    std::string_view name;      // up to the first blank
    std::string_view extension; // from column 9 up to the first blank
    std::string_view field;     // columns 13 to 38 as they stand
    std::string_view note;      // from column 41 to the line end, less trailing blanks
};

// The records of a FOLDERLY text in file order. A line whose name field is blank is no
// record and is passed over; a last line without a line end is a line like the others.
std::vector<FolderlyRecord> parseFolderlyText(std::string_view text);
// The record of one line of such a text, without its line end (an empty name where its
// name field is blank).
FolderlyRecord parseFolderlyLine(std::string_view line);
// Whether a line's bytes as they stand on disk are what a DOS program reads of them: they
// hold no CR, LF or Ctrl-Z, which its text mode drops or ends the data at.
bool readsAsOneDosLine(std::string_view columns);
// Whether a text holds a control byte or DEL, which no column of a line holds as
// appendFolderlyLine writes it but the line's own end.
bool holdsControl(std::string_view text);

// One line as the FOLDERLY program writes it, with `lineEnd` for its end: name and
// extension upper-cased (a to z), the field padded to 26, the note cut to 38 characters
// (never inside a character) with its control bytes as blanks, since a CR, LF or Ctrl-Z
// would break the file's lines for every DOS reader. With "\r\n" the line is the file's
// DOS text as it stands, where name, extension and field hold no LF (as a FOLDERLY line's
// and a name that fits the columns never do).
void appendFolderlyLine(std::string& out, std::string_view name, std::string_view extension,
                        std::string_view field, std::string_view note,
                        std::string_view lineEnd = "\n");
// Whether `line` holds exactly what appendFolderlyLine would append for these values,
// compared in place: a reader that only asks whether a file would change builds no line.
bool isFolderlyLine(std::string_view line, std::string_view name, std::string_view extension,
                    std::string_view field, std::string_view note, std::string_view lineEnd = "\n");

// Whether an entry's name, split at its first dot, can stand in the FOLDERLY columns and
// come back from them as the same name: 8 + 3 characters, no second dot, no byte that a
// DOS text line cannot hold (a control byte or DEL), and no blank, which ends the name
// field (nor the stand-in that shows a host name's blanks).
bool fitsFolderlyColumns(std::string_view name, std::string_view extension);

// The name an entry of the directory has when the record stands for it: the name field
// (at most its 8 columns), a dot and the extension (at most 3), less trailing blanks and
// dots, so README with a blank extension is README and FOO with TXT is FOO.TXT.
std::string joinedFolderlyName(const FolderlyRecord& record);

// The record's note as its 38 note columns hold it, less trailing blanks.
std::string_view folderlyColumnsNote(const FolderlyRecord& record);

// "fold-" and the first three characters of the directory's last component, filled with
// "-" to eight characters: the FOLDERLY file's name without ".dat". The directory is a DOS
// path; a trailing backslash that ends no root is passed over.
std::string folderlyBaseName(std::string_view directory);
// The whole file name: "fold-PRO.dat", or "FOLD-PRO.DAT" as the note editor spells it (the
// directory's characters keep their case either way). The file system ignores case.
std::string folderlyFileName(std::string_view directory, bool upperCase);

} // namespace notefiles
