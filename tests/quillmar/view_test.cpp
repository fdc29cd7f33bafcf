// View: the command line for each kind of file, started through WinExec.

#include "quillmar_fixture.h"

#include "outside_programs.h"

#include <filesystem>

namespace {

using Words = std::vector<std::string>;

class View : public QuillmarTest {
  protected:
    void SetUp() override {
        for (const char* name : {"NOTEPAD", "PBRUSH", "WRITE", "PKZIP", "ARJ", "LHA", "CUSTOM"})
            programs.add(name);
    }
    void useExtensions(const std::string& section) {
        writeHostFile(drive.configHome() + "/quillmar/win.ini",
                      "[drives]\nC=" + drive.root() + "\n" + section);
        drive.restart();
    }
    void viewLine(int index) {
        state.currentIndex = index;
        SyncEditPosition();
        screen->key('V', drv::ModAlt);
        idle();
    }
    bool showing(const std::string& text) const {
        return screenDump().find(text) != std::string::npos;
    }
    StandIns programs;
};

TEST_F(View, EachKindStartsItsProgramWithTheFilesPath) {
    useExtensions("[extensions]\nbmp=CUSTOM ^.bmp\ntxt=NOTEPAD\n");
    struct Case {
        const char* name;
        const char* program;
        const char* option; // before the file, or null
        const char* hostName;
    } cases[] = {
        {"readme", "NOTEPAD", nullptr, "readme"},      // passed as "readme."
        {"UP.BMP", "NOTEPAD", nullptr, "UP.BMP"},      // the tests are case-sensitive
        {"pic.bmp", "CUSTOM", nullptr, "pic.bmp"},     // the association's first word only
        {"a.pcx.txt", "PBRUSH", nullptr, "a.pcx.txt"}, // found anywhere in the name
        {"b.wri", "WRITE", nullptr, "b.wri"},          // a missing key: the default
        {"b.zip", "PKZIP", "-vb", "b.zip"},
        {"c.arj", "ARJ", "l", "c.arj"},
        {"d.lzh", "LHA", "l", "d.lzh"},
        {"x.zip.bmp", "CUSTOM", nullptr, "x.zip.bmp"}, // the first kind of the table wins
        {"it's;$(x)", "NOTEPAD", nullptr, "it's;$(x)"},
        // Blanks are shown as U+2423; the program gets the real name, as one argument.
        {"My\xE2\x90\xA3"
         "Notes.txt",
         "NOTEPAD", nullptr, "My Notes.txt"},
    };
    for (const Case& c : cases)
        drive.writeFile(std::string("DOCS/") + c.hostName, "x");
    start("C:\\DOCS");
    for (const Case& c : cases) {
        int index = 0;
        while (index < int(state.entryCount) && EntryName(index).view() != c.name)
            ++index;
        ASSERT_LT(index, int(state.entryCount)) << c.name << " is not listed";
        viewLine(index);
        Words expected{drive.path(std::string("DOCS/") + c.hostName)};
        if (c.option)
            expected.insert(expected.begin(), c.option);
        EXPECT_EQ(programs.arguments(c.program), expected) << c.name;
        std::filesystem::remove(programs.dir() + "/" + c.program + ".args");
    }
    EXPECT_EQ(state.currentDir.view(), "C:\\DOCS");
}

TEST_F(View, ADirectoryWithABlankInItsNameStaysOneArgument) {
    drive.writeFile("My Documents/notes.txt", "x");
    start(drive.path("My Documents"));
    viewLine(0);
    EXPECT_EQ(programs.arguments("NOTEPAD"), Words{drive.path("My Documents/notes.txt")});
}

TEST_F(View, AnEmptyAssociationLeavesTheLineStartingWithTheBlank) {
    // " C:\readme." names no program: nothing runs and nothing is reported.
    useExtensions("[extensions]\ntxt=\n");
    drive.writeFile("readme", "x");
    start();
    viewLine(0);
    EXPECT_FALSE(programs.ran("NOTEPAD"));
    EXPECT_FALSE(showing("Error")) << screenDump();
}

TEST_F(View, InTheRootThePathHasOneBackslash) {
    drive.writeFile("notes.txt", "x");
    start();
    viewLine(0);
    EXPECT_EQ(programs.arguments("NOTEPAD"), Words{drive.path("notes.txt")});
    EXPECT_EQ(ViewCommandLine(state.currentDir, EntryName(0)).view(), "NOTEPAD C:\\notes.txt");
}

TEST_F(View, ACommandLineThatDoesNotFitStartsNothing) {
    // A program name of 78 characters and a directory of some 4000: together more than the
    // command line holds, although the file itself can be listed.
    std::string program = "P" + std::string(77, 'p');
    programs.add(program);
    useExtensions("[extensions]\ntxt=" + program + "\n");
    std::string dir = "DEEP", dos = "C:\\DEEP";
    for (int i = 0; i < 16; ++i) {
        std::string name(250, char('a' + i));
        dir += "/" + name;
        dos += "\\" + name;
    }
    drive.writeFile(dir + "/" + std::string(26, 'f') + ".txt", "x");
    start(dos);
    ASSERT_EQ(state.entryCount, 2u) << "the file and [..]";
    viewLine(0);
    EXPECT_TRUE(showing("Command line too long.")) << screenDump();
    screen->key(VK_RETURN);
    idle();
    EXPECT_FALSE(programs.ran(program));
}

TEST_F(View, DirectoriesAreNotFiles) {
    drive.makeDirectory("DOCS/sub");
    start("C:\\DOCS");
    state.currentDir = "C:\\ELSEWHERE";
    viewLine(1); // [..], [sub]
    EXPECT_TRUE(showing("Not a file.")) << screenDump();
    EXPECT_EQ(state.currentDir.view(), "C:\\DOCS"); // refreshed all the same
    screen->key(VK_RETURN);
    viewLine(0);
    EXPECT_TRUE(showing("Not a file.")) << screenDump();
    screen->key(VK_RETURN);
    idle();
    EXPECT_FALSE(programs.ran("NOTEPAD"));
}

} // namespace
