// The Directory dialog: typed paths, wildcards, clicks, "[..]", drives, Cancel.

#include "quillmar_fixture.h"

#include "dosfs/drives.h"

namespace {

// Works the Directory dialog as a user would, by typing into its entry and clicking in its list,
// and compares the entry, the list, the process's current directory and the main window's heading.
// SetUp builds directories on two drives, so that moves down, up and across drives can be tried.
// Browsing changes the current directory at once, while the main window's listing changes only
// when the dialog is accepted, and Cancel has to bring the two together again.
class DirectoryDialog : public QuillmarTest {
  protected:
    void SetUp() override {
        drive.writeFile("WORK/a.txt", "x");
        drive.writeFile("WORK/SUB/inner.txt", "x");
        drive.makeDirectory("WORK/SUB/DEEP");
        drive.makeDirectory("OTHER");
        writeHostFile(drive.rootD() + "/d.txt", "x");
        start("C:\\WORK");
    }
    void open() {
        screen->key('F', drv::ModAlt);
        screen->character(U'd');
        idle();
    }
    // Takes whatever window is active, so the helpers built on it work only while the dialog is
    // open with no message box over it.
    HWND dialog() const { return GetActiveWindow(); }
    std::string entry() const {
        char text[512];
        GetDlgItemText(dialog(), 401, text, sizeof text);
        return text;
    }
    std::vector<std::string> listed() const {
        std::vector<std::string> lines;
        HWND list = GetDlgItem(dialog(), 404);
        for (LRESULT i = 0; i < SendMessage(list, LB_GETCOUNT, 0, 0); ++i) {
            char line[512];
            SendMessage(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(line));
            lines.emplace_back(line);
        }
        return lines;
    }
    // Clicks the list's line `index` (inside its border).
    void clickLine(int index, bool twice = false) {
        // Turns the list's client corner into a character cell. Adding 8 before dividing by 16
        // picks the first row whose centre is inside: a top edge at y 32 gives row 2, one at y 41
        // gives row 3.
        POINT first{0, 0};
        ClientToScreen(GetDlgItem(dialog(), 404), &first);
        // A window covers the cells whose centre lies inside it.
        int column = first.x / 8 + 1, row = (first.y + 8) / 16 + index;
        // Without this pause, two calls in a row on the same line could be taken for one
        // double-click.
        screen->advanceTime(1000);
        if (twice)
            screen->doubleClick(column, row);
        else
            screen->click(column, row);
        idle();
    }
    bool showing(const std::string& text) const {
        return screenDump().find(text) != std::string::npos;
    }
    // Adds to what the entry holds, so callers press Backspace first to remove the selected
    // pattern.
    void type(const std::string& text) {
        screen->text(text);
        screen->key(VK_RETURN);
        idle();
    }
};

TEST_F(DirectoryDialog, OpensOnTheShownDirectoryWithThePatternSelected) {
    open();
    ASSERT_TRUE(showing("Open")) << screenDump();
    EXPECT_EQ(entry(), "*.*");
    // Sorted by the system's collation, in which "-" comes before ".".
    EXPECT_EQ(listed(), (std::vector<std::string>{"[-c-]", "[-d-]", "[..]", "[SUB]"}));
    char shown[256];
    GetDlgItemText(dialog(), 403, shown, sizeof shown);
    EXPECT_STREQ(shown, "C:\\WORK");
}

TEST_F(DirectoryDialog, TypedEntries) {
    struct Case {
        const char* typed;
        const char* shown; // the directory listed afterwards
        const char* pattern;
    } cases[] = {
        {"C:\\OTHER", "C:\\OTHER", ""},
        {"sub", "C:\\WORK\\SUB", ""},
        {"SUB\\deep\\", "C:\\WORK\\SUB\\DEEP", ""},
        {"*.txt", "C:\\WORK", "*.txt"}, // a pattern alone keeps the directory
        {"..\\*.*", "C:\\", "*.*"},
        // A directory on another drive makes that drive current.
        {"d:", "D:\\", ""},
        {"D:\\", "D:\\", ""},
    };
    for (const Case& c : cases) {
        // Starts afresh for each case, since the relative entries are meant from C:\WORK and the
        // case before has changed the directory.
        start("C:\\WORK");
        open();
        screen->key(VK_BACK); // the selected pattern goes
        type(c.typed);
        EXPECT_FALSE(showing("Directories:")) << c.typed << "\n" << screenDump();
        EXPECT_EQ(dos::getcwd(), c.shown) << c.typed;
        EXPECT_TRUE(showing(std::string("Current directory=> ") + c.shown + " ")) << c.typed << "\n"
                                                                                  << screenDump();
        // The pattern shows only in the dialog, so it is opened again to see what was kept.
        open();
        EXPECT_EQ(entry(), c.pattern) << c.typed;
        screen->key(VK_ESCAPE);
        idle();
    }
}

TEST_F(DirectoryDialog, ADirectoryThatCannotBeListedIsNamedWithTheReason) {
    struct Case {
        std::string typed, message;
    } cases[] = {
        {"C:\\nowhere", "Cannot list C:\\nowhere:"},
        {"X:\\ANY", "Cannot list X:\\ANY:"},
    };
    for (const Case& c : cases) {
        start("C:\\WORK");
        open();
        screen->key(VK_BACK);
        type(c.typed);
        EXPECT_TRUE(showing(c.message)) << c.typed << "\n" << screenDump();
        screen->key(VK_RETURN);
        // The message is closed before the current directory is checked, which must not have moved
        // to the refused path.
        idle();
        // The listing is the one that was shown.
        EXPECT_EQ(dos::getcwd(), "C:\\WORK") << c.typed;
    }
    // A host path on no drive is no DOS path: the dialog says so and stays.
    start("C:\\WORK");
    open();
    screen->key(VK_BACK);
    type("/proc/self");
    EXPECT_TRUE(showing("/proc/self lies on no drive.")) << screenDump();
    screen->key(VK_RETURN);
    idle();
    EXPECT_TRUE(showing("Directories:")) << screenDump();
}

TEST_F(DirectoryDialog, AnEmptyEntryIsRefused) {
    open();
    screen->key(VK_BACK);
    screen->key(VK_RETURN);
    idle();
    EXPECT_TRUE(showing("No filename specified.")) << screenDump();
    screen->key(VK_RETURN);
    idle();
    EXPECT_TRUE(showing("Directories:"));
}

TEST_F(DirectoryDialog, ClicksCopyAndDoubleClicksDescend) {
    open();
    clickLine(3); // [SUB]
    EXPECT_EQ(entry(), "SUB\\*.*");
    clickLine(3, true);
    EXPECT_EQ(state.currentDir.view(), "SUB\\");
    EXPECT_EQ(entry(), "*.*");
    EXPECT_EQ(listed(), (std::vector<std::string>{"[-c-]", "[-d-]", "[..]", "[DEEP]"}));
    clickLine(2, true); // [..]
    // Going up from SUB takes the name off again, leaving an empty path and not "SUB\..\".
    EXPECT_EQ(state.currentDir.view(), "");
    EXPECT_EQ(dos::getcwd(), "C:\\WORK");
    clickLine(1); // [-d-]
    EXPECT_EQ(entry(), "d:*.*");
    clickLine(1, true);
    EXPECT_EQ(state.currentDir.view(), "d:");
    EXPECT_EQ(dos::getcwd(), "D:\\");
    // The root of a drive has no parent, so [..] is missing from the list.
    EXPECT_EQ(listed(), (std::vector<std::string>{"[-c-]", "[-d-]"}));
    screen->key(VK_RETURN);
    idle();
    EXPECT_TRUE(showing("Current directory=> D:\\ ")) << screenDump();
}

TEST_F(DirectoryDialog, NamesAsLongAsTheHostAllowsAreNeverCut) {
    std::string longName(250, 'L');
    drive.makeDirectory("WORK/" + longName);
    start("C:\\WORK");
    open();
    clickLine(3); // the long name sorts before SUB
    EXPECT_EQ(entry(), longName + "\\*.*");
    screen->key(VK_RETURN);
    idle();
    EXPECT_EQ(dos::getcwd(), "C:\\WORK\\" + longName);
    // A typed path far longer than DOS's 128 bytes.
    std::string deep = "C:\\WORK\\" + longName + "\\..\\" + longName + "\\..\\SUB\\DEEP";
    // The path typed next has 8 + 250 + 4 + 250 + 4 + 8 = 524 characters. It is absolute, as the
    // current directory is now the one with the long name.
    open();
    screen->key(VK_BACK);
    type(deep);
    EXPECT_EQ(dos::getcwd(), "C:\\WORK\\SUB\\DEEP");
}

TEST_F(DirectoryDialog, CancelAfterBrowsingReturnsToTheShownDirectory) {
    screen->text("stays here");
    open();
    screen->key(VK_BACK);
    // Text left unaccepted in the entry, which neither the browsing nor Cancel may act on.
    screen->text("..\\OTHER");
    idle();
    clickLine(3, true); // browse into SUB
    EXPECT_EQ(dos::getcwd(), "C:\\WORK\\SUB");
    screen->key(VK_ESCAPE);
    idle();
    EXPECT_EQ(dos::getcwd(), "C:\\WORK");
    // Goes on in the same note, so the saved text shows that the field survived the dialog.
    screen->text(" again");
    hangUp();
    std::string saved = notePair("a.txt", "stays here again");
    EXPECT_EQ(drive.readFile("WORK/QUILLMAR.DAT").substr(0, saved.size()), saved);
    // Browsing through a directory must not write a note file there.
    EXPECT_FALSE(drive.exists("WORK/SUB/QUILLMAR.DAT"));
}

TEST(AppendBackslash, AddsOneOnlyWhereANameCanFollow) {
    struct Case {
        const char* path;
        const char* made;
    } cases[] = {
        {"C:\\WORK", "C:\\WORK\\"}, {"C:", "C:\\"},         {"sub", "sub\\"},
        {"C:\\", "C:\\"},           {"SUB\\", "SUB\\"},     {"", ""},
        {"*.txt", "*.txt"},         {"..\\*.*", "..\\*.*"}, {"C:\\a?", "C:\\a?"},
    };
    // Nothing is added to an empty path, to one that already ends in a backslash or to one with a
    // wildcard. "C:" does get one, which turns the drive into its root.
    for (const Case& c : cases)
        EXPECT_EQ(AppendBackslash(c.path).view(), c.made) << c.path;
}

} // namespace
