#include "dosfs/directory.h"

#include "dosfs/host_io.h"
#include "dosfs/names.h"
#include "dosfs/read_file.h"
#include "dosfs/replace.h"
#include "temp_drive.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// After this, a lookup that read the directory again would fail: a listing is read once.
void refuseAnotherListing() {
    hostio::armFault({hostio::Op::ReadDir, 1, EIO, false});
    hostio::armFault({hostio::Op::Seek, 1, EIO, false});
}

class Listing : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : {"QUILLMAR.DAT", "quillmar.dat", "Notes.Txt", "with blank",
                                 ".hidden", "Zed", "zed.new"})
            drive.writeFile(std::string("dir/") + name, "x");
        drive.makeDirectory("dir/Sub");
        drive.makeDirectory("dir/.git");
        drive.makeDirectory("other");
        fs::create_symlink("nowhere", drive.path("dir/BROKEN"));
        drive.writeFile("dir/broken", "behind a broken link");
        fs::create_directory_symlink(drive.path("other"), drive.path("dir/linked"));
        mkfifo(drive.path("dir/Fifo").c_str(), 0644);
        drive.writeFile("dir/fifo", "behind a FIFO");
    }
    TempDrive drive;
};

TEST_F(Listing, LooksEveryNameUpWithoutRegardToCaseInTheOneListing) {
    struct Case {
        const char* asked;
        bool shown;           // findShown, else find
        const char* spelling; // what the host calls the name found, or the name kept
        bool exists;
        bool isDirectory;
    } cases[] = {
        {"quillmar.dat", false, "quillmar.dat", true, false}, // the spelling asked for wins
        {"quillmar.dat", true, "QUILLMAR.DAT", true, false},  // the view shows the first
        {"Quillmar.Dat", false, "QUILLMAR.DAT", true, false},
        {"notes.txt", true, "Notes.Txt", true, false},
        {"with\xE2\x90\xA3"
         "blank",
         true, "with blank", true, false}, // blanks as U+2423
        {"SUB", false, "Sub", true, true},
        {"LINKED", false, "linked", true, true}, // a link is followed to what it leads to
        {"zed.NEW", true, "zed.new", true, false},
        {"missing.new", false, "missing.new", false, false}, // made with the spelling asked
        {".HIDDEN", false, ".HIDDEN", false, false},         // the view never shows it
        // A broken link or a FIFO first in byte order is what the view shows; the file behind
        // it is found by the rule of resolve, and stands for the name being there.
        {"broken", false, "broken", true, false},
        {"Broken", true, "BROKEN", true, false},
        {"FIFO", true, "Fifo", true, false},
    };
    dos::Directory directory;
    ASSERT_TRUE(directory.open("C:\\DIR"));
    ASSERT_TRUE(directory.list());
    refuseAnotherListing();
    for (const Case& c : cases) {
        dos::Directory::Found found =
            c.shown ? directory.findShown(c.asked) : directory.find(c.asked);
        EXPECT_EQ(found.error, 0) << c.asked;
        EXPECT_EQ(found.name, c.spelling) << c.asked << (c.shown ? " (shown)" : "");
        EXPECT_EQ(found.exists, c.exists) << c.asked;
        EXPECT_EQ(found.isDirectory, c.isDirectory) << c.asked;
    }
}

TEST_F(Listing, AWalkEntersDirectoriesItselfNeverALinkToOne) {
    dos::Directory directory;
    ASSERT_TRUE(directory.open("C:\\dir"));
    ASSERT_TRUE(directory.list());
    std::vector<std::string> shown, enterable;
    for (const dos::ListedName& entry : directory.names()) {
        if (!entry.shownInView)
            continue;
        shown.push_back(entry.shown());
        if (directory.isDirectoryItself(entry))
            enterable.push_back(entry.name);
    }
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<std::string>{"BROKEN", "Fifo", "Notes.Txt", "QUILLMAR.DAT", "Sub",
                                               "Zed", "linked",
                                               "with\xE2\x90\xA3"
                                               "blank",
                                               "zed.new"}));
    EXPECT_EQ(enterable, std::vector<std::string>{"Sub"});
}

