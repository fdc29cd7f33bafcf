#include "dosfs/read_file.h"

#include "dosfs/host_io.h"
#include "temp_drive.h"

#include <cerrno>
#include <gtest/gtest.h>

namespace {

TEST(ReadFile, TellsAMissingFileFromOneThatCannotBeRead) {
    struct Case {
        const char* what;
        const char* name;
        std::vector<hostio::Fault> faults;
        dos::ReadStatus status;
    } cases[] = {
        {"a file read whole", "notes.dat", {}, dos::ReadStatus::Ok},
        {"another case finds the file", "NOTES.DAT", {}, dos::ReadStatus::Ok},
        {"no such file", "other.dat", {}, dos::ReadStatus::Missing},
        {"no such directory", "nodir\\notes.dat", {}, dos::ReadStatus::Missing},
        {"the open fails",
         "notes.dat",
         {{hostio::Op::Open, 1, EIO, false}},
         dos::ReadStatus::Unreadable},
        {"the read fails",
         "notes.dat",
         {{hostio::Op::Read, 1, EIO, false}},
         dos::ReadStatus::Unreadable},
        {"the status cannot be had",
         "notes.dat",
         {{hostio::Op::Fstat, 1, EIO, false}},
         dos::ReadStatus::Unreadable},
        {"a stat that fails once is tried again",
         "notes.dat",
         {{hostio::Op::Stat, 1, EIO, false}},
         dos::ReadStatus::Ok},
        {"the link check's stat fails",
         "notes.dat",
         {{hostio::Op::Stat, 2, EIO, false}},
         dos::ReadStatus::Unreadable},
        {"the listing that matches another case fails",
         "NOTES.DAT",
         {{hostio::Op::OpenDir, 1, EACCES, false}},
         dos::ReadStatus::Unreadable},
        {"a listing that fails on the way",
         "NOTES.DAT",
         {{hostio::Op::ReadDir, 1, EIO, false}},
         dos::ReadStatus::Unreadable},
        {"a directory", "sub", {}, dos::ReadStatus::Unreadable},
    };
    TempDrive drive;
    drive.writeFile("notes.dat", std::string("a\0b\0", 4));
    drive.makeDirectory("sub");
    for (const Case& c : cases) {
        for (const hostio::Fault& fault : c.faults)
            hostio::armFault(fault);
        std::string bytes = "stale";
        dos::ReadResult result = dos::readFile(c.name, bytes);
        hostio::clearFaults();
        EXPECT_EQ(result.status, c.status) << c.what << ": " << result.reason;
        EXPECT_EQ(bytes, c.status == dos::ReadStatus::Ok ? std::string("a\0b\0", 4) : "") << c.what;
        EXPECT_EQ(result.reason.empty(), c.status != dos::ReadStatus::Unreadable) << c.what;
    }
}

} // namespace
