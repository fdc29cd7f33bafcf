/*
 * Runs mergator with many command lines and checks its exit code, its output and which directories
 * get a FOLDERLY file. The fixture lays out note files on C: and D: without FOLDERLY files, so a
 * new one shows that its directory was synchronised. The tables of runs go through expectRuns,
 * which deletes those files before each run to keep the rows independent. The other tests check
 * messages and refusals; the exit code is 1 for the DOS-style usage request or an unusable
 * directory and 2 for an unknown long option.
 */
#include "mergator_fixture.h"

#include "common/version.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Compared whole with the program's output, so a change of wording or spacing there has to be made
// here too.
const char* kUsage = "This synchronizes the FOLDERLY and QUILLMAR files.\n\n"
                     "Syntax:      MERGATOR  [drive:path] [/S]\n\n"
                     "MERGATOR     alone updates the Notes for the current directory\n"
                     "drive:path   specifies the directory to update\n"
                     "/S           operates across ALL sub-directories of the drive\n";

class CommandLine : public MergatorTest {
  protected:
    // MY and MY-DIR both exist so that a "-" in an argument can be part of a name or the start of
    // an option. X is the one directory with notes on D:, which lets a walk of D: be told from a
    // walk of C: by its count.
    void SetUp() override {
        for (const char* dir : {"PROJECTS", "MY"})
            drive.writeFile(std::string(dir) + "/quillmar.dat", notePair("a.txt", "hello"));
        drive.makeDirectory("MY-DIR");
        drive.writeFile("MY-DIR/quillmar.dat", notePair("a.txt", "hello"));
        fs::create_directories(drive.rootD() + "/X");
        writeHostFile(drive.rootD() + "/X/quillmar.dat", notePair("a.txt", "hello"));
    }
    // Whether a directory (below C:'s root) got its FOLDERLY file.
    bool synced(const std::string& dir) {
        // The file is named after the last part of the path: "MY-DIR/SUB" uses "SUB". Without a
        // slash rfind gives npos, and adding 1 wraps to 0, so the whole name is taken.
        return drive.exists(dir + "/" + folderlyName(dir.substr(dir.rfind('/') + 1)));
    }

    // A command line, where it runs, what it prints and the directories it synchronises.
    struct Run {
        std::vector<std::string> args;
        // Relative to C:'s root; an empty string runs the program in the root itself.
        const char* where;
        const char* out;
        std::vector<std::string> synced;
    };
    // Each run from directories without FOLDERLY files, checked on disk.
    void expectRuns(const std::vector<Run>& runs, const std::vector<std::string>& dirs) {
        for (const Run& r : runs) {
            // Removing a file that is not there is no error, so the first run needs no special
            // case.
            for (const std::string& dir : dirs)
                fs::remove(drive.path(dir + "/" + folderlyName(dir.substr(dir.rfind('/') + 1))));
            std::string joined;
            for (const auto& arg : r.args)
                joined += arg + " ";
            ProgramResult result = run(r.args, r.where);
            EXPECT_EQ(result.exitCode, 0) << joined << result.err;
            EXPECT_EQ(result.out, r.out) << joined;
            for (const std::string& dir : dirs) {
                // Directories missing from the row's list must have stayed without a file, so a
                // run that reaches too far fails as well as one that does too little.
                bool expected = std::find(r.synced.begin(), r.synced.end(), dir) != r.synced.end();
                EXPECT_EQ(synced(dir), expected) << joined << " " << dir;
            }
        }
    }
};

// These forms print the usage on standard output, yet exit with 1; --help prints the same text and
// exits with 0.
TEST_F(CommandLine, AsksForUsage) {
    for (const char* arg : {"?", "/?", "-h", "/H", "-?", "?anything"}) {
        ProgramResult result = run({arg});
        EXPECT_EQ(result.exitCode, 1) << arg;
        EXPECT_EQ(result.out, kUsage) << arg;
        EXPECT_EQ(result.err, "") << arg;
    }
    // A request for help after a valid path still wins, and the path is left alone.
    EXPECT_EQ(run({"C:\\PROJECTS", "/h"}).out, kUsage);
    EXPECT_FALSE(synced("PROJECTS"));
}

