#include "notefiles/folderly_file.h"

#include "common/byte_words.h"
#include "common/utf8.h"
#include "dosfs/dos_text.h"
#include "dosfs/names.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace notefiles {
namespace {

// A text up to its first blank. A name or an extension field mostly ends within its first
// eight columns, which are looked at as one word: a search of the line costs more than the
// rest of its reading.
inline std::string_view upToBlank(std::string_view text) {
    if (text.size() >= 8) {
        if (std::uint64_t blanks = bytewords::bytesEqualTo(bytewords::leadingBytes(text), ' '))
            return text.substr(0, bytewords::firstMarked(blanks));
        // A name of all its eight columns ends at the blank after them.
        if (text.size() > 8 && text[8] == ' ')
            return text.substr(0, 8);
        return text.substr(0, text.find(' ', 8));
    }
    return text.substr(0, text.find(' '));
}

bool isControl(char c) {
    auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

#if defined(__SSE2__)
// The control bytes and DELs of the sixteen bytes from `at`: all ones where there is one.
__m128i controlIn16(const char* at) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    // Below a blank is where the unsigned minimum with 0x1F leaves a byte as it was.
    __m128i belowBlank = _mm_cmpeq_epi8(_mm_min_epu8(bytes, _mm_set1_epi8(0x1F)), bytes);
    __m128i del = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(0x7F));
    return _mm_or_si128(belowBlank, del);
}
#endif

} // namespace

// The bytes are looked at many together, since most texts hold none.
bool holdsControl(std::string_view text) {
#if defined(__SSE2__)
    // Sixteen at a time where there are that many, the last sixteen overlapping the ones
    // before: a note's columns are looked at in three loads, a line's in five. What they
    // find is gathered and looked at once, as below.
    if (text.size() >= 16) {
        __m128i found = controlIn16(text.data() + text.size() - 16);
        for (std::size_t at = 0; at + 16 < text.size(); at += 16)
            found = _mm_or_si128(found, controlIn16(text.data() + at));
        return _mm_movemask_epi8(found) != 0;
    }
#endif
    std::size_t i = 0;
    // The words are gathered and looked at once: a note is a few words, and a branch on each
    // costs more than the words after a control byte.
    std::uint64_t found = 0;
    for (; i + 8 <= text.size(); i += 8)
        found |= bytewords::controlBytes(bytewords::leadingBytes(text.substr(i)));
    if (found)
        return true;
    for (; i < text.size(); ++i)
        if (isControl(text[i]))
            return true;
    return false;
}

namespace {

// Whether a text in the line is the text given; a merge that writes a line back compares
// it mostly with the very bytes it was read from, which need no look.
bool holdsText(std::string_view inLine, std::string_view text) {
    return inLine.size() == text.size() && (inLine.data() == text.data() || inLine == text);
}

} // namespace

std::vector<FolderlyRecord> parseFolderlyText(std::string_view text) {
    std::vector<FolderlyRecord> records;
    records.reserve(text.size() / 64 + 1); // lines of the file's own width, mostly
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (FolderlyRecord record = parseFolderlyLine(line); !record.name.empty())
            records.push_back(record);
    }
    return records;
}

FolderlyRecord parseFolderlyLine(std::string_view line) {
    // With its line end a line holds at most 81 characters; an overlong one is cut there
    // and the rest of it passed over.
    if (line.size() >= kFolderlyLineLimit)
        line = line.substr(0, kFolderlyLineLimit);
    FolderlyRecord record;
    record.name = upToBlank(line);
    if (record.name.empty())
        return record;
    if (line.size() > kFolderlyExtensionColumn)
        record.extension = upToBlank(line.substr(kFolderlyExtensionColumn));
    if (line.size() > kFolderlyFieldColumn)
        record.field = line.substr(kFolderlyFieldColumn, kFolderlyFieldWidth);
#if defined(__SSE2__)
    if (line.size() == kFolderlyLineWidth) {
        // A whole line's 38 note columns in three loads of sixteen, the last overlapping the
        // one before: the last byte other than a blank ends the note, found with no loop.
        static_assert(kFolderlyNoteWidth > 32 && kFolderlyNoteWidth <= 48);
        const char* columns = line.data() + kFolderlyNoteColumn;
        auto othersIn16 = [columns](std::size_t at) {
            __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(columns + at));
            auto blanks =
                static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' '))));
            return static_cast<std::uint64_t>(~blanks & 0xFFFFu) << at;
        };
        std::uint64_t others = othersIn16(0) | othersIn16(16) | othersIn16(kFolderlyNoteWidth - 16);
        std::size_t length =
            others == 0 ? 0 : 64 - static_cast<std::size_t>(std::countl_zero(others));
        record.note = line.substr(kFolderlyNoteColumn, length);
        return record;
    }
