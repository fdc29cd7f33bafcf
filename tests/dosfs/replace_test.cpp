/*
 * Exercises changes to files on a temporary drive: rename and unlink, replaceFile for a single
 * file, and a Replacement that stages two files and commits them together. Many tests arm a fault
 * in a host call first and then look at the contents and names left on disk. The rule they hold
 * the code to is that either both staged files have their new bytes or both keep the old ones,
 * with no temporary left over. Links are judged by where they lead and by who owns them.
 */
#include "dosfs/replace.h"

#include "dosfs/host_io.h"
#include "dosfs/read_file.h"
#include "temp_drive.h"

#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Uses lstat, so that a link left in a file's place would show its own status and not that of its
// target.
struct stat statusOf(const std::string& path) {
    struct stat status {};
    ::lstat(path.c_str(), &status);
    return status;
}

TEST(ChangingFiles, DeleteAndRenameResolveNamesLikeOpen) {
    TempDrive drive;
    drive.writeFile("OLD.TXT", "a");
    drive.writeFile("Target.txt", "b");
    // The target exists under another spelling, so it is overwritten and keeps that spelling:
    // Target.txt then holds "a", and no TARGET.TXT appears beside it.
    EXPECT_EQ(dos::rename("old.txt", "TARGET.TXT"), 0);
    EXPECT_EQ(namesIn(drive.root()), std::vector<std::string>{"Target.txt"});
    EXPECT_EQ(drive.readFile("Target.txt"), "a");
    EXPECT_EQ(dos::rename("missing", "x"), -1);
    EXPECT_EQ(dos::unlink("target.TXT"), 0);
    EXPECT_EQ(dos::unlink("target.TXT"), -1);
    EXPECT_TRUE(namesIn(drive.root()).empty());
}

TEST(ChangingFiles, OfTwoSpellingsOfANameTheOneTheViewShowsIsReadAndReplaced) {
    TempDrive drive;
    drive.writeFile("QUILLMAR.DAT", "shown");
    drive.writeFile("quillmar.dat", "left out");
    // "Q" comes before "q" in byte order, so QUILLMAR.DAT is the one shown. Even a request that
    // spells the other file exactly has to lead to it.
    for (const char* asked : {"quillmar.dat", "QUILLMAR.DAT", "Quillmar.Dat"}) {
        std::string bytes;
        ASSERT_TRUE(dos::readFile(asked, bytes).ok()) << asked;
        EXPECT_EQ(bytes, "shown") << asked;
    }
    ASSERT_TRUE(dos::replaceFile("quillmar.dat", "new"));
    EXPECT_EQ(drive.readFile("QUILLMAR.DAT"), "new");
    EXPECT_EQ(drive.readFile("quillmar.dat"), "left out");
}

class Replacing : public ::testing::Test {
  protected:
    // Empties the drive first because the tests with tables call this again for each case, and
    // files left by one case would upset the name lists of the next.
    void SetUp() override {
        for (const std::string& name : namesIn(drive.root()))
            fs::remove_all(drive.path(name));
        drive.writeFile("A.DAT", "old a");
        drive.writeFile("b.dat", "old b");
    }
    // Both files of a set, through their DOS programs' ".new" and ".old" names.
    bool replaceBoth() {
        dos::Replacement replacement;
        // The first failed stage ends the chain, so commit runs only when both files are staged.
        // The callers look at the disk after replacement has been destroyed, so any undoing must
        // be finished by then.
        return replacement.stage("a.dat", "new a", "a.new", "a.old") &&
               replacement.stage("b.dat", "new b", "b.new", "b.old") && replacement.commit();
    }
    TempDrive drive;
};

TEST_F(Replacing, PutsNewFilesInPlaceAndLeavesNothingElse) {
    // A leftover under the temporary's name must neither stop the stage nor survive the commit.
    drive.writeFile("a.new", "stale from a broken run");
    ASSERT_TRUE(replaceBoth());
    EXPECT_EQ(namesIn(drive.root()), (std::vector<std::string>{"A.DAT", "b.dat"}));
    EXPECT_EQ(drive.readFile("A.DAT"), "new a");
    EXPECT_EQ(drive.readFile("b.dat"), "new b");

    // A file that does not exist yet is created under the spelling asked for.
    ASSERT_TRUE(dos::replaceFile("c.dat", "new c"));
    EXPECT_EQ(drive.readFile("c.dat"), "new c");
    EXPECT_EQ(namesIn(drive.root()), (std::vector<std::string>{"A.DAT", "b.dat", "c.dat"}));
}