TEST_F(Listing, TheProgramsOwnChangesReachTheListingWithoutReadingItAgain) {
    drive.writeFile("dir/a.old", "stale");
    dos::Directory directory;
    ASSERT_TRUE(directory.open("C:\\dir"));
    ASSERT_TRUE(directory.list());
    {
        dos::Replacement replacement;
        ASSERT_TRUE(replacement.stage(directory, "a.dat", "new a", "a.new", "a.old"));
        ASSERT_TRUE(replacement.stage(directory, "zed", "new zed", "ZED.NEW", "zed.old"));
        ASSERT_TRUE(replacement.commit()) << replacement.error();
    }
    refuseAnotherListing();
    struct Case {
        const char* asked;
        bool exists;
    } cases[] = {{"a.dat", true}, {"a.new", false},   {"a.old", false},
                 {"zed", true},   {"zed.new", false}, {"zed.old", false}};
    for (const Case& c : cases) {
        dos::Directory::Found found = directory.find(c.asked);
        EXPECT_EQ(found.error, 0) << c.asked;
        EXPECT_EQ(found.exists, c.exists) << c.asked;
    }
    hostio::clearFaults();
    EXPECT_EQ(drive.readFile("dir/a.dat"), "new a");
    EXPECT_EQ(drive.readFile("dir/Zed"), "new zed");
    EXPECT_FALSE(drive.exists("dir/zed.new") || drive.exists("dir/a.old"));
}

TEST_F(Listing, AChangeMadeByAPathHasTheListingReadAgain) {
    struct Case {
        const char* what;
        bool (*change)();
        const char* asked;
        bool exists;
    } cases[] = {
        {"a file deleted", [] { return dos::unlink("C:\\dir\\notes.txt") == 0; }, "NOTES.TXT",
         false},
        {"a file renamed", [] { return dos::rename("C:\\dir\\zed", "C:\\dir\\renamed") == 0; },
         "renamed", true},
        {"a file made", [] { return dos::replaceFile("C:\\dir\\made.dat", "m"); }, "MADE.DAT",
         true},
    };
    dos::Directory directory;
    ASSERT_TRUE(directory.open("C:\\dir"));
    for (const Case& c : cases) {
        ASSERT_TRUE(directory.list()) << c.what;
        ASSERT_TRUE(c.change()) << c.what;
        EXPECT_EQ(directory.find(c.asked).exists, c.exists) << c.what;
    }
}

TEST_F(Listing, AStaleFileThatCameAfterTheListingIsRemovedNeverWrittenThrough) {
    const std::string victim = drive.rootD() + "/victim";
    writeHostFile(victim, "precious");
    // Put in place by a swap, and by a second name where the file system cannot swap: the
    // ".old" is in the way only of the second name.
    for (bool swaps : {true, false}) {
        dos::Directory directory;
        ASSERT_TRUE(directory.open("C:\\dir"));
        ASSERT_TRUE(directory.list());
        fs::remove(drive.path("dir/notes.new"));
        fs::create_symlink(victim, drive.path("dir/notes.new"));
        drive.writeFile("dir/notes.old", "stale");
        if (!swaps)
            hostio::armFault({hostio::Op::Rename, 1, EINVAL, false});
        dos::Replacement replacement;
        ASSERT_TRUE(
            replacement.stage(directory, "notes.txt", "new notes", "notes.new", "notes.old"));
        ASSERT_TRUE(replacement.stage(directory, "zed", "new zed", "zed.new2", "zed.old"));
        ASSERT_TRUE(replacement.commit()) << replacement.error();
        hostio::clearFaults();
        EXPECT_EQ(readHostFile(victim), "precious");
        EXPECT_EQ(drive.readFile("dir/Notes.Txt"), "new notes");
        EXPECT_FALSE(fs::is_symlink(drive.path("dir/notes.new")) || drive.exists("dir/notes.new"));
        if (!swaps) {
            EXPECT_FALSE(drive.exists("dir/notes.old"));
        }
    }
}

TEST_F(Listing, ADirectoryThatCannotBeListedIsNeverTakenForAnEmptyOne) {
    struct Case {
        const char* what;
        hostio::Fault fault;
        dos::ReadStatus status;
    } cases[] = {
        {"no fault", {hostio::Op::Open, 0, 0, false}, dos::ReadStatus::Ok},
        {"it cannot be opened",
         {hostio::Op::OpenDir, 1, EACCES, false},
         dos::ReadStatus::Unreadable},
        {"its reading fails on the way",
         {hostio::Op::ReadDir, 1, EIO, false},
         dos::ReadStatus::Unreadable},
        {"the file cannot be opened",
         {hostio::Op::Open, 1, EIO, false},
         dos::ReadStatus::Unreadable},
        {"the file's status cannot be had",
         {hostio::Op::Fstat, 1, EIO, false},
         dos::ReadStatus::Unreadable},
        {"the file cannot be read", {hostio::Op::Read, 1, EIO, false}, dos::ReadStatus::Unreadable},
    };
    for (const Case& c : cases) {
        if (c.fault.nth > 0)
            hostio::armFault(c.fault);
        dos::Directory directory;
        static_cast<void>(directory.open("C:\\dir"));
        std::string bytes = "stale";
        dos::ReadResult result = dos::readFile(directory, "notes.txt", bytes);
        dos::ReadResult missing = dos::readFile(directory, "missing.txt", bytes);
        hostio::clearFaults();
        EXPECT_EQ(result.status, c.status) << c.what << ": " << result.reason;
        EXPECT_EQ(bytes, "") << c.what;
        EXPECT_EQ(result.host.rfind(drive.path("dir/"), 0), 0u) << c.what << ": " << result.host;
        // Of a directory whose listing failed, no name is known to be missing.
        bool listingFailed = c.fault.op == hostio::Op::OpenDir || c.fault.op == hostio::Op::ReadDir;
        EXPECT_EQ(missing.status, listingFailed && c.fault.nth > 0 ? dos::ReadStatus::Unreadable
                                                                   : dos::ReadStatus::Missing)
            << c.what;
    }
}

