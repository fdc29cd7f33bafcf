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
        {"/home/me/work/", "C:\\WORK\\"},
        {"/home/me/My Letters/", "C:\\My\xE2\x90\xA3Letters\\"},
        {"/srv/caf\xE9/", "D:\\CAF\xE9\\"}, // an old code page's byte in the path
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

} // namespace
