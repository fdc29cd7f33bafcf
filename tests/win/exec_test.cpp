// WinExec: words without a shell, the [programs] table, PATH, and DOS paths made host paths.

#include "headless_driver.h"
#include "outside_programs.h"
#include "temp_drive.h"

#include "win/windows.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

using Words = std::vector<std::string>;

TEST(WinExec, SplitsAtBlanksAndKeepsAQuotedWordWhole) {
    struct Case {
        const char* line;
        Words words;
    } cases[] = {
        {"", {}},
        {"   ", {}},
        {"NOTEPAD C:\\DOCS\\readme.", {"NOTEPAD", "C:\\DOCS\\readme."}},
        {"  PKZIP   -vb  x.zip ", {"PKZIP", "-vb", "x.zip"}},
        {"a;b 'c' $(d) |e", {"a;b", "'c'", "$(d)", "|e"}},
        {"\"C:\\My Docs\\a b.txt\" z", {"C:\\My Docs\\a b.txt", "z"}},
        {"x \"unclosed quote", {"x", "unclosed quote"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(win::splitCommandLine(c.line), c.words) << c.line;
}

class Exec : public ::testing::Test {
  protected:
    void SetUp() override {
        programs.add("recorder");
        programs.add("lister");
    }
    void useWinIni(const std::string& extra) {
        writeHostFile(drive.configHome() + "/quillmar/win.ini",
                      "[drives]\nC=" + drive.root() + "\n" + extra);
        drive.restart();
    }
    TempDrive drive;
    StandIns programs;
};

TEST_F(Exec, TheProgramsTableAndPathNameTheHostProgram) {
    useWinIni("[programs]\nnotepad=recorder --from-table\nEMPTY=\n");
    struct Case {
        const char* line;
        Words argv; // the program's path is left out
    } cases[] = {
        {"NOTEPAD one two", {"--from-table", "one", "two"}},
        {"Notepad", {"--from-table"}},
        {"RECORDER x", {"x"}},   // on PATH in lower case
        {"recorder -a", {"-a"}}, // on PATH as given
        {"EMPTY", {}},           // an empty value maps to nothing, and EMPTY is not on PATH
        {"missing x", {}},
    };
    for (const Case& c : cases) {
        Words argv = win::resolveCommand(win::splitCommandLine(c.line));
        if (c.argv.empty()) {
            EXPECT_TRUE(argv.empty()) << c.line;
            continue;
        }
        ASSERT_FALSE(argv.empty()) << c.line;
        EXPECT_EQ(argv[0], programs.dir() + "/recorder") << c.line;
        EXPECT_EQ(Words(argv.begin() + 1, argv.end()), c.argv) << c.line;
    }
    EXPECT_EQ(WinExec("missing x", SW_SHOWNORMAL), 2u);
}

TEST_F(Exec, DosPathsBecomeOneHostArgumentWhateverTheyHold) {
    drive.writeFile("DOCS/it's;a.txt", "x");
    Words argv = win::resolveCommand(
        {"recorder", "c:\\docs\\IT'S;A.TXT", "C:\\DOCS\\new.", "Q:\\none", "C:\\no\\dir"});
    ASSERT_EQ(argv.size(), 5u);
    EXPECT_EQ(argv[1], drive.path("DOCS/it's;a.txt")); // found without regard to case
    EXPECT_EQ(argv[2], drive.path("DOCS/new"));        // missing: the trailing dot dropped
    EXPECT_EQ(argv[3], "Q:\\none");                    // an unmapped drive: left as it is
    EXPECT_EQ(argv[4], "C:\\no\\dir");                 // a missing directory: left too
}

TEST_F(Exec, StartsTheProgramWithoutWaitingAndWithoutAShell) {
    // The drive's host directory holds a blank, quotes and a semicolon of its own.
    std::string odd = drive.root() + "/odd \"dir\"; rm -rf x";
    writeHostFile(drive.configHome() + "/quillmar/win.ini",
                  "[drives]\nC=" + drive.root() + "\nE=" + odd + "\n");
    std::filesystem::create_directories(odd);
    writeHostFile(odd + "/$(id).txt", "x");
    drive.restart();
    EXPECT_GT(WinExec("recorder E:\\$(id).txt ; |", SW_SHOWNORMAL), 31u);
    EXPECT_EQ(programs.arguments("recorder"), (Words{odd + "/$(id).txt", ";", "|"}));
}

// A driver with a terminal to lend, as far as WinExec can tell.
class ForegroundDriver : public drv::HeadlessDriver {
  public:
    std::optional<unsigned> runInForeground(const Words& argv) override {
        ++calls;
        this->argv = argv;
        return 42;
    }
    int calls = 0;
    Words argv;
};

TEST_F(Exec, AForegroundRunnerTakesOverTheStart) {
    ForegroundDriver terminal;
    EXPECT_EQ(WinExec("LISTER l C:\\a.arj", SW_SHOWNORMAL), 42u);
    EXPECT_EQ(terminal.calls, 1);
    EXPECT_EQ(terminal.argv, (Words{programs.dir() + "/lister", "l", drive.path("a.arj")}));
    EXPECT_FALSE(programs.ran("lister"));
}

} // namespace