#endif
    if (line.size() > kFolderlyNoteColumn) {
        std::string_view note = line.substr(kFolderlyNoteColumn);
        // The blanks that pad the note to its columns go: eight at a time, and of the last
        // eight that are not all blanks, those after the last other byte, told from the word.
        while (note.size() >= 8) {
            std::uint64_t other =
                bytewords::leadingBytes(note.substr(note.size() - 8)) ^ (' ' * bytewords::kEach);
            if (other == 0) {
                note.remove_suffix(8);
                continue;
            }
            // The last byte is the word's highest: its blanks are the zero bytes above the rest.
            note.remove_suffix(static_cast<std::size_t>(std::countl_zero(other)) / 8);
            break;
        }
        while (!note.empty() && note.back() == ' ')
            note.remove_suffix(1);
        record.note = note;
    }
    return record;
}

void appendFolderlyLine(std::string& out, std::string_view name, std::string_view extension,
                        std::string_view field, std::string_view note, std::string_view lineEnd) {
    // Every line has the same columns: it is made of blanks, then each field put in its own.
    static_assert(kFolderlyExtensionColumn == kFolderlyNameWidth + 1);
    static_assert(kFolderlyFieldColumn == kFolderlyExtensionColumn + kFolderlyExtensionWidth + 1);
    static_assert(kFolderlyNoteColumn == kFolderlyFieldColumn + kFolderlyFieldWidth + 2);
    std::size_t start = out.size();
    out.resize(start + kFolderlyLineWidth, ' ');
    char* line = out.data() + start;
    // Each field is copied into its columns; name and extension are upper-cased there, and
    // a note's control bytes, where it has any, made blanks.
    auto put = [line](std::size_t column, std::string_view text) {
        text.copy(line + column, text.size());
        return std::span<char>(line + column, text.size());
    };
    // Name and extension, of at most eight bytes each, are upper-cased as one word each and
    // put with the blanks behind them as eight bytes: a copy and a loop over each byte cost
    // more. The extension's word runs on into the field's columns, which are blank until
    // the field is put below.
    static_assert(kFolderlyExtensionColumn + 8 <= kFolderlyNoteColumn);
    auto putUpperCased = [line](std::size_t column, std::string_view text) {
        using namespace bytewords;
        std::uint64_t inText = (firstBytes(text.size()) >> 7) * 0xFF;
        storeBytes(line + column,
                   (dos::foldedWord(leadingBytes(text)) & inText) | (' ' * kEach & ~inText));
    };
    putUpperCased(0, name.substr(0, kFolderlyNameWidth));
    putUpperCased(kFolderlyExtensionColumn, extension.substr(0, kFolderlyExtensionWidth));
    put(kFolderlyFieldColumn, field.substr(0, kFolderlyFieldWidth));
    std::string_view shownNote = cutText(note, kFolderlyNoteWidth);
    std::span<char> noteColumns = put(kFolderlyNoteColumn, shownNote);
    if (holdsControl(shownNote))
        for (char& c : noteColumns)
            c = isControl(c) ? ' ' : c;
    out.append(lineEnd);
}

