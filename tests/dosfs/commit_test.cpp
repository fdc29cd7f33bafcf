// The one commit of a directory's files: two writers that meet in it lose nothing.

#include "dosfs/commit.h"
#include "dosfs/directory.h"
#include "dosfs/host_io.h"
#include "temp_drive.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Runs dos::commit against a real temporary directory while something else happens to it: a second
// writer, a held lock, a killed writer's remains or a refused system call. The fixture's directory
// plays the first writer, with a listing made before the test body starts, and commitIn plays the
// second. Most changes append a line, so the final text of the file shows whose change was made
// and on top of which contents. Injected faults outlive the call they were armed for, so they are
// cleared between rounds and after each test.
const std::vector<dos::CommitFile> kNotes = {{"notes.txt", {}, {}}};

// A change that adds one line to whatever the file holds when the commit reads it.
dos::CommitChange appending(std::string line, std::function<void()> meanwhile = {}) {
    // Both are captured by copy, since the change may run after the arguments are gone, and more
    // than once in a single commit. meanwhile runs when the commit has already read the file but
    // has not yet written it, which is the gap another writer can slip into.
    return [line, meanwhile](const dos::FileContents& now) {
        if (meanwhile)
            meanwhile();
        // One element for each file of the set, here just one. A missing file counts as empty, so
        // the line becomes its whole text.
        return dos::FileContents{now[0].value_or("") + line};
    };
}

class Commit : public ::testing::Test {
  protected:
    void SetUp() override {
        drive.makeDirectory("W");
        drive.writeFile("W/notes.txt", "first\n");
        ASSERT_TRUE(directory.open("C:\\W"));
        ASSERT_TRUE(directory.list());
    }
    void TearDown() override { hostio::clearFaults(); }

    // Opens a Directory of its own, so the second writer shares no listing or other state with the
    // first.
    dos::CommitResult commitIn(const dos::CommitChange& change) {
        dos::Directory other;
        EXPECT_TRUE(other.open("C:\\W"));
        return dos::commit(other, "C:\\W", kNotes, change);
    }

    TempDrive drive;
    dos::Directory directory;
};

TEST_F(Commit, AWriterThatReadBeforeAnotherCommittedMakesItsChangeOnTheOthersFile) {
    // Where the file system keeps no locks, only the last check stands between two
    // writers: A reads, B commits, A commits; both lines are on disk.
    for (int refusals : {1, 2}) {
        drive.writeFile("W/notes.txt", "first\n");
        // A takes its lock first and B asks for one from inside A's change, so one refusal hits A
        // alone and two hit both. Without the first refusal B would be waiting for a lock that A
        // holds further up the same call stack.
        for (int i = 1; i <= refusals; ++i)
            hostio::armFault({hostio::Op::Flock, i, ENOLCK, false});
        // A's change runs a second time once B has committed; without this flag B would commit
        // again on each pass and add another line.
        bool bDone = false;
        auto b = [&] {
            if (!bDone) {
                bDone = true;
                EXPECT_TRUE(commitIn(appending("b\n")).ok);
            }
        };
        // The first pass sees "first" and B then writes "first, b". A's result is out of date by
        // then, so its change is made again on B's text and gives "first, b, a".
        dos::CommitResult a = dos::commit(directory, "C:\\W", kNotes, appending("a\n", b));
        EXPECT_TRUE(a.ok) << a.error;
        EXPECT_EQ(drive.readFile("W/notes.txt"), "first\nb\na\n") << refusals << " refused";
        hostio::clearFaults();
    }
}

TEST_F(Commit, AFileKnownAsReadIsCheckedAndReadAgainWhenAnotherChangedIt) {
    std::string bytes;
    dos::ReadResult read = dos::readFile(directory, "notes.txt", bytes);
    ASSERT_TRUE(read.ok());
    EXPECT_TRUE(commitIn(appending("b\n")).ok); // another writer, after the read
    // Here the known bytes still say "first" while the disk holds "first, b". A commit that took
    // them as current would write "first, a" and lose the other line.
    std::vector<dos::KnownFile> known = {{std::string_view(bytes), read.identity}};
    dos::CommitResult a = dos::commit(directory, "C:\\W", kNotes, appending("a\n"), &known);
    EXPECT_TRUE(a.ok) << a.error;
    EXPECT_EQ(drive.readFile("W/notes.txt"), "first\nb\na\n");
}

