// Where quillmar starts: the directory of its command line, on whatever drive it lies.

#include "quillmar_fixture.h"

#include "dosfs/drives.h"

#include <algorithm>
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

TEST_F(StartDirectory, GoesWhereItIsSentOnAnyDrive) {
    struct Case {
        std::string commandLine, listed, message;
        bool sizeTimeSaved = false;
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
    };
    for (const Case& c : cases) {
        std::filesystem::current_path(drive.root());
        drive.restart();
        writeHostFile(drive.configHome() + "/quillmar/quillmar.ini",
                      c.sizeTimeSaved ? "[options]\nsize=1\n" : "");
        start(c.commandLine);
        if (!c.message.empty()) {
            EXPECT_TRUE(showing(c.message)) << c.commandLine << "\n" << screenDump();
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
