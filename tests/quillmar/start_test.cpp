// Where quillmar starts: the directory of its command line, on whatever drive it lies.

#include "quillmar_fixture.h"

#include "dosfs/drives.h"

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

} // namespace
