#include "notefiles/merge_agreement.h"

#include "dosfs/names.h"
#include "notefiles/folderly_file.h"
#include "notefiles/merge.h"

#include <array>

namespace notefiles {
namespace {

constexpr std::size_t npos = std::string_view::npos;
// A line as the merge writes it: its columns and CR LF.
constexpr std::size_t kLineSize = kFolderlyLineWidth + 2;
// The name and extension columns, with the blank between them.
constexpr std::size_t kNameColumns = kFolderlyExtensionColumn + kFolderlyExtensionWidth;

// The bytes of a name that the merge reads and writes back unchanged in both files:
// printable ASCII but the blank, which ends a name field, a small letter, which the
// FOLDERLY file holds as a capital, and the dot, at which the note file splits a name.
constexpr std::array<bool, 256> kPlainNameBytes = [] {
    std::array<bool, 256> plain{};
    for (int c = '!'; c <= '~'; ++c)
        plain[static_cast<std::size_t>(c)] = c != '.' && (c < 'a' || c > 'z');
    return plain;
}();

bool isPlainNameByte(char c) {
    return kPlainNameBytes[static_cast<unsigned char>(c)];
}

// The plain name that columns [column, column + width) of a line hold: its bytes, then
// blanks up to and with the column after them, as appendFolderlyLine lays a name out.
// npos where the columns hold anything else.
std::size_t plainFieldLength(const char* line, std::size_t column, std::size_t width) {
    std::size_t length = 0;
    while (length < width && isPlainNameByte(line[column + length]))
        ++length;
    for (std::size_t i = column + length; i <= column + width; ++i)
        if (line[i] != ' ')
            return npos;
    return length;
}

// A FOLDERLY line that the merge writes back byte for byte, paired with a record that
// has a note where it has one: the line reads as one DOS line (no control byte in its
// columns), its name and extension are plain and laid out as written, the two columns
// before the note are blank. Its field is carried through as it stands, and so is its
// note, which is no longer than its columns.
struct PlainLine {
    std::string_view name, extension;
    bool hasNote = false;
};

bool readPlainLine(std::string_view line, PlainLine& plain) {
    const char* at = line.data();
    if (line.size() != kLineSize || at[kFolderlyLineWidth] != '\r' ||
        at[kFolderlyLineWidth + 1] != '\n' || holdsControl(line.substr(0, kFolderlyLineWidth)))
        return false;
    std::size_t nameLength = plainFieldLength(at, 0, kFolderlyNameWidth);
    std::size_t extensionLength =
        plainFieldLength(at, kFolderlyExtensionColumn, kFolderlyExtensionWidth);
    // A name beginning with "[" would be a directory's record in the note file.
    if (nameLength == 0 || nameLength == npos || extensionLength == npos || at[0] == '[' ||
        at[kFolderlyNoteColumn - 2] != ' ' || at[kFolderlyNoteColumn - 1] != ' ')
        return false;
    plain.name = line.substr(0, nameLength);
    plain.extension = line.substr(kFolderlyExtensionColumn, extensionLength);
    std::string_view note = line.substr(kFolderlyNoteColumn, kFolderlyNoteWidth);
    plain.hasNote = note.find_first_not_of(' ') != npos;
    return true;
}

// Takes from the front of the note file's bytes the record that the merge writes for a
// plain line's entry: its name and extension lower-cased, joined by a dot where there is
// an extension, and a note, which is carried through as it stands. False where the bytes
// begin otherwise.
bool takePairedRecord(std::string_view& noteFile, const PlainLine& line, bool& hasNote) {
    std::size_t nameSize =
        line.name.size() + (line.extension.empty() ? 0 : 1 + line.extension.size());
    // The name and its NUL, and at least the NUL that ends the note.
    if (noteFile.size() < nameSize + 2)
        return false;
    const char* at = noteFile.data();
    auto lowered = [](std::string_view text, const char* at) {
        for (std::size_t i = 0; i < text.size(); ++i)
            if (at[i] != dos::lowerCase(text[i]))
                return false;
        return true;
    };
    if (!lowered(line.name, at) ||
        (!line.extension.empty() &&
         (at[line.name.size()] != '.' || !lowered(line.extension, at + line.name.size() + 1))) ||
        at[nameSize] != '\0')
        return false;
    std::size_t noteEnd = noteFile.find('\0', nameSize + 1);
    if (noteEnd == npos)
        return false;
    hasNote = noteEnd > nameSize + 1;
    noteFile.remove_prefix(noteEnd + 1);
    return true;
}

// Whether a record's name is written back as it stands: lower-casing leaves it alone.
bool holdsNoCapital(std::string_view name) {
    for (char c : name)
        if (c >= 'A' && c <= 'Z')
            return false;
    return true;
}

} // namespace

bool writtenAsMerged(std::string_view noteFile, std::string_view folderlyFile) {
    // Each line with the note file's record of its entry, the k-th line with the k-th
    // record: where every line has its record there, the merge pairs them so. Both notes
    // are kept where both hold one; an empty one would be given the other's.
    std::string_view previousKey;
    for (; !folderlyFile.empty(); folderlyFile.remove_prefix(kLineSize)) {
        std::string_view line = folderlyFile.substr(0, kLineSize);
        PlainLine plain;
        bool recordHasNote = false;
        if (!readPlainLine(line, plain) || !takePairedRecord(noteFile, plain, recordHasNote) ||
            recordHasNote != plain.hasNote)
            return false;
        // Plain names padded with blanks, which sort before every byte of them, order as
        // the merge orders them: name first, then extension.
        std::string_view key = line.substr(0, kNameColumns);
        if (key < previousKey)
            return false;
        previousKey = key;
    }
    // Then the directories' records, in merge order, each written back as it stands, and
    // what follows the last whole record, which stays as it is.
    std::string_view previous;
    for (;;) {
        std::size_t nameEnd = noteFile.find('\0');
        std::size_t noteEnd = nameEnd == npos ? npos : noteFile.find('\0', nameEnd + 1);
        if (noteEnd == npos)
            return true;
        std::string_view record = noteFile.substr(0, nameEnd);
        if (!record.starts_with('[') || !holdsNoCapital(record) ||
            (!previous.empty() && mergeSortsBefore(record, previous)))
            return false;
        previous = record;
        noteFile.remove_prefix(noteEnd + 1);
    }
}

} // namespace notefiles