// A single directory is synchronised silently; the count is printed for a walk. It is 3 for C:,
// since X lies on D: and a walk stays on one drive.
TEST_F(CommandLine, ReadsPathsAndOptions) {
    // With /S only the drive of the path matters: D:\PROJECTS does not exist, yet the walk finds X
    // and reports 1 directory, and nothing on C: changes. A path that leads to no known drive
    // gives a count of 0 and still exits with 0, whereas X:\ANY without /S is an error.
    expectRuns(
        {
            {{}, "PROJECTS", "", {"PROJECTS"}},
            {{"/X"}, "PROJECTS", "", {"PROJECTS"}},
            // A "/" path whose first name is no host directory is options, as on DOS.
            {{"/S/X"}, "PROJECTS", "3 directories synchronized.\n", {"PROJECTS", "MY", "MY-DIR"}},
            {{"/X/S"}, "PROJECTS", "3 directories synchronized.\n", {"PROJECTS", "MY", "MY-DIR"}},
            {{"/X/Y"}, "PROJECTS", "", {"PROJECTS"}},
            {{"/S"}, "PROJECTS", "3 directories synchronized.\n", {"PROJECTS", "MY", "MY-DIR"}},
            {{"-s"}, "MY", "3 directories synchronized.\n", {"PROJECTS", "MY", "MY-DIR"}},
            {{"C:\\PROJECTS"}, "", "", {"PROJECTS"}},
            {{"C:\\PROJECTS", "/S"},
             "",
             "3 directories synchronized.\n",
             {"PROJECTS", "MY", "MY-DIR"}},
            {{"C:\\PROJECTS/S"}, "", "3 directories synchronized.\n", {"PROJECTS", "MY", "MY-DIR"}},
            {{"C:\\PROJECTS-S"}, "", "3 directories synchronized.\n", {"PROJECTS", "MY", "MY-DIR"}},
            {{"C:\\PROJECTS", "XS"},
             "",
             "3 directories synchronized.\n",
             {"PROJECTS", "MY", "MY-DIR"}},
            // A "-" that is part of a directory's name stays in it...
            {{"C:\\MY-DIR", "/S"},
             "",
             "3 directories synchronized.\n",
             {"PROJECTS", "MY", "MY-DIR"}},
            {{"C:\\MY-DIR"}, "", "", {"MY-DIR"}},
            // ...and where no directory has the whole name, the text from "-" on reads as an
            // option: C:\MY alone, without a walk.
            {{"C:\\MY-NONE", "/S"}, "", "", {"MY"}},
            {{"C:\\MY-DIR/S"}, "", "3 directories synchronized.\n", {"PROJECTS", "MY", "MY-DIR"}},
            {{"D:\\PROJECTS", "/S"}, "", "1 directory synchronized.\n", {}},
            // A path without a drive letter names its first character as the drive.
            {{"\\WORK", "/S"}, "", "0 directories synchronized.\n", {}},
            {{"SUB", "/S"}, "", "0 directories synchronized.\n", {}},
        },
        {"PROJECTS", "MY", "MY-DIR"});
}

TEST_F(CommandLine, AsksForHelpAndTheVersionTheLinuxWay) {
    ProgramResult help = run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out, kUsage);
    ProgramResult version = run({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, std::string("mergator ") + kProgramVersion + "\n");
    EXPECT_FALSE(synced("PROJECTS"));
}

// A GNU-style option that mergator does not know is never taken for a directory run.
TEST_F(CommandLine, RefusesUnknownLongOptions) {
    // The unknown option stands last in each row, which is why args.back() is the name the message
    // must show. "--s" and "--help-me" check that neither a known letter nor a known beginning
    // makes a long option valid.
    for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
             {"--hlep"}, {"--s"}, {"--"}, {"C:\\PROJECTS", "--walk"}, {"--help-me"}}) {
        std::string unknown = args.back();
        ProgramResult result = run(args, "PROJECTS");
        EXPECT_EQ(result.exitCode, 2) << unknown;
        EXPECT_EQ(result.out, "") << unknown;
        EXPECT_EQ(result.err,
                  "mergator: unknown option " + unknown + "\nRun mergator --help for the usage.\n")
            << unknown;
        EXPECT_FALSE(synced("PROJECTS")) << unknown;
        // A merge can rewrite the note file too, so the missing FOLDERLY file alone would not
        // prove that nothing ran.
        EXPECT_EQ(drive.readFile("PROJECTS/quillmar.dat"), notePair("a.txt", "hello")) << unknown;
    }
}

