#include "dosfs/drives.h"

#include "temp_drive.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

class Drives : public ::testing::Test {
  protected:
    void SetUp() override {
        drive.makeDirectory("Sub/Deeper");
        drive.writeFile("Sub/File.txt", "x");
        drive.writeFile("ABC", "upper");
        drive.writeFile("abc", "lower");
        drive.writeFile(".Hidden", "h");
        drive.writeFile("README", "r");
        fs::create_directories(drive.rootD() + "/X");
    }
    TempDrive drive;
};

TEST_F(Drives, ResolvesPathsAsDosDoes) {
    struct Case {
        const char* path;
        bool ok;
        const char* host; // relative to C:, or "D:" + relative to D:
        bool exists;
    } cases[] = {
        {"C:\\sub\\file.TXT", true, "Sub/File.txt", true},
        {"c:/SUB/FILE.txt", true, "Sub/File.txt", true},
        {"\\Sub\\..\\..\\..\\README", true, "README", true}, // ".." of a root stays there
        {"README.", true, "README", true}, // a trailing dot is no part of the name
        {"sub\\.\\deeper", true, "Sub/Deeper", true},
        {"abc", true, "abc", true},                   // an exact match wins
        {"Abc", true, "ABC", true},                   // else the first in byte order
        {"Sub\\new.txt", true, "Sub/new.txt", false}, // a new name keeps its spelling
        {".hidden", true, ".hidden", false},          // hidden names are never matched by case
        {"missing\\x.txt", false, "", false},
        {"README\\x", false, "", false}, // a file is no directory
        {"*.txt", false, "", false},
        {"Q:\\", false, "", false}, // an unmapped drive
        {"D:\\x", true, "D:X", true},
    };
    for (const Case& c : cases) {
        dos::ResolvedPath resolved;
        bool ok = dos::resolve(c.path, resolved);
        ASSERT_EQ(ok, c.ok) << c.path;
        if (!ok)
            continue;
        std::string host = c.host;
        std::string expected =
            host.rfind("D:", 0) == 0 ? drive.rootD() + "/" + host.substr(2) : drive.path(host);
        EXPECT_EQ(resolved.host, expected) << c.path;
        EXPECT_EQ(resolved.exists, c.exists) << c.path;
    }
}

TEST_F(Drives, EachDriveKeepsItsOwnDirectory) {
    EXPECT_EQ(dos::getcwd(), "C:\\");
    ASSERT_EQ(dos::chdir("sub\\deeper"), 0);
    EXPECT_EQ(dos::getcwd(), "C:\\Sub\\Deeper"); // names as the host spells them
    EXPECT_EQ(fs::current_path(), drive.path("Sub/Deeper"));

    // A path on another drive changes that drive's directory, never the current drive.
    ASSERT_EQ(dos::chdir("D:\\x"), 0);
    EXPECT_EQ(dos::getdisk(), 2);
    EXPECT_EQ(dos::getcwd(3), "D:\\X");
    EXPECT_EQ(fs::current_path(), drive.path("Sub/Deeper"));
    dos::ResolvedPath resolved;
    ASSERT_TRUE(dos::resolve("D:new", resolved));
    EXPECT_EQ(resolved.host, drive.rootD() + "/X/new");

    ASSERT_TRUE(dos::setdisk(3));
    EXPECT_EQ(dos::getcwd(), "D:\\X");
    EXPECT_EQ(fs::current_path(), drive.rootD() + "/X");

    EXPECT_EQ(dos::chdir("C:\\nowhere"), -1);
    EXPECT_EQ(dos::chdir("C:\\README"), -1);
    EXPECT_EQ(dos::getcwd(2), "C:\\Sub\\Deeper");
}

TEST_F(Drives, StartsOnTheDeepestDriveHoldingTheWorkingDirectory) {
    writeHostFile(drive.configHome() + "/quillmar/win.ini",
                  "[Drives]\nc=" + drive.root() + "/\nE=" + drive.path("Sub") + "\n");
    fs::current_path(drive.path("Sub/Deeper"));
    drive.restart();
    EXPECT_EQ(dos::getcwd(), "E:\\Deeper");
    EXPECT_EQ(dos::getcwd(2), "C:\\");
}

TEST_F(Drives, RefusesAWorkingDirectoryOnNoDrive) {
    fs::current_path("/");
    std::string error;
    EXPECT_FALSE(dos::initialize(error));
    EXPECT_NE(error.find("lies on no drive"), std::string::npos) << error;
}

// A program given only absolute paths needs no current drive: they resolve as ever, and
// only a path that starts at the current directory fails, with the reason to tell.
TEST_F(Drives, AWorkingDirectoryOnNoDriveLeavesOnlyRelativePathsUnresolved) {
    fs::current_path("/");
    std::string error;
    ASSERT_TRUE(dos::loadDrives(error)) << error;
    EXPECT_EQ(dos::getdisk(), -1);
    EXPECT_NE(dos::workingDirectoryProblem().find("the working directory / lies on no drive"),
              std::string::npos)
        << dos::workingDirectoryProblem();
    dos::ResolvedPath resolved;
    ASSERT_TRUE(dos::resolve("C:\\Sub\\File.txt", resolved));
    EXPECT_EQ(resolved.host, drive.path("Sub/File.txt"));
    ASSERT_TRUE(dos::resolve("c:sub", resolved)); // C:'s own directory is its root
    EXPECT_TRUE(resolved.isDirectory);
    std::string dosPath;
    ASSERT_TRUE(dos::fromUserPath(drive.path("Sub"), dosPath));
    EXPECT_EQ(dosPath, "C:\\Sub");
    for (const char* relative : {"Sub", "\\Sub", ""})
        EXPECT_FALSE(dos::resolve(relative, resolved)) << relative;

    fs::current_path(drive.root());
    drive.restart();
    EXPECT_EQ(dos::workingDirectoryProblem(), "");
}

TEST_F(Drives, WithoutADriveMapCIsHomeAndZIsTheRoot) {
    writeHostFile(drive.configHome() + "/quillmar/win.ini", "[windows]\n");
    std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("HOME", drive.root().c_str(), 1);
    std::string error;
    bool ok = dos::initialize(error);
    setenv("HOME", savedHome.c_str(), 1);
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(dos::getcwd(), "C:\\");
    EXPECT_EQ(dos::driveRoot(25), "/");
}

TEST_F(Drives, TranslatesHostPathsTypedByTheUser) {
    std::string dosPath;
    ASSERT_TRUE(dos::fromUserPath(drive.path("Sub"), dosPath));
    EXPECT_EQ(dosPath, "C:\\Sub");
    ASSERT_TRUE(dos::fromUserPath("C:\\Sub", dosPath));
    EXPECT_EQ(dosPath, "C:\\Sub");
    EXPECT_FALSE(dos::fromUserPath("/proc/self", dosPath));
}

} // namespace
