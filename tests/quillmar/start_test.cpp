// Where quillmar starts: the directory of its command line, on whatever drive it lies.

#include "quillmar_fixture.h"

#include "dosfs/drives.h"
#include "dosfs/host_io.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>

namespace {

class StartDirectory : public QuillmarTest {
  protected:
    void SetUp() override {
        drive.makeDirectory("WORK/WORK"); // a relative path applied twice would land here
        drive.writeFile("WORK/a.txt", "x");
        std::filesystem::create_directories(drive.rootD() + "/PROJ");
    }
    bool showing(const std::string& text) const {
        return screenDump().find(text) != std::string::npos;
    }
};

// A directory on another drive is entered as that drive is made current, where the host may
// refuse it (no permission to search it, a disk error): what is listed then is the start
// directory, as when the directory is not there, and the user is told before typing into
// its notes.
TEST_F(StartDirectory, GoesWhereItIsSentOnAnyDrive) {
    struct Case {
        std::string commandLine, listed, message;
        bool sizeTimeSaved = false;
        bool hostRefuses = false; // the host's first change of directory fails
        std::string workingDirectory = "";
    } cases[] = {
        {"", "C:\\", ""},
        {"C:\\WORK", "C:\\WORK", ""},
        {"WORK", "C:\\WORK", ""},
        {"D:\\PROJ", "D:\\PROJ", ""},
        {drive.rootD() + "/PROJ", "D:\\PROJ", ""},
        {"./WORK", "C:\\WORK", ""},
        {"WORK", "C:\\WORK", "", true},
        {"C:\\NOPE", "C:\\", "Cannot list C:\\NOPE:"},
        {"X:\\ANY", "C:\\", "Cannot list X:\\ANY:"},
        {"/proc/self", "C:\\", "Cannot list /proc/self:"},
        {"D:\\PROJ", "C:\\", "Cannot change to D:\\PROJ:", false, true},
        {drive.rootD() + "/PROJ", "C:\\", "Cannot change to D:\\PROJ:", false, true},
        {"C:\\WORK", "D:\\", "Cannot change to C:\\WORK:", false, true, drive.rootD()},
    };
    for (const Case& c : cases) {
        std::filesystem::current_path(c.workingDirectory.empty() ? drive.root()
                                                                 : c.workingDirectory);
        drive.restart();
        writeHostFile(drive.configHome() + "/quillmar/quillmar.ini",
                      c.sizeTimeSaved ? "[options]\nsize=1\n" : "");
        if (c.hostRefuses)
            hostio::armFault({hostio::Op::Chdir, 1, EACCES, false});
        start(c.commandLine);
        hostio::clearFaults();
        if (!c.message.empty()) {
            EXPECT_TRUE(showing(c.message)) << c.commandLine << "\n" << screenDump();
            if (c.hostRefuses) {
                EXPECT_TRUE(showing("Permission denied")) << c.commandLine << "\n" << screenDump();
            }
            screen->key(VK_RETURN);
            idle();
        }
        EXPECT_EQ(dos::getcwd(), c.listed) << c.commandLine;
        EXPECT_TRUE(showing("Current directory=> " + c.listed + " ")) << c.commandLine << "\n"
                                                                      << screenDump();
        hangUp();
    }
}

TEST_F(StartDirectory, APathOfThreeHundredCharactersIsListedSavedAndShownShortened) {
    std::string deep;
    while (deep.size() < 300)
        deep += (deep.empty() ? "" : "/") + std::string(40, 'D');
    deep += "/INNERMOST";
    drive.writeFile(deep + "/a.txt", "x");
    start(drive.path(deep));
    std::string dosPath = "C:\\" + deep;
    std::replace(dosPath.begin(), dosPath.end(), '/', '\\');
    EXPECT_EQ(dos::getcwd(), dosPath);
    // The header row shows the innermost names behind an ellipsis, and the count.
    EXPECT_TRUE(showing("Current directory=> \xE2\x80\xA6")) << screenDump();
    EXPECT_TRUE(showing("\\INNERMOST    2 files")) << screenDump();
    // So does the Directory dialog's line for the directory.
    screen->key('F', drv::ModAlt);
    screen->character(U'd');
    idle();
    ASSERT_TRUE(showing("Directories:")) << screenDump();
    EXPECT_TRUE(showing("\xE2\x80\xA6" + std::string(14, 'D') + "\\INNERMOST")) << screenDump();
    screen->key(VK_ESCAPE);
    idle();
    screen->text("deep note");
    hangUp();
    EXPECT_EQ(drive.readFile(deep + "/QUILLMAR.DAT"),
              notePair("a.txt", "deep note") + notePair("[..]", ""));
}

} // namespace
