/*
 * Tests how mergator goes through a drive: the order of directories, what it passes by, how counts
 * and failures are reported, and how a key stops it. Two tests call WalkDrive in this process with
 * a RunState and read its counters; the others start the program, one of them on a
 * pseudo-terminal. The order is seen through an open hook that appends to a shared list, so the
 * list and its root must be set before the hook.
 */
#include "mergator/state.h"
#include "mergator/walk.h"
#include "mergator_fixture.h"

#include "dosfs/host_io.h"
#include "notefiles/merge.h"

#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> visits;
std::string traceRoot;

// Counts a directory as visited when its quillmar.dat is opened for reading, and stores its path
// below the root: /B/quillmar.dat under the root gives /B, the root itself gives an empty string.
void recordVisit(const std::string& path, int flags) {
    const std::string name = "/quillmar.dat";
    // O_RDONLY is 0 on Linux and cannot be tested as a bit, hence the mask; the size is checked
    // first because the subtraction after it would wrap on a shorter path.
    if ((flags & O_ACCMODE) == O_RDONLY && path.size() >= name.size() &&
        path.compare(path.size() - name.size(), name.size(), name) == 0)
        visits.push_back(
            path.substr(traceRoot.size(), path.size() - traceRoot.size() - name.size()));
}

TEST_F(MergatorTest, WalksDepthFirstTheLastFoundFirst) {
    for (const char* dir : {"", "A", "B", "A/A1", "A/.git", "B/B1", "B/with blank"})
        drive.writeFile(std::string(dir) + (dir[0] ? "/" : "") + "quillmar.dat",
                        notePair("a.txt", "x"));
    fs::create_directory_symlink(drive.path("A"), drive.path("B/link")); // never walked into

    RunState run;
    run.walkAll = true;
    // No WORK exists here: with walkAll the walk begins at the root whatever directory is named.
    run.targetDir = "C:\\WORK";
    traceRoot = drive.root();
    visits.clear();
    hostio::setOpenTrace(recordVisit);
    WalkDrive(run);
    hostio::setOpenTrace(nullptr);

    // A name with blanks is walked like any other (the view shows it as "with␣blank").
    EXPECT_EQ(visits,
              (std::vector<std::string>{"", "/B", "/B/with blank", "/B/B1", "/A", "/A/A1"}));
    // Seven note files were written, but A/.git is passed over.
    EXPECT_EQ(run.syncCount, 6);
    EXPECT_EQ(run.failureCount + run.dirFailed, 0);
    EXPECT_EQ(drive.readFile("B/with blank/fold-wit.dat"), folderlyLine("A", "TXT", "x"));
}

TEST_F(MergatorTest, EachDirectoryOfAWalkMergesItsOwnFilesOnly) {
    // In the order walked, files long and short, one of the two or an empty one: nothing
    // read in one directory may show in another's merge.
    std::string longNote(300, 'n');
    // Without a slash rfind gives npos, and npos + 1 is 0, so the whole name is used; A/A2 gives
    // A2.
    auto folderlyOf = [](std::string dir) {
        return dir + "/" + folderlyName(dir.substr(dir.rfind('/') + 1));
    };
    struct Case {
        const char* dir; // in the order of the walk
        std::optional<std::string> note, folderly;
    } cases[] = {
        {"B", notePair("a.txt", longNote) + notePair("b.txt", longNote) + "tail",
         folderlyLine("A", "TXT", "x") + folderlyLine("C", "", "c")},
        {"A", notePair("d.txt", "d"), std::nullopt},
        {"A/A2", std::nullopt, folderlyLine("E", "", "e")},
        {"A/A1", std::string(), folderlyLine("F", "C", "")},
    };
    for (const Case& c : cases) {
        if (c.note)
            drive.writeFile(std::string(c.dir) + "/quillmar.dat", *c.note);
        if (c.folderly)
            drive.writeFile(folderlyOf(c.dir), *c.folderly);
    }
    RunState run;
    run.walkAll = true;
    run.targetDir = "C:\\";
    WalkDrive(run);
    EXPECT_EQ(run.syncCount, 4);
    for (const Case& c : cases) {
        // What the merge of the directory's files alone makes, or the file as it was.
        notefiles::MergedFiles alone = notefiles::mergeNoteFiles(c.note, c.folderly);
        // A merged file that is nullopt means no rewrite, so the bytes written before the walk are
        // expected.
        EXPECT_EQ(drive.readFile(std::string(c.dir) + "/quillmar.dat"),
                  alone.noteFile.value_or(c.note.value_or("")))
            << c.dir;
        EXPECT_EQ(drive.readFile(folderlyOf(c.dir)),
                  alone.folderlyFile.value_or(c.folderly.value_or("")))
            << c.dir;
    }
}

