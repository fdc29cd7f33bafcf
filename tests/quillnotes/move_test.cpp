// quillnotes mv, cp and rm: the habits of the shell's commands, and the notes following the
// files.

#include "quillnotes_fixture.h"

#include <filesystem>
#include <optional>

namespace {

// Runs mv, cp and rm through the program in a small tree under work and checks that each entry's
// note ends up where the entry does. SetUp builds the tree, noteOf reads a note straight out of
// the note file on the drive, and the table test rebuilds the tree before every case so that no
// case sees another's changes. Two further tests compare snapshots of the drive: one around a move
// that is made to fail, one around a mergator run after a move.
class MoveCommands : public QuillnotesTest {
  protected:
    void SetUp() override {
        drive.writeFile("work/a.txt", "A");
        drive.writeFile("work/b.txt", "B");
        // A name that starts with a dash is taken for an option unless "--" comes before it; the
        // table has a case for each.
        drive.writeFile("work/-dash.txt", "");
        drive.writeFile("work/dir/inner.txt", "");
        // The note of inner.txt lies inside dir and travels with it, while the note on dir itself
        // is a record in work's note file and has to be carried over separately.
        drive.writeFile("work/dir/QUILLMAR.DAT", noteFile({{"inner.txt", "inner"}}));
        // Starts without a note file, so a note that arrives here needs one made first.
        drive.makeDirectory("work/into");
        drive.writeFile("work/QUILLMAR.DAT", noteFile({{"-dash.txt", "dash"},
                                                       {"a.txt", "note a"},
                                                       {"b.txt", "note b"},
                                                       {"[dir]", "the dir"}}));
    }