// "." and ".." name the directory they lead to, and its FOLDERLY file is the one of that
// directory's own name.
TEST_F(CommandLine, DotsNameTheDirectoryTheyLeadTo) {
    struct Case {
        std::vector<std::string> args;
        const char* where;
    } cases[] = {
        {{"."}, "dot"},       {{".."}, "dot/sub"},        {{"./"}, "dot"},
        {{"C:\\dot\\."}, ""}, {{"C:\\dot\\sub\\.."}, ""}, {{"C:\\dot\\sub\\..\\"}, ""},
        {{"sub\\.."}, "dot"}, {{"./dot/"}, ""},
    };
    for (const Case& c : cases) {
        // A merge changes both files, so each case starts from a fresh tree. a.txt is known only
        // to the note file and B.TXT only to FOLDERLY; finding both in quillmar.dat afterwards
        // shows that the existing fold-dot.dat was read.
        fs::remove_all(drive.path("dot"));
        drive.makeDirectory("dot/sub");
        drive.writeFile("dot/quillmar.dat", notePair("a.txt", "quill"));
        drive.writeFile("dot/fold-dot.dat", folderlyLine("B", "TXT", "folderly"));
        ProgramResult result = run(c.args, c.where);
        EXPECT_EQ(result.exitCode, 0) << c.args[0] << ": " << result.err;
        EXPECT_EQ(drive.readFile("dot/quillmar.dat"),
                  notePair("a.txt", "quill") + notePair("b.txt", "folderly"))
            << c.args[0];
        // A FOLDERLY file named after "." or ".." instead of "dot" would appear here as an extra
        // entry.
        EXPECT_EQ(namesIn(drive.path("dot")),
                  (std::vector<std::string>{"fold-dot.dat", "quillmar.dat", "sub"}))
            << c.args[0];
        EXPECT_TRUE(namesIn(drive.path("dot/sub")).empty()) << c.args[0];
    }
    // A walk from "." walks the drive "." lies on.
    ProgramResult walk = run({".", "/S"}, "dot");
    // The four are PROJECTS, MY, MY-DIR and dot. dot/sub holds neither file and is not counted.
    EXPECT_EQ(walk.exitCode, 0) << walk.err;
    EXPECT_EQ(walk.out, "4 directories synchronized.\n");
}

// A host path names that directory, taken whole; it is never read as options.
TEST_F(CommandLine, TakesHostPathsWhole) {
    // This name has the form of an option, but a directory of that name exists where the program
    // runs, so it has to be taken as a path.
    drive.writeFile("-XY/quillmar.dat", notePair("a.txt", "hello"));
    drive.writeFile("MY-DIR/SUB/quillmar.dat", notePair("a.txt", "hello"));
    // The plain MY-DIR row also shows that SUB below it is left alone without /S. The walk counts
    // five: the three directories from SetUp and the two added above.
    expectRuns(
        {
            {{drive.path("MY-DIR")}, "", "", {"MY-DIR"}},
            {{drive.path("MY-DIR/SUB")}, "", "", {"MY-DIR/SUB"}},
            {{drive.path("MY-DIR/"), "/S"},
             "",
             "5 directories synchronized.\n",
             {"PROJECTS", "MY", "MY-DIR", "MY-DIR/SUB", "-XY"}},
            {{"./MY-DIR"}, "", "", {"MY-DIR"}},
            {{"../MY-DIR/SUB"}, "PROJECTS", "", {"MY-DIR/SUB"}},
            {{"-XY"}, "", "", {"-XY"}},
        },
        {"PROJECTS", "MY", "MY-DIR", "MY-DIR/SUB", "-XY"});
}

