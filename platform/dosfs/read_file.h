#pragma once

// Reading whole files through the DOS view. Every program reads a file of the user's with
// readFile, and learns from it whether the file is missing or there but unreadable.

#include <cstdint>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <utility>

namespace dos {

// Which file a read found, and as what: a writer that read a file checks, before it puts
// its own in place, that the file is still this one, unchanged.
struct FileIdentity {
    bool exists = false;
    std::uint64_t device = 0, inode = 0, size = 0;
    std::int64_t modifiedSeconds = 0, modifiedNanoseconds = 0;

    bool operator==(const FileIdentity&) const = default;
};

// The permission bits, owner and group of a regular file that a read opened by its own
// name, never through a link: what a replace of it gives the new file, known without
// looking at the file again.
struct FileAccess {
    bool known = false;
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
};

class Directory;

// What a read found. A file that is not there (ENOENT, ENOTDIR) is Missing; one that is
// there but could not be opened, listed, examined or read to its end is Unreadable, and
// must never be taken for a missing or an empty file.
enum class ReadStatus { Ok, Missing, Unreadable };

struct ReadResult {
    ReadResult() = default;
    ReadResult(ReadStatus status, std::string host, std::string reason)
        : status(status), host(std::move(host)), reason(std::move(reason)) {}

    ReadStatus status = ReadStatus::Missing;
    std::string host;      // the host path looked at
    std::string reason;    // why it was Unreadable, for the user
    FileIdentity identity; // of the file read, when Ok
    FileAccess access;     // of the file read, when Ok and it was no link

    bool ok() const { return status == ReadStatus::Ok; }
    bool missing() const { return status == ReadStatus::Missing; }
    bool unreadable() const { return status == ReadStatus::Unreadable; }
};

// Reads a whole regular file into bytes (empty unless Ok). A symbolic link is read through
// only when the link and its file have the same owner and the file lies on a drive, so a
// link planted by another user can never make the program read someone else's file.
[[nodiscard]] ReadResult readFile(std::string_view dosPath, std::string& bytes);
// The same for a name of an open directory, looked up in its listing as readFile looks a
// name up in the directory its path names.
[[nodiscard]] ReadResult readFile(Directory& directory, std::string_view name, std::string& bytes);
// The same for a name that a listing of a host directory has just shown (the view's
// spelling, blanks as "␣"), or that the caller knows by its exact spelling: the name is
// opened as it is spelled, and the directory is not read again to look for another. A
// hidden name the view never lists (".descript.ion") is read so too.
[[nodiscard]] ReadResult readListedFile(const std::string& hostDirectory,
                                        std::string_view shownName, std::string& bytes);
// Opens a regular file for reading by the same rules: its descriptor, or -1 with result
// saying whether it was missing or why it could not be opened. Unlike readFile it takes
// the name as spelled, without looking for a case variant the view would show instead:
// it serves names the view has just listed.
[[nodiscard]] int openFile(std::string_view dosPath, ReadResult& result);
// The same for a host path (profiles in the system directory); a linked file must have
// the link's owner.
[[nodiscard]] ReadResult readHostFile(const std::string& hostPath, std::string& bytes);
// Opens the file readFile or readHostFile would read, for a caller that reads it in pieces:
// its descriptor, or -1 with result saying whether it was missing or why it could not be
// opened.
[[nodiscard]] int openToRead(std::string_view dosPath, ReadResult& result);
[[nodiscard]] int openHostToRead(const std::string& hostPath, ReadResult& result);

// The identity of the file a host path leads to (through links, as reads and replaces go),
// not existing when there is none; false, with errno set, when the host cannot tell.
[[nodiscard]] bool identityOf(const std::string& hostPath, FileIdentity& identity);
// The same for a name of an open directory, looked up from it rather than from "/".
[[nodiscard]] bool identityOf(int dirFd, const std::string& name, FileIdentity& identity);

} // namespace dos