    // The note of an entry below C: as its directory's note file holds it; nullopt when the
    // entry is not there, "" when it has no record.
    std::optional<std::string> noteOf(const std::string& path, bool directory = false) const {
        if (!std::filesystem::exists(drive.path(path)))
            return std::nullopt;
        // The path needs at least one slash: "work/into/a.txt" splits into the parent "work/into"
        // and the name "a.txt".
        std::size_t slash = path.rfind('/');
        std::string parent = path.substr(0, slash), name = path.substr(slash + 1);
        // A directory's record has its name in brackets, so "[dir]" and a file called "dir" would
        // not be confused.
        std::string record = directory ? "[" + name + "]" : name;
        std::string bytes = drive.exists(parent + "/QUILLMAR.DAT")
                                ? drive.readFile(parent + "/QUILLMAR.DAT")
                                : std::string();
        // Records follow one another as name, NUL, note, NUL. With "b.txt" and "note b" at the
        // start, nameEnd is 5 and noteEnd 12, so the next record begins at 13.
        for (std::size_t at = 0; at < bytes.size();) {
            std::size_t nameEnd = bytes.find('\0', at), noteEnd = bytes.find('\0', nameEnd + 1);
            // The whole name must match, byte for byte and case included; the first record that
            // does so gives the answer.
            if (bytes.compare(at, nameEnd - at, record) == 0)
                return bytes.substr(nameEnd + 1, noteEnd - nameEnd - 1);
            at = noteEnd + 1;
        }
        // A missing note file, a missing record and a record with an empty note all give this same
        // answer.
        return "";
    }
};

struct Expected {
    std::string path;
    std::optional<std::string> note; // nullopt: the entry is not there
    // Looks the entry up under its bracketed name; rows for files leave it out.
    bool directory = false;
};

TEST_F(MoveCommands, TheNotesFollowTheFiles) {
    const auto gone = std::nullopt;
    struct Case {
        // Relative paths here start from work, the directory the command runs in, while the paths
        // in after start from the root of C:.
        std::vector<std::string> args;
        int exitCode;
        // Compared as a whole, so both the lines and their order count.
        std::vector<std::string> out;
        // Any other text need only occur somewhere in the output.
        const char* says; // on standard error; "" for nothing
        std::vector<Expected> after;
    } cases[] = {
        {{"mv", "a.txt", "c.txt"}, 0, {}, "", {{"work/a.txt", gone}, {"work/c.txt", "note a"}}},
        {{"mv", "-v", "a.txt", "dir", "into"},
         0,
         {"'a.txt' -> 'into/a.txt'", "'dir' -> 'into/dir'"},
         "",
         {{"work/a.txt", gone},
          {"work/into/a.txt", "note a"},
          {"work/into/dir", "the dir", true},
          {"work/into/dir/inner.txt", "inner"}}},
        {{"mv", "C:\\WORK\\A.TXT", "C:\\WORK\\INTO"},
         0,
         {},
         "",
         {{"work/a.txt", gone}, {"work/into/a.txt", "note a"}}},
        {{"mv", "a.txt", "b.txt"}, 0, {}, "", {{"work/a.txt", gone}, {"work/b.txt", "note a"}}},
        {{"mv", "-f", "a.txt", "b.txt"},
         0,
         {},
         "",
         {{"work/a.txt", gone}, {"work/b.txt", "note a"}}},
        {{"mv", "-n", "-v", "a.txt", "b.txt"},
         0,
         {},
         "",
         {{"work/a.txt", "note a"}, {"work/b.txt", "note b"}}},
        {{"mv", "missing.txt", "a.txt", "into"},
         1,
         {},
         "quillnotes: missing.txt: no such file or directory\n",
         {{"work/a.txt", gone}, {"work/into/a.txt", "note a"}}},
        {{"mv", "a.txt", "b.txt", "c.txt"},
         1,
         {},
         "quillnotes: target 'c.txt': not a directory\n",
         {{"work/a.txt", "note a"}, {"work/b.txt", "note b"}}},
        {{"mv", "-dash.txt", "into"},
         2,
         {},
         "unknown option -dash.txt",
         {{"work/-dash.txt", "dash"}}},
        {{"mv", "--", "-dash.txt", "into"},
         0,
         {},
         "",
         {{"work/-dash.txt", gone}, {"work/into/-dash.txt", "dash"}}},
        {{"mv", "a.txt", "/"}, 1, {}, "lies on no drive", {{"work/a.txt", "note a"}}},
        {{"mv", "a.txt", "."}, 1, {}, "the same file", {{"work/a.txt", "note a"}}},
        {{"mv", "-f", "a.txt", "QUILLMAR.DAT"},
         1,
         {},
         "the name of the directory's note file",
         {{"work/a.txt", "note a"}}},
        {{"mv", "dir", "dir"}, 1, {}, "into itself", {{"work/dir", "the dir", true}}},
        {{"cp", "-v", "a.txt", "b.txt", "into"},
         0,
         {"'a.txt' -> 'into/a.txt'", "'b.txt' -> 'into/b.txt'"},
         "",
         {{"work/a.txt", "note a"}, {"work/into/a.txt", "note a"}, {"work/into/b.txt", "note b"}}},
        {{"cp", "dir", "a.txt", "into"},
         1,
         {},
         "quillnotes: -r not specified; omitting directory 'dir'\n",
         {{"work/into/dir", gone}, {"work/into/a.txt", "note a"}}},
        {{"cp", "-r", "dir", "copy"},
         0,
         {},
         "",
         {{"work/dir", "the dir", true},
          {"work/copy", "the dir", true},
          {"work/copy/inner.txt", "inner"}}},
        {{"cp", "a.txt", "b.txt"}, 0, {}, "", {{"work/a.txt", "note a"}, {"work/b.txt", "note a"}}},
        {{"rm", "-v", "a.txt"}, 0, {"removed 'a.txt'"}, "", {{"work/a.txt", gone}}},
        {{"rm", "dir"},
         1,
         {},
         "quillnotes: cannot remove 'dir': a directory (-r removes it)\n",
         {{"work/dir", "the dir", true}}},
        {{"rm", "-r", "dir", "b.txt"},
         0,
         {},
         "",
         {{"work/dir", gone}, {"work/b.txt", gone}, {"work/a.txt", "note a"}}},
        {{"rm", "missing.txt", "a.txt"},
         1,
         {},
         "quillnotes: cannot remove 'missing.txt': no such file or directory\n",
         {{"work/a.txt", gone}}},
        {{"rm", "-f", "missing.txt", "a.txt"}, 0, {}, "", {{"work/a.txt", gone}}},
        {{"rm", "-r", ".", "dir/..", "C:\\WORK\\DIR\\.\\", "a.txt"},
         1,
         {},
         "quillnotes: refusing to remove '.' or '..' directory: skipping '.'\n"
         "quillnotes: refusing to remove '.' or '..' directory: skipping 'dir/..'\n"
         "quillnotes: refusing to remove '.' or '..' directory: skipping 'C:\\WORK\\DIR\\.\\'\n",
         {{"work/a.txt", gone}, {"work/dir", "the dir", true}, {"work/b.txt", "note b"}}},
        {{"mv", "..", "../elsewhere"}, 1, {}, "refusing to move '.' or '..'", {}},
        {{"rm", "-r", "C:"}, 1, {}, "skipping 'C:'", {{"work/a.txt", "note a"}}},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& arg : c.args)
            line += arg + " ";
        // Names the command line in every failure reported below, since all cases share the same
        // checks.
        SCOPED_TRACE(line);
        // SetUp only adds and overwrites. Without the removal, the into/dir left by the second mv
        // case would still be there for the cp case that expects it gone.
        std::filesystem::remove_all(drive.path("work"));
        SetUp();
        ProgramResult result = run(c.args, "work");
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
        EXPECT_EQ(linesOf(result.out), c.out);
        // The empty string is found in any text, so a search for it would pass whatever was
        // printed; silence needs its own check.
        if (*c.says == '\0')
            EXPECT_EQ(result.err, "");
        else
            EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
        for (const Expected& e : c.after)
            EXPECT_EQ(noteOf(e.path, e.directory), e.note) << e.path;
    }
}