TEST_F(MergatorTest, NeverWalksOntoAnotherFileSystem) {
    drive.writeFile("A/quillmar.dat", notePair("a.txt", ""));
    drive.makeDirectory("MNT");
    if (mount("tmpfs", drive.path("MNT").c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "this machine cannot mount a small tmpfs";
    writeHostFile(drive.path("MNT/quillmar.dat"), notePair("a.txt", ""));
    ProgramResult result = run({"/S"});
    // Must be looked up before umount, which takes the files of the tmpfs away.
    bool entered = drive.exists("MNT/fold-MNT.dat");
    umount(drive.path("MNT").c_str());
    EXPECT_EQ(result.out, "1 directory synchronized.\n");
    EXPECT_FALSE(entered);
}

TEST_F(MergatorTest, ClampsTheExitCodeSoManyFailuresNeverReadAsSuccess) {
    // An exit status keeps 8 bits, so 256 failures unclamped would read as 0.
    for (int i = 0; i < 256; ++i) {
        std::string dir = "D" + std::to_string(i);
        drive.writeFile(dir + "/" + folderlyName(dir), folderlyLine("A", "TXT", "x"));
        // Blocks the note file that has to be made, so each of the 256 directories fails.
        drive.makeDirectory(dir + "/quillmar.new");
    }
    ProgramResult result = run({"/S"});
    EXPECT_EQ(result.exitCode, 255);
    EXPECT_EQ(result.out, "Some files may not have been updated\n256 directories synchronized.\n");
}

// Runs mergator on a pseudo-terminal with `keys` already typed.
ProgramResult runOnTerminal(const std::string& where, const std::vector<std::string>& args,
                            const std::string& keys) {
    int master, slave;
    EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    // Raw mode hands over one key without a newline and leaves the output's line ends as written.
    termios mode;
    tcgetattr(slave, &mode);
    cfmakeraw(&mode);
    tcsetattr(slave, TCSANOW, &mode);
    // Typed before the fork, so the key is waiting when the program first looks.
    EXPECT_EQ(write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    pid_t pid = fork();
    if (pid == 0) {
        setsid();
        ioctl(slave, TIOCSCTTY, 0);
        dup2(slave, 0);
        dup2(slave, 1);
        dup2(slave, 2);
        close(master);
        if (chdir(where.c_str()) != 0)
            _exit(126);
        std::vector<char*> argv{const_cast<char*>(MERGATOR_PROGRAM)};
        for (const auto& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(MERGATOR_PROGRAM, argv.data());
        _exit(127);
    }
    // While this process held the slave open, the read below would not end after the program
    // exits.
    close(slave);
    ProgramResult result;
    char buffer[4096];
    ssize_t n;
    // On Linux the read fails with EIO once the last slave descriptor is closed, so a negative
    // result is the normal end. Reading comes before waitpid, as a program blocked on a full
    // terminal buffer would never exit.
    while ((n = read(master, buffer, sizeof buffer)) > 0)
        result.out.append(buffer, static_cast<size_t>(n));
    close(master);
    int status;
    waitpid(pid, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

TEST_F(MergatorTest, EscOnTheKeyboardStopsTheWalk) {
    for (const char* dir : {"A", "B"})
        drive.writeFile(std::string(dir) + "/quillmar.dat", notePair("a.txt", "x"));

    // The walk must stop before its first directory, hence the count 0 and no FOLDERLY file in A.
    ProgramResult stopped = runOnTerminal(drive.root(), {"/S"}, "\x1b");
    EXPECT_GE(stopped.exitCode, 1);
    EXPECT_NE(stopped.out.find("Some files may not have been updated"), std::string::npos)
        << stopped.out;
    EXPECT_NE(stopped.out.find("0 directories synchronized."), std::string::npos) << stopped.out;
    EXPECT_FALSE(drive.exists("A/fold-A--.dat"));

    // Any other key is swallowed and the walk goes on.
    ProgramResult finished = runOnTerminal(drive.root(), {"/S"}, "x");
    EXPECT_EQ(finished.exitCode, 0) << finished.out;
    EXPECT_NE(finished.out.find("2 directories synchronized."), std::string::npos) << finished.out;
    EXPECT_TRUE(drive.exists("A/fold-A--.dat"));
    EXPECT_TRUE(drive.exists("B/fold-B--.dat"));

    // One directory's run says on the terminal which directory it did.
    ProgramResult one = runOnTerminal(drive.path("A"), {}, "");
    EXPECT_EQ(one.exitCode, 0) << one.out;
    EXPECT_NE(one.out.find("C:\\A synchronized."), std::string::npos) << one.out;
}

} // namespace
