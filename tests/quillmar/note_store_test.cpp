// The Listing, QUILLMAR.DAT and the FOLDERLY import, seen through the running program.

#include "quillmar_fixture.h"

#include "common/text.h"
#include "dosfs/host_io.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#include <utime.h>

namespace fs = std::filesystem;

namespace {

// Builds one fixed-width record: 8 characters of name, a blank, 3 of extension, a blank, 26 left
// empty, two blanks, 38 of note and CR LF. The precisions cut what is too long and the widths pad
// what is short, so ASCII fields give 81 bytes, well inside the buffer.
std::string folderlyLine(const char* name, const char* extension, const char* note) {
    char line[128];
    std::snprintf(line, sizeof line, "%-8.8s %-3.3s %-26.26s  %-38.38s\r\n", name, extension, "",
                  note);
    return line;
}

TEST_F(QuillmarTest, ListsFilesThenDirectoriesEachInTheCollation) {
    // Created out of order and in mixed case, so the order expected below can only come from the
    // program's own sorting.
    for (const char* file : {"b.txt", "A.TXT", "_under", "Zed", "1st"})
        drive.writeFile(std::string("WORK/") + file, "x");
    for (const char* dir : {"src", "Docs", "_lib"})
        drive.makeDirectory(std::string("WORK/") + dir);
    start("C:\\WORK");
    // Digits come first, then letters whatever their case, then '_'. The same order holds inside
    // the brackets, with [..] ahead of the other directories. File names are padded to 15
    // characters; directory names are not.
    EXPECT_EQ(listing(),
              (std::vector<std::string>{"1st            ", "A.TXT          ", "b.txt          ",
                                        "Zed            ", "_under         ", "[..]", "[Docs]",
                                        "[src]", "[_lib]"}));
    // The nine counts the lines of the Listing, not just files: five files, [..] and three
    // directories.
    EXPECT_EQ(row(2).find("Current directory=> C:\\WORK    9 files") != std::string::npos, true)
        << row(2);
    // Row 4 is the first row of the list box; the tests below count their rows from there.
    EXPECT_EQ(row(4).substr(0, 16), "1st             ");
}

// Names that differ only past their first byte, by bytes that sort below the letters, and
// names beginning with '_' that fall after the letters, in both groups.
TEST_F(QuillmarTest, ListsInTheCollationByteByByteAfterTheFirst) {
    struct Case {
        std::vector<std::string> files, directories, listed;
    };
    // The results are those of comparing in upper case: '_' (0x5F) then falls after 'B' (0x42), so
    // "ab" precedes "a_b". For directories the closing bracket takes part: "[X1]" comes before
    // "[x]" because '1' (0x31) is below ']' (0x5D), while the file "readme", with no bracket,
    // precedes the longer "readme.1".
    const Case cases[] = {
        {{"ab", "a_b", "a.b", "a-b"}, {}, {"a-b", "a.b", "ab", "a_b", "[..]"}},
        {{"readme", "README.TXT", "readme.1", "read-me"},
         {},
         {"read-me", "readme", "readme.1", "README.TXT", "[..]"}},
        {{}, {"x", "x-y", "X1", "_d", "x.y"}, {"[..]", "[x-y]", "[x.y]", "[X1]", "[x]", "[_d]"}},
        {{"_file", "zz"}, {"_dir", "aa"}, {"zz", "_file", "[..]", "[aa]", "[_dir]"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A directory of its own for each case (CASE1, CASE2 and so on) keeps the files of earlier
        // cases out of the listing.
        std::string dir = "CASE" + std::to_string(++n);
        drive.makeDirectory(dir);
        for (const std::string& file : c.files)
            drive.writeFile(dir + "/" + file, "x");
        for (const std::string& sub : c.directories)
            drive.makeDirectory(dir + "/" + sub);
        start("C:\\" + dir);
        std::vector<std::string> names;
        // Compares the bare entry names, so the padding of the displayed lines plays no part.
        for (DWORD i = 0; i < state.entryCount; ++i)
            names.emplace_back(EntryName(static_cast<int>(i)).view());
        EXPECT_EQ(names, c.listed) << dir;
        hangUp();
    }
}

// The sizes and times the listing shows are those of the files' status, links followed.
TEST_F(QuillmarTest, SizesAndTimesAreThoseOfTheFilesStatus) {
    struct Case {
        const char* name;
        std::size_t size;
        time_t written;
    };
    const Case cases[] = {
        {"empty", 0, 0},
        {"big.bin", 1234567, 1700000000},
        {"old.txt", 7, 315532800},
        {"unreadable", 99, 1000000000},
    };
    setenv("TZ", "UTC", 1);
    for (const Case& c : cases) {
        drive.writeFile(c.name, std::string(c.size, 'x'));
        utimbuf times{c.written, c.written};
        utime(drive.path(c.name).c_str(), &times);
    }
    // Mode 0 forbids opening the file, but stat needs only access to its directory, so the size
    // and time must still be shown. A listing that opened files to measure them would fail here.
    chmod(drive.path("unreadable").c_str(), 0);
    // The link has to show the 1234567 bytes of big.bin and not its own length; the loop below
    // uses stat, which follows links, for the expected values.
    fs::create_symlink(drive.path("big.bin"), drive.path("link"));
    // Must be written before start, since the size and time columns are wanted from the first
    // listing on.
    writeHostFile(drive.configHome() + "/quillmar/quillmar.ini", "[options]\nsize=1\n");
    start();
    ASSERT_TRUE(state.listingHasSizeTime);
    for (DWORD i = 0; i < state.entryCount; ++i) {
        std::string name(EntryName(static_cast<int>(i)).view());
        struct stat status;
        ASSERT_EQ(stat(drive.path(name).c_str(), &status), 0) << name;
        // The expected line is made by the program's own formatter from a fresh stat, so this
        // checks where the numbers come from; the layout itself is checked literally in the next
        // test.
        EXPECT_EQ(ListingLine(static_cast<int>(i)).view(),
                  SizeTimeLine(name, static_cast<std::uint64_t>(status.st_size),
                               DateTimeText(status.st_mtime))
                      .view())
            << name;
    }
    // Four files and the link. The root has no parent, so there is no [..] line.
    EXPECT_EQ(state.entryCount, 5u);
    hangUp();
    chmod(drive.path("unreadable").c_str(), 0644);
}

// Reaches the size and time columns in two ways: first by the flag in the program state, with the
// driver and WinMain set up by hand, then by the setting in quillmar.ini through the usual start.
TEST_F(QuillmarTest, ShowsSizesAndTimesWhenAsked) {
    drive.writeFile("report.txt", std::string(12345, 'r'));
    utimbuf times{668164053, 668164053}; // 5 March 1991, 09:07:33 UTC
    setenv("TZ", "UTC", 1);
    utime(drive.path("report.txt").c_str(), &times);
    drive.makeDirectory("sub");
    screen.reset();
    ResetProgramState();
    // Set after the reset, so that the reset cannot undo it, and before WinMain runs, because the
    // first listing already depends on it.
    state.showSizeTime = TRUE;
    screen = std::make_unique<drv::HeadlessDriver>(drv::Size{80, 25});
    screen->run([] {
        // WinMain takes a writable char*, so the empty command line is an array and not a literal.
        // Empty means that the root is listed.
        char commandLine[] = "";
        return WinMain(reinterpret_cast<HINSTANCE>(1), nullptr, commandLine, SW_SHOWNORMAL);
    });
    // The Listing separates its columns by tabs: the name padded to 15, the size right-aligned in
    // 7, then the date and time. The directory has neither a size nor a time.
    EXPECT_EQ(listing(),
              (std::vector<std::string>{"report.txt     \t  12345\t03/05/91 09:07", "[sub]"}));
    EXPECT_TRUE(state.listingHasSizeTime);
    hangUp();

    // On the screen the time is whole, and an accented name keeps the columns in place:
    // they are counted in cells.
    drive.writeFile("\xC3\xA9t\xC3\xA9.txt", std::string(12345, 'e'));
    utime(drive.path("\xC3\xA9t\xC3\xA9.txt").c_str(), &times);
    writeHostFile(drive.configHome() + "/quillmar/quillmar.ini", "[options]\nsize=1\n");
    start();
    EXPECT_EQ(row(4).substr(0, 44), "report.txt              12345 03/05/91 09:07") << screenDump();
    // 46 bytes here are the same 44 cells as in the row above: each of the two accented letters
    // takes two bytes in UTF-8 but one cell. Padding counted in bytes would move the size two
    // cells to the left.
    EXPECT_EQ(row(5).substr(0, 46), "\xC3\xA9t\xC3\xA9.txt                 12345 03/05/91 09:07")
        << screenDump();
}

// A name too long for its column is cut in its middle on the screen, its start and its end
// shown, so the size and the time keep their columns, a wide size fits, and two names that
// begin alike stay apart. The Listing and the note file keep the whole name.
TEST_F(QuillmarTest, LongNamesAreCutInTheMiddleAndTheColumnsStay) {
    const std::string longName = "abcdefghijklmnopqrstuvwxyz0123.txt"; // 34 characters
    const struct {
        std::string name;
        std::uintmax_t size;
    } files[] = {{longName, 5},
                 {"big.bin", 123456789},
                 {"changelog.Debian.amd64.gz", 0},
                 {"changelog.Debian.gz", 0},
                 {"Program Files Backup.txt", 5}};
    setenv("TZ", "UTC", 1);
    utimbuf times{668164053, 668164053}; // 5 March 1991, 09:07:33 UTC
    for (const auto& file : files) {
        drive.writeFile(file.name, "");
        fs::resize_file(drive.path(file.name), file.size); // sparse: no disk used
        // After the resize, because changing a file's size also sets its modification time.
        utime(drive.path(file.name).c_str(), &times);
    }
    // How the widths add up: with 44 cells the name has 21, so the long name shows 9 characters,
    // the ellipsis and 11 more, and "changelog.Debian.gz" with 19 stays whole. The fixed font
    // leaves 15 cells (6, the ellipsis, 8), and names alone get 14 (5, the ellipsis, 8).
    struct Case {
        const char* what;
        const char* options;
        std::size_t cells; // of the rows compared: the list box's
        std::vector<std::string> rows;
    } cases[] = {
        {"names only",
         "",
         16,
         {"abcde…0123.txt", "big.bin", "chang…amd64.gz", "chang…ebian.gz", "Progr…ckup.txt"}},
        {"size and time",
         "size=1\n",
         44,
         {"abcdefghi…xyz0123.txt       5 03/05/91 09:07",
          "big.bin             123456789 03/05/91 09:07",
          "changelog…an.amd64.gz       0 03/05/91 09:07",
          "changelog.Debian.gz         0 03/05/91 09:07",
          "Program\u2423F…\u2423Backup.txt       5 03/05/91 09:07"}},
        {"size and time, fixed font",
         "size=1\nfont=1\n",
         38,
         {"abcdef…0123.txt       5 03/05/91 09:07", "big.bin       123456789 03/05/91 09:07",
          "change…amd64.gz       0 03/05/91 09:07", "change…ebian.gz       0 03/05/91 09:07",
          "Progra…ckup.txt       5 03/05/91 09:07"}},
    };
    for (const Case& c : cases) {
        // Rewritten whole for each case, so no option carries over from the one before.
        writeHostFile(drive.configHome() + "/quillmar/quillmar.ini",
                      std::string("[options]\n") + c.options);
        start();
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            std::string shown = row(4 + static_cast<int>(i));
            // The cells the box shows, counted as cells, then trailing blanks dropped.
            shown = std::string(cutCells(shown, c.cells));
            // For a row of blanks only, find_last_not_of gives npos; adding 1 wraps to 0 and the
            // whole string is erased, which leaves the empty string.
            shown.erase(shown.find_last_not_of(' ') + 1);
            EXPECT_EQ(shown, c.rows[i]) << c.what << "\n" << screenDump();
        }
        EXPECT_EQ(EntryName(0).view(), longName) << c.what;
        // 28 bytes for 24 characters: each of the two blanks is held as U+2423, which takes three
        // bytes in UTF-8.
        EXPECT_EQ(ListingLine(4).view().substr(0, 28), "Program\u2423Files\u2423Backup.txt")
            << c.what;
        // From this save on, QUILLMAR.DAT is a file of the directory as well. It sorts after
        // "Program", so the five rows and the index 4 used above stay right in the later cases.
        screen->text("noted");
        hangUp();
        EXPECT_NE(drive.readFile("QUILLMAR.DAT").find(longName), std::string::npos) << c.what;
    }
}

TEST_F(QuillmarTest, WritesTheWorkedExampleByteForByte) {
    drive.writeFile("readme.txt", "r");
    drive.writeFile("x.bat", "x");
    drive.makeDirectory("src");
    start();
    screen->text("Read me first");
    hangUp();
    // Has no record for QUILLMAR.DAT, which did not exist when the directory was listed. Entries
    // without a note still get a record with an empty one.
    std::string expected =
        notePair("readme.txt", "Read me first") + notePair("x.bat", "") + notePair("[src]", "");
    // A record is the name, a NUL, the note and a NUL: 10 + 1 + 13 + 1 = 25 bytes for readme.txt,
    // and 5 + 2 = 7 each for x.bat and [src], 39 together.
    EXPECT_EQ(expected.size(), 39u);
    EXPECT_EQ(drive.readFile("QUILLMAR.DAT"), expected);
}

// Matching a record to an entry: the exact spelling wins over another case wherever it stands in
// the file, and of records with the same name the first counts. A last record without its closing
// NUL is still read, as "par" shows. The overlong note has 84 characters; the 80 that are kept
// take 81 bytes, because the last one is a two-byte letter.
TEST_F(QuillmarTest, LoadsEveryNoteWhateverTheOrderOfTheRecords) {
    struct Case {
        const char* what;
        std::string file;
        std::vector<std::string> notes; // NOTE-A.TXT, note.txt, readme, [..], [sub]
    } cases[] = {
        {"written by mergator: lower case, name before extension, directories after",
         notePair("note.txt", "plain") + notePair("note-a.txt", "dash") + notePair("readme", "r") +
             notePair("[..]", "up") + notePair("[sub]", "s"),
         {"dash", "plain", "r", "up", "s"}},
        {"directories first, a repeated name: the first record counts",
         notePair("[sub]", "s") + notePair("readme", "first") + notePair("readme", "second") +
             notePair("NOTE.TXT", "plain"),
         {"", "plain", "first", "", "s"}},
        {"the record of exactly the entry's name before one differing in case",
         notePair("README", "other case") + notePair("readme", "exact"),
         {"", "", "exact", "", ""}},
        {"records of files that are gone, and a cut last record",
         notePair("gone.txt", "g") + notePair("readme", "r") + std::string("[sub]\0par", 9),
         {"", "", "r", "", "par"}},
        {"a note longer than 80 characters is cut there, never inside one",
         notePair("readme", std::string(79, 'x') + "\xC3\xA9" + "tail"),
         {"", "", std::string(79, 'x') + "\xC3\xA9", "", ""}},
    };
    for (const Case& c : cases) {
        fs::remove_all(drive.path("WORK"));
        for (const char* file : {"NOTE-A.TXT", "note.txt", "readme"})
            drive.writeFile(std::string("WORK/") + file, "x");
        drive.makeDirectory("WORK/sub");
        drive.writeFile("WORK/QUILLMAR.DAT", c.file);
        start("C:\\WORK");
        std::vector<std::string> loaded = notes();
        // QUILLMAR.DAT is a file of the directory too, and has no note.
        ASSERT_EQ(loaded.size(), 6u) << c.what;
        EXPECT_EQ(listing()[2], "QUILLMAR.DAT   ") << c.what;
        EXPECT_EQ(loaded[2], "") << c.what;
        loaded.erase(loaded.begin() + 2);
        EXPECT_EQ(loaded, c.notes) << c.what;
        // Loading leaves the notes clean even where a record was dropped or a note cut. Otherwise
        // just looking at a directory would rewrite its file and lose what was left out.
        EXPECT_FALSE(state.notesDirty) << c.what;
        hangUp();
        // Nothing changed, so nothing was written.
        EXPECT_EQ(drive.readFile("WORK/QUILLMAR.DAT"), c.file) << c.what;
    }
}

TEST_F(QuillmarTest, SavesAWholeNewFileWhenANoteChanged) {
    drive.writeFile("WORK/b.txt", "x");
    drive.writeFile("WORK/a.txt", "x");
    drive.makeDirectory("WORK/sub");
    drive.writeFile("WORK/QUILLMAR.DAT", notePair("gone.txt", "old") + notePair("b.txt", "bee"));
    start("C:\\WORK");
    // Goes to a.txt, the first line of the Listing, although b.txt was created before it.
    screen->text("first");
    hangUp();
    // In Listing order, every entry, records of gone files left out.
    EXPECT_EQ(drive.readFile("WORK/QUILLMAR.DAT"),
              notePair("a.txt", "first") + notePair("b.txt", "bee") + notePair("QUILLMAR.DAT", "") +
                  notePair("[..]", "") + notePair("[sub]", ""));
}

// The limit counts characters, not bytes or UTF-16 units: the 80 kept take 80, 160, 240 and 320
// bytes in the four cases, and the emoji would need two UTF-16 units each.
TEST_F(QuillmarTest, ATypedNoteHoldsEightyCharactersOfAnyScript) {
    struct Case {
        const char* what;
        std::string letter;
    } cases[] = {
        {"Latin", "x"},
        {"Cyrillic", "\xD0\x96"},
        {"CJK", "\xE6\xBC\xA2"},
        {"emoji", "\xF0\x9F\x93\x9D"},
    };
    for (const Case& c : cases) {
        fs::remove_all(drive.path("WORK"));
        drive.writeFile("WORK/a.txt", "x");
        start("C:\\WORK");
        std::string typed;
        // One more than fits, so the last character has to be dropped whole.
        for (int i = 0; i < 81; ++i)
            typed += c.letter;
        screen->text(typed);
        hangUp();
        std::string eighty;
        for (int i = 0; i < 80; ++i)
            eighty += c.letter;
        EXPECT_EQ(drive.readFile("WORK/QUILLMAR.DAT"),
                  notePair("a.txt", eighty) + notePair("[..]", ""))
            << c.what;
    }
}

TEST_F(QuillmarTest, OfTwoNoteFilesTheUserIsToldWhichIsIgnored) {
    drive.writeFile("WORK/a.txt", "x");
    drive.writeFile("WORK/QUILLMAR.DAT", notePair("a.txt", "upper"));
    // Two files whose names differ only in case need a host file system that tells case apart.
    drive.writeFile("WORK/quillmar.dat", notePair("a.txt", "lower"));
    start("C:\\WORK");
    EXPECT_NE(screenDump().find("quillmar.dat is ignored"), std::string::npos) << screenDump();
    // The box has to be answered first; until then the keys go to it and not to the note.
    screen->key(VK_RETURN);
    idle();
    EXPECT_EQ(notes()[0], "upper");
    // Told once: listing the directory again asks nothing.
    state.currentDir = "C:\\WORK";
    ChangeDirectory();
    idle();
    EXPECT_EQ(screenDump().find("is ignored"), std::string::npos) << screenDump();
    // The caret stands in front of the loaded note, so the result is "*upper". The change also
    // forces a save, which must write the file the notes came from and leave the other alone.
    screen->text("*");
    hangUp();
    EXPECT_EQ(drive.readFile("WORK/QUILLMAR.DAT"),
              notePair("a.txt", "*upper") + notePair("QUILLMAR.DAT", "") + notePair("[..]", ""));
    EXPECT_EQ(drive.readFile("WORK/quillmar.dat"), notePair("a.txt", "lower"));
    // A fresh start tells it again.
    start("C:\\WORK");
    EXPECT_NE(screenDump().find("quillmar.dat is ignored"), std::string::npos) << screenDump();
}

// When names differ only in case, the Listing shows one of them, and a save must not lose the
// notes of the others. A record belongs to the entry on disk with exactly its spelling, listed or
// not; only when no entry has that spelling does it go to a listed one that differs in case.
// Records that match no entry at all are dropped.
TEST_F(QuillmarTest, ASaveKeepsTheRecordsOfEntriesTheListingDoesNotShow) {
    struct Case {
        const char* what;
        const char* directory; // below C:, "" for the root
        // A file given as "x/y" makes the directory x with a file in it. The record "x/y" is then
        // a path and no entry's name, so it goes, while "[x]" is kept.
        std::vector<std::string> files, directories;
        std::string file;
        std::vector<std::string> notes; // of the Listing, line by line
        std::string saved;              // after a "*" typed in front of the first note
    } cases[] = {
        {"names that differ only in case: each entry has its own record",
         "WORK",
         {"A.TXT", "a.txt", "b.txt"},
         {},
         notePair("a.txt", "lower") + notePair("A.TXT", "upper") + notePair("b.txt", "bee"),
         {"upper", "bee", "", ""},
         notePair("A.TXT", "*upper") + notePair("a.txt", "lower") + notePair("b.txt", "bee") +
             notePair("QUILLMAR.DAT", "") + notePair("[..]", "")},
        {"the record of the unlisted spelling is not the listed entry's",
         "WORK",
         {"A.TXT", "a.txt"},
         {},
         notePair("a.txt", "lower"),
         {"", "", ""},
         notePair("A.TXT", "*") + notePair("a.txt", "lower") + notePair("QUILLMAR.DAT", "") +
             notePair("[..]", "")},
        {"with no entry of its spelling, a record in another case is the entry's",
         "WORK",
         {"A.TXT"},
         {},
         notePair("a.txt", "lower"),
         {"lower", "", ""},
         notePair("A.TXT", "*lower") + notePair("QUILLMAR.DAT", "") + notePair("[..]", "")},
        {"names the DOS view hides keep their records, in the collation",
         "WORK",
         {"A.TXT", ".profile", "bell\x07"},
         {".git"},
         notePair("[.git]", "repo") + notePair(".profile", "dot") + notePair("bell\x07", "ctl") +
             notePair(".profile", "repeated"),
         {"", "", ""},
         notePair(".profile", "dot") + notePair("A.TXT", "*") + notePair("bell\x07", "ctl") +
             notePair("QUILLMAR.DAT", "") + notePair("[..]", "") + notePair("[.git]", "repo")},
        {"names with blanks, shown with U+2423, hold notes; a hidden spelling keeps its own",
         "WORK",
         {"My Doc.txt", "my doc.txt", "b.txt"},
         {},
         notePair("my\xE2\x90\xA3"
                  "doc.txt",
                  "hidden") +
             notePair("My\xE2\x90\xA3"
                      "Doc.txt",
                      "spaced") +
             notePair("b.txt", "bee"),
         {"bee", "spaced", "", ""},
         notePair("b.txt", "*bee") +
             notePair("My\xE2\x90\xA3"
                      "Doc.txt",
                      "spaced") +
             notePair("my\xE2\x90\xA3"
                      "doc.txt",
                      "hidden") +
             notePair("QUILLMAR.DAT", "") + notePair("[..]", "")},
        {"records of entries that are gone or that no entry here can have go",
         "",
         {"A.TXT", "x/y"},
         {},
         notePair("gone.txt", "g") + notePair("[gone]", "d") + notePair("x/y", "path") +
             notePair(".", "dot") + notePair("[.]", "here") + notePair("[..]", "up") +
             notePair("[x]", "ex"),
         {"", "", "ex"},
         notePair("A.TXT", "*") + notePair("QUILLMAR.DAT", "") + notePair("[x]", "ex")},
    };
    for (const Case& c : cases) {
        // Empties the root itself and not just WORK: the last case lists the root, where a WORK
        // left over would appear as an entry.
        for (const auto& entry : fs::directory_iterator(drive.root()))
            fs::remove_all(entry.path());
        std::string prefix = *c.directory ? std::string(c.directory) + "/" : "";
        for (const std::string& file : c.files)
            drive.writeFile(prefix + file, "x");
        for (const std::string& directory : c.directories)
            drive.makeDirectory(prefix + directory);
        drive.writeFile(prefix + "QUILLMAR.DAT", c.file);
        start(*c.directory ? std::string("C:\\") + c.directory : "");
        EXPECT_EQ(notes(), c.notes) << c.what;
        // Without a change nothing would be written; the "*" makes the notes dirty, so hangUp has
        // to save.
        screen->text("*");
        hangUp();
        EXPECT_EQ(drive.readFile(prefix + "QUILLMAR.DAT"), c.saved) << c.what;
    }
}

TEST_F(QuillmarTest, LiftsTheSixteenBitLimits) {
    // 1,000 entries with 60-byte notes: more than 809 entries and a file of more than 64 KB.
    std::string file;
    for (int i = 0; i < 1000; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "F%04d.TXT", i);
        drive.writeFile(std::string("BIG/") + name, "");
        // The letter changes from record to record, so a piece written twice, left out or out of
        // place shows in the comparison.
        file += notePair(name, std::string(60, char('a' + i % 26)));
    }
    drive.writeFile("BIG/QUILLMAR.DAT", file);
    // A record takes 9 + 1 + 60 + 1 = 71 bytes, so the thousand make 71,000.
    ASSERT_GT(file.size(), 65535u);
    start("C:\\BIG");
    ASSERT_EQ(state.entryCount, 1002u); // the files, QUILLMAR.DAT and [..]
    EXPECT_EQ(notes()[999], std::string(60, char('a' + 999 % 26)));
    // Ctrl+End goes to the last line, index 1001, which is [..]. Two steps up pass QUILLMAR.DAT at
    // 1000 and reach F0999.TXT at 999.
    screen->key(VK_END, drv::ModCtrl);
    idle();
    EXPECT_EQ(state.currentIndex, 1001);
    screen->key(VK_UP);
    screen->key(VK_UP);
    screen->text("changed");
    hangUp();
    // Written in pieces: every byte of the old file stays, across the pieces' seams.
    std::string old = notePair("F0999.TXT", std::string(60, char('a' + 999 % 26)));
    // The expected file is the old one with a single record replaced. That record grows by the 7
    // bytes of "changed"; the two entries that had no record yet are added at the end.
    std::string expected = file;
    expected.replace(expected.find(old), old.size(),
                     notePair("F0999.TXT", "changed" + std::string(60, char('a' + 999 % 26))));
    expected += notePair("QUILLMAR.DAT", "") + notePair("[..]", "");
    EXPECT_EQ(drive.readFile("BIG/QUILLMAR.DAT"), expected);
}

TEST_F(QuillmarTest, ImportsTheFolderlyFileByItsNameRule) {
    drive.writeFile("PROJECTS/README", "x");
    drive.writeFile("PROJECTS/FOO.TXT", "x");
    drive.writeFile("PROJECTS/new.c", "x");
    drive.makeDirectory("PROJECTS/sub");
    drive.writeFile("PROJECTS/QUILLMAR.DAT",
                    notePair("new.c", "kept?") + notePair("[sub]", "dir note"));
    // The import looks for a name made from the directory's: PROJECTS gives FOLD-PRO.DAT, with its
    // first three letters. In the root, as the next test shows, dashes stand in their place.
    drive.writeFile("PROJECTS/FOLD-PRO.DAT", folderlyLine("README", "", "  readme note   ") +
                                                 folderlyLine("FOO", "TXT", "foo note") +
                                                 folderlyLine("GONE", "TXT", "gone"));
    start("C:\\PROJECTS");
    // Alt+F opens the File menu and the letter i picks the import, which asks before it replaces
    // notes.
    screen->key('F', drv::ModAlt);
    screen->character(U'i');
    idle();
    EXPECT_NE(screenDump().find("OK to lose current comments?"), std::string::npos) << screenDump();
    screen->character(U'y');
    idle();
    // FOLD-PRO.DAT, FOO.TXT, new.c, QUILLMAR.DAT, README, [..], [sub]
    EXPECT_EQ(notes(), (std::vector<std::string>{"", "foo note", "", "", "  readme note", "", ""}));
    EXPECT_TRUE(state.notesDirty);
    hangUp();
    EXPECT_EQ(drive.readFile("PROJECTS/QUILLMAR.DAT"),
              notePair("FOLD-PRO.DAT", "") + notePair("FOO.TXT", "foo note") +
                  notePair("new.c", "") + notePair("QUILLMAR.DAT", "") +
                  notePair("README", "  readme note") + notePair("[..]", "") +
                  notePair("[sub]", ""));
}

TEST_F(QuillmarTest, ImportWithoutAFolderlyFileKeepsTheDirectorysNotes) {
    drive.writeFile("a.txt", "x");
    drive.writeFile("QUILLMAR.DAT", notePair("a.txt", "mine"));
    start();
    screen->key('F', drv::ModAlt);
    screen->character(U'i');
    // The question comes before the file is looked for, so a yes alone must not clear the notes
    // yet.
    screen->character(U'y');
    idle();
    EXPECT_NE(screenDump().find("file FOLD----.DAT not found"), std::string::npos) << screenDump();
    screen->key(VK_RETURN);
    idle();
    EXPECT_EQ(notes()[0], "mine");
    // Still clean, so closing would not write the file again after the import that failed.
    EXPECT_FALSE(state.notesDirty);
}

TEST_F(QuillmarTest, ASaveThatFailsIsReportedAndNotGivenUpSilently) {
    drive.writeFile("a.txt", "x");
    start();
    screen->text("precious");
    idle();
    // Armed only after the listing and the typing are done, so the first write it meets is one
    // made by the save.
    hostio::armFault({hostio::Op::Write, 1, ENOSPC, false});
    screen->key(VK_F4, drv::ModAlt); // close
    idle();
    EXPECT_NE(screenDump().find("disk full"), std::string::npos) << screenDump();
    screen->key(VK_RETURN);
    idle();
    EXPECT_NE(screenDump().find("could not be saved"), std::string::npos) << screenDump();
    // Two boxes follow a failed save: one gives the reason, the other asks whether to leave
    // without the notes. Only a yes there would end the program.
    screen->character(U'n'); // stay
    idle();
    EXPECT_FALSE(screen->programEnded());
    // A different step fails this time, the opening instead of the writing, and has its own
    // message. The note typed before must have survived the first failure to be tried again.
    hostio::armFault({hostio::Op::Open, 1, EACCES, false});
    screen->key(VK_F4, drv::ModAlt);
    idle();
    EXPECT_NE(screenDump().find("cannot create QUILLMAR.DAT"), std::string::npos) << screenDump();
    screen->key(VK_RETURN);
    idle();
    screen->key(VK_RETURN); // Enter is No: the safe answer
    idle();
    EXPECT_FALSE(screen->programEnded());
    // Neither failed attempt may leave a QUILLMAR.DAT behind, not even an empty one.
    EXPECT_FALSE(drive.exists("QUILLMAR.DAT"));
    screen->key(VK_F4, drv::ModAlt); // the disk is back
    idle();
    EXPECT_TRUE(screen->programEnded());
    EXPECT_EQ(drive.readFile("QUILLMAR.DAT"), notePair("a.txt", "precious"));
}

TEST_F(QuillmarTest, AFailedChangeOfDirectoryNeverWritesOverAnotherDirectorysNotes) {
    drive.writeFile("a.txt", "x");
    drive.writeFile("sub/b.txt", "x");
    drive.writeFile("sub/QUILLMAR.DAT", notePair("b.txt", "sub's own"));
    start();
    screen->text("root note");
    idle();
    SetAllocationFailure(3); // after the note's room and the save's compaction: the NoteTable
    // Enter the subdirectory: the root's notes are saved, then its table cannot be made.
    screen->doubleClick(2, 5);
    idle();
    EXPECT_NE(screenDump().find("Out of memory."), std::string::npos) << screenDump();
    screen->key(VK_RETURN);
    idle();
    SetAllocationFailure(0);
    // The danger is the moment when the current directory is already sub while the notes in memory
    // are still the root's: a save on the way out would then put them into sub/QUILLMAR.DAT. Both
    // files are read below to rule that out.
    EXPECT_TRUE(screen->programEnded());
    EXPECT_EQ(drive.readFile("QUILLMAR.DAT"),
              notePair("a.txt", "root note") + notePair("[sub]", ""));
    EXPECT_EQ(drive.readFile("sub/QUILLMAR.DAT"), notePair("b.txt", "sub's own"));
}

TEST_F(QuillmarTest, AnEmptyRootBreaksNothing) {
    start();
    EXPECT_EQ(state.entryCount, 0u);
    for (unsigned key : {VK_DOWN, VK_UP, VK_NEXT, VK_PRIOR, VK_RETURN})
        screen->key(key);
    screen->key(VK_END, drv::ModCtrl);
    screen->key(VK_HOME, drv::ModCtrl);
    screen->text("typed into nothing");
    screen->key('E', drv::ModAlt);
    screen->character(U't'); // To Clipboard
    screen->key('F', drv::ModAlt);
    screen->character(U'e'); // Delete File
    idle();
    EXPECT_EQ(state.currentIndex, 0);
    // Text typed with no entry to hold it must not count as a change, or the hang-up would create
    // a note file for an empty directory.
    EXPECT_FALSE(state.notesDirty);
    hangUp();
    EXPECT_FALSE(drive.exists("QUILLMAR.DAT"));
}

} // namespace

