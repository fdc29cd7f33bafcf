// The two note formats: written, read back and compared, and a few files byte for byte.

#include "dosfs/dos_text.h"
#include "dosfs/names.h"
#include "notefiles/folderly_file.h"
#include "notefiles/note_file.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

TEST(NoteFile, TheWorkedExampleByteForByte) {
    std::string bytes;
    notefiles::appendNoteRecord(bytes, "readme.txt", "Read me first");
    notefiles::appendNoteRecord(bytes, "x.bat", "");
    notefiles::appendNoteRecord(bytes, "[src]", "");
    EXPECT_EQ(bytes, "readme.txt\0Read me first\0x.bat\0\0[src]\0\0"s);
    EXPECT_EQ(bytes.size(), 39u);
}

TEST(NoteFile, RecordsWrittenAreReadBackWithNothingLost) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> records;
        std::string tail;
    } cases[] = {
        {"no records", {}, ""},
        {"notes hold any byte but NUL", {{"a.txt", "x\ry\x1az\n"}, {"[sub]", ""}}, ""},
        {"UTF-8 and old code-page bytes", {{"caf\xC3\xA9", "\xE9t\xE9"}}, ""},
        {"a record cut inside its note", {{"a.txt", "1"}}, "b.txt\0half a no"s},
        {"a record cut inside its name", {{"a.txt", "1"}}, "b.t"},
        {"a stray Ctrl-Z after the last record", {{"a.txt", "1"}}, "\x1a"},
    };
    for (const Case& c : cases) {
        std::string bytes;
        for (const auto& [name, note] : c.records)
            notefiles::appendNoteRecord(bytes, name, note);
        bytes += c.tail;
        notefiles::NoteFileImage image = notefiles::parseNoteFile(bytes);
        ASSERT_EQ(image.records.size(), c.records.size()) << c.what;
        std::string again;
        for (std::size_t i = 0; i < c.records.size(); ++i) {
            EXPECT_EQ(image.records[i].name, c.records[i].first) << c.what;
            EXPECT_EQ(image.records[i].note, c.records[i].second) << c.what;
            notefiles::appendNoteRecord(again, image.records[i].name, image.records[i].note);
        }
        EXPECT_EQ(image.tail, c.tail) << c.what;
        EXPECT_EQ(again + std::string(image.tail), bytes) << c.what;
    }
    // A record with an empty name holds a note for nothing; the reading goes on after it.
    const std::string withEmptyName = "a\0x\0\0junk\0b\0y\0"s;
    notefiles::NoteFileImage image = notefiles::parseNoteFile(withEmptyName);
    ASSERT_EQ(image.records.size(), 2u);
    EXPECT_EQ(image.records[1].name, "b");
    const std::string cut = "b.txt\0half"s;
    EXPECT_EQ(notefiles::partialRecord(cut).note, "half");
    EXPECT_EQ(notefiles::partialRecord("b.t").name, "");
}

// What set and import may write: one line of text of at most the limit. A byte of an old
// code page is its Windows-1252 character (0x85 is an ellipsis there, no control).
TEST(NoteFile, ANoteIsOneLineOfAtMostTheLimit) {
    struct Case {
        std::string note;
        const char* says; // empty: the note can be stored
    } cases[] = {
        {"", ""},
        {"plain text, \"quotes\" and \\ backslashes", ""},
        {std::string(80, 'x'), ""},
        {"\xCE\xBB\xE6\x97\xA5 caf\xE9 \x85 \x9B \xA0", ""},
        {"two\nlines", "a note is one line: it cannot hold a line break (character 4)"},
        {"cr\r", "a note is one line: it cannot hold a line break (character 3)"},
        {"NEL\xC2\x85", "a note is one line: it cannot hold a line break (character 4)"},
        {"\xE2\x80\xA8", "a note is one line: it cannot hold a line break (character 1)"},
        {"\xE2\x80\xA9", "a note is one line: it cannot hold a line break (character 1)"},
        {"\xCE\xBBtab\there", "a note cannot hold a TAB (character 5)"},
        {"nul\0"s, "a note cannot hold a NUL byte (character 4)"},
        {"\x1B[2J", "a note cannot hold the control character U+001B (character 1)"},
        {"del\x7F", "a note cannot hold the control character U+007F (character 4)"},
        {"csi\xC2\x9B", "a note cannot hold the control character U+009B (character 4)"},
        {std::string(81, 'x'), "the note is 81 characters long; a note holds at most 80"},
        {std::string(81, 'x') + "\n", "a note is one line: it cannot hold a line break"},
    };
    for (const Case& c : cases) {
        std::string problem = notefiles::noteProblem(c.note);
        if (*c.says == '\0')
            EXPECT_EQ(problem, "") << c.note;
        else
            EXPECT_TRUE(problem.starts_with(c.says)) << c.note << ": " << problem;
        // Only the length is no matter of the line.
        EXPECT_EQ(notefiles::noteLineProblem(c.note).empty(),
                  problem.empty() || problem.starts_with("the note is"))
            << c.note;
    }
}

