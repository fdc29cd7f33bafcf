// A merge cut short leaves every file whole: killed at any moment, mergator leaves each ".dat"
// with its old bytes or its new ones, never missing or in part; the next run finishes the work.

#include "crash_fixture.h"
#include "mergator_fixture.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// 20 directories at the root with 14 below each: 300 in all, of every kind, with up to 250
// entries, so that many a file takes more than one write.
std::vector<DirectoryFiles> treeOfDirectories() {
    std::vector<DirectoryFiles> tree;
    auto add = [&](const std::string& dir) {
        int index = static_cast<int>(tree.size());
        tree.push_back(filesFor(dir, 1 + index * 37 % 250, static_cast<Holder>(index % 3)));
    };
    for (int top = 0; top < 20; ++top) {
        char name[16];
        std::snprintf(name, sizeof name, "T%02d", top);
        add(name);
        for (int below = 0; below < 14; ++below) {
            char sub[32];
            std::snprintf(sub, sizeof sub, "%s/S%02d", name, below);
            add(sub);
        }
    }
    return tree;
}

// What a file may hold: after a kill, its old bytes or its new ones; after a whole walk, its
// new ones.
enum class Allowed { OldOrNew, New };

// The files that hold anything else, one line each.
std::vector<std::string> wrongFiles(const TempDrive& drive, const std::vector<DirectoryFiles>& tree,
                                    Allowed allowed) {
    std::vector<std::string> failures;
    auto check = [&](const std::string& name, const Bytes& before, const Bytes& after) {
        Bytes now = readIfThere(drive.path(name));
        if (now != after && (allowed == Allowed::New || now != before))
            failures.push_back(name + " is " + describe(now) + "; before " + describe(before) +
                               ", merged " + describe(after));
    };
    for (const DirectoryFiles& files : tree) {
        check(files.dir + "/quillmar.dat", files.noteBefore, files.noteAfter);
        check(files.dir + "/" + files.folderly, files.folderlyBefore, files.folderlyAfter);
    }
    return failures;
}

// Starts mergator /S at `root` in the background, its output thrown away.
pid_t startWalk(const std::string& root) {
    const std::string program = MERGATOR_PROGRAM;
    const std::vector<std::string> args{"/S"};
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        if (chdir(root.c_str()) != 0)
            _exit(126);
        execProgram(program, args);
    }
    return pid;
}

TEST_F(MergatorTest, AWalkKilledAtRandomMomentsLeavesEveryFileOldOrNew) {
    const std::vector<DirectoryFiles> tree = treeOfDirectories();
    auto writeTree = [&] {
        for (const DirectoryFiles& files : tree)
            writeBefore(drive, files);
    };

    // A walk to the end first: the kills below land anywhere in the time it takes.
    writeTree();
    auto started = std::chrono::steady_clock::now();
    ProgramResult whole = run({"/S"});
    std::chrono::duration<double> walkTime = std::chrono::steady_clock::now() - started;
    ASSERT_EQ(whole.out, "300 directories synchronized.\n") << whole.err;
    std::vector<std::string> wrong = wrongFiles(drive, tree, Allowed::New);
    ASSERT_TRUE(wrong.empty()) << wrong.size() << " files not merged, first " << wrong[0];

    constexpr int kKills = 30;
    std::mt19937 random(1991);
    std::uniform_real_distribution<double> moment(0.0, 1.0);
    int killedBeforeTheEnd = 0;
    for (int kill = 1; kill <= kKills; ++kill) {
        auto delay =
            std::chrono::duration_cast<std::chrono::microseconds>(walkTime * moment(random));
        const std::string where =
            "kill " + std::to_string(kill) + " after " + std::to_string(delay.count()) + " us";
        writeTree();
        pid_t pid = startWalk(drive.root());
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(delay);
        ::kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        killedBeforeTheEnd += WIFSIGNALED(status);
        wrong = wrongFiles(drive, tree, Allowed::OldOrNew);
        EXPECT_TRUE(wrong.empty())
            << where << ": " << wrong.size() << " files neither old nor new, first " << wrong[0];

        // The next walk finishes the work from whatever the kill left, stray files too. It
        // takes as long as a few kills, so it follows only every fifth.
        if (kill % 5 != 0)
            continue;
        ProgramResult again = run({"/S"});
        EXPECT_EQ(again.exitCode, 0) << where << ", then run again: " << again.out << again.err;
        EXPECT_EQ(again.out, "300 directories synchronized.\n") << where << ", then run again";
        wrong = wrongFiles(drive, tree, Allowed::New);
        EXPECT_TRUE(wrong.empty()) << where << ", then run again: " << wrong.size()
                                   << " files not merged, first " << wrong[0];
    }
    RecordProperty("killedBeforeTheEnd", killedBeforeTheEnd);
}