bool isFolderlyLine(std::string_view line, std::string_view name, std::string_view extension,
                    std::string_view field, std::string_view note, std::string_view lineEnd) {
    if (line.size() != kFolderlyLineWidth + lineEnd.size() ||
        !std::equal(lineEnd.begin(), lineEnd.end(), line.begin() + kFolderlyLineWidth))
        return false;
    // Each field fills its columns and blanks the ones up to the next, as appendFolderlyLine
    // lays them out. Most lines compared are in agreement: the runs of blanks are looked at
    // eight bytes at a time, in place, the few bytes of each a call of its own would cost.
    auto blankUpTo = [line](std::size_t from, std::size_t next) {
        constexpr std::uint64_t kEightBlanks = 0x2020202020202020u;
        for (; from + 8 <= next; from += 8) {
            std::uint64_t word;
            std::memcpy(&word, line.data() + from, 8);
            if (word != kEightBlanks)
                return false;
        }
        for (; from < next; ++from)
            if (line[from] != ' ')
                return false;
        return true;
    };
    auto upper = [line](std::size_t column, std::string_view text) {
        for (std::size_t i = 0; i < text.size(); ++i)
            if (line[column + i] != dos::foldCase(text[i]))
                return false;
        return true;
    };
    name = name.substr(0, kFolderlyNameWidth);
    extension = extension.substr(0, kFolderlyExtensionWidth);
    field = field.substr(0, kFolderlyFieldWidth);
    std::string_view shownNote = cutText(note, kFolderlyNoteWidth);
    if (!upper(0, name) || !blankUpTo(name.size(), kFolderlyExtensionColumn) ||
        !upper(kFolderlyExtensionColumn, extension) ||
        !blankUpTo(kFolderlyExtensionColumn + extension.size(), kFolderlyFieldColumn) ||
        !holdsText(line.substr(kFolderlyFieldColumn, field.size()), field) ||
        !blankUpTo(kFolderlyFieldColumn + field.size(), kFolderlyNoteColumn) ||
        !blankUpTo(kFolderlyNoteColumn + shownNote.size(), kFolderlyLineWidth))
        return false;
    std::string_view noteColumns = line.substr(kFolderlyNoteColumn, shownNote.size());
    if (holdsText(noteColumns, shownNote))
        return !holdsControl(shownNote);
    // A note's control bytes are blanks in its columns.
    for (std::size_t i = 0; i < shownNote.size(); ++i)
        if (noteColumns[i] != (isControl(shownNote[i]) ? ' ' : shownNote[i]))
            return false;
    return true;
}

bool readsAsOneDosLine(std::string_view columns) {
    if (!holdsControl(columns))
        return true;
    return std::none_of(columns.begin(), columns.end(),
                        [](char c) { return c == '\r' || c == '\n' || c == dos::kCtrlZ; });
}

bool fitsFolderlyColumns(std::string_view name, std::string_view extension) {
    // A dot in either part would come back split elsewhere ("." is no name and no extension).
    if (name.empty() || name.size() > kFolderlyNameWidth ||
        extension.size() > kFolderlyExtensionWidth)
        return false;
    // Each part, of at most eight bytes, looked at as one word: a control byte, a blank or a
    // dot anywhere cannot stand there, and the stand-in's first byte calls for a look for
    // the whole stand-in. A search or a branch for each byte would cost more.
    using namespace bytewords;
    for (std::string_view part : {name, extension}) {
        std::uint64_t word = leadingBytes(part), inPart = firstBytes(part.size());
        if ((controlBytes(word) | bytesEqualTo(word, ' ') | bytesEqualTo(word, '.')) & inPart)
            return false;
        if ((bytesEqualTo(word, static_cast<unsigned char>(dos::kBlankShown[0])) & inPart) &&
            part.find(dos::kBlankShown) != std::string_view::npos)
            return false;
    }
    return true;
}

std::string joinedFolderlyName(const FolderlyRecord& record) {
    std::string joined(record.name.substr(0, kFolderlyNameWidth));
    std::size_t nameLength = joined.size();
    joined += '.';
    joined.append(record.extension.substr(0, kFolderlyExtensionWidth));
    // Trailing blanks and dots go, but never past the start of the name.
    while (joined.size() > nameLength && (joined.back() == ' ' || joined.back() == '.'))
        joined.pop_back();
    return joined;
}

std::string_view folderlyColumnsNote(const FolderlyRecord& record) {
    std::string_view note = record.note.substr(0, kFolderlyNoteWidth);
    while (!note.empty() && note.back() == ' ')
        note.remove_suffix(1);
    return note;
}

std::string folderlyFileName(std::string_view directory, bool upperCase) {
    std::string name = folderlyBaseName(directory);
    if (upperCase)
        name.replace(0, 4, "FOLD");
    return name + (upperCase ? ".DAT" : ".dat");
}

std::string folderlyBaseName(std::string_view directory) {
    std::size_t last = directory.rfind('\\');
    if (last != std::string_view::npos && last + 1 == directory.size() && last > 0 &&
        directory[last - 1] != ':') {
        directory.remove_suffix(1);
        last = directory.rfind('\\');
    }
    if (last == std::string_view::npos)
        last = directory.find(':');
    std::string_view component =
        last == std::string_view::npos ? directory : directory.substr(last + 1);
    // Three characters, not bytes: a UTF-8 name is never cut inside a character.
    std::string base = "fold-";
    int characters = 0;
    for (std::size_t i = 0; characters < 3 && i < component.size(); ++characters) {
        std::size_t length = utf8SequenceLength(component.substr(i));
        length = length == 0 ? 1 : length;
        base.append(component.substr(i, length));
        i += length;
    }
    base.append(static_cast<std::size_t>(3 - characters), '-');
    return base;
}

} // namespace notefiles