TEST_F(Listing, AFileIsReadThroughALinkOnlyByTheRulesForLinks) {
    drive.writeFile("real/notes.dat", "through the link");
    fs::create_symlink(drive.path("real/notes.dat"), drive.path("dir/linked.dat"));
    std::string elsewhere = drive.root() + "/../off-drive";
    writeHostFile(elsewhere, "not ours");
    fs::create_symlink(elsewhere, drive.path("dir/off.dat"));
    dos::Directory directory;
    ASSERT_TRUE(directory.open("C:\\dir"));
    std::string bytes;
    EXPECT_TRUE(dos::readFile(directory, "LINKED.DAT", bytes).ok());
    EXPECT_EQ(bytes, "through the link");
    dos::ReadResult off = dos::readFile(directory, "off.dat", bytes);
    EXPECT_EQ(off.status, dos::ReadStatus::Unreadable);
    EXPECT_NE(off.reason.find("no drive"), std::string::npos) << off.reason;
    dos::ReadResult fifo = dos::readFile(directory, "fifo", bytes);
    EXPECT_EQ(fifo.status, dos::ReadStatus::Unreadable);
    fs::remove(elsewhere);
}

TEST(CaseVariants, AListingIsMarkedAsItsWholeIndexMarksIt) {
    // A listing indexes only the names whose folded hashes may meet another's; each set of
    // case variants must still keep the first in byte order shown and leave out the others,
    // as the index of every name does, whether the sets are few, many or none.
    struct Case {
        const char* what;
        std::vector<std::string> hostNames;
    } cases[] = {
        {"none", {}},
        {"one set", {"readme", "README", "ReadMe", "other"}},
        {"no set", {"a", "b", "A.txt", "[x]"}},
        {"many", {}}, // made below
    };
    std::vector<std::string>& many = std::end(cases)[-1].hostNames;
    for (int i = 0; i < 3000; ++i) {
        std::string name = "File" + std::to_string(i) + (i % 2 ? ".txt" : ".DOC");
        many.push_back(name);
        if (i % 97 == 0) {
            std::string capitals = name;
            std::transform(capitals.begin(), capitals.end(), capitals.begin(), dos::foldCase);
            many.push_back(capitals);
        }
        if (i % 301 == 0)
            many.push_back("file" + std::to_string(i) + (i % 2 ? ".TXT" : ".doc"));
    }
    for (const Case& c : cases) {
        std::vector<dos::ListedName> listed, indexed;
        for (const std::string& host : c.hostNames)
            listed.emplace_back().name = host;
        indexed = listed;
        dos::markCaseVariants(listed);
        dos::FoldedIndex().build(indexed);
        for (std::size_t i = 0; i < listed.size(); ++i)
            EXPECT_EQ(listed[i].shownInView, indexed[i].shownInView)
                << listed[i].name << " of " << c.what;
    }
}

TEST(FoldedIndex, GivesEachSetInListingOrderAndItsFirstInByteOrder) {
    // Every name of a set leads to the set, whose names follow one another in the order of
    // the listing, whichever of them comes first in byte order.
    std::vector<dos::ListedName> names;
    for (const char* host : {"readme", "Other", "README", "a", "ReadMe", "OTHER", "b.txt"})
        names.emplace_back().name = host;
    dos::FoldedIndex index;
    index.build(names);
    struct Case {
        const char* asked;
        std::vector<std::string> set; // in listing order; empty where there is none
        const char* first;
    } cases[] = {
        {"README", {"readme", "README", "ReadMe"}, "README"},
        {"readMe", {"readme", "README", "ReadMe"}, "README"},
        {"other", {"Other", "OTHER"}, "OTHER"},
        {"A", {"a"}, "a"},
        {"B.TXT", {"b.txt"}, "b.txt"},
        {"missing", {}, ""},
    };
    for (const Case& c : cases) {
        std::uint32_t set = index.find(names, c.asked);
        std::vector<std::string> spellings;
        for (std::uint32_t i = set; i != dos::FoldedIndex::kNone; i = index.next(i))
            spellings.push_back(names[i].name);
        EXPECT_EQ(spellings, c.set) << c.asked;
        if (set != dos::FoldedIndex::kNone) {
            EXPECT_EQ(names[index.first(set)].name, c.first) << c.asked;
        }
    }
}

