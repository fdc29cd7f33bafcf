#include "quillnotes_fixture.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Notes with everything the two formats must quote or escape.
class Exchange : public QuillnotesTest {
  protected:
    void SetUp() override {
        touch({"a.txt", "b, c.txt", "work/deep/x.c"});
        drive.makeDirectory("work/empty");
        drive.writeFile("QUILLMAR.DAT", noteFile({{"a.txt", "comma, \"quotes\" and \\ backslash"},
                                                  {"b,\xE2\x90\xA3"
                                                   "c.txt",
                                                   "Ελληνικά"},
                                                  {"[work]", "a directory's note"}}));
        drive.writeFile("work/deep/QUILLMAR.DAT",
                        noteFile({{"x.c", "tab\there, a line\nbreak"}, {"[..]", ""}}));
    }
    void removeNoteFiles() {
        fs::remove(drive.path("QUILLMAR.DAT"));
        fs::remove(drive.path("work/deep/QUILLMAR.DAT"));
    }
};

TEST_F(Exchange, ExportedNotesComeBackWithImport) {
    // Of one line, as every note written today; the old one of two lines cannot come back.
    drive.writeFile("work/deep/QUILLMAR.DAT", noteFile({{"x.c", "deep down"}, {"[..]", ""}}));
    for (std::vector<std::string> format : {std::vector<std::string>{"--json"}, {"--csv"}, {}}) {
        std::vector<std::string> args{"export", "-r"};
        args.insert(args.end(), format.begin(), format.end());
        ProgramResult exported = run(args);
        ASSERT_EQ(exported.exitCode, 0) << exported.err;
        EXPECT_NE(exported.out.find("a directory's note"), std::string::npos);
        drive.writeFile("../notes.txt", exported.out);
        removeNoteFiles();
        ProgramResult imported = run({"import", drive.path("../notes.txt")});
        EXPECT_EQ(imported.exitCode, 0) << imported.err;
        EXPECT_EQ(run(args).out, exported.out);
    }
}

// An old note holding a TAB and a line break is exported as it stands; an import that would
// write it again is refused whole, as any other note that is not one line.
TEST_F(Exchange, AnOldNoteOfTwoLinesGoesOutAsItIsAndIsNotTakenBack) {
    for (const char* format : {"--json", "--csv"}) {
        ProgramResult exported = run({"export", "-r", format});
        ASSERT_EQ(exported.exitCode, 0) << exported.err;
        drive.writeFile("../notes.txt", exported.out);
        const auto before = snapshot();
        ProgramResult imported = run({"import", drive.path("../notes.txt")});
        EXPECT_EQ(imported.exitCode, 2) << format;
        EXPECT_NE(imported.err.find("a note cannot hold a TAB"), std::string::npos)
            << format << ": " << imported.err;
        EXPECT_EQ(snapshot(), before) << format;
    }
}

TEST_F(Exchange, WritesEachFormatAsItsReadersExpect) {
    ProgramResult json = run({"export", "work/deep"});
    EXPECT_EQ(json.out, "{\"host_path\":\"" + drive.path("work/deep/x.c") +
                            "\",\"dos_path\":\"C:\\\\work\\\\deep\\\\x.c\",\"name\":\"x.c\","
                            "\"note\":\"tab\\there, a line\\nbreak\"}\n");
    ProgramResult csv = run({"export", "--csv"});
    EXPECT_EQ(csv.out, "host_path,dos_path,name,note\r\n" + drive.path("a.txt") +
                           ",C:\\a.txt,a.txt,\"comma, \"\"quotes\"\" and \\ backslash\"\r\n"
                           "\"" +
                           drive.path("b, c.txt") +
                           "\",\"C:\\b,\xE2\x90\xA3"
                           "c.txt\","
                           "\"b, c.txt\",Ελληνικά\r\n" +
                           drive.path("work") + ",C:\\work,work,a directory's note\r\n");
}

