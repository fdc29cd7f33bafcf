#include "exchange_formats.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

TEST(DirectoryJsonLines, WritesEachLineAsAppendJsonLineDoes) {
    // The lines of a directory are made from pieces escaped apart; where any piece is no
    // UTF-8 the member it is in is converted whole. Every mix of both must give the bytes
    // of the line made whole, after whatever the output held before.
    struct Directory {
        const char* host;
        const char* dos;
    } directories[] = {
        {"work/", "C:\\WORK\\"},
        {"My Letters/", "C:\\My\xE2\x90\xA3Letters\\"},
        {"caf\xE9/", "D:\\CAF\xE9\\"}, // an old code page's byte in the path
        {"/", "E:\\"},
    };
    struct Entry {
        std::string name, shown, note;
    };
    std::vector<Entry> entries = {
        {"a.txt", "a.txt", "a plain note"},
        {"My Letters.doc", "My\xE2\x90\xA3Letters.doc", "blanks shown otherwise"},
        {"quote\"and\\back", "quote\"and\\back", "\"quoted\" \\ and a long plain run after"},
        {"Ελληνικά.txt", "Ελληνικά.txt", "ünïcødé ✓"},
        {"lat\xE9.txt", "lat\xE9.txt", "a name of an old code page"},
        {"old.txt", "old.txt", "an old note \x93quoted\x94"},
        {"ctl", "ctl", "tab\there, a line\nbreak, \x01 and \x1F"},
        {"long-name-of-many-bytes.text", "long-name-of-many-bytes.text", ""},
        {"cut\xE2\x90", "cut\xE2\x90", "a name cut inside a character"},
    };
    // Notes looked at sixteen bytes at a time, with a byte to escape or to convert at every
    // place: in the first sixteen, after them, in the last sixteen that overlap them.
    for (std::size_t length : {15, 16, 17, 31, 32, 33})
        for (std::size_t at = 0; at < length; ++at)
            for (char odd : {'"', '\\', '\x01', '\x7F', '\x93'}) {
                std::string note(length, 'n');
                note[at] = odd;
                entries.push_back({"n.txt", "n.txt", note});
            }
    for (const Directory& directory : directories) {
        DirectoryJsonLines lines(directory.host, directory.dos);
        for (const Entry& entry : entries) {
            NoteLine whole;
            whole.hostPath = directory.host + entry.name;
            whole.dosPath = directory.dos + entry.shown;
            whole.name = entry.name;
            whole.note = entry.note;
            std::string expected = "what came before\n", out = expected;
            appendJsonLine(expected, whole);
            lines.append(out, entry.name, entry.shown, entry.note);
            EXPECT_EQ(out, expected) << entry.name << " in " << directory.host;
        }
    }
}

TEST(ParseNoteLines, ReadsBackEveryStringAppendJsonLineWrites) {
    // Strings are passed sixteen bytes at a time where there are that many, and eight or one
    // at a time at their ends: a character to escape, or one of several bytes, at every
    // place of strings of every length around those sizes must come back as it went out.
    std::vector<NoteLine> written;
    for (std::size_t length = 0; length <= 40; ++length)
        for (std::size_t at = 0; at < std::max<std::size_t>(length, 1); ++at)
            for (std::string odd : {"\"", "\\", "\n", "\t", "\x01", "\x1F", "\x7F", "/", "\xC3\xA9",
                                    "\xE2\x90\xA3"}) {
                NoteLine line;
                line.note = std::string(length, 'n');
                if (length > 0)
                    line.note.replace(at, 1, odd);
                line.hostPath = "/dir/" + line.note;
                line.dosPath = "C:\\DIR\\" + line.note;
                line.name = line.note;
                written.push_back(line);
            }
    std::string input;
    for (const NoteLine& line : written)
        appendJsonLine(input, line);
    bool given = false;
    auto read = [&](std::string& bytes) {
        if (!std::exchange(given, true))
            bytes += input;
        return true;
    };
    std::vector<NoteLine> readBack;
    auto take = [&](const NoteLineView& view) {
        readBack.push_back({view.line, std::string(view.hostPath), std::string(view.dosPath),
                            std::string(view.name), std::string(view.note)});
    };
    std::size_t faultLine = 0;
    std::string fault;
    ASSERT_TRUE(parseNoteLines(read, take, faultLine, fault)) << faultLine << ": " << fault;
    ASSERT_EQ(readBack.size(), written.size());
    for (std::size_t i = 0; i < written.size(); ++i) {
        EXPECT_EQ(readBack[i].line, i + 1);
        EXPECT_EQ(readBack[i].hostPath, written[i].hostPath) << "line " << i + 1;
        EXPECT_EQ(readBack[i].dosPath, written[i].dosPath) << "line " << i + 1;
        EXPECT_EQ(readBack[i].name, written[i].name) << "line " << i + 1;
        EXPECT_EQ(readBack[i].note, written[i].note) << "line " << i + 1;
    }
}