// A host path inside a drive is reported in its DOS form, so NOPE/DEEPER below C:'s root becomes
// C:\NOPE\DEEPER. /proc exists on the host, so that argument is read as a path and not as options,
// and its message has no "Nothing to do" line.
TEST_F(CommandLine, SaysWhatIsWrongWithADirectoryThatIsNotThere) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"C:\\NOPE"}, "mergator: C:\\NOPE: no such directory\nNothing to do\n"},
        {{"X:\\ANY"},
         "mergator: X:\\ANY: no such drive (the drives are C: " + drive.root() +
             ", D: " + drive.rootD() + ")\nNothing to do\n"},
        {{"/proc/self/nowhere"},
         "mergator: /proc/self/nowhere lies on no drive (the drives are C: " + drive.root() +
             ", D: " + drive.rootD() + ")\n"},
        {{drive.path("NOPE/DEEPER")},
         "mergator: C:\\NOPE\\DEEPER: no such directory\nNothing to do\n"},
        {{"C:\\PROJECTS\\quillmar.dat"},
         "mergator: C:\\PROJECTS\\quillmar.dat: not a directory\nNothing to do\n"},
        {{"./PROJECTS/quillmar.dat"},
         "mergator: C:\\PROJECTS\\quillmar.dat: not a directory\nNothing to do\n"},
    };
    for (const Case& c : cases) {
        ProgramResult result = run(c.args);
        EXPECT_EQ(result.exitCode, 1) << c.args[0];
        EXPECT_EQ(result.err, c.message) << c.args[0];
    }
}

TEST_F(CommandLine, PathsAsLongAsTheHostAllows) {
    std::string deep;
    // The length grows 40, 81, 122 and so on up to 327: eight names of 40 characters with seven
    // slashes. Each name is short enough for the host while the whole path passes 300.
    while (deep.size() < 300)
        deep += (deep.empty() ? "" : "/") + std::string(40, 'D');
    drive.writeFile(deep + "/quillmar.dat", notePair("a.txt", "x"));
    std::string dosPath = "C:\\" + deep;
    std::replace(dosPath.begin(), dosPath.end(), '/', '\\');
    for (const std::string& arg : {dosPath, drive.path(deep)}) {
        // The FOLDERLY name takes three characters of the last directory's name, here DDD.
        // Removing the file first makes each form of the path prove itself.
        fs::remove(drive.path(deep + "/fold-DDD.dat"));
        ProgramResult result = run({arg});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(drive.readFile(deep + "/fold-DDD.dat"), folderlyLine("A", "TXT", "x"));
    }
    fs::remove(drive.path(deep + "/fold-DDD.dat"));
    // The walk from the root has to reach the same depth as the direct paths did.
    EXPECT_EQ(run({"/S"}).exitCode, 0);
    EXPECT_TRUE(drive.exists(deep + "/fold-DDD.dat"));

    // 5000 characters exceed Linux's limit of 4096 for a path, so this must end in a message and
    // not in a shortened name.
    ProgramResult result = run({"C:\\" + std::string(5000, 'A')});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("Path too long"), std::string::npos) << result.err;
}

TEST_F(CommandLine, RefusesAWorkingDirectoryOnNoDrive) {
    // runProgram takes a host directory, which lets the test start outside both drives.
    ProgramResult result = runProgram(MERGATOR_PROGRAM, {}, "/");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("lies on no drive"), std::string::npos) << result.err;
}

} // namespace

namespace {

TEST_F(MergatorTest, ADirectoryWithItsDriveNeedsNoWorkingDirectoryOnADrive) {
    drive.writeFile("W/quillmar.dat", notePair("a.txt", "n"));
    // "/" lies on neither drive of the test.
    ProgramResult named = runProgram(MERGATOR_PROGRAM, {"C:\\W"}, "/");
    EXPECT_EQ(named.exitCode, 0) << named.err;
    // A name shorter than three characters is filled up with dashes, so W gives fold-W--.dat.
    EXPECT_EQ(drive.readFile("W/fold-W--.dat"), folderlyLine("A", "TXT", "n"));
    // The same working directory without an argument fails, so the success above came from the
    // drive in the argument.
    ProgramResult none = runProgram(MERGATOR_PROGRAM, {}, "/");
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_NE(none.err.find("lies on no drive"), std::string::npos) << none.err;
}

} // namespace
