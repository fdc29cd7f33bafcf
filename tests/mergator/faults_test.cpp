#include "mergator_fixture.h"

#include <filesystem>
#include <sys/mount.h>

namespace fs = std::filesystem;

namespace {

// Every operation of the file layer, failing at each of its calls that one directory's
// work makes: afterwards every note is where it was, or the run says it failed. Never
// success with a note lost, and never a temporary file left behind.
TEST_F(MergatorTest, NoFaultOfAnyOperationIsReportedAsSuccessWithANoteLost) {
    const std::string note =
        notePair("a.txt", "quill") + notePair("c.txt", "") + notePair("[..]", "");
    const std::string folderly =
        folderlyLine("A", "TXT", "") + folderlyLine("B", "TXT", "folderly");
    auto setUpDirectory = [&] {
        fs::remove_all(drive.path("PROJECTS"));
        drive.writeFile("PROJECTS/quillmar.dat", note);
        drive.writeFile("PROJECTS/fold-PRO.dat", folderly);
    };
    setUpDirectory();
    ASSERT_EQ(run({"C:\\PROJECTS"}).exitCode, 0);
    const std::string mergedNote = drive.readFile("PROJECTS/quillmar.dat");
    const std::string mergedFolderly = drive.readFile("PROJECTS/fold-PRO.dat");

    const char* operations[] = {"open",   "read", "write", "close",  "fsync",   "rename", "link",
                                "unlink", "stat", "fstat", "fchmod", "readdir", "opendir"};
    const char* errors[] = {"EIO", "ENOSPC"};
    int failures = 0;
    for (const char* operation : operations)
        for (int nth = 1; nth <= 8; ++nth)
            for (const char* error : errors) {
                std::string fault =
                    std::string(operation) + ":" + std::to_string(nth) + ":" + error;
                if (std::string(operation) == "write" && nth <= 2 && error == errors[0])
                    fault = std::string(operation) + ":" + std::to_string(nth) + ":short";
                setUpDirectory();
                ProgramResult result = run({"C:\\PROJECTS"}, "", {"QUILLMAR_FAULTS=" + fault});
                std::string noteAfter = drive.readFile("PROJECTS/quillmar.dat");
                std::string folderlyAfter = drive.readFile("PROJECTS/fold-PRO.dat");
                bool merged = noteAfter == mergedNote && folderlyAfter == mergedFolderly;
                if (result.exitCode == 0) {
                    EXPECT_TRUE(merged) << fault;
                } else {
                    // Both files as they were, or (a directory sync that failed after the
                    // renames) both whole in their new state; never one without the other.
                    ++failures;
                    EXPECT_EQ(result.exitCode, 1) << fault;
                    EXPECT_NE(result.err, "") << fault;
                    EXPECT_TRUE(merged || (noteAfter == note && folderlyAfter == folderly))
                        << fault << ": " << result.err;
                }
                std::vector<std::string> names = namesIn(drive.path("PROJECTS"));
                // The old note file, kept under the new one's name while the two are put
                // in place, where its removal failed, is the one trace a fault may leave.
                if (std::string(operation) == "unlink")
                    std::erase_if(names,
                                  [](const std::string& name) { return name == "quillmar.new"; });
                EXPECT_EQ(names, (std::vector<std::string>{"fold-PRO.dat", "quillmar.dat"}))
                    << fault;
            }
    // Most faults fall on calls the work makes; the table must reach them.
    EXPECT_GT(failures, 40);
}

TEST_F(MergatorTest, AFileThatCannotBeReadFailsItsDirectoryAndSaysWhy) {
    struct Case {
        const char* fault;
        const char* file;
    } cases[] = {
        {"read:2:EIO", "quillmar.dat"},
        {"read:3:EIO", "fold-PRO.dat"},
        {"fstat:2:EACCES", "quillmar.dat"},
    };
    for (const Case& c : cases) {
        fs::remove_all(drive.path("PROJECTS"));
        drive.writeFile("PROJECTS/quillmar.dat", notePair("a.txt", "keep me"));
        drive.writeFile("PROJECTS/fold-PRO.dat", folderlyLine("B", "TXT", "and me"));
        ProgramResult result =
            run({"C:\\PROJECTS"}, "", {std::string("QUILLMAR_FAULTS=") + c.fault});
        EXPECT_EQ(result.exitCode, 1) << c.fault;
        EXPECT_NE(result.err.find("cannot read " + drive.path("PROJECTS/") + c.file),
                  std::string::npos)
            << c.fault << ": " << result.err;
        EXPECT_NE(result.err.find(c.fault[0] == 'f' ? "Permission denied" : "Input/output error"),
                  std::string::npos)
            << c.fault << ": " << result.err;
        EXPECT_EQ(drive.readFile("PROJECTS/quillmar.dat"), notePair("a.txt", "keep me"));
        EXPECT_EQ(drive.readFile("PROJECTS/fold-PRO.dat"), folderlyLine("B", "TXT", "and me"));
    }
}

TEST_F(MergatorTest, NoDirectoryListingThatFailsIsTakenForAnEmptyOne) {
    drive.writeFile("A/quillmar.dat", notePair("a.txt", "x"));
    drive.writeFile("A/SUB/quillmar.dat", notePair("s.txt", "y"));
    drive.writeFile("B/fold-B--.dat", folderlyLine("B", "TXT", "z"));
    // The walk opens and lists each of its four directories once, for its files and for
    // the directories below it: the opening or the reading of any failing must be seen.
    for (const char* operation : {"opendir", "readdir"})
        for (int nth = 1; nth <= 4; ++nth) {
            std::string fault = std::string(operation) + ":" + std::to_string(nth) + ":EACCES";
            ProgramResult result = run({"/S"}, "", {"QUILLMAR_FAULTS=" + fault});
            EXPECT_NE(result.exitCode, 0) << fault << ": " << result.err;
            EXPECT_NE(result.err.find("cannot search"), std::string::npos)
                << fault << ": " << result.err;
        }
}

TEST_F(MergatorTest, AFailedDirectoryDoesNotStopTheWalk) {
    drive.writeFile("A/quillmar.dat", notePair("a.txt", "x"));
    drive.writeFile("B/quillmar.dat", notePair("b.txt", "y"));
    // The walk visits B first; its only write fails.
    ProgramResult result = run({"/S"}, "", {"QUILLMAR_FAULTS=write:1:EIO"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "Some files may not have been updated\n2 directories synchronized.\n");
    EXPECT_EQ(drive.readFile("A/fold-A--.dat"), folderlyLine("A", "TXT", "x"));
    EXPECT_FALSE(drive.exists("B/fold-B--.dat")); // nothing of the failed write is left
}

TEST_F(MergatorTest, AFullDiskLeavesBothFilesAsTheyWere) {
    std::string disk = drive.path("DISK");
    drive.makeDirectory("DISK");
    if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "this machine cannot mount a small tmpfs";
    std::string note;
    for (int i = 0; i < 200; ++i)
        note += notePair("f" + std::to_string(i) + ".txt", std::string(60, 'n'));
    writeHostFile(disk + "/quillmar.dat", note);
    // Fill the disk but a little, so the new FOLDERLY file cannot be written whole.
    writeHostFile(disk + "/filler", std::string(64 * 1024 - note.size() - 8192, 'x'));
    ProgramResult result = run({"C:\\DISK"});
    std::string after = readHostFile(disk + "/quillmar.dat");
    bool folderlyMade = fs::exists(disk + "/fold-DIS.dat");
    umount(disk.c_str());
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_EQ(after, note);
    EXPECT_FALSE(folderlyMade);
}

} // namespace