TEST(ParseNoteLines, FindsTheFirstByteThatIsNoTextWhereverItLies) {
    // The text is looked at sixteen, eight and one byte at a time: a NUL or a byte that is no
    // UTF-8 at any place of lines of several lengths is told with its line.
    struct Case {
        const char* bytes;
        const char* fault;
    } cases[] = {{"\0", "a NUL byte"},
                 {"\xE9", "a byte that is no UTF-8"},
                 {"\xC3", "a byte that is no UTF-8"},
                 {"\x80", "a byte that is no UTF-8"}};
    for (const Case& c : cases)
        for (std::size_t length : {7, 8, 9, 15, 16, 17, 31, 32, 33, 47})
            for (std::size_t at = 0; at < length; ++at) {
                std::string note(length, 'n');
                note.replace(at, 1, std::string(c.bytes, 1)); // one byte, the NUL too
                std::string input = "{\"host_path\":\"/a\",\"note\":\"x\"}\n{\"host_path\":\"/" +
                                    note + "\",\"note\":\"x\"}\n";
                bool given = false;
                auto read = [&](std::string& bytes) {
                    if (!std::exchange(given, true))
                        bytes += input;
                    return true;
                };
                std::size_t faultLine = 0;
                std::string fault;
                EXPECT_FALSE(parseNoteLines(
                    read, [](const NoteLineView&) {}, faultLine, fault));
                EXPECT_EQ(faultLine, 2u) << c.fault << " at " << at << " of " << length;
                EXPECT_EQ(fault, c.fault) << at << " of " << length;
            }
}

// Every entry of an input given to `parseNoteLines` read as `reading` tells, in one piece,
// with the fault at its end.
struct ReadEntries {
    bool ok = false;
    std::vector<NoteLine> entries;
    std::size_t faultLine = 0;
    std::string fault;
};

ReadEntries readEntries(const std::string& input, const NoteLineReading& reading) {
    ReadEntries read;
    bool given = false;
    auto piece = [&](std::string& bytes) {
        if (!std::exchange(given, true))
            bytes += input;
        return true;
    };
    auto take = [&](const NoteLineView& view) {
        read.entries.push_back({view.line, std::string(view.hostPath), std::string(view.dosPath),
                                std::string(view.name), std::string(view.note)});
    };
    read.ok = parseNoteLines(piece, take, read.faultLine, read.fault, reading);
    return read;
}

// A reading as the import's second one: the input checked, the name and a DOS path beside a
// host path not wanted.
NoteLineReading readingAgain() {
    NoteLineReading again;
    again.checkedBefore = true;
    again.name = false;
    again.dosPathBesideHostPath = false;
    return again;
}

