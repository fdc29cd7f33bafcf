#include "mergator_fixture.h"

#include <filesystem>
#include <sys/mount.h>

namespace fs = std::filesystem;

namespace {

// A directory where both files exist and both are rewritten: every phase of the work
// touches the disk. Streams reach the disk in this order: the new note file is written,
// synced and closed (close 2), then the new FOLDERLY file (close 4); renames follow.
TEST_F(MergatorTest, AFailureInAnyPhaseLeavesBothFilesAsTheyWere) {
    const std::string note =
        notePair("a.txt", "quill") + notePair("c.txt", "") + notePair("[..]", "");
    const std::string folderly =
        folderlyLine("A", "TXT", "") + folderlyLine("B", "TXT", "folderly");
    const char* faults[] = {
        "write:1:ENOSPC", "write:2:ENOSPC", "write:1:short", "write:2:short",
        "fsync:1:EIO",    "fsync:2:EIO",    "close:2:EIO",   "close:4:EIO",
        "rename:1:EIO",   "rename:2:EIO",   "link:1:EIO",    "link:2:EIO",
    };
    for (const char* fault : faults) {
        fs::remove_all(drive.path("PROJECTS"));
        drive.writeFile("PROJECTS/quillmar.dat", note);
        drive.writeFile("PROJECTS/fold-PRO.dat", folderly);
        ProgramResult result = run({"C:\\PROJECTS"}, "", {std::string("QUILLMAR_FAULTS=") + fault});
        EXPECT_EQ(result.exitCode, 1) << fault;
        EXPECT_EQ(result.out, "Some files may not have been updated\n") << fault;
        EXPECT_EQ(drive.readFile("PROJECTS/quillmar.dat"), note) << fault;
        EXPECT_EQ(drive.readFile("PROJECTS/fold-PRO.dat"), folderly) << fault;
        for (const std::string& name : namesIn(drive.path("PROJECTS")))
            EXPECT_TRUE(name.find(".old") == std::string::npos) << fault << ": " << name;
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
    EXPECT_EQ(drive.readFile("B/fold-B--.dat"), ""); // the new file stays empty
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