TEST_F(MoveCommands, AMoveThatFailsLeavesTheFileWithItsNote) {
    // The note file of the destination cannot be written: the file comes back.
    auto before = snapshot();
    ProgramResult result = run({"mv", "a.txt", "into"}, "work", {"QUILLMAR_FAULTS=fsync:1:EIO"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("cannot move 'a.txt' to 'into/a.txt'"), std::string::npos)
        << result.err;
    // Covers the source, the destination and their note files in one comparison, so a half-done
    // move shows wherever it left something.
    EXPECT_EQ(snapshot(), before);
}

TEST_F(MoveCommands, MergatorAfterAMoveChangesNothing) {
    // Both directories as mergator leaves them, with their FOLDERLY files; after the move a
    // walk of the drive finds them in agreement: no old name comes back, none is doubled.
    ProgramResult first = runProgram(MERGATOR_PROGRAM, {"C:\\", "/S"}, drive.root());
    // Stops here on failure, since the rest means nothing unless mergator has been over the drive.
    ASSERT_EQ(first.exitCode, 0) << first.err;
    ASSERT_TRUE(drive.exists("work/fold-wor.dat"));
    // Put there by hand, with no content, so that the destination has its FOLDERLY file before the
    // move as well.
    drive.writeFile("work/into/fold-int.dat", "");
    // Changes the name along with the directory, so that a returning a.txt can be told from the
    // moved c.txt.
    ProgramResult moved = run({"mv", "a.txt", "into/c.txt"}, "work");
    ASSERT_EQ(moved.exitCode, 0) << moved.err;
    EXPECT_EQ(noteOf("work/into/c.txt"), "note a");
    // Taken after the move, so the comparison below measures the second mergator run alone.
    auto before = snapshot();
    ProgramResult again = runProgram(MERGATOR_PROGRAM, {"C:\\", "/S"}, drive.root());
    // A run that failed early might also change nothing, so its success is checked before the
    // snapshots are compared.
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(noteOf("work/a.txt"), std::nullopt);
}

} // namespace
