#include "quillnotes_fixture.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

const std::string kBom = "\xEF\xBB\xBF";
const std::string kLong = "a description longer than any note: " + std::string(70, '~');

using Descript = QuillnotesTest;

TEST_F(Descript, CarriesNotesBothWaysAndKeepsWhatOtherProgramsWrote) {
    touch({"dir/a.txt", "dir/b.txt", "dir/My Doc.txt", "dir/multi.txt", "dir/long.txt",
           "dir/same.txt"});
    drive.makeDirectory("dir/Sub");
    const std::string descript = kBom +
                                 "\"My Doc.txt\" a doc with blanks\r\n"
                                 "a.txt the file manager's text\x04Zother program's data\r\n"
                                 "MULTI.TXT line one\\nline two \\\\server\x04\xC2\r\n"
                                 "long.txt " +
                                 kLong +
                                 "\r\n"
                                 "same.txt  as in the note\r\n"
                                 "gone.txt a file that is not there\r\n";
    drive.writeFile("dir/descript.ion", descript);
    drive.writeFile("dir/QUILLMAR.DAT", noteFile({{"a.txt", "the note wins"},
                                                  {"b.txt", "only in the note"},
                                                  {"multi.txt", ""},
                                                  {"same.txt", "as in the note"},
                                                  {"[Sub]", "a directory"}}));
    ProgramResult result = run({"sync-descript", "dir"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(drive.readFile("dir/QUILLMAR.DAT"),
              noteFile({{"a.txt", "the note wins"},
                        {"b.txt", "only in the note"},
                        {"long.txt", kLong.substr(0, 80)},
                        {"multi.txt", "line one line two \\server"},
                        {"My\xE2\x90\xA3"
                         "Doc.txt",
                         "a doc with blanks"},
                        {"same.txt", "as in the note"},
                        {"[Sub]", "a directory"}}));
    EXPECT_EQ(drive.readFile("dir/descript.ion"),
              kBom +
                  "\"My Doc.txt\" a doc with blanks\r\n"
                  "a.txt the note wins\x04Zother program's data\r\n"
                  "MULTI.TXT line one\\nline two \\\\server\x04\xC2\r\n"
                  "long.txt " +
                  kLong +
                  "\r\n"
                  "same.txt  as in the note\r\n"
                  "gone.txt a file that is not there\r\n"
                  "Sub a directory\r\n"
                  "b.txt only in the note\r\n");
    // Both sides agree now.
    const auto synced = snapshot();
    EXPECT_EQ(run({"sync-descript", "dir"}).exitCode, 0);
    EXPECT_EQ(snapshot(), synced);
}

TEST_F(Descript, WritesInTheEncodingOfTheFileThereAndUtf8WithAMarkInANewOne) {
    struct Case {
        const char* what;
        std::string before; // the descript.ion there; empty for none
        std::string after;
        std::string noteOfOld; // x.txt's note taken from descript.ion
    } cases[] = {
        {"a new file", "", kBom + "a.txt café €uro\r\n", ""},
        {"UTF-8 with LF line ends", "x.txt déjà\n", "x.txt déjà\na.txt café €uro\n", "déjà"},
        {"UTF-8 with a byte-order mark", kBom + "x.txt déjà\r\n",
         kBom + "x.txt déjà\r\na.txt café €uro\r\n", "déjà"},
        {"an old code page, read as Windows-1252", "x.txt d\xE9j\xE0 \x80\r\n",
         "x.txt d\xE9j\xE0 \x80\r\na.txt caf\xE9 \x80uro\r\n", "déjà €"},
        {"a last line without its end", "x.txt déjà", "x.txt déjà\r\na.txt café €uro\r\n", "déjà"},
    };
    for (const Case& c : cases) {
        fs::remove_all(drive.path("dir"));
        touch({"dir/a.txt", "dir/x.txt"});
        drive.writeFile("dir/QUILLMAR.DAT", noteFile({{"a.txt", "café €uro"}}));
        if (!c.before.empty())
            drive.writeFile("dir/descript.ion", c.before);
        ProgramResult result = run({"sync-descript", "dir"});
        EXPECT_EQ(result.exitCode, 0) << c.what << ": " << result.err;
        EXPECT_EQ(drive.readFile("dir/descript.ion"), c.after) << c.what;
        EXPECT_EQ(run({"get", "dir/x.txt"}).out, c.noteOfOld + "\n") << c.what;
    }
}

// An old code page holds few characters. A note it cannot hold stays out of the file, which
// keeps its line of the entry (or has none), and the entry is named; nothing is put there as
// "?" in its place. The other lines are written as ever, in the file's own encoding.
TEST_F(Descript, LeavesOutOfAnOldCodePageWhatItCannotHold) {
    touch({"dir/a.txt", "dir/b.txt", "dir/c.txt", "dir/x.txt", "dir/\xE6\x97\xA5.txt"});
    const std::string notes = noteFile({{"a.txt", "\xE6\x97\xA5\xE6\x9C\xAC"},
                                        {"b.txt", "caf\xC3\xA9 \xCE\xA9"},
                                        {"c.txt", "caf\xC3\xA9 \xE2\x82\xAC"},
                                        {"\xE6\x97\xA5.txt", "a name of no code page"}});
    drive.writeFile("dir/QUILLMAR.DAT", notes);
    const std::string old = "a.txt old d\xE9j\xE0\r\nx.txt from descript \x80\r\n";
    drive.writeFile("dir/descript.ion", old);
    const std::string descript = drive.path("dir/descript.ion");
    for (int run = 1; run <= 2; ++run) {
        ProgramResult result = this->run({"sync-descript", "dir"});
        EXPECT_EQ(result.exitCode, 1) << run;
        for (const std::string& said :
             {drive.path("dir/a.txt") + ": not written to " + descript +
                  ": its code page, Windows-1252, has no \xE6\x97\xA5 (U+65E5) for the note",
              drive.path("dir/b.txt") + ": not written to " + descript +
                  ": its code page, Windows-1252, has no \xCE\xA9 (U+03A9) for the note",
              drive.path("dir/\xE6\x97\xA5.txt") + ": not written to " + descript +
                  ": its code page, Windows-1252, has no \xE6\x97\xA5 (U+65E5) for the name"})
            EXPECT_NE(result.err.find(said), std::string::npos) << said << "\n" << result.err;
        EXPECT_EQ(result.err.find("c.txt"), std::string::npos) << result.err;
        EXPECT_EQ(drive.readFile("dir/descript.ion"), old + "c.txt caf\xE9 \x80\r\n") << run;
        EXPECT_EQ(drive.readFile("dir/QUILLMAR.DAT"),
                  noteFile({{"a.txt", "\xE6\x97\xA5\xE6\x9C\xAC"},
                            {"b.txt", "caf\xC3\xA9 \xCE\xA9"},
                            {"c.txt", "caf\xC3\xA9 \xE2\x82\xAC"},
                            {"x.txt", "from descript \xE2\x82\xAC"},
                            {"\xE6\x97\xA5.txt", "a name of no code page"}}))
            << run;
    }
}

TEST_F(Descript, KeepsTheHiddenNameWhereThatIsTheOneThere) {
    touch({"dir/a.txt", "dir/sub/b.txt"});
    drive.writeFile("dir/.descript.ion", "a.txt from the hidden file\n");
    drive.writeFile("dir/sub/QUILLMAR.DAT", noteFile({{"b.txt", "below"}}));
    ProgramResult result = run({"sync-descript", "-r", "dir"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_FALSE(drive.exists("dir/descript.ion"));
    EXPECT_EQ(run({"get", "dir/a.txt"}).out, "from the hidden file\n");
    EXPECT_EQ(drive.readFile("dir/sub/descript.ion"), kBom + "b.txt below\r\n");
}

TEST_F(Descript, LeavesADirectoryAloneWhenOneOfItsFilesCannotBeRead) {
    touch({"dir/a.txt"});
    drive.writeFile("dir/QUILLMAR.DAT", noteFile({{"a.txt", "note"}}));
    drive.makeDirectory("dir/descript.ion");
    drive.makeDirectory("other/QUILLMAR.DAT");
    drive.writeFile("other/descript.ion", "x.txt comment\n");
    touch({"other/x.txt"});
    const auto before = snapshot();
    ProgramResult result = run({"sync-descript", "-r"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("cannot read " + drive.path("other/QUILLMAR.DAT")), std::string::npos)
        << result.err;
    EXPECT_EQ(snapshot(), before);
}

} // namespace
