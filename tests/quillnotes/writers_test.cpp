// Writers that meet in one directory, as people run them: two imports at once, a set
// while mergator walks the drive, the leftovers of a writer killed on the way.

#include "quillnotes_fixture.h"

#include <future>
#include <thread>

namespace {

using Writers = QuillnotesTest;

// An import file placing `count` notes on files named PREFIX0..., below C:\W.
std::string importRows(TempDrive& drive, const std::string& prefix, int count) {
    // The fields are not quoted, so the drive's path must not hold a comma. With prefix "a" the
    // first row ends in C:\W\a0.txt,a0.txt,note of a0.txt.
    std::string csv = "host_path,dos_path,name,note\r\n";
    for (int i = 0; i < count; ++i) {
        std::string name = prefix + std::to_string(i) + ".txt";
        csv +=
            drive.path("W/" + name) + ",C:\\W\\" + name + "," + name + ",note of " + name + "\r\n";
    }
    return csv;
}

// Both imports write to the same note file, so one that wrote back an outdated copy would drop the
// other's notes. Several rounds give the two more chances to overlap.
TEST_F(Writers, TwoImportsAtOnceKeepEveryNote) {
    constexpr int kEach = 60;
    std::vector<std::string> files;
    for (const char* prefix : {"a", "b"})
        for (int i = 0; i < kEach; ++i)
            files.push_back("W/" + std::string(prefix) + std::to_string(i) + ".txt");
    touch(files);
    drive.writeFile("../a.csv", importRows(drive, "a", kEach));
    drive.writeFile("../b.csv", importRows(drive, "b", kEach));
    for (int round = 0; round < 8; ++round) {
        // Notes left from the round before would hide a loss in this one.
        std::remove(drive.path("W/QUILLMAR.DAT").c_str());
        // std::launch::async is needed: with the default policy the call may be put off until
        // get(), and the imports would run one after the other.
        auto a = std::async(std::launch::async, [&] {
            return run({"import", drive.path("../a.csv")});
        });
        auto b = std::async(std::launch::async, [&] {
            return run({"import", drive.path("../b.csv")});
        });
        ProgramResult ra = a.get(), rb = b.get();
        ASSERT_EQ(ra.exitCode, 0) << ra.err;
        ASSERT_EQ(rb.exitCode, 0) << rb.err;
        std::string notes = drive.readFile("W/QUILLMAR.DAT");
        for (const std::string& file : files) {
            // Drops the leading "W/", as records hold bare names.
            std::string name = file.substr(2);
            ASSERT_NE(notes.find(name + '\0' + "note of " + name + '\0'), std::string::npos)
                << name << " lost in round " << round;
        }
    }
}

TEST_F(Writers, ASetWhileMergatorWalksTheDriveStays) {
    std::vector<std::string> files;
    for (int d = 0; d < 40; ++d) {
        files.push_back("D" + std::to_string(d) + "/x.txt");
        // Every directory starts with a record for x.txt and one for y.txt, a file that does not
        // exist.
        drive.writeFile("D" + std::to_string(d) + "/quillmar.dat",
                        noteFile({{"x.txt", ""}, {"y.txt", "old"}}));
    }
    touch(files);
    auto walk = std::async(std::launch::async, [&] {
        return runProgram(MERGATOR_PROGRAM, {"C:\\", "/S"}, drive.root());
    });
    for (int d = 0; d < 40; ++d) {
        ProgramResult set =
            run({"set", "D" + std::to_string(d) + "/x.txt", "set " + std::to_string(d)});
        // If this ends the test early, the future's destructor still waits for the walk, so the
        // drive is not removed under it.
        ASSERT_EQ(set.exitCode, 0) << set.err;
    }
    // The notes are read back only after the walk has ended; a check made earlier could miss a
    // later overwrite by it.
    ProgramResult walked = walk.get();
    EXPECT_EQ(walked.exitCode, 0) << walked.err;
    for (int d = 0; d < 40; ++d) {
        ProgramResult got = run({"get", "D" + std::to_string(d) + "/x.txt"});
        EXPECT_EQ(got.out, "set " + std::to_string(d) + "\n") << "D" << d;
    }
}

TEST_F(Writers, AKilledWritersTemporariesGoWithTheNextRunEvenWithNothingToChange) {
    touch({"W/a.txt"});
    ProgramResult result;
    // The note it has already, and a change, where the commit alone lists the directory.
    for (const char* note : {"kept", "changed"}) {
        // Both files are written anew in each pass, because the run before has removed the
        // temporary and may have changed the note.
        drive.writeFile("W/QUILLMAR.DAT", noteFile({{"a.txt", "kept"}}));
        drive.writeFile("W/.QUILLMAR.DAT.1a2b3c4d", "half written");
        result = run({"set", "W/a.txt", note});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        // The whole directory is compared, so a new temporary left by this run would show up too.
        EXPECT_EQ(namesIn(drive.path("W")), (std::vector<std::string>{"QUILLMAR.DAT", "a.txt"}))
            << note;
    }

    drive.writeFile("W/.QUILLMAR.DAT.1a2b3c4d", "half written");
    // Asks for EACCES on unlink, so the leftover cannot be removed; the run must then fail and
    // name it.
    result = run({"set", "W/a.txt", "kept"}, "", {"QUILLMAR_FAULTS=unlink:1:EACCES"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find(".QUILLMAR.DAT.1a2b3c4d"), std::string::npos) << result.err;
}

} // namespace
