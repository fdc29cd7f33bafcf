// The display options and quillmar.ini.

#include "quillmar_fixture.h"

namespace {

class Options : public QuillmarTest {
  protected:
    void SetUp() override {
        drive.writeFile("WORK/a.txt", "12345");
        drive.makeDirectory("WORK/sub");
        drive.writeFile("b.txt", "x");
    }
    std::string settingsPath() const { return drive.configHome() + "/quillmar/quillmar.ini"; }
    // The two items have no mnemonic: they are chosen with the arrows.
    void choose(char32_t item) {
        screen->key('O', drv::ModAlt);
        if (item == U'f')
            screen->key(VK_DOWN);
        screen->key(VK_RETURN);
        idle();
    }
    bool checked(int command) const {
        return GetMenuState(GetMenu(state.mainWindow), command, MF_BYCOMMAND) & MF_CHECKED;
    }
    bool asked() const { return screenDump().find("Save Current Options?") != std::string::npos; }
};

TEST_F(Options, EachOptionMovesTheNoteColumnAndTheTabStop) {
    struct Case {
        const char* what;
        std::u32string items; // s: Size, Time; f: Fixed Font
        bool sizeTime, fixed;
        int noteColumn, tabSpacing;
    } cases[] = {
        {"size and time", U"s", true, false, 45, 30},
        {"fixed font", U"f", false, true, 16, 4},
        {"both", U"sf", true, true, 40, 4},
        {"both, font first", U"fs", true, true, 40, 4},
        {"size twice", U"ss", false, false, 16, 30},
        {"both, then the font off", U"sff", true, false, 45, 30},
    };
    for (const Case& c : cases) {
        start("C:\\WORK");
        for (char32_t item : c.items)
            choose(item);
        EXPECT_EQ(state.showSizeTime, c.sizeTime) << c.what;
        EXPECT_EQ(state.useFixedFont, c.fixed) << c.what;
        EXPECT_EQ(state.noteColumn, c.noteColumn) << c.what;
        EXPECT_EQ(state.tabSpacing, c.tabSpacing) << c.what;
        EXPECT_EQ(checked(CmdSizeTime), c.sizeTime) << c.what;
        EXPECT_EQ(checked(CmdFixedFont), c.fixed) << c.what;
        EXPECT_EQ(screen->caretColumn(), c.noteColumn) << c.what;
        EXPECT_TRUE(state.optionsChanged) << c.what;
    }
}

TEST_F(Options, SizeAndTimeRebuildTheListingOnlyWhenItLacksThem) {
    start("C:\\WORK");
    screen->text("kept");
    choose(U's');
    // The notes were saved, and the listing built again with the columns.
    EXPECT_EQ(drive.readFile("WORK/QUILLMAR.DAT").substr(0, 11), notePair("a.txt", "kept"));
    EXPECT_NE(listing()[0].find("\t      5\t"), std::string::npos) << listing()[0];
    EXPECT_EQ(notes()[0], "kept");
    drive.writeFile("WORK/new.txt", "");
    choose(U's');
    choose(U's');
    EXPECT_EQ(state.entryCount, 4u) << "off and on again rebuilds nothing";
}

TEST_F(Options, TheSettingsFileIsWrittenOnlyAfterAChangeAndAYes) {
    writeHostFile(settingsPath(), "; mine\n[options]\nsize=0\nfont=0\n");
    struct Case {
        const char* what;
        std::u32string items;
        char32_t answer; // 0: no question expected
        const char* file;
    } cases[] = {
        {"no change: no question, no write", U"", 0, "; mine\n[options]\nsize=0\nfont=0\n"},
        {"a change answered No", U"f", U'n', "; mine\n[options]\nsize=0\nfont=0\n"},
        {"a change answered Yes", U"f", U'y', "; mine\n[options]\nsize=0\nfont=1\n"},
        {"twice switched still asks", U"ff", U'y', "; mine\n[options]\nsize=0\nfont=0\n"},
    };
    for (const Case& c : cases) {
        writeHostFile(settingsPath(), "; mine\n[options]\nsize=0\nfont=0\n");
        start();
        for (char32_t item : c.items)
            choose(item);
        screen->key(VK_F4, drv::ModAlt);
        idle();
        EXPECT_EQ(asked(), c.answer != 0) << c.what;
        if (c.answer)
            screen->character(c.answer);
        idle();
        EXPECT_TRUE(screen->programEnded()) << c.what;
        EXPECT_EQ(readHostFile(settingsPath()), c.file) << c.what;
    }
}

TEST_F(Options, BothOptionsFromTheFileApplyAtStartUp) {
    writeHostFile(settingsPath(), "[options]\nsize=1\nfont=1\n");
    start("C:\\WORK");
    EXPECT_TRUE(state.showSizeTime);
    EXPECT_TRUE(state.useFixedFont);
    EXPECT_TRUE(state.listingHasSizeTime);
    EXPECT_EQ(state.noteColumn, 40);
    EXPECT_EQ(state.tabSpacing, 4);
    EXPECT_TRUE(checked(CmdSizeTime));
    EXPECT_TRUE(checked(CmdFixedFont));
    EXPECT_FALSE(state.optionsChanged);
    EXPECT_EQ(screen->busyTimes(), 1); // the listing was built once, with the columns
    screen->key(VK_F4, drv::ModAlt);
    idle();
    EXPECT_FALSE(asked());
}

} // namespace
