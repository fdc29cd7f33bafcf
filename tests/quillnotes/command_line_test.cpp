#include "quillnotes_fixture.h"

#include "common/version.h"

namespace {

using CommandLine = QuillnotesTest;

TEST_F(CommandLine, HelpAndVersion) {
    struct Case {
        std::vector<std::string> args;
        const char* startsWith;
    } cases[] = {
        {{"--help"}, "Usage: quillnotes COMMAND"},
        {{"find", "--help"}, "Usage: quillnotes find [-0] [-l] [--dos] TEXT [DIR]\n"},
        {{"export", "--help", "-r"}, "Usage: quillnotes export "},
        {{"get", "--help"}, "Usage: quillnotes get FILE...\n"},
        {{"set", "a.txt", "--help"}, "Usage: quillnotes set FILE NOTE\n"},
        {{"import", "--help"}, "Usage: quillnotes import "},
        {{"orphans", "--help"}, "Usage: quillnotes orphans "},
        {{"sync-descript", "--help"}, "Usage: quillnotes sync-descript "},
        {{"sync-xattr", "-r", "--help"}, "Usage: quillnotes sync-xattr "},
    };
    for (const Case& c : cases) {
        ProgramResult result = run(c.args);
        EXPECT_EQ(result.exitCode, 0) << c.args[0];
        EXPECT_TRUE(result.out.starts_with(c.startsWith)) << c.args[0] << ": " << result.out;
        EXPECT_EQ(result.err, "") << c.args[0];
    }
    ProgramResult version = run({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, std::string("quillnotes ") + kProgramVersion + "\n");
}

TEST_F(CommandLine, BadUsageExitsWith2AndTouchesNothing) {
    touch({"a.txt"});
    drive.writeFile("QUILLMAR.DAT", noteFile({{"a.txt", "note"}}));
    const auto before = snapshot();
    struct Case {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{}, "a command is needed"},
        {{"notes"}, "no command notes"},
        {{"find"}, "find needs the text"},
        {{"find", "x", "a", "b"}, "one directory"},
        {{"find", "-x", "text"}, "unknown option -x"},
        {{"set", "a.txt"}, "set takes a file or directory and its note"},
        {{"get"}, "get needs a file"},
        {{"export", "--json", "--csv"}, "not both"},
        {{"import"}, "import takes one file"},
        {{"import", "in.csv", "dir", "more"},
         "import takes one file (- for standard input) and one"},
        {{"import", "--everywhere", "in.csv"}, "unknown option --everywhere"},
        {{"orphans", "--attach", "a.txt"}, "--attach needs 2 operands"},
        {{"orphans", "-r", "--attach", "a", "b"}, "not with -r"},
        {{"orphans", "--force"}, "--force goes with --attach"},
        {{"sync-descript", "a", "b"}, "one directory"},
    };
    for (const Case& c : cases) {
        ProgramResult result = run(c.args);
        std::string what = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(result.exitCode, 2) << what;
        EXPECT_NE(result.err.find(c.says), std::string::npos) << what << ": " << result.err;
    }
    EXPECT_EQ(run({"get", "a.txt"}, "", {"QUILLMAR_FAULTS=open:x:EIO"}).exitCode, 2);
    EXPECT_EQ(snapshot(), before);
}

// "--" ends the options in every command and is no operand itself; after it, a name or a
// note may be "--help" or begin with "-".
TEST_F(CommandLine, DashDashEndsTheOptionsInEveryCommand) {
    touch({"-dash.txt", "a.txt", "--help"});
    drive.writeFile("QUILLMAR.DAT", noteFile({{"a.txt", "note of a"}}));
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string out;
    } cases[] = {
        {{"set", "--", "-dash.txt", "-n"}, 0, ""},
        {{"get", "--", "-dash.txt"}, 0, "-n\n"},
        {{"set", "--", "--help", "--help"}, 0, ""},
        {{"get", "a.txt", "--", "--help"}, 0, "a.txt\tnote of a\n--help\t--help\n"},
        {{"find", "-l", "--", "-dash"}, 0, drive.path("-dash.txt") + "\n"},
        {{"export", "--", "C:\\"}, 0, ""},
    };
    for (const Case& c : cases) {
        ProgramResult result = run(c.args);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.args[1] << ": " << result.err;
        if (c.args[0] != "export") {
            EXPECT_EQ(result.out, c.out) << c.args[1];
        }
    }
    ProgramResult missing = run({"get", "a.txt", "--", "x"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.out, "a.txt\tnote of a\n");
    EXPECT_EQ(missing.err, "quillnotes: x: no such file or directory\n");
}

TEST_F(CommandLine, PathsOffTheDrivesAreNamed) {
    struct Case {
        std::vector<std::string> args;
        const char* says;
        int exitCode = 1;
    } cases[] = {
        {{"find", "x", "/proc"}, "/proc: lies on no drive (the drives are C: ", 2},
        {{"get", "Q:\\A.TXT"}, "Q:\\A.TXT: no such drive"},
        {{"export", "C:\\NOWHERE"}, "C:\\NOWHERE: no such directory"},
        {{"export", "a.txt"}, "a.txt: not a directory"},
        {{"import", "empty.csv", "C:\\NOWHERE"}, "C:\\NOWHERE: no such directory"},
    };
    touch({"a.txt", "empty.csv"});
    for (const Case& c : cases) {
        ProgramResult result = run(c.args);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.args.back();
        EXPECT_NE(result.err.find(c.says), std::string::npos)
            << c.args.back() << ": " << result.err;
    }
}

// Only a path that starts at the working directory needs it to lie on a drive.
TEST_F(CommandLine, AWorkingDirectoryOnNoDriveServesAbsolutePaths) {
    drive.makeDirectory("work");
    drive.writeFile("work/QUILLMAR.DAT", noteFile({{"readme.txt", "read me"}}));
    touch({"work/README.TXT"});
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string out, err;
    } cases[] = {
        {{"get", drive.path("work/README.TXT")}, 0, "read me\n", ""},
        {{"get", "C:\\WORK\\README.TXT"}, 0, "read me\n", ""},
        {{"find", "-l", "read", drive.path("work")}, 0, drive.path("work/README.TXT") + "\n", ""},
        {{"get", "x"}, 1, "", "quillnotes: x: the working directory /proc lies on no drive"},
        {{"get", "\\WORK\\README.TXT"}, 1, "", ": the working directory /proc lies on no drive"},
        {{"export"}, 1, "", "quillnotes: the working directory /proc lies on no drive"},
        {{"get", "./x"}, 1, "", "./x: lies on no drive (the drives are C: "},
    };
    for (const Case& c : cases) {
        ProgramResult result = runProgram(QUILLNOTES_PROGRAM, c.args, "/proc");
        EXPECT_EQ(result.exitCode, c.exitCode) << c.args.back() << ": " << result.err;
        EXPECT_EQ(result.out, c.out) << c.args.back();
        if (c.err.empty()) {
            EXPECT_EQ(result.err, "") << c.args.back();
        } else {
            EXPECT_NE(result.err.find(c.err), std::string::npos)
                << c.args.back() << ": " << result.err;
        }
    }
}

} // namespace