namespace {

std::vector<std::string> tracedOpens;
void traceOpen(const std::string& path, int) {
    tracedOpens.push_back(path);
}

} // namespace

TEST(HostPaths, ANameIsJoinedToItsDirectoryByOneSlash) {
    // The host's root is a path that ends in its slash already; any other path gets one.
    TempDrive drive;
    drive.writeFile("sub/file", "x");
    std::string sub = drive.root() + "/sub";
    struct Case {
        std::string directory, below, expected;
    } cases[] = {
        {"/", sub.substr(1), sub + "/file"},
        {drive.root(), "sub", sub + "/file"},
        {drive.root() + "/", "sub", sub + "/file"},
    };
    for (const Case& c : cases) {
        dos::Directory directory, below;
        ASSERT_TRUE(directory.openHost(c.directory)) << c.directory;
        ASSERT_TRUE(below.openBelow(directory, c.below)) << c.directory;
        EXPECT_EQ(below.pathOf("file"), c.expected) << c.directory;
        // The open trace names a file opened in it by the same whole path.
        tracedOpens.clear();
        hostio::setOpenTrace(traceOpen);
        int fd = hostio::openAt(below.fd(), "file", O_RDONLY);
        hostio::setOpenTrace(nullptr);
        ASSERT_GE(fd, 0) << c.directory;
        hostio::close(fd);
        EXPECT_EQ(tracedOpens, std::vector<std::string>{c.expected}) << c.directory;
    }
}

TEST(ShownOrder, SortsAsWholeShownNamesCompare) {
    // The sort keys hold twelve bytes: names alike that far, one the other's beginning, a
    // blank that the view shows as U+2423 (which sorts after every ASCII byte) and bytes
    // above 0x7F must still come in the order of whole shown names.
    struct Case {
        std::vector<std::string> hostNames;
    } cases[] = {
        {{"Data10022.exe", "Data10022.ex", "Data10022.exf", "Data1002", "Data10022.exe2"}},
        {{"twelve bytes", "twelve bytesX", "twelve-bytes", "twelve~bytes", "twelve"}},
        {{"a b", "ab", "a~b", "a\xC3\xA9", "A B", "a", ""}},
        {{"abcdefghijk\xFF", "abcdefghijk\x01", "abcdefghijkl", "abcdefghijk"}},
        {{"only"}},
        {{}},
        {{}}, // many names, made below
    };
    // Many names, each byte of the twelve sorted on in its turn (the few names of the cases
    // above are sorted by comparison): some alike in every one of them, some in their
    // beginnings only, bytes above 0x7F and blanks among them.
    std::vector<std::string>& many = std::end(cases)[-1].hostNames;
    std::uint32_t seed = 12345;
    for (int i = 0; i < 600; ++i) {
        seed = seed * 1103515245u + 12345u;
        std::string name = i % 3 == 0 ? "Same prefix " : i % 3 == 1 ? "DATA" : "";
        for (std::uint32_t length = (seed >> 8) % 14, at = 0; at < length; ++at) {
            seed = seed * 1103515245u + 12345u;
            name += "aZ. 0~\xC3\xA9_"[(seed >> 16) % 9];
        }
        many.push_back(name + std::to_string(i));
    }
    for (const Case& c : cases) {
        std::vector<dos::ListedName> names;
        for (const std::string& host : c.hostNames) {
            dos::ListedName& name = names.emplace_back();
            name.name = host;
            name.hasBlank = host.find(' ') != std::string::npos;
        }
        std::vector<std::uint32_t> expected(names.size());
        for (std::uint32_t i = 0; i < expected.size(); ++i)
            expected[i] = i;
        std::sort(expected.begin(), expected.end(), [&](std::uint32_t a, std::uint32_t b) {
            return dos::shownBefore(names[a], names[b]);
        });
        EXPECT_EQ(dos::shownOrder(names), expected) << c.hostNames[0];
    }
}

} // namespace
