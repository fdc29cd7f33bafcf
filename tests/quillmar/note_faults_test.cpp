// The built program in the scripted mode with file operations failing (QUILLMAR_FAULTS):
// notes are saved whole or the failure is told, also when the program ends without asking.

#include "quillmar_fixture.h"

#include "run_program.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// WORK: a.txt, b.txt and a hidden .profile, each with a note.
const std::string kOldNotes = notePair(".profile", "hidden") + notePair("a.txt", "alpha") +
                              notePair("b.txt", "beta") + notePair("QUILLMAR.DAT", "") +
                              notePair("[..]", "");
const std::string kNewNotes = notePair(".profile", "hidden") + notePair("a.txt", "new alpha") +
                              notePair("b.txt", "beta") + notePair("QUILLMAR.DAT", "") +
                              notePair("[..]", "");

struct Outcome {
    ProgramResult result;
    std::string notes, screens;
    std::vector<std::string> names; // of WORK
};

Outcome runQuillmar(const TempDrive& drive, const std::string& script, const std::string& faults) {
    fs::remove_all(drive.path("WORK"));
    for (const char* file : {"a.txt", "b.txt", ".profile"})
        drive.writeFile(std::string("WORK/") + file, "x");
    drive.writeFile("WORK/QUILLMAR.DAT", kOldNotes);
    fs::remove(drive.path("screen"));
    writeHostFile(drive.path("input"), script);
    std::vector<std::string> environment = {"QUILLMAR_DRIVER=headless",
                                            "QUILLMAR_INPUT=" + drive.path("input"),
                                            "QUILLMAR_SCREEN=" + drive.path("screen")};
    if (!faults.empty())
        environment.push_back("QUILLMAR_FAULTS=" + faults);
    Outcome run;
    run.result = runProgram(QUILLMAR_PROGRAM, {"C:\\WORK"}, drive.root(), environment);
    run.notes = drive.readFile("WORK/QUILLMAR.DAT");
    run.screens = drive.exists("screen") ? drive.readFile("screen") : "";
    run.names = namesIn(drive.path("WORK"));
    return run;
}

bool leftTemporaryFile(const Outcome& run) {
    return std::any_of(run.names.begin(), run.names.end(), [](const std::string& name) {
        return name.rfind(".QUILLMAR.DAT.", 0) == 0;
    });
}

TEST(NoteFaults, NotesLeftUnsavedAtTheEndOfTheInputAreToldOnStandardError) {
    struct Case {
        const char* faults;
        const char* script;
        int exitCode;
        const char* told; // on standard error; "" for nothing at all
        const std::string& notes;
    } cases[] = {
        {"", "text new \n", 0, "", kNewNotes},
        // The load fails: the box is answered, a note typed, the save refused.
        {"read:1:EIO", "key Enter\ntext new \n", 1,
         "quillmar: the notes were not saved: C:\\WORK\\QUILLMAR.DAT: it could not be read",
         kOldNotes},
        {"rename:1:EIO", "text new \n", 1, "Input/output error", kOldNotes},
        {"write:1:ENOSPC", "text new \n", 1, "No space left on device", kOldNotes},
        {"read:x:EIO", "text new \n", 2, "QUILLMAR_FAULTS", kOldNotes},
    };
    TempDrive drive;
    for (const Case& c : cases) {
        Outcome run = runQuillmar(drive, c.script, c.faults);
        EXPECT_EQ(run.result.exitCode, c.exitCode) << c.faults << ": " << run.result.err;
        if (*c.told) {
            EXPECT_NE(run.result.err.find(c.told), std::string::npos)
                << c.faults << ": " << run.result.err;
            // Once: beside the lines of the boxes shown, which the scripted mode writes too.
            std::size_t boxLines = 0;
            for (std::size_t at = run.result.err.find("quillmar: Error: "); at != std::string::npos;
                 at = run.result.err.find("quillmar: Error: ", at + 1))
                ++boxLines;
            EXPECT_EQ(std::count(run.result.err.begin(), run.result.err.end(), '\n') - boxLines, 1)
                << c.faults << ": " << run.result.err;
        } else {
            EXPECT_EQ(run.result.err, "") << c.faults;
        }
        if (c.exitCode == 1) {
            EXPECT_NE(run.result.err.find("C:\\WORK\\QUILLMAR.DAT"), std::string::npos)
                << c.faults << ": " << run.result.err;
        }
        EXPECT_EQ(run.notes, c.notes) << c.faults;
    }
}