TEST(FolderlyFile, ALineByteForByte) {
    std::string text;
    notefiles::appendFolderlyLine(text, "a", "txt", "", "hello");
    EXPECT_EQ(dos::toDosText(text),
              "A        TXT " + std::string(26, ' ') + "  hello" + std::string(33, ' ') + "\r\n");
}

TEST(FolderlyFile, LinesWrittenAreReadBackAsTheSameEntries) {
    struct Case {
        const char *name, *extension, *field, *note;
        const char *readName, *readExtension, *readNote;
    } cases[] = {
        {"readme", "", "", "first note", "README", "", "first note"},
        {"notes", "txt", "12-03-91 10:00  4711 bytes", "  leading blanks stay", "NOTES", "TXT",
         "  leading blanks stay"},
        // Cut to the 38 note columns, never inside a character; control bytes become blanks.
        {"a", "b", "", "12345678901234567890123456789012345678901234567890", "A", "B",
         "12345678901234567890123456789012345678"},
        {"e", "", "", "1234567890123456789012345678901234567\xC3\xA9", "E", "",
         "1234567890123456789012345678901234567"},
        {"c", "", "", "x\ry\x1az\x7f", "C", "", "x y z"},
        // Anywhere in a long note, beside letters and bytes above 127.
        {"d", "", "",
         "\xC3\xA9t\xC3\xA9 abcdefgh\x1f"
         "ijklmno\x7fpqrstuvw\tx",
         "D", "", "\xC3\xA9t\xC3\xA9 abcdefgh ijklmno pqrstuvw x"},
        {"f", "", "", "~}|{`_^]\\[@?>=<;:\x80\xFF !", "F", "", "~}|{`_^]\\[@?>=<;:\x80\xFF !"},
        // Eight and three columns at most.
        {"longername", "html", "", "n", "LONGERNA", "HTM", "n"},
    };
    for (const Case& c : cases) {
        std::string text;
        notefiles::appendFolderlyLine(text, c.name, c.extension, c.field, c.note);
        EXPECT_EQ(text.size(), 80u) << c.name;
        const std::string readText = dos::fromDosText(dos::toDosText(text));
        std::vector<notefiles::FolderlyRecord> read = notefiles::parseFolderlyText(readText);
        ASSERT_EQ(read.size(), 1u) << c.name;
        EXPECT_EQ(read[0].name, c.readName) << c.name;
        EXPECT_EQ(read[0].extension, c.readExtension) << c.name;
        EXPECT_EQ(read[0].note, c.readNote) << c.name;
        EXPECT_EQ(read[0].field, std::string(c.field) + std::string(26 - std::strlen(c.field), ' '))
            << c.name;
    }
}

TEST(FolderlyFile, EveryControlByteOfANoteIsABlankInItsColumnsWhereverItIs) {
    // Each byte value at each place of notes of every length that fits: the note's bytes are
    // looked at many at a time, and the last of a length must be looked at as the first is.
    for (std::size_t length = 1; length <= notefiles::kFolderlyNoteWidth; ++length)
        for (std::size_t at = 0; at < length; ++at)
            for (unsigned byte = 1; byte < 256; ++byte) {
                std::string note(length, 'n');
                note[at] = static_cast<char>(byte);
                bool control = byte < 0x20 || byte == 0x7F;
                std::string line;
                notefiles::appendFolderlyLine(line, "a", "", "", note, "\r\n");
                std::string_view noteColumns =
                    std::string_view(line).substr(notefiles::kFolderlyNoteColumn, length);
                std::string expected = note;
                if (control)
                    expected[at] = ' ';
                ASSERT_EQ(noteColumns, expected) << byte << " at " << at << " of " << length;
                // The line written is what the comparer takes for that note; the note
                // itself, its control byte kept, is told from the blank only by the comparer.
                ASSERT_TRUE(notefiles::isFolderlyLine(line, "a", "", "", note, "\r\n"))
                    << byte << " at " << at << " of " << length;
                line[notefiles::kFolderlyNoteColumn + at] = static_cast<char>(byte);
                ASSERT_EQ(notefiles::isFolderlyLine(line, "a", "", "", note, "\r\n"), !control)
                    << byte << " at " << at << " of " << length;
            }
}