TEST_F(Replacing, AnyFailureLeavesEveryFileAsItWasAndNoTemporaryBehind) {
    struct Case {
        const char* what;
        hostio::Fault fault;
    } cases[] = {
        {"the first temporary cannot be made", {hostio::Op::Open, 1, EACCES, false}},
        {"the second temporary cannot be made", {hostio::Op::Open, 2, EIO, false}},
        {"the disk is full", {hostio::Op::Write, 2, ENOSPC, false}},
        {"a short write", {hostio::Op::Write, 1, 0, true}},
        {"the mode cannot be set", {hostio::Op::Fchmod, 2, EIO, false}},
        {"the sync fails", {hostio::Op::Fsync, 2, EIO, false}},
        {"the close fails", {hostio::Op::Close, 1, EIO, false}},
        {"the first file cannot be swapped", {hostio::Op::Rename, 1, EIO, false}},
        {"the second rename fails", {hostio::Op::Rename, 2, EIO, false}},
    };
    // The fault numbers count calls over both files: Open 2 is the second file's temporary. Rename
    // 2 is the case that needs undoing, since A.DAT already holds its new bytes when b.dat fails
    // and has to get "old a" back.
    for (const Case& c : cases) {
        SetUp();
        hostio::armFault(c.fault);
        EXPECT_FALSE(replaceBoth()) << c.what;
        hostio::clearFaults();
        EXPECT_EQ(drive.readFile("A.DAT"), "old a") << c.what;
        EXPECT_EQ(drive.readFile("b.dat"), "old b") << c.what;
        EXPECT_EQ(namesIn(drive.root()), (std::vector<std::string>{"A.DAT", "b.dat"})) << c.what;
    }
}

TEST_F(Replacing, TheErrorNamesThePathAndTheReason) {
    hostio::armFault({hostio::Op::Write, 1, ENOSPC, false});
    std::string error;
    EXPECT_FALSE(dos::replaceFile("a.dat", "new", &error));
    hostio::clearFaults();
    // The file the user knows, under its spelling on disk, never the hidden temporary.
    EXPECT_EQ(error, drive.path("A.DAT") + ": No space left on device");
}

TEST_F(Replacing, FileSystemsThatCannotSwapNamesKeepASecondNameOrACopy) {
    struct Case {
        const char* what;
        std::vector<hostio::Fault> faults;
    } cases[] = {
        {"no swap", {{hostio::Op::Rename, 1, EINVAL, false}}},
        {"no swap, no hard links",
         {{hostio::Op::Rename, 1, EOPNOTSUPP, false}, {hostio::Op::Link, 1, EPERM, false}}},
        {"no swap, and the second rename fails",
         {{hostio::Op::Rename, 1, EINVAL, false}, {hostio::Op::Rename, 2, EIO, false}}},
    };
    // EINVAL or EOPNOTSUPP from the first rename means that names cannot be swapped here, so
    // another way is tried, whereas EIO on that same call makes the whole replacement fail in the
    // test above.
    for (const Case& c : cases) {
        SetUp();
        for (const hostio::Fault& fault : c.faults)
            hostio::armFault(fault);
        bool replaced = replaceBoth();
        hostio::clearFaults();
        // EIO as the last fault marks a case that must fail; the other codes only rule out one way
        // of working. A new case has to keep to this.
        bool fails = c.faults.back().error == EIO;
        EXPECT_EQ(replaced, !fails) << c.what;
        EXPECT_EQ(drive.readFile("A.DAT"), fails ? "old a" : "new a") << c.what;
        EXPECT_EQ(drive.readFile("b.dat"), fails ? "old b" : "new b") << c.what;
        EXPECT_EQ(namesIn(drive.root()), (std::vector<std::string>{"A.DAT", "b.dat"})) << c.what;
    }
}

TEST_F(Replacing, AReplacedFileKeepsItsModeAndANewOneFollowsTheUmask) {
    ::chmod(drive.path("A.DAT").c_str(), 0600);
    ASSERT_TRUE(dos::replaceFile("a.dat", "new a"));
    // The mask drops the file type, which st_mode holds as well.
    EXPECT_EQ(statusOf(drive.path("A.DAT")).st_mode & 07777, 0600u);

    // The umask belongs to the whole process, so the old one is kept to be put back. For a new
    // file, 0666 without the bits of 027 gives 0640.
    mode_t mask = ::umask(027);
    ASSERT_TRUE(dos::replaceFile("fresh.dat", "x"));
    ::umask(mask);
    EXPECT_EQ(statusOf(drive.path("fresh.dat")).st_mode & 07777, 0640u);
}