TEST(ParseNoteLines, AReadingAgainGivesTheNoteAndThePathEachEntryIsPlacedBy) {
    // Read again, an input checked before is not checked for its text, and the name and
    // a DOS path beside a host path are passed over, their escapes stepped over unread: an
    // escaped quote or backslash at any place, before the closing quote too, must end the
    // string where reading it does, and each entry keep its line, its note and its path.
    std::vector<std::string> inputs = {
        "{\"host_path\":\"/d/a.txt\",\"dos_path\":\"C:\\\\D\\\\A.TXT\",\"name\":\"a.txt\","
        "\"note\":\"plain\"}\n",
        "{\"dos_path\":\"C:\\\\D\\\\B\",\"host_path\":\"/d/b\",\"note\":\"dos path first\"}\n",
        "{\"host_path\":\"\",\"dos_path\":\"C:\\\\D\\\\C\",\"note\":\"an empty host path\"}\n",
        "{\"dos_path\":\"C:\\\\D\\\\C\",\"host_path\":\"\",\"note\":\"empty, after\"}\n",
        "{\"dos_path\":\"C:\\\\D\\\\E\\\\\",\"note\":\"a DOS path only\"}\n",
        "{\"host_path\":\"/d/q\",\"dos_path\":\"C:\\\\\\\"\\/\\u00e9\\ud83d\\ude00\\\\\","
        "\"name\":\"\\\"\",\"note\":\"escapes \\\" \\\\ \\n\"}\n",
        "{\"host\\u005fpath\":\"/d/spelt\",\"dos_p\\u0061th\":\"C:\\\\S\",\"note\":\"n\"}\n",
        "{\"x\":{\"a\":[1,\"\\\"]\"]},\"host_path\":\"/d/"
        "x\",\"name\":\"\\u0078\",\"note\":\"n\"}\n",
        "\xEF\xBB\xBF\n  { \"host_path\" : \"/d/b\" , \"dos_path\" : \"C:\\\\B\" , \"note\" : "
        "\"n\" "
        "}\r\n\n{\"note\":\"\",\"host_path\":\"/d/last\"}",
        "host_path,dos_path,name,note\r\n/d/a,C:\\D\\A,a,\"a, "
        "\"\"quoted\"\"\"\r\n,C:\\D\\B,b,n\r\n",
    };
    // Strings looked at sixteen bytes at a time: an escaped backslash and an escaped quote
    // at every place of DOS paths and names around those sizes.
    for (std::size_t length = 1; length <= 34; ++length)
        for (std::size_t at = 0; at < length; ++at)
            for (std::string escape : {"\\\\", "\\\""}) {
                std::string text(length, 'x');
                text.replace(at, 1, escape);
                inputs.push_back("{\"host_path\":\"/d/" + std::to_string(at) +
                                 "\",\"dos_path\":\"" + text + "\",\"name\":\"" + text +
                                 "\",\"note\":\"" + text + "\"}\n");
            }
    const NoteLineReading again = readingAgain();
    auto placedBy = [](const NoteLine& entry) {
        return entry.hostPath.empty() ? entry.dosPath : entry.hostPath;
    };
    for (const std::string& input : inputs) {
        ReadEntries checked = readEntries(input, {}), readAgain = readEntries(input, again);
        ASSERT_TRUE(checked.ok) << input << checked.faultLine << ": " << checked.fault;
        ASSERT_TRUE(readAgain.ok) << input << readAgain.faultLine << ": " << readAgain.fault;
        ASSERT_EQ(readAgain.entries.size(), checked.entries.size()) << input;
        for (std::size_t i = 0; i < checked.entries.size(); ++i) {
            const NoteLine &expected = checked.entries[i], &given = readAgain.entries[i];
            EXPECT_EQ(given.line, expected.line) << input;
            EXPECT_EQ(given.note, expected.note) << input;
            EXPECT_EQ(placedBy(given), placedBy(expected)) << input;
        }
    }
}

TEST(ParseNoteLines, AReadingAgainOfAnInputNotCheckedStaysInsideIt) {
    // An input read again is one checked before, but where it was not after all a string
    // passed over must still end inside it, and at the fault that reading it finds: at the
    // input's end, at a line end or a control character, at a backslash that is the last
    // byte.
    const char* inputs[] = {
        "{\"host_path\":\"/a\",\"dos_path\":\"C:\\\\",
        "{\"host_path\":\"/a\",\"dos_path\":\"C:\\",
        "{\"host_path\":\"/a\",\"dos_path\":\"C:\\\n\",\"note\":\"n\"}\n",
        "{\"host_path\":\"/a\",\"name\":\"x\n\",\"note\":\"n\"}\n",
        "{\"host_path\":\"/a\",\"name\":\"x\x01\",\"note\":\"n\"}\n",
        "{\"host_path\":\"/a\",\"name\":\"0123456789abcdef0123",
    };
    const NoteLineReading again = readingAgain();
    for (const char* input : inputs) {
        ReadEntries checked = readEntries(input, {}), readAgain = readEntries(input, again);
        EXPECT_FALSE(checked.ok) << input;
        EXPECT_FALSE(readAgain.ok) << input;
        EXPECT_EQ(readAgain.faultLine, checked.faultLine) << input;
        EXPECT_EQ(readAgain.fault, checked.fault) << input;
    }
}