TEST(FolderlyFile, JoinedNamesAndFileNames) {
    struct Case {
        const char *line, *joined;
    } cases[] = {
        {"README   TXT", "README.TXT"},
        {"README", "README"},
        {"FOO      .  ", "FOO"},
        {"LONGNAMEXTXT", "LONGNAME.TXT"},
    };
    for (const Case& c : cases) {
        std::vector<notefiles::FolderlyRecord> read = notefiles::parseFolderlyText(c.line);
        ASSERT_EQ(read.size(), 1u) << c.line;
        EXPECT_EQ(notefiles::joinedFolderlyName(read[0]), c.joined) << c.line;
    }
    EXPECT_EQ(notefiles::folderlyFileName("C:\\PROJECTS", true), "FOLD-PRO.DAT");
    EXPECT_EQ(notefiles::folderlyFileName("C:\\PROJECTS", false), "fold-PRO.dat");
    EXPECT_EQ(notefiles::folderlyFileName("C:\\", false), "fold----.dat");
}

// The readers look at a line's name and extension, its trailing blanks and a record's NULs
// many bytes at a time. Each is held here to the plain reading of one byte after another, on
// the bytes that end a field in every place it can end.

notefiles::FolderlyRecord plainFolderlyLine(std::string_view line) {
    auto upTo = [](std::string_view text, char stop) { return text.substr(0, text.find(stop)); };
    line = line.substr(0, notefiles::kFolderlyLineLimit);
    notefiles::FolderlyRecord record;
    record.name = upTo(line, ' ');
    if (record.name.empty())
        return record;
    if (line.size() > notefiles::kFolderlyExtensionColumn)
        record.extension = upTo(line.substr(notefiles::kFolderlyExtensionColumn), ' ');
    if (line.size() > notefiles::kFolderlyFieldColumn)
        record.field = line.substr(notefiles::kFolderlyFieldColumn, notefiles::kFolderlyFieldWidth);
    if (line.size() > notefiles::kFolderlyNoteColumn) {
        std::string_view note = line.substr(notefiles::kFolderlyNoteColumn);
        while (!note.empty() && note.back() == ' ')
            note.remove_suffix(1);
        record.note = note;
    }
    return record;
}

TEST(FolderlyFile, ALineIsReadAsByteAfterByte) {
    // As the FOLDERLY program writes a line, and with no blank at all until a place is made
    // one: a name field that runs on past its eight columns.
    for (std::string full : {"NAMEOFIT EXT " + std::string(26, 'f') + "  " + std::string(38, 'n'),
                             std::string(81, 'x')})
        for (std::size_t length = 0; length <= full.size() + 4; ++length)
            for (std::size_t blank = 0; blank < length; ++blank) {
                // One blank in every place of every length, and the note's blanks behind it.
                std::string line = (full + "long").substr(0, length);
                line[blank] = ' ';
                std::string trailing = line;
                for (std::size_t i = blank; i < trailing.size(); ++i)
                    if (i >= notefiles::kFolderlyNoteColumn)
                        trailing[i] = ' ';
                for (const std::string& text : {line, trailing}) {
                    notefiles::FolderlyRecord read = notefiles::parseFolderlyLine(text);
                    notefiles::FolderlyRecord plain = plainFolderlyLine(text);
                    ASSERT_EQ(read.name, plain.name) << text;
                    ASSERT_EQ(read.extension, plain.extension) << text;
                    ASSERT_EQ(read.field, plain.field) << text;
                    ASSERT_EQ(read.note, plain.note) << text;
                }
            }
}

