/*
 * Deletes, renames and replaces files on a temporary drive, then checks both the contents and the
 * exact host names left behind. A replacement takes one put per file, each moving a new file to
 * its final name while the old content stays reachable under a third name. The set then ends with
 * finish, which drops the old content, or with rollBack, which restores it. Armed host faults make
 * a chosen call fail, to reach the paths a working file system would not take.
 */
#include "dosfs/files.h"

#include "dosfs/host_io.h"
#include "temp_drive.h"

#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

TEST(Files, DeleteAndRenameResolveNamesLikeOpen) {
    TempDrive drive;
    drive.writeFile("OLD.TXT", "a");
    drive.writeFile("Target.txt", "b");
    // The target exists, so its content is replaced but its host spelling stays: "Target.txt", not
    // the "TARGET.TXT" asked for.
    EXPECT_EQ(dos::rename("old.txt", "TARGET.TXT"), 0);
    EXPECT_EQ(namesIn(drive.root()), std::vector<std::string>{"Target.txt"});
    EXPECT_EQ(drive.readFile("Target.txt"), "a");
    EXPECT_EQ(dos::rename("missing", "x"), -1);
    EXPECT_EQ(dos::unlink("target.TXT"), 0);
    EXPECT_EQ(dos::unlink("target.TXT"), -1);
    EXPECT_TRUE(namesIn(drive.root()).empty());
}

class Replacing : public ::testing::Test {
  protected:
    void SetUp() override {
        drive.writeFile("A.DAT", "old a");
        drive.writeFile("a.new", "new a");
        drive.writeFile("b.dat", "old b");
        drive.writeFile("b.new", "new b");
    }
    TempDrive drive;
};

TEST_F(Replacing, PutsNewFilesInPlaceAndLeavesNoOldOnes) {
    {
        dos::Replacement replacement;
        ASSERT_TRUE(replacement.put("a.new", "a.dat", "a.old"));
        // The old content is kept under .old until the set is finished.
        EXPECT_EQ(drive.readFile("a.old"), "old a");
        ASSERT_TRUE(replacement.put("b.new", "b.dat", "b.old"));
        replacement.finish();
    }
    // "a.dat" was asked for, yet the host file is still spelled "A.DAT".
    EXPECT_EQ(namesIn(drive.root()), (std::vector<std::string>{"A.DAT", "b.dat"}));
    EXPECT_EQ(drive.readFile("A.DAT"), "new a");
    EXPECT_EQ(drive.readFile("b.dat"), "new b");
}

TEST_F(Replacing, ANewFileWithoutAnOldOneTakesItsName) {
    dos::Replacement replacement;
    drive.writeFile("c.new", "new c");
    ASSERT_TRUE(replacement.put("c.new", "c.dat", "c.old"));
    replacement.finish();
    EXPECT_EQ(drive.readFile("c.dat"), "new c");
    EXPECT_FALSE(drive.exists("c.new"));
}

TEST_F(Replacing, AFailureRollsBackEveryFileOfTheSet) {
    struct Case {
        const char* what;
        hostio::Fault fault;
    } cases[] = {
        {"second rename fails", {hostio::Op::Rename, 2, EIO, false}},
        {"second link fails", {hostio::Op::Link, 2, EIO, false}},
    };
    for (const Case& c : cases) {
        // Writes the four files afresh, so no case depends on what the one before it left.
        SetUp();
        // The count of 2 lets the put of a.new succeed and fails the put of b.new, so there is a
        // finished step to undo.
        hostio::armFault(c.fault);
        dos::Replacement replacement;
        ASSERT_TRUE(replacement.put("a.new", "a.dat", "a.old")) << c.what;
        EXPECT_FALSE(replacement.put("b.new", "b.dat", "b.old")) << c.what;
        replacement.rollBack();
        // After a rollback, finish must leave the restored files alone, the .new ones included.
        replacement.finish();
        hostio::clearFaults();
        EXPECT_EQ(drive.readFile("A.DAT"), "old a") << c.what;
        EXPECT_EQ(drive.readFile("b.dat"), "old b") << c.what;
        EXPECT_EQ(drive.readFile("a.new"), "new a") << c.what;
        EXPECT_EQ(drive.readFile("b.new"), "new b") << c.what;
        EXPECT_EQ(namesIn(drive.root()),
                  (std::vector<std::string>{"A.DAT", "a.new", "b.dat", "b.new"}))
            << c.what;
    }
}

TEST_F(Replacing, FileSystemsWithoutHardLinksGetACopy) {
    // EPERM on the link is no failure of the put: a.old must still hold the old content, and
    // rollBack must work from it.
    hostio::armFault({hostio::Op::Link, 1, EPERM, false});
    dos::Replacement replacement;
    ASSERT_TRUE(replacement.put("a.new", "a.dat", "a.old"));
    EXPECT_EQ(drive.readFile("a.old"), "old a");
    replacement.rollBack();
    EXPECT_EQ(drive.readFile("A.DAT"), "old a");
}

} // namespace