// Every call that can change a file or a directory: killed on entering each in turn,
// mergator stops between every two steps of its work.
const char* kChangingCalls = "open,openat,openat2,creat,write,writev,pwrite64,pwritev,rename,"
                             "renameat,renameat2,link,linkat,unlink,unlinkat,truncate,ftruncate,"
                             "fsync,fdatasync,close";

struct Step {
    std::string call;
    int nth; // of the calls of its name, as strace's "when" counts them
};

// The calls of an "strace -o" log from the first that names `from`.
std::vector<Step> stepsOf(const std::string& log, const std::string& from) {
    std::vector<Step> steps;
    std::map<std::string, int> count;
    bool reached = false;
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
        size_t start = line.find_first_not_of(' ', line.find(' '));
        size_t open = line.find('(', start);
        if (start == std::string::npos || open == std::string::npos || line[start] == '+')
            continue;
        std::string call = line.substr(start, open - start);
        int nth = ++count[call];
        reached = reached || line.find(from) != std::string::npos;
        if (reached)
            steps.push_back({call, nth});
    }
    return steps;
}

TEST_F(MergatorTest, AMergeKilledBetweenAnyTwoStepsLeavesEachFileOldOrNew) {
    if (straceProgram().empty())
        GTEST_SKIP() << "strace is not on PATH";
    const DirectoryFiles files = filesFor("PROJECTS", 120, Holder::Both);
    const std::string note = drive.path(files.dir + "/quillmar.dat");
    const std::string folderly = drive.path(files.dir + "/" + files.folderly);
    const std::string log = drive.rootD() + "/steps.log"; // D is not touched by the run
    writeBefore(drive, files);
    ProgramResult whole = runTraced(
        drive, {"-f", "-o", log, "-e", std::string("trace=") + kChangingCalls}, {"C:\\PROJECTS"});
    ASSERT_EQ(whole.exitCode, 0) << whole.err;
    const std::vector<Step> steps = stepsOf(readHostFile(log), drive.root());
    ASSERT_GT(steps.size(), 10u);
    RecordProperty("steps", static_cast<int>(steps.size()));

    for (const Step& step : steps) {
        const std::string where = "killed on " + step.call + " " + std::to_string(step.nth);
        writeBefore(drive, files);
        // strace delivers the signal on entering the call, before the call does anything.
        ProgramResult killed =
            runTraced(drive,
                      {"-f", "-o", "/dev/null", "-e", "trace=" + step.call, "-e",
                       "inject=" + step.call + ":signal=SIGKILL:when=" + std::to_string(step.nth)},
                      {"C:\\PROJECTS"});
        EXPECT_EQ(killed.exitCode, 128 + SIGKILL) << where;
        Bytes noteNow = readIfThere(note), folderlyNow = readIfThere(folderly);
        EXPECT_TRUE(noteNow == files.noteBefore || noteNow == files.noteAfter)
            << where << ": the note file is " << describe(noteNow) << ", before "
            << describe(files.noteBefore) << ", merged " << describe(files.noteAfter);
        EXPECT_TRUE(folderlyNow == files.folderlyBefore || folderlyNow == files.folderlyAfter)
            << where << ": the FOLDERLY file is " << describe(folderlyNow) << ", before "
            << describe(files.folderlyBefore) << ", merged " << describe(files.folderlyAfter);

        // The next run finishes the work from whatever the kill left.
        ProgramResult again = run({"C:\\PROJECTS"});
        EXPECT_EQ(again.exitCode, 0) << where << ", then run again: " << again.out << again.err;
        noteNow = readIfThere(note);
        folderlyNow = readIfThere(folderly);
        EXPECT_TRUE(noteNow == files.noteAfter && folderlyNow == files.folderlyAfter)
            << where << ", then run again: the note file is " << describe(noteNow)
            << ", the FOLDERLY file " << describe(folderlyNow) << "; merged they are "
            << describe(files.noteAfter) << " and " << describe(files.folderlyAfter);
    }
}

} // namespace
