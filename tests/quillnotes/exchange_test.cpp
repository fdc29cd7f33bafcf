#include "quillnotes_fixture.h"

#include "commands.h"
#include "dosfs/host_io.h"

#include <algorithm>
#include <fcntl.h>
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

// A file of every entry, to be filled in elsewhere: put back untouched it changes no byte, and
// filled in it changes only the notes that were. A note emptied there is emptied, and said.
TEST_F(Exchange, ExportOfAllEntriesComesBackChangingOnlyWhatWasFilledIn) {
    drive.writeFile("work/deep/QUILLMAR.DAT", noteFile({{"x.c", "deep down"}, {"[..]", ""}}));
    ProgramResult exported = run({"export", "--all", "--csv", "-r"});
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    std::string csv = exported.out;
    for (const std::string& row :
         {drive.path("work/empty") + ",C:\\work\\empty,empty,\r\n",
          drive.path("work/deep") + ",C:\\work\\deep,deep,\r\n",
          drive.path("work/deep/x.c") + ",C:\\work\\deep\\x.c,x.c,deep down\r\n"})
        EXPECT_NE(csv.find(row), std::string::npos) << row << " in " << csv;
    EXPECT_EQ(run({"export", "--csv", "-r"}).out.find(",empty,"), std::string::npos);

    drive.writeFile("../all.csv", csv);
    const auto before = snapshot();
    const std::string rootNotes = drive.readFile("QUILLMAR.DAT");
    ProgramResult untouched = run({"import", drive.path("../all.csv")});
    EXPECT_EQ(untouched.exitCode, 0) << untouched.err;
    EXPECT_EQ(untouched.err, "");
    EXPECT_EQ(snapshot(), before);

    auto fill = [&](const std::string& from, const std::string& to) {
        std::size_t at = csv.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        csv.replace(at, from.size(), to);
    };
    fill(",empty,\r\n", ",empty,filled in\r\n");
    fill(",x.c,deep down\r\n", ",x.c,\r\n");
    drive.writeFile("../all.csv", csv);
    ProgramResult filled = run({"import", drive.path("../all.csv")});
    EXPECT_EQ(filled.exitCode, 0) << filled.err;
    EXPECT_NE(filled.err.find(drive.path("work/deep/x.c") + ": its note \"deep down\" was emptied"),
              std::string::npos)
        << filled.err;
    EXPECT_EQ(run({"get", "work/empty", "work/deep/x.c", "work/deep"}).out,
              "work/empty\tfilled in\nwork/deep/x.c\t\nwork/deep\t\n");
    EXPECT_EQ(drive.readFile("QUILLMAR.DAT"), rootNotes);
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

TEST_F(Exchange, PlacesAndTellsTheRowsInTheirOrder) {
    // Rows wait behind others before they are placed: across many rows and two directories,
    // each missing entry is still told in the order of the input, after the rows before it,
    // and every other row is placed.
    std::string input, told;
    std::vector<std::string> files;
    std::vector<std::pair<std::string, std::string>> inWork, inDeep;
    for (int i = 0; i < 40; ++i) {
        std::string dir = i % 10 < 5 ? "work" : "work/deep";
        std::string name = "r" + std::to_string(100 + i) + ".txt";
        bool missing = i % 7 == 3;
        if (!missing) {
            files.push_back(dir + "/" + name);
            (dir == "work" ? inWork : inDeep).emplace_back(name, "note " + std::to_string(i));
        } else {
            told += "line " + std::to_string(i + 1) + ": " + drive.path(dir + "/" + name);
        }
        input += "{\"host_path\":\"" + drive.path(dir + "/" + name) + "\",\"note\":\"note " +
                 std::to_string(i) + "\"}\n";
    }
    touch(files);
    fs::remove(drive.path("work/deep/QUILLMAR.DAT"));
    drive.writeFile("../in.json", input);
    ProgramResult result = run({"import", drive.path("../in.json")});
    EXPECT_EQ(result.exitCode, 1);
    std::string saidInOrder;
    for (std::size_t at = 0; (at = result.err.find("line ", at)) != std::string::npos;) {
        std::size_t end = result.err.find(':', result.err.find(':', at) + 1);
        saidInOrder += result.err.substr(at, end - at);
        at = end;
    }
    EXPECT_EQ(saidInOrder, told) << result.err;
    auto sorted = [](std::vector<std::pair<std::string, std::string>> records) {
        std::sort(records.begin(), records.end());
        return records;
    };
    EXPECT_EQ(drive.readFile("work/QUILLMAR.DAT"), noteFile(sorted(inWork)));
    EXPECT_EQ(drive.readFile("work/deep/QUILLMAR.DAT"), noteFile(sorted(inDeep)));
}

TEST_F(Exchange, AMissingEntryAnywhereAmongOneDirectorysRowsIsToldInItsPlace) {
    // The rows of one directory are placed while the input is checked, and from the first
    // row that has something to tell on the input is read again: wherever that row stands
    // among those waiting to be placed, each is told once, in order, and the others placed.
    constexpr int kRows = 40;
    std::vector<std::string> files;
    for (int i = 0; i < kRows; ++i)
        files.push_back("work/r" + std::to_string(100 + i) + ".txt");
    touch(files);
    const std::vector<std::vector<int>> missingRows = {
        {0}, {1}, {7}, {8}, {9}, {15, 16}, {kRows - 1}, {3, 4, 5, 6, 7, 8, 9, 10, 11, 30}};
    for (const std::vector<int>& missing : missingRows) {
        std::string input, told, what = "missing rows";
        std::vector<std::pair<std::string, std::string>> placed;
        for (int i = 0; i < kRows; ++i) {
            std::string name = "r" + std::to_string(100 + i) + ".txt";
            std::string path = drive.path("work/" + name);
            if (std::find(missing.begin(), missing.end(), i) != missing.end()) {
                path = drive.path("work/gone" + std::to_string(i));
                told += "quillnotes: line " + std::to_string(i + 1) + ": " + path +
                        ": no such file or directory\n";
                what += " " + std::to_string(i);
            } else {
                placed.emplace_back(name, "note " + std::to_string(i));
            }
            input +=
                "{\"host_path\":\"" + path + "\",\"note\":\"note " + std::to_string(i) + "\"}\n";
        }
        fs::remove(drive.path("work/QUILLMAR.DAT"));
        drive.writeFile("../in.json", input);
        ProgramResult result = run({"import", drive.path("../in.json")});
        EXPECT_EQ(result.exitCode, 1) << what;
        EXPECT_EQ(result.err, told) << what;
        EXPECT_EQ(drive.readFile("work/QUILLMAR.DAT"), noteFile(placed)) << what;
    }
}

TEST_F(Exchange, ADirectoryToImportIntoThatIsNotThereIsToldAfterTheInputPassedItsCheck) {
    const std::string good = "{\"host_path\":\"" + drive.path("a.txt") + "\",\"note\":\"new\"}\n";
    struct Case {
        std::string input;
        int exitCode;
        std::string says;
    } cases[] = {
        {good, 1, "quillnotes: nowhere: no such directory\n"},
        {good + "{\"host_path\":\"x\"}\n", 2,
         "quillnotes: " + drive.path("../in.json") +
             ": line 2: no \"note\"; nothing was changed\n"},
    };
    const auto before = snapshot();
    for (const Case& c : cases) {
        drive.writeFile("../in.json", c.input);
        ProgramResult result = run({"import", drive.path("../in.json"), "nowhere"});
        EXPECT_EQ(result.exitCode, c.exitCode) << c.says;
        EXPECT_EQ(result.err, c.says);
        EXPECT_EQ(snapshot(), before) << c.says;
    }
}

TEST_F(Exchange, EachLineIsPlacedByItsOwnMembersOnly) {
    // A line without a host path is placed by its DOS path, whatever the line before gave.
    drive.writeFile("../in.json",
                    "{\"host_path\":\"" + drive.path("a.txt") +
                        "\",\"note\":\"by host\"}\n"
                        "{\"dos_path\":\"C:\\\\work\\\\deep\\\\x.c\",\"note\":\"by dos\"}\n");
    ProgramResult result = run({"import", drive.path("../in.json")});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(run({"get", "a.txt", "work/deep/x.c"}).out,
              "a.txt\tby host\nwork/deep/x.c\tby dos\n");
}

TEST_F(Exchange, ReadsEverySpellingOfAMemberAndItsValueAlike) {
    // A string without escapes is read where it stands, and a member's name as an export
    // spells it is matched there; any other spelling is read whole. Both read alike.
    std::string path = drive.path("a.txt"), escapedPath = path;
    for (std::size_t at = 0; (at = escapedPath.find('/', at)) != std::string::npos; at += 2)
        escapedPath.replace(at, 1, "\\/");
    struct Case {
        std::string line;
        const char* note;
    } cases[] = {
        {"{\"host_path\":\"" + path + "\",\"note\":\"plain\"}", "plain"},
        {"{\"\\u0068ost_path\":\"" + path + "\",\"not\\u0065\":\"escaped names\"}",
         "escaped names"},
        {"{\"host_path\":\"" + escapedPath + "\",\"note\":\"\\\"quoted\\\" \\\\ caf\\u00e9\"}",
         "\"quoted\" \\ caf\xC3\xA9"},
        {"{\"dos_path\":\"C:\\\\a.txt\",\"note\":\"\\u00e9 first\"}", "\xC3\xA9 first"},
        {"{ \"note\" : \"blanks\" , \"host_path\" : \"" + path + "\" }", "blanks"},
        {"{\"notes\":\"x\",\"host_pathx\":1,\"nam\":[\"note\"],\"note\":\"near names\","
         "\"host_path\":\"" +
             path + "\"}",
         "near names"},
        {"{\"host_path\":\"" + path + "\",\"note\":\"\"}", ""},
    };
    drive.writeFile("QUILLMAR.DAT", noteFile({{"a.txt", "old"}}));
    for (const Case& c : cases) {
        drive.writeFile("../in.json", c.line + "\n");
        ProgramResult result = run({"import", drive.path("../in.json")});
        EXPECT_EQ(result.exitCode, 0) << c.line << ": " << result.err;
        EXPECT_EQ(run({"get", "a.txt"}).out, std::string(c.note) + "\n") << c.line;
        drive.writeFile("QUILLMAR.DAT", noteFile({{"a.txt", "old"}}));
    }
}

TEST_F(Exchange, PlacesALargeInputWhoseDirectoriesComeAndGo) {
    // Far more than one piece of the input, a directory's rows before and after another's,
    // and CSV records that run over several lines inside quotes, one across every cut.
    std::vector<std::string> files;
    std::vector<std::pair<std::string, std::string>> inOne, inTwo;
    std::string csv = "name,host_path,note\r\n";
    for (int i = 0; i < 4000; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%04d.txt", i);
        std::string dir = i >= 1000 && i < 2000 ? "two" : "one";
        files.push_back(dir + "/" + name);
        (dir == "one" ? inOne : inTwo).emplace_back(name, "note " + std::to_string(i));
        csv += "\"" + std::string(name) + "\nover\r\nlines\"," + drive.path(dir + "/" + name) +
               ",note " + std::to_string(i) + "\r\n";
    }
    touch(files);
    drive.writeFile("../in.csv", csv);
    ProgramResult result = run({"import", drive.path("../in.csv")});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(drive.readFile("one/QUILLMAR.DAT"), noteFile(inOne));
    EXPECT_EQ(drive.readFile("two/QUILLMAR.DAT"), noteFile(inTwo));
}

TEST_F(Exchange, ChangesNothingWhenTheInputIsMalformed) {
    const std::string good = "{\"host_path\":\"" + drive.path("a.txt") + "\",\"note\":\"new\"}\n";
    const std::string header = "host_path,note\r\n" + drive.path("a.txt") + ",new\r\n";
    std::string manyRows = good;
    for (int i = 0; i < 20000; ++i)
        manyRows += "{\"host_path\":\"" + drive.path("work/n" + std::to_string(i)) +
                    "\",\"note\":\"new\"}\n";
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
        // The input is read in pieces: a fault far into it still changes nothing, and a
        // byte that is no UTF-8 is told before a fault of the form that comes before it.
        {manyRows + "{\"host_path\":\"x\"}\n", "line 20002: no \"note\""},
        {manyRows + "{\"host_path\":\"x\",\"note\":\"" + std::string(81, 'n') + "\"}\n",
         "line 20002: the note is 81 characters long"},
        {good + "[1]\n" + manyRows + "\xE9\n", "line 20004: a byte that is no UTF-8"},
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

// The import reads an input of several directories twice, once to check it (placing the
// first directory's rows meanwhile) and once to place the others; here the file is changed
// on the second reading, as another program could. The first file the import opens to write
// (it writes none while the input is checked) is the first directory's note file, taken for
// a moment of the second reading: the input's last row is changed then.
struct InputChangedOnSecondReading {
    static inline std::string inputName, lastRow, changedRow;
    static inline std::string inputPath;
    static inline bool changed = false;
    static void trace(const std::string& path, int flags) {
        if (path.ends_with(inputName)) {
            inputPath = path;
            return;
        }
        if (inputPath.empty() || changed || (flags & (O_WRONLY | O_RDWR)) == 0)
            return;
        changed = true;
        std::string bytes = readHostFile(inputPath);
        ASSERT_TRUE(bytes.ends_with(lastRow));
        writeHostFile(inputPath, bytes.substr(0, bytes.size() - lastRow.size()) + changedRow);
    }
};

TEST_F(Exchange, AnInputThatChangesWhileItIsImportedIsPlacedOnlyAsFarAsItStayedAsChecked) {
    // Far more than one piece of the input, so that its first rows are placed before its
    // last piece is read again.
    touch({"zero/start.txt", "one/first.txt", "one/filler.txt", "two/last.txt"});
    auto row = [&](const std::string& entry, const std::string& note) {
        return "{\"host_path\":\"" + drive.path(entry) + "\",\"note\":\"" + note + "\"}\n";
    };
    std::string input = row("zero/start.txt", "start") + row("one/first.txt", "first");
    while (input.size() < (1 << 20))
        input += row("one/filler.txt", std::string(60, 'f'));
    InputChangedOnSecondReading::inputName = "/changing.jsonl";
    InputChangedOnSecondReading::lastRow = row("two/last.txt", "as checked");
    InputChangedOnSecondReading::changedRow = row("two/last.txt", "as changed");
    drive.writeFile("changing.jsonl", input + InputChangedOnSecondReading::lastRow);

    std::vector<std::string> words = {drive.path("changing.jsonl"), drive.root()};
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    constexpr OptionSpec kImportOptions[] = {{"--anywhere", 0, 0}};
    Arguments args;
    std::string error;
    ASSERT_TRUE(args.parse(argv, kImportOptions, false, error)) << error;
    hostio::setOpenTrace(&InputChangedOnSecondReading::trace);
    testing::internal::CaptureStderr();
    int exitCode = ImportNotes(args);
    std::string err = testing::internal::GetCapturedStderr();
    hostio::setOpenTrace(nullptr);

    ASSERT_TRUE(InputChangedOnSecondReading::changed);
    EXPECT_EQ(exitCode, 1);
    EXPECT_EQ(err, "quillnotes: cannot read " + InputChangedOnSecondReading::inputPath +
                       ": it changed while it was imported; the entries not yet read were not "
                       "placed\n");
    EXPECT_EQ(drive.readFile("zero/QUILLMAR.DAT"), noteFile({{"start.txt", "start"}}));
    EXPECT_EQ(drive.readFile("one/QUILLMAR.DAT"),
              noteFile({{"filler.txt", std::string(60, 'f')}, {"first.txt", "first"}}));
    EXPECT_FALSE(drive.exists("two/QUILLMAR.DAT"));
}

} // namespace

namespace {

// An import is sent to a directory (the current one by default) and places nothing outside
// it, as an archiver extracts no member outside its target: a row naming an entry elsewhere,
// by a whole path, by "..", or through a symbolic link on the way, is refused, and only
// --anywhere lets it through. A relative row path is taken against the directory.
class ImportTarget : public QuillnotesTest {
  protected:
    void SetUp() override {
        touch({"a.txt", "outside/o.txt", "work/in.txt", "work/sub/deep.txt", "work/sub/other.txt",
               "work/deeper/more.txt"});
        writeHostFile(drive.rootD() + "/x.txt", "");
        fs::create_directory_symlink(drive.path("outside"), drive.path("work/out"));
        fs::create_directory_symlink(drive.path("work/deeper"), drive.path("work/alias"));
        drive.writeFile("../in.csv", "host_path,dos_path,note\r\n"
                                     ",C:\\work\\in.txt,in\r\n"
                                     ",sub\\deep.txt,deep\r\n"
                                     "./sub/other.txt,,other\r\n"
                                     ",C:\\work\\alias\\more.txt,more\r\n"
                                     ",C:\\a.txt,up\r\n"
                                     ",C:\\work\\..\\a.txt,dot dot\r\n" +
                                         drive.path("work") +
                                         "/../a.txt,,host dot dot\r\n"
                                         ",C:\\work\\out\\o.txt,through a link\r\n"
                                         ",C:\\work,the directory itself\r\n"
                                         ",D:\\x.txt,another drive\r\n");
    }
    const std::vector<std::pair<std::string, std::string>> kInside = {
        {"work/QUILLMAR.DAT", noteFile({{"in.txt", "in"}})},
        {"work/sub/QUILLMAR.DAT", noteFile({{"deep.txt", "deep"}, {"other.txt", "other"}})},
        {"work/deeper/QUILLMAR.DAT", noteFile({{"more.txt", "more"}})}};
};

TEST_F(ImportTarget, PlacesOnlyWhatLiesInItsDirectoryUnlessToldAnywhere) {
    ProgramResult result = run({"import", drive.path("../in.csv"), "work"});
    EXPECT_EQ(result.exitCode, 1) << result.err;
    const std::string outside = " lies outside " + drive.path("work");
    for (const std::string& said : std::vector<std::string>{
             "line 6: C:\\a.txt: not placed: its directory " + drive.path("") + outside,
             "line 7: C:\\work\\..\\a.txt: not placed", "line 8: " + drive.path("work/../a.txt"),
             "line 9: C:\\work\\out\\o.txt: not placed: its directory " + drive.path("work/out") +
                 outside,
             "line 10: C:\\work: not placed", "line 11: D:\\x.txt: not placed"})
        EXPECT_NE(result.err.find(said), std::string::npos) << said << "\n" << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 6) << result.err;
    for (const auto& [file, notes] : kInside)
        EXPECT_EQ(drive.readFile(file), notes) << file;
    EXPECT_FALSE(drive.exists("QUILLMAR.DAT"));
    EXPECT_FALSE(drive.exists("outside/QUILLMAR.DAT"));
    EXPECT_FALSE(fs::exists(drive.rootD() + "/QUILLMAR.DAT"));

    result = run({"import", "--anywhere", drive.path("../in.csv"), "work"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(drive.readFile("QUILLMAR.DAT"),
              noteFile({{"a.txt", "host dot dot"}, {"[work]", "the directory itself"}}));
    EXPECT_EQ(drive.readFile("outside/QUILLMAR.DAT"), noteFile({{"o.txt", "through a link"}}));
    EXPECT_EQ(readHostFile(drive.rootD() + "/QUILLMAR.DAT"),
              noteFile({{"x.txt", "another drive"}}));
}

// Exported rows name their entries by whole paths: they go back into the directory they came
// from by any path to it, and a directory below it is not theirs.
TEST_F(ImportTarget, AnExportGoesBackIntoItsDirectoryByAnyPathToIt) {
    drive.writeFile("work/QUILLMAR.DAT", noteFile({{"in.txt", "round"}}));
    drive.writeFile("work/sub/QUILLMAR.DAT", noteFile({{"deep.txt", "trip"}}));
    ProgramResult exported = run({"export", "-r"}, "work");
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    drive.writeFile("../notes.txt", exported.out);
    fs::remove(drive.path("work/QUILLMAR.DAT"));
    fs::remove(drive.path("work/sub/QUILLMAR.DAT"));

    ProgramResult below = run({"import", drive.path("../notes.txt")}, "work/sub");
    EXPECT_EQ(below.exitCode, 1);
    EXPECT_NE(below.err.find("line 1: " + drive.path("work/in.txt") + ": not placed"),
              std::string::npos)
        << below.err;
    EXPECT_EQ(drive.readFile("work/sub/QUILLMAR.DAT"), noteFile({{"deep.txt", "trip"}}));

    fs::create_directory_symlink(drive.path("work"), drive.path("link to work"));
    ProgramResult imported = run({"import", drive.path("../notes.txt"), "link to work"});
    EXPECT_EQ(imported.exitCode, 0) << imported.err;
    EXPECT_EQ(drive.readFile("work/QUILLMAR.DAT"), noteFile({{"in.txt", "round"}}));
}

} // namespace
