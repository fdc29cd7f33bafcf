/*
 * Tests sync-xattr, which carries notes between the note file and the files' user.xdg.comment
 * attributes. The tests set and read the attributes with direct system calls, so they do not
 * depend on the program's own view of them. The full exchange needs a file system with user
 * attributes and is skipped elsewhere, while the refusal is provoked through an environment
 * variable and runs anywhere.
 */
#include "quillnotes_fixture.h"

#include <cerrno>
#include <filesystem>
#include <sys/xattr.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* kComment = "user.xdg.comment";

// Reads the attribute of the path itself, without following a link. Any failure gives "(none)",
// also a value over 512 bytes, which does not fit the buffer.
std::string commentOf(const std::string& path) {
    char value[512];
    ssize_t n = lgetxattr(path.c_str(), kComment, value, sizeof value);
    return n < 0 ? std::string("(none)") : std::string(value, static_cast<std::size_t>(n));
}

// Returns void because ASSERT_EQ needs that; a failure leaves this helper but does not stop the
// calling test.
void setComment(const std::string& path, const std::string& value) {
    ASSERT_EQ(lsetxattr(path.c_str(), kComment, value.data(), value.size(), 0), 0) << path;
}

class Xattr : public QuillnotesTest {
  protected:
    // Tries to set an attribute on a probe file. A skip in SetUp keeps the test body from running;
    // the probe is removed otherwise, so that it does not take part in the sync.
    void SetUp() override {
        touch({"dir/probe"});
        // /tmp is often tmpfs, which keeps user attributes only on newer kernels.
        if (lsetxattr(drive.path("dir/probe").c_str(), kComment, "x", 1, 0) != 0 &&
            (errno == ENOTSUP || errno == EOPNOTSUPP))
            GTEST_SKIP() << "the file system of " << drive.root()
                         << " keeps no user extended attributes";
        fs::remove(drive.path("dir/probe"));
    }
};

TEST_F(Xattr, CarriesNotesBothWays) {
    // 29 characters of text and 60 of "=" make 89, over the 80 a note can hold. The note gets the
    // first 80, while the attribute must keep all 89.
    const std::string longComment = "a comment longer than a note " + std::string(60, '=');
    touch({"dir/from-attr.txt", "dir/from-note.txt", "dir/both.txt", "dir/long.txt"});
    drive.makeDirectory("dir/Sub");
    fs::create_symlink("from-note.txt", drive.path("dir/link.txt"));
    setComment(drive.path("dir/from-attr.txt"), "written by a file manager\nsecond line");
    setComment(drive.path("dir/both.txt"), "the attribute's");
    setComment(drive.path("dir/long.txt"), longComment);
    // both.txt has a note and a different attribute, and the note must win. link.txt points to
    // from-note.txt but has its own note, which must not end up as the attribute of its target.
    drive.writeFile("dir/QUILLMAR.DAT", noteFile({{"both.txt", "the note's"},
                                                  {"from-note.txt", "from the note"},
                                                  {"link.txt", "a link's note"},
                                                  {"[Sub]", "a directory"}}));
    ProgramResult result = run({"sync-xattr", "dir"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(commentOf(drive.path("dir/from-note.txt")), "from the note");
    EXPECT_EQ(commentOf(drive.path("dir/both.txt")), "the note's");
    EXPECT_EQ(commentOf(drive.path("dir/Sub")), "a directory");
    EXPECT_EQ(commentOf(drive.path("dir/long.txt")), longComment);
    // The line break in the attribute arrives as a space, since a note is one line.
    EXPECT_EQ(run({"get", "dir/from-attr.txt", "dir/long.txt", "dir/link.txt"}).out,
              "dir/from-attr.txt\twritten by a file manager second line\n"
              "dir/long.txt\t" +
                  longComment.substr(0, 80) +
                  "\n"
                  "dir/link.txt\ta link's note\n");
    // A second sync, this time from the root with -r, must find nothing left to do, even for
    // long.txt, whose note and attribute still differ. The snapshot compares file contents, not
    // attributes.
    const auto synced = snapshot();
    EXPECT_EQ(run({"sync-xattr", "-r"}).exitCode, 0);
    EXPECT_EQ(snapshot(), synced);
}

// Told by the seam, so that it is tested on every file system.
using NoXattr = QuillnotesTest;

TEST_F(NoXattr, SaysSoAndChangesNothingWhereTheFileSystemKeepsNoAttributes) {
    touch({"dir/a.txt"});
    drive.writeFile("dir/QUILLMAR.DAT", noteFile({{"a.txt", "note"}}));
    ProgramResult result = run({"sync-xattr", "dir"}, "", {"QUILLMAR_FAULTS=getxattr:1:ENOTSUP"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("keeps no extended attributes; nothing was changed"),
              std::string::npos)
        << result.err;
    // This reads the attribute in the test's own process, where the provoked error does not apply.
    // On a file system without attributes the answer is "(none)" as well, so the check holds on
    // both kinds.
    EXPECT_EQ(commentOf(drive.path("dir/a.txt")), "(none)");
}

} // namespace