TEST_F(Replacing, AReplacedFileKeepsItsOwner) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    // The file must belong to someone other than the running user, or a replacement that simply
    // took root's ownership would pass.
    ASSERT_EQ(::chown(drive.path("A.DAT").c_str(), 65534, 65534), 0);
    ::chmod(drive.path("A.DAT").c_str(), 0600);
    ASSERT_TRUE(dos::replaceFile("a.dat", "new a"));
    struct stat status = statusOf(drive.path("A.DAT"));
    EXPECT_EQ(status.st_uid, 65534u);
    EXPECT_EQ(status.st_gid, 65534u);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
}

// Writing through the link at a.new would destroy "precious", so the link itself has to go before
// the temporary is made.
TEST_F(Replacing, APlantedTemporaryLinkIsRemovedNeverFollowed) {
    std::string outside = drive.rootD() + "/victim";
    writeHostFile(outside, "precious");
    fs::create_symlink(outside, drive.path("a.new"));
    ASSERT_TRUE(replaceBoth());
    EXPECT_EQ(readHostFile(outside), "precious");
    EXPECT_EQ(drive.readFile("A.DAT"), "new a");
    // Both checks are needed: exists follows a link, so it would miss one whose target is gone.
    EXPECT_FALSE(fs::is_symlink(drive.path("a.new")) || fs::exists(drive.path("a.new")));
}

TEST_F(Replacing, ALinkedFileIsReplacedWhereItLivesWhenTheLinkMayLeadThere) {
    drive.makeDirectory("real");
    drive.writeFile("real/notes.dat", "old");
    fs::create_symlink(drive.path("real/notes.dat"), drive.path("linked.dat"));
    ASSERT_TRUE(dos::replaceFile("linked.dat", "new"));
    // Renaming the new file over linked.dat would turn the link into a plain file and leave the
    // old bytes in real/notes.dat.
    EXPECT_TRUE(fs::is_symlink(drive.path("linked.dat")));
    EXPECT_EQ(drive.readFile("real/notes.dat"), "new");
    EXPECT_EQ(namesIn(drive.path("real")), std::vector<std::string>{"notes.dat"});
}

TEST_F(Replacing, ALinkToAFileOnNoDriveIsNeitherReadNorWritten) {
    std::string elsewhere = drive.root() + "/../off-drive";
    writeHostFile(elsewhere, "not ours");
    fs::create_symlink(elsewhere, drive.path("linked.dat"));
    std::string error, bytes;
    EXPECT_FALSE(dos::replaceFile("linked.dat", "new", &error));
    // The reason is checked too, so that a refusal on some other ground does not pass for this
    // one.
    EXPECT_NE(error.find("no drive"), std::string::npos) << error;
    EXPECT_EQ(dos::readFile("linked.dat", bytes).status, dos::ReadStatus::Unreadable);
    EXPECT_EQ(readHostFile(elsewhere), "not ours");
    fs::remove(elsewhere);
}

TEST_F(Replacing, ALinkThatAnotherUserPlantedIsNeitherReadNorWritten) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can make a link of another user's";
    // The target is on the drive and root may read it, so the link's owner is the only ground left
    // for refusing.
    drive.writeFile("secret", "root only");
    ::chmod(drive.path("secret").c_str(), 0600);
    fs::create_symlink(drive.path("secret"), drive.path("planted.dat"));
    // lchown changes the link itself; chown would follow it and give away "secret" instead.
    ASSERT_EQ(::lchown(drive.path("planted.dat").c_str(), 65534, 65534), 0);
    std::string error, bytes;
    dos::ReadResult read = dos::readFile("planted.dat", bytes);
    EXPECT_EQ(read.status, dos::ReadStatus::Unreadable);
    EXPECT_NE(read.reason.find("another owner"), std::string::npos) << read.reason;
    EXPECT_EQ(bytes, "");
    EXPECT_FALSE(dos::replaceFile("planted.dat", "new", &error));
    EXPECT_EQ(drive.readFile("secret"), "root only");
}

} // namespace