TEST(FolderlyFile, NamesAndExtensionsAreUpperCasedInTheirColumnsWithBlanksBehind) {
    // Every byte value in every place of names and extensions of every length, cut to their
    // columns, with a field after them that must keep its own columns.
    for (std::size_t nameLength = 0; nameLength <= 9; ++nameLength)
        for (std::size_t extensionLength = 0; extensionLength <= 4; ++extensionLength)
            for (std::size_t at = 0; at < nameLength + extensionLength; ++at)
                for (unsigned byte = 0; byte < 256; ++byte) {
                    std::string both(nameLength + extensionLength, 'q');
                    both[at] = static_cast<char>(byte);
                    std::string name = both.substr(0, nameLength),
                                extension = both.substr(nameLength);
                    std::string expected(notefiles::kFolderlyFieldColumn, ' ');
                    for (std::size_t i = 0; i < std::min<std::size_t>(nameLength, 8); ++i)
                        expected[i] = dos::foldCase(name[i]);
                    for (std::size_t i = 0; i < std::min<std::size_t>(extensionLength, 3); ++i)
                        expected[notefiles::kFolderlyExtensionColumn + i] =
                            dos::foldCase(extension[i]);
                    expected += "field";
                    std::string line;
                    notefiles::appendFolderlyLine(line, name, extension, "field", "");
                    ASSERT_EQ(line.substr(0, expected.size()), expected)
                        << byte << " at " << at << " of " << nameLength << "+" << extensionLength;
                    ASSERT_EQ(line.substr(expected.size()),
                              std::string(79 - expected.size(), ' ') + "\n")
                        << byte << " at " << at << " of " << nameLength << "+" << extensionLength;
                }
}

TEST(FolderlyFile, TheColumnsRuleIsTheRuleForEachByte) {
    auto plainFits = [](std::string_view name, std::string_view extension) {
        if (name.empty() || name.size() > 8 || extension.size() > 3)
            return false;
        for (std::string_view part : {name, extension}) {
            if (part.find("\xE2\x90\xA3") != std::string_view::npos)
                return false;
            for (char c : part)
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == ' ' || c == '.')
                    return false;
        }
        return true;
    };
    const std::string awkward[] = {"\x01", "\x1f", "\x7f",         " ",
                                   ".",    "\xe2", "\x80",         "a",
                                   "\0",   "\xff", "\xE2\x90\xA3", "\xE2\x90"};
    for (std::size_t nameLength = 0; nameLength <= 9; ++nameLength)
        for (std::size_t extensionLength = 0; extensionLength <= 4; ++extensionLength)
            for (std::size_t at = 0; at < nameLength + extensionLength; ++at)
                for (const std::string& bytes : awkward) {
                    std::string both = std::string(nameLength + extensionLength, 'N');
                    both.replace(at, std::min(bytes.size(), both.size() - at), bytes);
                    std::string_view name = std::string_view(both).substr(0, nameLength);
                    std::string_view extension = std::string_view(both).substr(nameLength);
                    ASSERT_EQ(notefiles::fitsFolderlyColumns(name, extension),
                              plainFits(name, extension))
                        << testing::PrintToString(both) << " split at " << nameLength;
                }
}

TEST(NoteFile, RecordsAreReadAsByteAfterByte) {
    auto plainRecords = [](std::string_view bytes, std::string_view& tail) {
        std::vector<std::pair<std::string_view, std::string_view>> records;
        for (;;) {
            std::size_t nameEnd = bytes.find('\0');
            std::size_t noteEnd =
                nameEnd == std::string_view::npos ? nameEnd : bytes.find('\0', nameEnd + 1);
            if (noteEnd == std::string_view::npos)
                break;
            if (nameEnd > 0)
                records.emplace_back(bytes.substr(0, nameEnd),
                                     bytes.substr(nameEnd + 1, noteEnd - nameEnd - 1));
            bytes.remove_prefix(noteEnd + 1);
        }
        tail = bytes;
        return records;
    };
    // Both NULs of a record in every place up to past the 64 bytes looked at together, then
    // records of other lengths after it, a record with no name, and a tail.
    for (std::size_t first = 0; first <= 70; ++first)
        for (std::size_t second = first + 1; second <= 72; ++second) {
            std::string bytes(second + 1, 'x');
            bytes[first] = '\0';
            bytes[second] = '\0';
            bytes += "\0nothing\0"s + std::string(first, 'n') + "\0\0"s + "tail";
            std::string_view tail, plainTail;
            std::vector<std::pair<std::string_view, std::string_view>> read;
            notefiles::NoteRecordReader reader(bytes);
            for (notefiles::NoteRecord record; reader.next(record);)
                read.emplace_back(record.name, record.note);
            tail = reader.tail();
            ASSERT_EQ(read, plainRecords(bytes, plainTail)) << first << " and " << second;
            ASSERT_EQ(tail, plainTail) << first << " and " << second;
        }
}

} // namespace
