/*
 * Runs two ways of reading a whole file, by DOS path and by a name from a listing, through one
 * shared table of cases and then through cases of their own. A case may arm faults in the host
 * calls; the read is then made, the faults are cleared, and status, bytes and reason are compared.
 * The fixture supplies plain, blank-named, hidden and linked files, and one file outside the
 * drive.
 */
#include "dosfs/read_file.h"

#include "dosfs/host_io.h"
#include "temp_drive.h"

#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

// A read of a name, under faults, and what it must find: the bytes of an Ok read and none
// otherwise, and a reason exactly where the file could not be read.
struct ReadCase {
    const char* what;
    const char* name;
    std::vector<hostio::Fault> faults;
    dos::ReadStatus status;
    std::string bytes;
};

// The explicit length keeps both NUL bytes; taken as a C string, the text would end after "a".
const std::string kNotes("a\0b\0", 4);

class Reading : public ::testing::Test {
  protected:
    void SetUp() override {
        drive.writeFile("notes.dat", kNotes);
        drive.writeFile("my notes", "blank");
        drive.writeFile(".descript.ion", "hidden");
        drive.makeDirectory("sub");
        std::filesystem::create_symlink(drive.path("notes.dat"), drive.path("linked.dat"));
        writeHostFile(elsewhere, "not ours");
        std::filesystem::create_symlink(elsewhere, drive.path("outside.dat"));
    }
    // Runs before the members are destroyed, so the path that goes through the drive's root still
    // resolves.
    void TearDown() override { std::filesystem::remove(elsewhere); }

    template <typename Read> void expectReads(const std::vector<ReadCase>& cases, Read read) {
        for (const ReadCase& c : cases) {
            for (const hostio::Fault& fault : c.faults)
                hostio::armFault(fault);
            // Starting from stale bytes shows that a failed read empties the buffer and that a
            // good one does not append to it.
            std::string bytes = "stale";
            dos::ReadResult result = read(c.name, bytes);
            // A fault the read never reached would otherwise stay armed and strike in the next
            // case.
            hostio::clearFaults();
            EXPECT_EQ(result.status, c.status) << c.what << ": " << result.reason;
            EXPECT_EQ(bytes, c.bytes) << c.what;
            EXPECT_EQ(result.reason.empty(), c.status != dos::ReadStatus::Unreadable) << c.what;
        }
    }

    // Must be declared before elsewhere, which is built from its root: members are initialised in
    // the order of their declaration.
    TempDrive drive;
    std::string elsewhere = drive.root() + "/../off-drive";
};

// What every way of reading a file tells alike.
const std::vector<ReadCase> kEveryRead = {
    {"a file read whole", "notes.dat", {}, dos::ReadStatus::Ok, kNotes},
    {"no such file", "other.dat", {}, dos::ReadStatus::Missing, ""},
    {"the open fails",
     "notes.dat",
     {{hostio::Op::Open, 1, EIO, false}},
     dos::ReadStatus::Unreadable,
     ""},
    {"the read fails",
     "notes.dat",
     {{hostio::Op::Read, 1, EIO, false}},
     dos::ReadStatus::Unreadable,
     ""},
    {"the status cannot be had",
     "notes.dat",
     {{hostio::Op::Fstat, 1, EIO, false}},
     dos::ReadStatus::Unreadable,
     ""},
    {"a directory", "sub", {}, dos::ReadStatus::Unreadable, ""},
    {"a link to a file on the drive", "linked.dat", {}, dos::ReadStatus::Ok, kNotes},
    {"a link to a file on no drive", "outside.dat", {}, dos::ReadStatus::Unreadable, ""},
};

// Matching another case needs a directory listing. When that listing fails, nobody can tell
// whether the file exists, so the answer has to be Unreadable and not Missing.
TEST_F(Reading, ByPathTellsAMissingFileFromOneThatCannotBeRead) {
    auto read = [](const char* name, std::string& bytes) { return dos::readFile(name, bytes); };
    expectReads(kEveryRead, read);
    expectReads(
        {
            {"another case finds the file", "NOTES.DAT", {}, dos::ReadStatus::Ok, kNotes},
            {"no such directory", "nodir\\notes.dat", {}, dos::ReadStatus::Missing, ""},
            {"a stat that fails once is tried again",
             "notes.dat",
             {{hostio::Op::Stat, 1, EIO, false}},
             dos::ReadStatus::Ok,
             kNotes},
            {"the link check's stat fails",
             "notes.dat",
             {{hostio::Op::Stat, 2, EIO, false}},
             dos::ReadStatus::Unreadable,
             ""},
            {"the listing that matches another case fails",
             "NOTES.DAT",
             {{hostio::Op::OpenDir, 1, EACCES, false}},
             dos::ReadStatus::Unreadable,
             ""},
            {"a listing that fails on the way",
             "NOTES.DAT",
             {{hostio::Op::ReadDir, 1, EIO, false}},
             dos::ReadStatus::Unreadable,
             ""},
        },
        read);
}

// A name a listing has just shown is opened as it is spelled: no other spelling is looked
// for, and the directory is not read again.
TEST_F(Reading, AListedNameIsReadAsSpelled) {
    auto read = [&](const char* name, std::string& bytes) {
        return dos::readListedFile(drive.root(), name, bytes);
    };
    expectReads(kEveryRead, read);
    // The armed OpenDir fault in the last case is the proof that no listing is read: had the
    // directory been opened, the read could not have ended Ok.
    expectReads(
        {
            {"a blank shown as an open box",
             "my\xE2\x90\xA3"
             "notes",
             {},
             dos::ReadStatus::Ok,
             "blank"},
            {"a hidden name given exactly", ".descript.ion", {}, dos::ReadStatus::Ok, "hidden"},
            {"another spelling is not looked for", "NOTES.DAT", {}, dos::ReadStatus::Missing, ""},
            {"no listing is read",
             "notes.dat",
             {{hostio::Op::OpenDir, 1, EIO, false}},
             dos::ReadStatus::Ok,
             kNotes},
        },
        read);
}

} // namespace