// Memory running out at each allocation of the save that a hang-up makes: the typed note is
// in the file, or the program ends with an error after naming what was not saved.
TEST_F(QuillmarTest, ASaveOutOfMemoryNeverEndsWithSuccessWithTheNoteLost) {
    int unsaved = 0;
    for (int nth = 1; nth <= 6; ++nth) {
        drive.writeFile("a.txt", "x");
        // Put back in each round: the round before may have saved the new note, and a save that
        // failed now would then look like one that worked.
        drive.writeFile("QUILLMAR.DAT", notePair("a.txt", "old"));
        start();
        screen->text("typed ");
        idle();
        // Armed once the typed text has been handled, so the count starts with the allocations
        // made during the hang-up.
        SetAllocationFailure(nth);
        hangUp();
        SetAllocationFailure(0);
        ASSERT_TRUE(screen->programEnded()) << "allocation " << nth;
        // Either the file holds the new note, and the exit code is left open, or it does not, and
        // the program must not report success.
        if (drive.readFile("QUILLMAR.DAT") !=
            notePair("a.txt", "typed old") + notePair("QUILLMAR.DAT", "")) {
            ++unsaved;
            EXPECT_NE(screen->exitCode(), 0) << "allocation " << nth;
        }
    }
    // Keeps the test from passing without testing anything: if no round lost the note, the
    // failures never reached the save.
    EXPECT_GT(unsaved, 0); // some allocation was the save's
}

