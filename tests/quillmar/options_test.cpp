// The display options and quillmar.ini.

#include "quillmar_fixture.h"

#include "dosfs/host_io.h"

#include <cerrno>
#include <cstdlib>

namespace {

// WORK holds a five-byte file and a directory, enough for a listing with and without a size
// column.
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
        // Alt+O opens the menu on its first item, Size and Time; one Down reaches Fixed Font. Each
        // item is a switch, so choosing it twice undoes it.
        screen->key('O', drv::ModAlt);
        if (item == U'f')
            screen->key(VK_DOWN);
        screen->key(VK_RETURN);
        idle();
    }
    bool checked(int command) const {
        return GetMenuState(GetMenu(state.mainWindow), command, MF_BYCOMMAND) & MF_CHECKED;
    }
    bool asked() const { return showing("Save Current Options?"); }
    bool showing(const std::string& text) const {
        return screenDump().find(text) != std::string::npos;
    }
};

TEST_F(Options, EachOptionMovesTheNoteColumnAndTheTabStop) {
    struct Case {
        const char* what;
        std::u32string items; // s: Size, Time; f: Fixed Font
        bool sizeTime, fixed;
        int noteColumn, tabSpacing;
        // The list box's width in cells: two before the note column, the gap of the name view;
        // one before it where the system font's time runs to the 44th cell.
        int boxCells;
    } cases[] = {
        {"names only", U"", false, false, 16, 30, 14},
        {"size and time", U"s", true, false, 45, 30, 44},
        {"fixed font", U"f", false, true, 16, 4, 14},
        {"both", U"sf", true, true, 40, 4, 38},
        {"both, font first", U"fs", true, true, 40, 4, 38},
        {"size twice", U"ss", false, false, 16, 30, 14},
        {"both, then the font off", U"sff", true, false, 45, 30, 44},
    };
    for (const Case& c : cases) {
        // The items are switches, so the expected values hold only if each start begins with both
        // options off. No case answers a save question with Yes, so none leaves a setting for the
        // next.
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
        RECT box;
        GetWindowRect(state.listBox, &box);
        // A cell is 8 pixels wide. With names only the box takes 14 cells and the notes begin at
        // column 16; with size and time in the system font it takes 44, before column 45.
        EXPECT_EQ((box.right - box.left) / 8, c.boxCells) << c.what;
        // The flag records that an option was switched, not that it differs now: "ss" ends as it
        // began and still counts as changed.
        EXPECT_EQ(state.optionsChanged, !c.items.empty()) << c.what;
    }
}

TEST_F(Options, SizeAndTimeRebuildTheListingOnlyWhenItLacksThem) {
    start("C:\\WORK");
    // Typed on the first entry, a.txt, and not yet saved when the option is switched. The pair on
    // disk is then 11 bytes: the name and its zero make 6, the note and its zero 5.
    screen->text("kept");
    choose(U's');
    // The notes were saved, and the listing built again with the columns.
    EXPECT_EQ(drive.readFile("WORK/QUILLMAR.DAT").substr(0, 11), notePair("a.txt", "kept"));
    EXPECT_NE(listing()[0].find("\t      5\t"), std::string::npos) << listing()[0];
    EXPECT_EQ(notes()[0], "kept");
    // A file the program has not seen tells whether the listing is built again: a rebuild would
    // pick it up and count 5 entries instead of 4.
    drive.writeFile("WORK/new.txt", "");
    // The first choice hides the columns, the second shows them again from the listing that
    // already has them.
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
        // Written afresh for every case, since an earlier Yes has changed it. The comment line at
        // its top must come through a save, with only the option's value replaced.
        writeHostFile(settingsPath(), "; mine\n[options]\nsize=0\nfont=0\n");
        start();
        for (char32_t item : c.items)
            choose(item);
        screen->key(VK_F4, drv::ModAlt);
        idle();
        // The question depends on a change alone: "ff" asks although the font is back at 0, and
        // its Yes writes 0 again.
        EXPECT_EQ(asked(), c.answer != 0) << c.what;
        if (c.answer)
            screen->character(c.answer);
        idle();
        EXPECT_TRUE(screen->programEnded()) << c.what;
        EXPECT_EQ(readHostFile(settingsPath()), c.file) << c.what;
    }
}