TEST_F(Exchange, ReportsEachEntryItCannotPlaceAndPlacesTheOthers) {
    drive.writeFile("../in.csv", "note,dos_path\r\n"
                                 "first,C:\\a.txt\r\n"
                                 "lost,C:\\gone.txt\r\n"
                                 "hidden,C:\\work\\deep\\.x\r\n"
                                 "third,C:\\work\\empty\r\n");
    touch({"work/deep/.x"});
    ProgramResult result = run({"import", drive.path("../in.csv")});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("line 3: C:\\gone.txt: no such file"), std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("line 4: C:\\work\\deep\\.x: the note file cannot hold"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(run({"get", "a.txt", "work/empty"}).out, "a.txt\tfirst\nwork/empty\tthird\n");
}

TEST_F(Exchange, ChangesNothingWhenTheInputIsMalformed) {
    const std::string good = "{\"host_path\":\"" + drive.path("a.txt") + "\",\"note\":\"new\"}\n";
    const std::string header = "host_path,note\r\n" + drive.path("a.txt") + ",new\r\n";
    struct Case {
        std::string input;
        const char* says;
    } cases[] = {
        {good + "{\"host_path\":\"x\",\"note\":5}\n", "line 2: the value of \"note\" is no string"},
        {good + "{\"host_path\":\"x\",\"note\":\"open\n", "line 2: a string without its closing"},
        {good + "\n{\"host_path\":\"x\"}\n", "line 3: no \"note\""},
        {good + "{\"note\":\"x\"}\n", "line 2: no \"host_path\" or \"dos_path\""},
        {good + "{\"host_path\":\"x\",\"note\":\"y\"} trailing\n", "line 2: text after the object"},
        {good + "{\"host_path\":\"x\",\"note\":\"\\q\"}\n", "line 2: an unknown escape"},
        {good + "{\"host_path\":\"x\",\"note\":\"\\u0000\"}\n", "line 2: a note cannot hold a NUL"},
        {good + "{\"host_path\":\"x\",\"note\":\"two\\nlines\"}\n",
         "line 2: a note is one line: it cannot hold a line break"},
        {good + "{\"host_path\":\"x\",\"note\":\"a\\tb\"}\n", "line 2: a note cannot hold a TAB"},
        {good + "{\"host_path\":\"x\",\"note\":\"\\u001b[2J\"}\n",
         "line 2: a note cannot hold the control character U+001B"},
        {good + "{\"host_path\":\"x\",\"note\":\"" + std::string(81, 'n') + "\"}\n",
         "line 2: the note is 81 characters long"},
        {good + "{\"host_path\":\"x\",\"note\":\"\\ud800\"}\n", "line 2: a \\u escape of half"},
        {good + "{\"host_path\":\"x\",\"note\":\"\xE9\"}\n", "line 2: a byte that is no UTF-8"},
        {good + "[1, 2]\n", "line 2: a line that is no JSON object"},
        {"path,note\r\nx,y\r\n", "line 1: a header line with the columns"},
        {header + "x,y,z\r\n", "line 3: 3 fields where the header has 2"},
        {header + "\"x,y\r\nz,w\r\n", "line 3: a quoted field without its closing quote"},
        {header + "x\"y,z\r\n", "line 3: a quote inside a field"},
        {header + "\"x\"y,z\r\n", "line 3: text after a closing quote"},
        {header + "\"multi\r\nline\",z\r\nx\r\n", "line 5: 1 field where the header has 2"},
        {header + "\r\n" + drive.path("a.txt") + ",\"two\r\nlines\"\r\n",
         "line 4: a note is one line: it cannot hold a line break"},
        {header + drive.path("a.txt") + ",\"two\nlines\"\r\n",
         "line 3: a note is one line: it cannot hold a line break"},
    };
    drive.writeFile("QUILLMAR.DAT", noteFile({{"a.txt", "old"}}));
    const auto before = snapshot();
    for (const Case& c : cases) {
        writeHostFile(drive.path("../in.txt"), c.input);
        ProgramResult result = run({"import", drive.path("../in.txt")});
        EXPECT_EQ(result.exitCode, 2) << c.says;
        EXPECT_NE(result.err.find(c.says), std::string::npos) << c.says << ": " << result.err;
        EXPECT_NE(result.err.find("nothing was changed"), std::string::npos) << result.err;
        EXPECT_EQ(snapshot(), before) << c.says;
    }
}

} // namespace
