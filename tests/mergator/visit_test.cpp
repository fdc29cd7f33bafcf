// What one visit of a directory touches: a file whose content would not change is left as
// it is, the names of the file set are found under any spelling, and a walk reaches every
// directory however deep.

#include "mergator_fixture.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// A file's identity and age: a file written again, or replaced, has another.
struct Stamp {
    // Changes when a new file is renamed over the old one; the time below catches a file written
    // in place.
    ino_t inode = 0;
    timespec modified{};
    // timespec has no comparison of its own, so both parts are compared; the tests' != is derived
    // from this operator by C++20.
    bool operator==(const Stamp& other) const {
        return inode == other.inode && modified.tv_sec == other.modified.tv_sec &&
               modified.tv_nsec == other.modified.tv_nsec;
    }
};

Stamp stampOf(const std::string& path) {
    struct stat status {};
    // A missing file gives the default stamp with inode 0, so a file that appears later counts as
    // written; the case of the deleted FOLDERLY file needs this.
    if (::stat(path.c_str(), &status) != 0)
        return {};
    return {status.st_ino, status.st_mtim};
}

// Puts a file's modification time far back, so that writing it again shows whatever the
// clock's grain.
void age(const std::string& path) {
    // Sets access and modification time to 1000 seconds after the epoch. A path that does not
    // exist makes the call fail, and that is ignored, since one case deletes its file first.
    timespec times[2] = {{1000, 0}, {1000, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

TEST_F(MergatorTest, AFileThatWouldNotChangeIsLeftAsItIs) {
    // The two files agree from the start, so a write in the second run comes from the case's
    // change.
    const std::string note = notePair("a.txt", "x") + notePair("b.txt", "y");
    const std::string folderly = folderlyLine("A", "TXT", "x") + folderlyLine("B", "TXT", "y");
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas below may capture nothing and get the drive as
        // a parameter.
        void (*change)(const TempDrive& drive);
        bool noteWritten, folderlyWritten;
    } cases[] = {
        {"nothing changed", [](const TempDrive&) {}, false, false},
        {"a line added to the FOLDERLY file",
         [](const TempDrive& drive) {
             // The new line is already in the FOLDERLY file, so only the note file lacks it and is
             // written.
             drive.writeFile("DIR/fold-DIR.dat",
                             drive.readFile("DIR/fold-DIR.dat") + folderlyLine("C", "TXT", "z"));
         },
         true, false},
        {"a record added to the note file",
         [](const TempDrive& drive) {
             drive.writeFile("DIR/quillmar.dat",
                             drive.readFile("DIR/quillmar.dat") + notePair("c.txt", "z"));
         },
         false, true},
        {"the FOLDERLY file deleted",
         [](const TempDrive& drive) { fs::remove(drive.path("DIR/fold-DIR.dat")); }, false, true},
        {"a note emptied in the FOLDERLY file",
         [](const TempDrive& drive) {
             // The emptied note is filled again from the note file, which still has x; an empty
             // note is no request to delete.
             drive.writeFile("DIR/fold-DIR.dat",
                             folderlyLine("A", "TXT", "") + folderlyLine("B", "TXT", "y"));
         },
         false, true},
        {"the note file's name spelt in capitals",
         [](const TempDrive& drive) {
             fs::rename(drive.path("DIR/quillmar.dat"), drive.path("DIR/QUILLMAR.DAT"));
         },
         false, false},
    };
    for (const Case& c : cases) {
        fs::remove_all(drive.path("DIR"));
        drive.writeFile("DIR/quillmar.dat", note);
        drive.writeFile("DIR/fold-DIR.dat", folderly);
        // Settles the pair before the change, so that no rewrite due to the first merge is
        // counted.
        ASSERT_EQ(run({"/S"}).exitCode, 0) << c.what;
        c.change(drive);
        // One case renames the file, and on a host that tells case apart only one of the spellings
        // exists.
        const std::string notePath =
            drive.exists("DIR/quillmar.dat") ? "DIR/quillmar.dat" : "DIR/QUILLMAR.DAT";
        // The order matters: ageing has to follow the change, whose own write sets a fresh time,
        // and precede the stamps, which would otherwise differ from the file merely because it was
        // aged.
        age(drive.path(notePath));
        age(drive.path("DIR/fold-DIR.dat"));
        Stamp noteBefore = stampOf(drive.path(notePath));
        Stamp folderlyBefore = stampOf(drive.path("DIR/fold-DIR.dat"));

        ProgramResult result = run({"/S"});
        EXPECT_EQ(result.exitCode, 0) << c.what << ": " << result.err;
        EXPECT_EQ(stampOf(drive.path(notePath)) != noteBefore, c.noteWritten) << c.what;
        EXPECT_EQ(stampOf(drive.path("DIR/fold-DIR.dat")) != folderlyBefore, c.folderlyWritten)
            << c.what;
        // Capitals sort before small letters, so QUILLMAR.DAT comes before fold-DIR.dat while
        // quillmar.dat comes after it.
        std::vector<std::string> names{"fold-DIR.dat", fs::path(notePath).filename()};
        std::sort(names.begin(), names.end());
        EXPECT_EQ(namesIn(drive.path("DIR")), names) << c.what;
        // Whatever was written, a third run finds the two in agreement.
        Stamp noteAfter = stampOf(drive.path(notePath));
        Stamp folderlyAfter = stampOf(drive.path("DIR/fold-DIR.dat"));
        EXPECT_EQ(run({"/S"}).exitCode, 0) << c.what;
        EXPECT_TRUE(stampOf(drive.path(notePath)) == noteAfter) << c.what;
        EXPECT_TRUE(stampOf(drive.path("DIR/fold-DIR.dat")) == folderlyAfter) << c.what;
    }
}

TEST_F(MergatorTest, FindsEachFileOfTheSetUnderAnySpelling) {
    const std::string note = notePair("a.txt", "from the note file");
    const std::string folderly = folderlyLine("B", "TXT", "from FOLDERLY");
    const std::string merged =
        notePair("a.txt", "from the note file") + notePair("b.txt", "from FOLDERLY");
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files; // name and bytes, in DIR
        // In byte order, and complete: a stale file missing here must be gone after the run.
        std::vector<std::string> namesAfter;
        const char* merged = nullptr;    // the name that holds the merged note file
        // Its bytes are remembered as they are written and compared afterwards, which covers both
        // an input that needs no change and a second spelling that is not chosen.
        const char* leftAlone = nullptr; // a name whose file keeps its bytes
    } cases[] = {
        {"both in capitals",
         {{"QUILLMAR.DAT", note}, {"FOLD-DIR.DAT", folderly}},
         {"FOLD-DIR.DAT", "QUILLMAR.DAT"},
         "QUILLMAR.DAT"},
        {"the note file made beside a FOLDERLY file in capitals",
         {{"FOLD-DIR.DAT", folderly}},
         {"FOLD-DIR.DAT", "quillmar.dat"},
         nullptr,
         "FOLD-DIR.DAT"},
        {"the FOLDERLY file made beside a note file in capitals",
         {{"Quillmar.Dat", note}},
         {"Quillmar.Dat", "fold-DIR.dat"},
         nullptr,
         "Quillmar.Dat"},
        {"stale files of the names to be made, in other spellings",
         {{"quillmar.dat", note},
          {"fold-DIR.dat", folderly},
          {"QUILLMAR.NEW", "stale"},
          {"Quillmar.Old", "stale"},
          {"FOLD-DIR.NEW", "stale"},
          {"fold-dir.old", "stale"}},
         {"fold-DIR.dat", "quillmar.dat"},
         "quillmar.dat"},
        {"of two spellings the first in byte order, the other left alone",
         {{"QUILLMAR.DAT", note}, {"quillmar.dat", "left alone"}, {"fold-DIR.dat", folderly}},
         {"QUILLMAR.DAT", "fold-DIR.dat", "quillmar.dat"},
         "QUILLMAR.DAT",
         "quillmar.dat"},
    };
    for (const Case& c : cases) {
        fs::remove_all(drive.path("DIR"));
        drive.makeDirectory("DIR");
        std::string leftAloneBytes;
        for (const auto& [name, bytes] : c.files) {
            drive.writeFile("DIR/" + name, bytes);
            if (c.leftAlone && name == c.leftAlone)
                leftAloneBytes = bytes;
        }
        ProgramResult result = run({"/S"});
        EXPECT_EQ(result.exitCode, 0) << c.what << ": " << result.err;
        EXPECT_EQ(namesIn(drive.path("DIR")), c.namesAfter) << c.what;
        if (c.merged) {
            EXPECT_EQ(drive.readFile(std::string("DIR/") + c.merged), merged) << c.what;
        }
        if (c.leftAlone) {
            EXPECT_EQ(drive.readFile(std::string("DIR/") + c.leftAlone), leftAloneBytes) << c.what;
        }
    }
}

TEST_F(MergatorTest, AWalkDeeperThanTheDescriptorsItMayHoldReachesEveryDirectory) {
    std::string path;
    for (int depth = 0; depth < 60; ++depth) {
        // Gives D0/D1/.../D9/D0 and so on, 60 levels, with no slash before the first.
        path += (depth ? "/D" : "D") + std::to_string(depth % 10);
        drive.writeFile(path + "/quillmar.dat", notePair("a.txt", std::to_string(depth)));
        drive.makeDirectory(path + "/SIDE"); // a directory below each, visited on the way back
        drive.writeFile(path + "/SIDE/quillmar.dat", notePair("s.txt", ""));
    }
    // Few descriptors: those of the directories walked must be given up on the way down.
    ProgramResult result = runProgram(
        "/bin/sh", {"-c", "ulimit -n 40 && exec \"$0\" /S", MERGATOR_PROGRAM}, drive.root());
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // 60 nested directories and 60 named SIDE make 120; the drive's root has neither file and is
    // not counted.
    EXPECT_EQ(result.out, "120 directories synchronized.\n") << result.err;
    // The last level is depth 59, named D9 from 59 % 10, and its note is its depth.
    EXPECT_EQ(drive.readFile(path + "/fold-D9-.dat"), folderlyLine("A", "TXT", "59"));
}

} // namespace
