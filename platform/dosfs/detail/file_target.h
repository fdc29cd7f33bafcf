#pragma once

// Which host file a name of the DOS view leads to, as reading and replacing must agree on
// it: of the spellings that differ only in case the one the view shows, and a link followed
// only where it may lead.

#include "dosfs/drives.h"

#include <string>
#include <sys/stat.h>

namespace dos::detail {

// The directory of a host path: "." for a bare name, "/" for a name in the root.
std::string directoryOf(const std::string& hostPath);

// Whether an errno says that a file is not there, as opposed to not readable.
bool isMissingError(int error);

// Where a host path really leads, from its own status (an lstat). A file that is no link
// leads to itself. A link is followed only when it and its file have one owner and, where
// asked, the file lies on a drive: otherwise another user's link could make the program
// read or overwrite a file it was never meant to touch. False with reason set (and error
// for a host error).
bool followLinkFrom(const std::string& host, const struct stat& link, bool onDriveOnly,
                    std::string& real, int& error, std::string& reason);

// Of files whose names differ only in case (quillmar.dat and QUILLMAR.DAT) the view shows
// the first in byte order, and a file it leaves out is never read or replaced: whichever
// spelling a program asks for, both programs use the same file. Only a name holding a
// small letter can have a variant before it, so only then is the directory read.
void takeShownSpelling(ResolvedPath& resolved);

} // namespace dos::detail