TEST_F(Commit, AFileKnownAsReadKeepsItsModeAndALinkStaysALink) {
    // The mode the read found is the one the new file gets; a link's read found its file's,
    // and the link itself must still be looked at, or it would be replaced by a file.
    struct Case {
        const char* what;
        bool linked;
    };
    for (Case c : {Case{"a file", false}, Case{"a link to a file beside it", true}}) {
        std::string target = c.linked ? "W/real.txt" : "W/notes.txt";
        // Clears the file that SetUp or the round before left, since a link cannot be made over an
        // existing name.
        std::filesystem::remove(drive.path("W/notes.txt"));
        drive.writeFile(target, "first\n");
        if (c.linked)
            std::filesystem::create_symlink("real.txt", drive.path("W/notes.txt"));
        ASSERT_EQ(::chmod(drive.path(target).c_str(), 0640), 0);
        // The files were changed behind the listing's back, so it must not be used for the read
        // below.
        directory.outOfDate();
        std::string bytes;
        dos::ReadResult read = dos::readFile(directory, "notes.txt", bytes);
        ASSERT_TRUE(read.ok()) << c.what;
        std::vector<dos::KnownFile> known = {{std::string_view(bytes), read.identity, read.access}};
        dos::CommitResult a = dos::commit(directory, "C:\\W", kNotes, appending("a\n"), &known);
        EXPECT_TRUE(a.ok) << c.what << ": " << a.error;
        // Read through the target's own name, so in the linked case this shows that the new text
        // went into the file behind the link.
        EXPECT_EQ(drive.readFile(target), "first\na\n") << c.what;
        EXPECT_EQ(std::filesystem::is_symlink(drive.path("W/notes.txt")), c.linked) << c.what;
        struct stat status;
        ASSERT_EQ(::stat(drive.path(target).c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0640u) << c.what;
    }
}

TEST_F(Commit, AHeldLockIsWaitedForAndAKilledHoldersIsNot) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    // The child holds the lock and then sleeps until it is killed. It leaves by _exit, so it never
    // runs the rest of the tests.
    pid_t holder = fork();
    if (holder == 0) {
        int fd = open(drive.path("W").c_str(), O_RDONLY | O_DIRECTORY);
        flock(fd, LOCK_EX);
        (void)!write(ready[1], "x", 1);
        pause();
        _exit(0);
    }
    char c;
    // Blocks until the child has its lock; without this the commit below could get there first and
    // succeed.
    ASSERT_EQ(read(ready[0], &c, 1), 1);

    // The holder never lets go by itself, so a short wait makes the commit give up soon.
    setenv("QUILLMAR_LOCK_WAIT_MS", "300", 1);
    std::string told;
    dos::setLockWaitNotice([&](std::string_view dir) { told = dir; });
    dos::CommitResult busy = dos::commit(directory, "C:\\W", kNotes, appending("a\n"));
    EXPECT_FALSE(busy.ok);
    EXPECT_NE(busy.error.find("C:\\W"), std::string::npos) << busy.error;
    EXPECT_EQ(drive.readFile("W/notes.txt"), "first\n"); // nothing changed

    kill(holder, SIGKILL);
    // The kernel drops the lock as the process dies; waiting for its end makes sure of that before
    // the next commit.
    waitpid(holder, nullptr, 0);
    dos::CommitResult after = dos::commit(directory, "C:\\W", kNotes, appending("a\n"));
    EXPECT_TRUE(after.ok) << after.error;
    EXPECT_EQ(drive.readFile("W/notes.txt"), "first\na\n");
    unsetenv("QUILLMAR_LOCK_WAIT_MS");
    // The notice refers to the local variable told, so it must be taken back before the test
    // returns.
    dos::setLockWaitNotice({});
    close(ready[0]);
    close(ready[1]);
}

