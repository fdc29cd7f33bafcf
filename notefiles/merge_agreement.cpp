#include "notefiles/merge_agreement.h"

#include "common/byte_words.h"
#include "dosfs/names.h"
#include "notefiles/folderly_file.h"
#include "notefiles/merge.h"

#include <array>
#include <bit>
#include <compare>
#include <cstdint>
#include <cstring>

namespace notefiles {
namespace {

constexpr std::size_t npos = std::string_view::npos;
// A line as the merge writes it: its columns and CR LF.
constexpr std::size_t kLineSize = kFolderlyLineWidth + 2;
// The name and extension columns, with the blank between them.
constexpr std::size_t kNameColumns = kFolderlyExtensionColumn + kFolderlyExtensionWidth;
// The note columns of a line without a note.
constexpr std::string_view kBlankNote = "                                      ";
static_assert(kBlankNote.size() == kFolderlyNoteWidth);

// The bytes of a name that the merge reads and writes back unchanged in both files, each as
// the note file holds it (lower-cased), -1 for the others: printable ASCII but the blank,
// which ends a name field, a small letter, which the FOLDERLY file holds as a capital, and
// the dot, at which the note file splits a name.
constexpr std::array<short, 256> kRecordBytes = [] {
    std::array<short, 256> bytes{};
    for (int c = 0; c < 256; ++c)
        bytes[static_cast<std::size_t>(c)] =
            c < '!' || c > '~' || c == '.' || (c >= 'a' && c <= 'z')
                ? -1
                : static_cast<short>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return bytes;
}();

// Follows a note file's record from `at` through the plain name (or extension) that
// columns [column, column + width) of a line hold, each byte as the merge writes it in the
// record; behind the name the columns hold blanks up to and with the one after them, as
// appendFolderlyLine lays a name out. The record's position after the name, or npos where
// the record or the columns hold anything else.
std::size_t followName(const char* line, std::size_t column, std::size_t width,
                       std::string_view record, std::size_t at) {
    std::size_t end = column + width;
    for (; column < end && line[column] != ' '; ++column, ++at)
        if (at == record.size() || kRecordBytes[static_cast<unsigned char>(line[column])] !=
                                       static_cast<unsigned char>(record[at]))
            return npos;
    for (; column <= end; ++column)
        if (line[column] != ' ')
            return npos;
    return at;
}

// Whether a FOLDERLY line is one that the merge writes back byte for byte, but for its
// name and extension: it reads as one DOS line (no control byte in its columns, CR LF at
// its end) and the two columns before the note are blank. Its field is carried through as
// it stands, and so is its note, which is no longer than its columns.
bool isPlainLine(std::string_view line) {
    const char* at = line.data();
    return line.size() == kLineSize && at[kFolderlyLineWidth] == '\r' &&
           at[kFolderlyLineWidth + 1] == '\n' && at[kFolderlyNoteColumn - 2] == ' ' &&
           at[kFolderlyNoteColumn - 1] == ' ' && !holdsControl(line.substr(0, kFolderlyLineWidth));
}

// Takes from the front of the note file's bytes the record that the merge writes for a
// plain line's entry: its name and extension lower-cased, joined by a dot where there is
// an extension, and a note, which is carried through as it stands. The record's size, 0
// where the bytes begin otherwise; `hasNote` tells whether it holds a note.
std::size_t pairedRecordSize(std::string_view noteFile, const char* line, bool& hasNote) {
    // A name beginning with "[" would be a directory's record in the note file.
    if (line[0] == ' ' || line[0] == '[')
        return 0;
    std::size_t at = followName(line, 0, kFolderlyNameWidth, noteFile, 0);
    if (at != npos && line[kFolderlyExtensionColumn] != ' ')
        at = at < noteFile.size() && noteFile[at] == '.' ? at + 1 : npos;
    if (at != npos)
        at = followName(line, kFolderlyExtensionColumn, kFolderlyExtensionWidth, noteFile, at);
    if (at == npos || at == noteFile.size() || noteFile[at] != '\0')
        return 0;
    std::size_t noteEnd = noteFile.find('\0', at + 1);
    if (noteEnd == npos)
        return 0;
    hasNote = noteEnd > at + 1;
    return noteEnd + 1;
}

// The name and extension columns of a line (0 to 11) as numbers that order as their bytes
// do: one comparison of two words where a comparison of bytes would call for a loop.
struct NameColumns {
    std::uint64_t name;      // columns 0 to 7
    std::uint32_t extension; // the blank of column 8, then 9 to 11
    auto operator<=>(const NameColumns&) const = default;
};
static_assert(kNameColumns == 12);

NameColumns nameColumns(const char* line) {
    NameColumns columns;
    std::memcpy(&columns.name, line, 8);
    std::memcpy(&columns.extension, line + 8, 4);
    if constexpr (std::endian::native == std::endian::little) {
        columns.name = __builtin_bswap64(columns.name);
        columns.extension = __builtin_bswap32(columns.extension);
    }
    return columns;
}

} // namespace

bool writtenAsMerged(std::string_view noteFile, std::string_view folderlyFile) {
    // Each line with the note file's record of its entry, the k-th line with the k-th
    // record: where every line has its record there, the merge pairs them so. Both notes
    // are kept where both hold one; an empty one would be given the other's.
    NameColumns previous{};
    for (; !folderlyFile.empty(); folderlyFile.remove_prefix(kLineSize)) {
        std::string_view line = folderlyFile.substr(0, kLineSize);
        if (!isPlainLine(line))
            return false;
        bool recordHasNote = false;
        std::size_t recordSize = pairedRecordSize(noteFile, line.data(), recordHasNote);
        bool lineHasNote = line.substr(kFolderlyNoteColumn, kFolderlyNoteWidth) != kBlankNote;
        if (recordSize == 0 || recordHasNote != lineHasNote)
            return false;
        noteFile.remove_prefix(recordSize);
        // Plain names padded with blanks, which sort before every byte of them, order as
        // the merge orders them: name first, then extension.
        NameColumns columns = nameColumns(line.data());
        if (columns < previous)
            return false;
        previous = columns;
    }
    // Then the directories' records, in merge order, each written back as it stands, and
    // what follows the last whole record, which stays as it is.
    std::string_view previousRecord;
    for (;;) {
        std::size_t nameEnd = noteFile.find('\0');
        std::size_t noteEnd = nameEnd == npos ? npos : noteFile.find('\0', nameEnd + 1);
        if (noteEnd == npos)
            return true;
        std::string_view record = noteFile.substr(0, nameEnd);
        // A name with a capital is not written back as it stands, but lower-cased.
        if (!record.starts_with('[') || bytewords::holdsBytesBetween(record, 'A', 'Z') ||
            (!previousRecord.empty() && mergeSortsBefore(record, previousRecord)))
            return false;
        previousRecord = record;
        noteFile.remove_prefix(noteEnd + 1);
    }
}

} // namespace notefiles