// On a first run there is no system directory yet: saving makes it. Options that could not
// be saved are told, before the window goes.
TEST_F(Options, ASaveMakesTheSystemDirectoryOrSaysWhyNothingWasSaved) {
    // The first case makes missing directories, the others fail at one step of the save: making
    // the directory, or renaming the finished file into place.
    struct Case {
        const char* what;
        std::string configHome;
        hostio::Fault fault; // none where nth is 0
        std::string told;    // "": saved
    } cases[] = {
        {"a first run", drive.path("new/config"), {hostio::Op::Open, 0, 0, false}, ""},
        {"the system directory cannot be made",
         drive.path("denied"),
         {hostio::Op::Mkdir, 1, EACCES, false},
         drive.path("denied") + ": Permission denied"},
        {"the file cannot be put in place",
         drive.configHome(),
         {hostio::Op::Rename, 1, EIO, false},
         "Input/output error"},
    };
    for (const Case& c : cases) {
        start();
        choose(U'f');
        // Changed only after the start, so the program has read its options from the usual place
        // and the save alone goes to the new one. The save therefore has to look the directory up
        // when it runs.
        setenv("XDG_CONFIG_HOME", c.configHome.c_str(), 1);
        screen->key(VK_F4, drv::ModAlt);
        idle();
        ASSERT_TRUE(asked()) << c.what;
        // Armed once the question is up, so the nth call is counted from the save itself and not
        // from the start or the menu.
        if (c.fault.nth)
            hostio::armFault(c.fault);
        screen->character(U'y');
        idle();
        // Cleared before the checks read files, so that a fault the save never reached cannot
        // strike there or in the next case.
        hostio::clearFaults();
        if (c.told.empty()) {
            EXPECT_EQ(readHostFile(c.configHome + "/quillmar/quillmar.ini"),
                      "[options]\nsize=0\nfont=1\n")
                << c.what;
        } else {
            EXPECT_TRUE(showing("The options could not be saved:")) << c.what << "\n"
                                                                    << screenDump();
            EXPECT_TRUE(showing(c.told)) << c.what << "\n" << screenDump();
            // The message holds the program open until Return is pressed; only then may it end.
            EXPECT_FALSE(screen->programEnded()) << c.what;
            screen->key(VK_RETURN);
            idle();
        }
        EXPECT_TRUE(screen->programEnded()) << c.what;
        // Without this the second case would start from the first one's file, where font is 1, and
        // choosing the item would switch the font off.
        setenv("XDG_CONFIG_HOME", drive.configHome().c_str(), 1);
    }
}

TEST_F(Options, BothOptionsFromTheFileApplyAtStartUp) {
    writeHostFile(settingsPath(), "[options]\nsize=1\nfont=1\n");
    start("C:\\WORK");
    EXPECT_TRUE(state.showSizeTime);
    EXPECT_TRUE(state.useFixedFont);
    // Kept apart from showSizeTime, which says what is shown; this says what the listing was built
    // with.
    EXPECT_TRUE(state.listingHasSizeTime);
    EXPECT_EQ(state.noteColumn, 40);
    EXPECT_EQ(state.tabSpacing, 4);
    EXPECT_TRUE(checked(CmdSizeTime));
    EXPECT_TRUE(checked(CmdFixedFont));
    // Options read from the file are not a change, so closing asks nothing.
    EXPECT_FALSE(state.optionsChanged);
    EXPECT_EQ(screen->busyTimes(), 1); // the listing was built once, with the columns
    screen->key(VK_F4, drv::ModAlt);
    idle();
    EXPECT_FALSE(asked());
}

} // namespace
