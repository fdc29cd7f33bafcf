#include "quillnotes_fixture.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

using Faults = QuillnotesTest;

// Every operation of the file layer failing at each of its first calls: afterwards the
// files are as they were, or as the command makes them, and a run that says it succeeded
// has done all of it. Never a note lost, never a temporary file left behind.
TEST_F(Faults, NoFaultLosesANoteOrLeavesAFileHalfWritten) {
    struct Command {
        std::vector<std::string> args;
    } commands[] = {
        {{"set", "dir/a.txt", "new note"}},
        {{"sync-descript", "dir"}},
        {{"import", "in.json"}},
        {{"orphans", "dir", "--attach", "gone.txt", "b.txt"}},
    };
    const std::string notes = noteFile({{"a.txt", "old note"}, {"gone.txt", "moved"}});
    auto setUp = [&] {
        fs::remove_all(drive.path("dir"));
        touch({"dir/a.txt", "dir/b.txt"});
        drive.writeFile("dir/QUILLMAR.DAT", notes);
        drive.writeFile("dir/descript.ion", "b.txt from descript\r\n");
        drive.writeFile("in.json", "{\"dos_path\":\"C:\\\\dir\\\\b.txt\",\"note\":\"imported\"}\n");
    };
    const char* operations[] = {"open",   "read", "write", "close",  "fsync",   "rename", "link",
                                "unlink", "stat", "fstat", "fchmod", "readdir", "opendir"};
    int failures = 0;
    for (const Command& command : commands) {
        setUp();
        ASSERT_EQ(run(command.args).exitCode, 0) << command.args[0];
        const auto done = snapshot();
        setUp();
        const auto before = snapshot();
        for (const char* operation : operations)
            for (int nth = 1; nth <= 6; ++nth) {
                std::string fault = std::string(operation) + ":" + std::to_string(nth) +
                                    (std::string(operation) == "write" ? ":short" : ":EIO");
                setUp();
                ProgramResult result = run(command.args, "", {"QUILLMAR_FAULTS=" + fault});
                // An old file kept beside its new one while two files are put in place
                // (under the hidden name its new file was written under, or a second
                // name of its own), where its removal failed, is the one trace a fault
                // may leave.
                if (std::string(operation) == "unlink")
                    for (const std::string& name : namesIn(drive.path("dir")))
                        if (name.starts_with(".QUILLMAR.DAT."))
                            fs::remove(drive.path("dir/" + name));
                const auto after = snapshot();
                std::string what = command.args[0] + " with " + fault;
                if (result.exitCode == 0) {
                    EXPECT_EQ(after, done) << what;
                } else {
                    ++failures;
                    EXPECT_EQ(result.exitCode, 1) << what;
                    EXPECT_NE(result.err, "") << what;
                    // A directory sync that fails after the renames leaves the new state.
                    EXPECT_TRUE(after == before || after == done) << what << ": " << result.err;
                }
                std::vector<std::string> names = namesIn(drive.path("dir"));
                EXPECT_EQ(names, (std::vector<std::string>{"QUILLMAR.DAT", "a.txt", "b.txt",
                                                           "descript.ion"}))
                    << what;
            }
    }
    // Most faults fall on calls the commands make; the table must reach them.
    EXPECT_GT(failures, 60);
}

} // namespace
