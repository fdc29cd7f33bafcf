#include "dosfs/find.h"

#include "dosfs/drives.h"
#include "temp_drive.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> search(const char* pattern, int attrib) {
    std::vector<std::string> names;
    dos::ffblk block;
    for (int done = dos::findfirst(pattern, block, attrib); done == 0; done = dos::findnext(block))
        names.push_back(block.ff_name + ((block.ff_attrib & dos::FA_DIREC) ? "/" : ""));
    return names;
}

class Find : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name :
             {"b.txt", "A.txt", "a.TXT", ".hidden", "with blank", "WITH BLANK", "x y", "xy", "[x]",
              "Zed", "a:b", "why?", "tab\tname", "stand\xE2\x90\xA3in", "\xE2\x82\xAC.txt"})
            drive.writeFile(std::string("dir/") + name, "12345");
        drive.makeDirectory("dir/sub");
        drive.makeDirectory("dir/.git");
        drive.makeDirectory("other");
        mkfifo(drive.path("dir/fifo").c_str(), 0644);
        fs::create_symlink("nowhere", drive.path("dir/broken"));
        fs::create_directory_symlink(drive.path("other"), drive.path("dir/link"));
        fs::create_symlink(drive.path("dir/b.txt"), drive.path("dir/filelink"));
        drive.writeFile("dir/ro", "");
        fs::permissions(drive.path("dir/ro"), fs::perms::owner_read);
    }
    TempDrive drive;
};

TEST_F(Find, ShowsWhatTheViewShowsInByteOrder) {
    // Hidden names, "[", names with a byte DOS reserves or the blank's stand-in, FIFOs and
    // broken links never appear (other UTF-8 does); of A.txt and a.TXT only the
    // first in byte order does, and so of names with blanks; links are followed; blanks show
    // as U+2423, and sort as shown (after "xy", where the host's blank would come before).
    const std::string blank = "WITH\xE2\x90\xA3"
                              "BLANK",
                      xy = "x\xE2\x90\xA3"
                           "y";
    EXPECT_EQ(search("C:\\dir\\*.*", 0),
              (std::vector<std::string>{"A.txt", blank, "Zed", "b.txt", "filelink", "ro", "xy", xy,
                                        "\xE2\x82\xAC.txt"}));
    EXPECT_EQ(search("C:\\dir\\*.*", dos::FA_DIREC),
              (std::vector<std::string>{"./", "../", "A.txt", blank, "Zed", "b.txt", "filelink",
                                        "link/", "ro", "sub/", "xy", xy, "\xE2\x82\xAC.txt"}));
    EXPECT_EQ(search("C:\\dir\\*.TXT", 0),
              (std::vector<std::string>{"A.txt", "b.txt", "\xE2\x82\xAC.txt"}));
    // A root has no "." and "..".
    EXPECT_EQ(search("C:\\*.*", dos::FA_DIREC), (std::vector<std::string>{"dir/", "other/"}));
    EXPECT_EQ(dos::findfirst("C:\\missing\\*.*", *std::make_unique<dos::ffblk>(), 0), -1);
}

TEST_F(Find, ListingsForNamesOnlyShowTheSameEntries) {
    // Links are still followed to tell a directory from a file; FIFOs still never appear.
    EXPECT_EQ(search("C:\\dir\\*.*", dos::SEARCH_NAMES_ONLY), search("C:\\dir\\*.*", 0));
    EXPECT_EQ(search("C:\\dir\\*.*", dos::FA_DIREC | dos::SEARCH_NAMES_ONLY),
              search("C:\\dir\\*.*", dos::FA_DIREC));
    EXPECT_EQ(search("C:\\dir\\*.*",
                     dos::FA_DIREC | dos::SEARCH_NAMES_ONLY | dos::SEARCH_DIRECTORIES_ONLY),
              (std::vector<std::string>{"./", "../", "link/", "sub/"}));
    EXPECT_EQ(search("C:\\dir\\*.*", dos::FA_DIREC | dos::SEARCH_DIRECTORIES_ONLY),
              (std::vector<std::string>{"./", "../", "link/", "sub/"}));
}

TEST_F(Find, GivesDosAttributesSizesAndWhatAWalkMayEnter) {
    struct Expected {
        const char* name;
        unsigned char attrib;
        std::uint64_t size;
        bool walkable;
    } expected[] = {
        {"b.txt", dos::FA_ARCH, 5, false},
        {"ro", dos::FA_ARCH | dos::FA_RDONLY, 0, false},
        {"sub", dos::FA_DIREC, 0, true},
        {"link", dos::FA_DIREC, 0, false}, // a link to a directory is never walked into
    };
    dos::ffblk block;
    std::map<std::string, dos::ffblk> found;
    for (int done = dos::findfirst("C:\\dir\\*.*", block, dos::FA_DIREC); done == 0;
         done = dos::findnext(block))
        found[block.ff_name] = block;
    for (const Expected& e : expected) {
        ASSERT_TRUE(found.count(e.name)) << e.name;
        EXPECT_EQ(found[e.name].ff_attrib, e.attrib) << e.name;
        EXPECT_EQ(found[e.name].ff_fsize, e.size) << e.name;
        EXPECT_EQ(found[e.name].ff_walkable, e.walkable) << e.name;
    }
}

} // namespace
