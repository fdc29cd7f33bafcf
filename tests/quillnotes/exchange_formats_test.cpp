#include "exchange_formats.h"

#include <gtest/gtest.h>
#include <string>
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

} // namespace
