// What a replace leaves beside the files when it cannot remove it is told, and the next run
// in the directory clears it even when nothing else changes.

#include "mergator_fixture.h"

namespace {

TEST_F(MergatorTest, AnOldFileThatCannotBeRemovedIsToldAndGoesWithTheNextRun) {
    drive.writeFile("W/a.txt", "");
    drive.writeFile("W/b.txt", "");
    drive.writeFile("W/quillmar.dat", notePair("a.txt", "qa"));
    drive.writeFile("W/fold-W--.dat", folderlyLine("B", "TXT", "fb"));
    ProgramResult failed = run({"C:\\W"}, "", {"QUILLMAR_FAULTS=unlink:1:EACCES"});
    EXPECT_EQ(failed.exitCode, 1);
    // The old note file, under the new one's name since the two were swapped.
    EXPECT_NE(failed.err.find("quillmar.new"), std::string::npos) << failed.err;
    EXPECT_EQ(drive.readFile("W/quillmar.new"), notePair("a.txt", "qa"));

    ProgramResult again = run({"C:\\W"}); // the two files agree now
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(namesIn(drive.path("W")),
              (std::vector<std::string>{"a.txt", "b.txt", "fold-W--.dat", "quillmar.dat"}));
}

} // namespace
