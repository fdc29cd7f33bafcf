// Directory listings in list boxes and dialogs over a temporary drive, showing what the
// DOS view shows.

#include "support.h"
#include "temp_drive.h"

#include "dosfs/drives.h"

#include <gtest/gtest.h>

namespace {

// Fills a temporary drive with files and directories, has list boxes and dialogs list it, and
// reads the lines back to compare them. The listings start from the DOS current drive and
// directory, which are shared state: chdir and DlgDirList change them, so later steps depend on
// where earlier ones left off. The last test leaves the directories aside and checks how a
// bordered list is drawn and scrolled.
class DirectoryListTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The mix is deliberate input for the listings: both letter cases, a name with a blank,
        // and two names, .hidden and [odd], that no expected listing contains. The second would
        // look like a directory in a list box.
        for (const char* name : {"b.txt", "A.TXT", "readme", ".hidden", "has blank.txt", "[odd]"})
            drive.writeFile(name, "x");
        // Makes SUB along with deeper, so the file written into SUB below has its directory.
        drive.makeDirectory("SUB/deeper");
        drive.makeDirectory("zed");
        drive.writeFile("SUB/inner.txt", "x");
    }
    // The box starts empty and is not visible; its lines are read by message, so nothing needs to
    // be drawn.
    HWND box(DWORD style) {
        return CreateWindow("listbox", nullptr, WS_CHILD | style, 0, 0, 80, 80, parent,
                            reinterpret_cast<HMENU>(412), nullptr, nullptr);
    }
    static std::vector<std::string> lines(HWND box) {
        std::vector<std::string> out;
        int n = int(SendMessage(box, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            // LB_GETTEXT is given no buffer size, so the buffer has to be longer than any name the
            // tests create.
            char text[300];
            SendMessage(box, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
            out.push_back(text);
        }
        return out;
    }

    // Members are built in this order, and createRecorder needs the driver to be there already.
    // They are destroyed in reverse, the drive last.
    TempDrive drive;
    drv::HeadlessDriver screen;
    HWND parent = createRecorder();
};

TEST_F(DirectoryListTest, LbDirListsFilesDirectoriesAndDrivesAsTheViewShowsThem) {
    // Without DDL_EXCLUSIVE the files are listed along with the kinds asked for; with it, just
    // those kinds. The root has no [..] line while SUB has one, and *.TXT also finds b.txt, as
    // case does not count.
    struct Case {
        const char* directory;
        UINT attributes;
        const char* pattern;
        std::vector<std::string> shown;
    } cases[] = {
        // A name with blanks is shown with U+2423 for each blank.
        {"C:\\",
         DDL_READWRITE,
         "*.*",
         {"A.TXT", "b.txt",
          "has\xE2\x90\xA3"
          "blank.txt",
          "readme"}},
        {"C:\\",
         DDL_READWRITE,
         "*.TXT",
         {"A.TXT", "b.txt",
          "has\xE2\x90\xA3"
          "blank.txt"}},
        {"C:\\", DDL_EXCLUSIVE | DDL_DIRECTORY, "*.*", {"[SUB]", "[zed]"}},
        {"C:\\SUB", DDL_EXCLUSIVE | DDL_DIRECTORY, "*.*", {"[..]", "[deeper]"}},
        {"C:\\SUB", DDL_READWRITE, "*.*", {"inner.txt"}},
        {"C:\\",
         DDL_EXCLUSIVE | DDL_DRIVES | DDL_DIRECTORY,
         "*.*",
         {"[-c-]", "[-d-]", "[SUB]", "[zed]"}},
        {"C:\\",
         DDL_DIRECTORY,
         "",
         {"A.TXT", "b.txt",
          "has\xE2\x90\xA3"
          "blank.txt",
          "readme", "[SUB]", "[zed]"}},
    };
    for (const Case& c : cases) {
        // The patterns name no directory, so the listing is of the current one. A failed change
        // would make the comparison meaningless, hence ASSERT.
        ASSERT_EQ(dos::chdir(c.directory), 0);
        // A new box for each case, as LB_DIR adds to the lines already there.
        HWND sorted = box(LBS_SORT);
        SendMessage(sorted, LB_DIR, c.attributes, reinterpret_cast<LPARAM>(c.pattern));
        EXPECT_EQ(lines(sorted), c.shown) << c.directory << " " << std::hex << c.attributes;
        DestroyWindow(sorted);
    }
}

TEST_F(DirectoryListTest, AnUnsortedBoxKeepsTheOrderOfTheListing) {
    HWND plain = box(0);
    // LB_DIR answers with the index of the last line added, not with a count: 7 for these 8 lines.
    EXPECT_EQ(
        SendMessage(plain, LB_DIR, DDL_DRIVES | DDL_DIRECTORY, reinterpret_cast<LPARAM>("*.*")), 7);
    // The listing goes by bare name with capitals first, so [SUB] comes between A.TXT and b.txt,
    // and the drives come last. A sorted box puts the bracketed lines after the files instead.
    EXPECT_EQ(lines(plain), (std::vector<std::string>{"A.TXT", "[SUB]", "b.txt",
                                                      "has\xE2\x90\xA3"
                                                      "blank.txt",
                                                      "readme", "[zed]", "[-c-]", "[-d-]"}));
}

TEST_F(DirectoryListTest, DlgDirListMakesTheListedDirectoryCurrentAndDlgDirSelectGivesPaths) {
    RegisterDialogResource(
        "OPEN",
        {WS_POPUP | WS_CAPTION,
         10,
         10,
         148,
         112,
         "Open ",
         "Helv",
         8,
         {{"static", "", 403, SS_LEFT, 40, 40, 100, 10},
          {"listbox", "", 404, WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_SORT, 4, 52, 70, 56}}});
    HWND dialog = CreateDialog(nullptr, "Open", parent, nullptr);
    ASSERT_NE(dialog, nullptr);
    HWND list = GetDlgItem(dialog, 404);
    // A writable array, because DlgDirList takes the directory off and leaves the pattern: SUB\*.*
    // comes back as *.*.
    char path[256] = "SUB\\*.*";
    EXPECT_TRUE(DlgDirList(dialog, path, 404, 403, 0xC010));
    EXPECT_STREQ(path, "*.*");
    EXPECT_EQ(dos::getcwd(), "C:\\SUB");
    char shown[64];
    GetDlgItemText(dialog, 403, shown, sizeof shown);
    EXPECT_STREQ(shown, "C:\\SUB");
    // Drives and directories are listed but not inner.txt, which also lies in SUB.
    EXPECT_EQ(lines(list), (std::vector<std::string>{"[-c-]", "[-d-]", "[..]", "[deeper]"}));

    struct Case {
        int index;
        const char* selected;
        BOOL directory;
    } cases[] = {{0, "c:", TRUE}, {2, "..\\", TRUE}, {3, "deeper\\", TRUE}};
    for (const Case& c : cases) {
        SendMessage(list, LB_SETCURSEL, c.index, 0);
        char buffer[256];
        EXPECT_EQ(DlgDirSelect(dialog, buffer, 404), c.directory);
        EXPECT_STREQ(buffer, c.selected);
    }

    // Relative to C:\SUB, where the first call left the current directory, so this leads to the
    // root.
    char parentPath[256] = "..\\*.*";
    EXPECT_TRUE(DlgDirList(dialog, parentPath, 404, 403, 0xC010));
    EXPECT_EQ(dos::getcwd(), "C:\\");
    char driveOnly[256] = "d:*.*";
    EXPECT_TRUE(DlgDirList(dialog, driveOnly, 404, 403, 0xC010));
    // Drives count from 0 for A, so 3 is D.
    EXPECT_EQ(dos::getdisk(), 3);
    char missing[256] = "C:\\NOWHERE\\*.*";
    EXPECT_FALSE(DlgDirList(dialog, missing, 404, 403, 0xC010));
    // The path that failed names C, yet the current drive must still be D.
    EXPECT_EQ(dos::getdisk(), 3); // nothing changed
    DestroyWindow(dialog);
}

TEST_F(DirectoryListTest, ABorderedListWithAScrollBarScrollsByItsArrows) {
    RegisterDialogResource(
        "LIST", {WS_POPUP | WS_CAPTION,
                 0,
                 0,
                 80,
                 48,
                 "List",
                 "Helv",
                 8,
                 {{"listbox", "", 404, WS_BORDER | WS_VSCROLL | LBS_NOTIFY, 0, 0, 60, 40}}});
    HWND dialog = CreateDialog(nullptr, "List", parent, nullptr);
    // The template has no WS_VISIBLE, and CreateDialog does not show such a dialog by itself.
    ShowWindow(dialog, SW_SHOW);
    HWND list = GetDlgItem(dialog, 404);
    for (int i = 0; i < 12; ++i)
        SendMessage(list, LB_ADDSTRING, 0,
                    reinterpret_cast<LPARAM>(("item " + std::to_string(i)).c_str()));
    screen.runUntilIdle();
    // 40 units are five rows: a border above and below leaves three for lines.
    EXPECT_EQ(joinRows(screen.screenText(), 1, 5), "│┌─────────────┐     │\n"
                                                   "││item 0      ▲│     │\n"
                                                   "││item 1      █│     │\n"
                                                   "││item 2      ▼│     │\n"
                                                   "│└─────────────┘     │\n");
    // The list is 60 / 4 = 15 columns wide and starts at column 1, after the dialog's frame. Its
    // right border is therefore at column 15 and the scroll bar at 14; row 4 is the last of the
    // three lines.
    screen.click(14, 4); // the down arrow
    screen.runUntilIdle();
    EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 1);
    // Scrolling must not count as choosing a line, though the click falls inside the list.
    EXPECT_TRUE(recorded().empty() || recorded().back().code != LBN_SELCHANGE);
}

} // namespace