TEST_F(Commit, WhatAKilledWriterLeftIsClearedAndWhatCannotBeIsTold) {
    drive.writeFile("W/.notes.txt.1a2b3c4d", "half");
    drive.writeFile("W/.notes.txt.old0badf00d", "old");
    drive.writeFile("W/.other.txt.1a2b3c4d", "another file's"); // not of this set
    std::vector<dos::CommitFile> set = {{"notes.txt", "notes.new", "notes.old"}};
    drive.writeFile("W/notes.old", "old");
    directory.outOfDate();
    ASSERT_TRUE(directory.list());
    EXPECT_TRUE(dos::hasLeftovers(directory, set));
    // No contents in the answer leaves notes.txt as it is, so the clearing is shown to happen even
    // in a commit that writes nothing.
    dos::CommitResult result = dos::commit(directory, "C:\\W", set, [](const dos::FileContents&) {
        return dos::FileContents{std::nullopt}; // nothing else changes
    });
    EXPECT_TRUE(result.ok) << result.error;
    EXPECT_TRUE(result.leftovers.empty());
    EXPECT_EQ(namesIn(drive.path("W")),
              (std::vector<std::string>{".other.txt.1a2b3c4d", "notes.txt"}));

    drive.writeFile("W/notes.old", "old");
    directory.outOfDate();
    // Refuses the first removal, so notes.old stays and has to be named in the result.
    hostio::armFault({hostio::Op::Unlink, 1, EACCES, false});
    result = dos::commit(directory, "C:\\W", set,
                         [](const dos::FileContents&) { return dos::FileContents{std::nullopt}; });
    ASSERT_EQ(result.leftovers.size(), 1u);
    EXPECT_NE(result.leftovers[0].find("notes.old"), std::string::npos) << result.leftovers[0];
}

TEST_F(Commit, AListingMadeBeforeTheLockIsKeptOnlyWhileTheDirectoryShowsNoChange) {
    struct Case {
        const char* what;
        std::function<void(TempDrive&)> meanwhile; // after the listing, before the commit
        std::vector<std::string> namesAfter;
        const char* notesAfter;
    } cases[] = {
        // No listing is read again: one would fail.
        {"nothing",
         [](TempDrive&) {
             // Armed after the listing was made, so a commit that lists the directory again runs
             // into the error.
             hostio::armFault({hostio::Op::ReadDir, 1, EIO, false});
         },
         {"notes.txt"},
         "a\n"},
        {"a killed writer's temporary",
         [](TempDrive& d) { d.writeFile("W/.notes.txt.1a2b3c4d", "half"); },
         {"notes.txt"},
         "a\n"},
        {"the file made in another spelling",
         [](TempDrive& d) { d.writeFile("W/NOTES.TXT", "b\n"); },
         {"NOTES.TXT"},
         "b\na\n"},
    };
    // Says that the first look found no notes.txt. In the last case that is no longer true: the
    // commit must find NOTES.TXT and add to it, not make a second file beside it.
    std::vector<dos::KnownFile> missing = {{std::nullopt, {}}};
    for (const Case& c : cases) {
        std::filesystem::remove_all(drive.path("W"));
        drive.makeDirectory("W");
        // A change within the clock's tick of the listing could leave the directory's times
        // as they were, so such a listing is never kept: the directory is let age a little.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        dos::Directory listed;
        listed.keepListingWhileUnchanged();
        ASSERT_TRUE(listed.open("C:\\W")) << c.what;
        ASSERT_TRUE(listed.list()) << c.what;
        c.meanwhile(drive);
        dos::CommitResult result = dos::commit(listed, "C:\\W", kNotes, appending("a\n"), &missing);
        // In the first case the fault is still armed, as nothing should have set it off, and it
        // would spoil the next round.
        hostio::clearFaults();
        EXPECT_TRUE(result.ok) << c.what << ": " << result.error;
        EXPECT_EQ(namesIn(drive.path("W")), c.namesAfter) << c.what;
        EXPECT_EQ(drive.readFile("W/" + c.namesAfter[0]), c.notesAfter) << c.what;
    }
}

} // namespace