// Out of memory in a save asked for is a save that failed: the user is told and asked, the
// window and the note stay, and a later close saves it.
TEST_F(QuillmarTest, ASaveOutOfMemoryKeepsTheWindowAndTheNote) {
    drive.writeFile("a.txt", "x");
    drive.writeFile("QUILLMAR.DAT", notePair("a.txt", "old"));
    start();
    screen->text("typed ");
    idle();
    SetAllocationFailure(4); // the read under the lock, after the note's room, the compaction
    // and a first read
    screen->key(VK_F4, drv::ModAlt);
    idle();
    // Switched off before the boxes are answered, so that the second close below finds memory
    // again.
    SetAllocationFailure(0);
    EXPECT_NE(screenDump().find("Out of memory. The notes were not saved."), std::string::npos)
        << screenDump();
    screen->key(VK_RETURN);
    idle();
    EXPECT_NE(screenDump().find("Go on without them?"), std::string::npos) << screenDump();
    screen->key(VK_RETURN); // No
    idle();
    ASSERT_FALSE(screen->programEnded());
    // The failed save must leave the old file as it was, neither cut short nor emptied.
    EXPECT_EQ(drive.readFile("QUILLMAR.DAT"), notePair("a.txt", "old"));
    screen->key(VK_F4, drv::ModAlt);
    idle();
    EXPECT_TRUE(screen->programEnded());
    EXPECT_EQ(drive.readFile("QUILLMAR.DAT"),
              notePair("a.txt", "typed old") + notePair("QUILLMAR.DAT", ""));
}