TEST(ParseNoteLines, AFirstReadingWithoutTheNameFindsEveryFaultAndGivesTheRestAlike) {
    // The import's first reading wants no name, nor a DOS path beside a host path: those are
    // checked but not unescaped. Held to a reading of everything: the same faults at the
    // same lines, and the same note and path of every entry, whatever escapes the strings
    // passed over hold and wherever they stand.
    std::vector<std::string> inputs;
    const std::string strings[] = {
        "plain", "C:\\\\D\\\\E", "\\\"q\\\"", "\\/\\b\\f\\n\\r\\t", "\\u00e9\\ud83d\\ude00",
        "\\q",   "\\u12",        "\\ud800",   "\\udc00x",           "open",
        "\x01",  "x\\",          "\xC3\xA9"};
    for (const std::string& text : strings)
        for (const char* layout :
             {"{\"host_path\":\"/d/a\",\"dos_path\":\"%\",\"name\":\"%\",\"note\":\"n\"}\n",
              "{\"dos_path\":\"%\",\"host_path\":\"/d/a\",\"note\":\"n\"}\n",
              "{\"host_path\":\"\",\"dos_path\":\"%\",\"note\":\"n\"}\n",
              "{\"name\":\"%\",\"dos_path\":\"C:\\\\A\",\"note\":\"n\"}\n",
              "{\"host_path\":\"/d/%\",\"note\":\"%\"}\n",
              "{\"dos_path\":\"%\",\"note\":\"%\"}\n"}) {
            std::string line = layout;
            for (std::size_t at; (at = line.find('%')) != std::string::npos;)
                line.replace(at, 1, text == "open" ? "x\n" : text);
            inputs.push_back("{\"host_path\":\"/d/first\",\"note\":\"n\"}\n" + line);
        }
    // Escapes at every place of strings around the sizes looked at sixteen bytes at a time.
    for (std::size_t length = 1; length <= 34; ++length)
        for (std::size_t at = 0; at < length; ++at)
            for (std::string escape : {"\\\\", "\\\"", "\\u0041", "\\x"}) {
                std::string text(length, 'x');
                text.replace(at, 1, escape);
                inputs.push_back("{\"host_path\":\"/d/a\",\"dos_path\":\"" + text +
                                 "\",\"name\":\"" + text + "\",\"note\":\"n\"}\n");
            }
    NoteLineReading first;
    first.name = false;
    first.dosPathBesideHostPath = false;
    for (const std::string& input : inputs) {
        ReadEntries whole = readEntries(input, {}), read = readEntries(input, first);
        EXPECT_EQ(read.ok, whole.ok) << input;
        EXPECT_EQ(read.faultLine, whole.faultLine) << input;
        EXPECT_EQ(read.fault, whole.fault) << input;
        ASSERT_EQ(read.entries.size(), whole.entries.size()) << input;
        for (std::size_t i = 0; i < whole.entries.size(); ++i) {
            EXPECT_EQ(read.entries[i].line, whole.entries[i].line) << input;
            EXPECT_EQ(read.entries[i].note, whole.entries[i].note) << input;
            EXPECT_EQ(read.entries[i].hostPath, whole.entries[i].hostPath) << input;
            if (whole.entries[i].hostPath.empty()) {
                EXPECT_EQ(read.entries[i].dosPath, whole.entries[i].dosPath) << input;
            }
        }
    }
}

TEST(ParseNoteLines, TellsTheSameLinesHoweverTheInputIsCutIntoPieces) {
    // The lines of a piece are counted as its entries are read, or where none is read (after
    // a fault of the form, while the text is still checked) by its line ends: the entries
    // and the fault must come at the lines of the input read in one piece. (Where there is
    // a fault, the entries of the pieces before the one that holds it are given.)
    const std::string entry = "{\"host_path\":\"/d/a\",\"note\":\"n\"}\n";
    const std::string csvRecord = "/d/a,\"two\r\nlines\"\r\n";
    const std::string inputs[] = {
        entry + "\n" + entry + "\r\n  \n" + entry + entry,
        entry + entry + "{\"host_path\":\"/d/a\"}\n" + entry + entry,
        entry + "{\"note\":\"n\"}\n" + entry + "\n" + entry +
            std::string("{\"note\":\"\0\"}\n", 13),
        entry + "{\"note\":\"n\"}\n" + entry + std::string("\n\xE9\n"),
        "host_path,note\r\n" + csvRecord + "\r\n" + csvRecord + csvRecord,
        "host_path,note\r\n" + csvRecord + "/d/b\r\n" + csvRecord + std::string("\0\r\n", 3),
    };
    for (const std::string& input : inputs) {
        ReadEntries whole = readEntries(input, {});
        for (std::size_t size : {1, 2, 3, 7, 16, 100}) {
            ReadEntries cut;
            std::size_t given = 0;
            auto piece = [&](std::string& bytes) {
                bytes.append(input, given, size);
                given = std::min(input.size(), given + size);
                return true;
            };
            auto take = [&](const NoteLineView& view) {
                cut.entries.push_back({view.line, {}, {}, {}, std::string(view.note)});
            };
            cut.ok = parseNoteLines(piece, take, cut.faultLine, cut.fault);
            EXPECT_EQ(cut.ok, whole.ok) << input << " in pieces of " << size;
            EXPECT_EQ(cut.faultLine, whole.faultLine) << input << " in pieces of " << size;
            EXPECT_EQ(cut.fault, whole.fault) << input << " in pieces of " << size;
            if (!whole.ok)
                continue;
            ASSERT_EQ(cut.entries.size(), whole.entries.size()) << input << " in " << size;
            for (std::size_t i = 0; i < whole.entries.size(); ++i)
                EXPECT_EQ(cut.entries[i].line, whole.entries[i].line)
                    << input << " in pieces of " << size;
        }
    }
}

} // namespace