TEST(NoteFaults, EveryFailingFileOperationKeepsTheNotesWholeOrIsTold) {
    TempDrive drive;
    const char* ops[] = {"open",  "read", "write", "fsync", "rename",
                         "fstat", "seek", "close", "fchmod"};
    // The screen shows what the load told; standard error what the save did.
    const std::string script = "screen\ntext new \nscreen\n";
    for (const char* op : ops) {
        for (int nth = 1; nth <= 6; ++nth) {
            std::string faults = std::string(op) + ":" + std::to_string(nth) + ":EIO";
            Outcome run = runQuillmar(drive, script, faults);
            bool told = (run.result.exitCode == 1 && !run.result.err.empty()) ||
                        run.screens.find("could not be read") != std::string::npos ||
                        run.screens.find("Cannot list") != std::string::npos;
            EXPECT_TRUE(run.result.exitCode == 0 || run.result.exitCode == 1)
                << faults << ": " << run.result.err;
            if (!told) {
                EXPECT_EQ(run.notes, kNewNotes) << faults << ": a note lost without a word";
            } else {
                EXPECT_TRUE(run.notes == kOldNotes || run.notes == kNewNotes)
                    << faults << ": " << run.notes;
            }
            EXPECT_FALSE(leftTemporaryFile(run)) << faults;
        }
    }
}

// A QUILLMAR.DAT of 6 MB beside one file: records with empty notes of names the
// directory does not hold, in the order a save writes them or in reverse.
std::string LargeNoteFile(bool inOrder) {
    constexpr int kRecords = 600'000;
    std::string file = notePair("a.txt", "alpha");
    std::size_t start = file.size();
    char record[] = "n0000000\0";
    constexpr std::size_t kRecordBytes = sizeof record; // with the note's NUL
    file.resize(start + kRecords * kRecordBytes);
    for (int i = 0; i < kRecords; ++i) {
        std::memcpy(&file[start + kRecordBytes * (inOrder ? i : kRecords - 1 - i)], record,
                    kRecordBytes);
        for (int digit = 7; digit > 0 && ++record[digit] > '9'; --digit)
            record[digit] = '0';
    }
    return file;
}

TEST(NoteFaults, MemoryThatRunsOutIsToldAndEndsWithAnError) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves far more address space than any limit";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "the address sanitizer reserves far more address space than any limit";
#endif
#endif
    const std::string prlimit = "/usr/bin/prlimit";
    if (!fs::exists(prlimit))
        GTEST_SKIP() << "no prlimit";
    TempDrive drive;
    drive.writeFile("W/a.txt", "x");
    drive.writeFile("W/QUILLMAR.DAT", notePair("a.txt", "alpha"));
    writeHostFile(drive.path("input"), "text new \n");
    const std::vector<std::string> environment = {"QUILLMAR_DRIVER=headless",
                                                  "QUILLMAR_INPUT=" + drive.path("input")};
    auto run = [&](std::size_t megabytes) {
        return runProgram(prlimit,
                          {"--as=" + std::to_string(megabytes << 20), QUILLMAR_PROGRAM, "C:\\W"},
                          drive.root(), environment);
    };
    // The address space the program needs for a directory of one file, within 4 MB: the
    // builds differ in it.
    std::size_t base = 16;
    while (base < 512 && run(base).exitCode != 0)
        base += 4;
    ASSERT_LT(base, 512u);
    // Room for one image of the file besides; not for a list of its 600,000 records.
    const std::size_t limit = base + 16;
    struct Case {
        const char* what;
        bool inOrder;
        const char* told;
    } cases[] = {
        // The save reads the file again and lists the records it does not show.
        {"the save", true,
         "quillmar: the notes were not saved: C:\\W\\QUILLMAR.DAT: not enough memory"},
        // The load sorts the records out of order.
        {"the load", false, "quillmar: Error: Not enough memory."},
    };
    for (const Case& c : cases) {
        std::string notes = LargeNoteFile(c.inOrder);
        drive.writeFile("W/QUILLMAR.DAT", notes);
        ProgramResult result = run(limit);
        EXPECT_EQ(result.exitCode, 1) << c.what << ": " << result.err;
        EXPECT_NE(result.err.find(c.told), std::string::npos) << c.what << ": " << result.err;
        EXPECT_TRUE(drive.readFile("W/QUILLMAR.DAT") == notes) << c.what;
        EXPECT_EQ(namesIn(drive.path("W")), (std::vector<std::string>{"QUILLMAR.DAT", "a.txt"}))
            << c.what;
    }
}

} // namespace
