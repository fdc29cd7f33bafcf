#include "mergator_fixture.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

const char* kUsage = "This synchronizes the FOLDERLY and QUILLMAR files.\n\n"
                     "Syntax:      MERGATOR  [drive:path] [/S]\n\n"
                     "MERGATOR     alone updates the Notes for the current directory\n"
                     "drive:path   specifies the directory to update\n"
                     "/S           operates across ALL sub-directories of the drive\n";

class CommandLine : public MergatorTest {
  protected:
    void SetUp() override {
        for (const char* dir : {"PROJECTS", "MY"})
            drive.writeFile(std::string(dir) + "/quillmar.dat", notePair("a.txt", "hello"));
        drive.makeDirectory("MY-DIR");
        drive.writeFile("MY-DIR/quillmar.dat", notePair("a.txt", "hello"));
        fs::create_directories(drive.rootD() + "/X");
        writeHostFile(drive.rootD() + "/X/quillmar.dat", notePair("a.txt", "hello"));
    }
    bool synced(const std::string& dir) { return drive.exists(dir + "/" + folderlyName(dir)); }
};

TEST_F(CommandLine, AsksForUsage) {
    for (const char* arg : {"?", "/?", "-h", "/H", "-?", "?anything"}) {
        ProgramResult result = run({arg});
        EXPECT_EQ(result.exitCode, 1) << arg;
        EXPECT_EQ(result.out, kUsage) << arg;
        EXPECT_EQ(result.err, "") << arg;
    }
    EXPECT_EQ(run({"C:\\PROJECTS", "/h"}).out, kUsage);
    EXPECT_FALSE(synced("PROJECTS"));
}

TEST_F(CommandLine, ReadsPathsAndOptions) {
    struct Case {
        std::vector<std::string> args;
        const char* where;
        const char* out;
        std::vector<std::string> synced;
    } cases[] = {
        {{}, "PROJECTS", "", {"PROJECTS"}},
        {{"/X"}, "PROJECTS", "", {"PROJECTS"}},
        {{"/S"}, "PROJECTS", "3 directories synchronized.\n", {"PROJECTS", "MY", "MY-DIR"}},
        {{"-s"}, "MY", "3 directories synchronized.\n", {"PROJECTS", "MY", "MY-DIR"}},
        {{"C:\\PROJECTS"}, "", "", {"PROJECTS"}},
        {{"C:\\PROJECTS", "/S"}, "", "3 directories synchronized.\n", {"PROJECTS", "MY", "MY-DIR"}},
        {{"C:\\PROJECTS/S"}, "", "3 directories synchronized.\n", {"PROJECTS", "MY", "MY-DIR"}},
        {{"C:\\PROJECTS-S"}, "", "3 directories synchronized.\n", {"PROJECTS", "MY", "MY-DIR"}},
        {{"C:\\PROJECTS", "XS"}, "", "3 directories synchronized.\n", {"PROJECTS", "MY", "MY-DIR"}},
        // The text from "-" on reads as an option: C:\MY alone, without a walk.
        {{"C:\\MY-DIR", "/S"}, "", "", {"MY"}},
        {{"D:\\PROJECTS", "/S"}, "", "1 directory synchronized.\n", {}},
        // A path without a drive letter names its first character as the drive.
        {{"\\WORK", "/S"}, "", "0 directories synchronized.\n", {}},
        {{"SUB", "/S"}, "", "0 directories synchronized.\n", {}},
    };
    for (const Case& c : cases) {
        for (const char* dir : {"PROJECTS", "MY", "MY-DIR"})
            fs::remove(drive.path(std::string(dir) + "/" + folderlyName(dir)));
        std::string joined;
        for (const auto& arg : c.args)
            joined += arg + " ";
        ProgramResult result = run(c.args, c.where);
        EXPECT_EQ(result.exitCode, 0) << joined << result.err;
        EXPECT_EQ(result.out, c.out) << joined;
        for (const char* dir : {"PROJECTS", "MY", "MY-DIR"}) {
            bool expected = std::find(c.synced.begin(), c.synced.end(), dir) != c.synced.end();
            EXPECT_EQ(synced(dir), expected) << joined << " " << dir;
        }
    }
}

TEST_F(CommandLine, RefusesAPathLongerThanItCanHold) {
    std::string longPath = "C:\\" + std::string(77, 'A'); // 80 characters
    ProgramResult result = run({longPath});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("Path too long"), std::string::npos) << result.err;

    std::string fits = "C:\\" + std::string(76, 'A'); // 79 characters
    drive.writeFile(std::string(76, 'A') + "/quillmar.dat", notePair("a.txt", "x"));
    result = run({fits});
    EXPECT_EQ(result.exitCode, 0) << result.err;
}

TEST_F(CommandLine, RefusesAWorkingDirectoryOnNoDrive) {
    ProgramResult result = runProgram(MERGATOR_PROGRAM, {}, "/");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("lies on no drive"), std::string::npos) << result.err;
}

} // namespace
