#pragma once

// Copying and removing a whole entry of a directory, a file or a directory with everything
// below it, as cp -r and rm -r do, through the fault seam. What the DOS view hides inside a
// directory (its QUILLMAR.DAT's temporaries, dot files) goes with it: a copy is the whole
// tree, not the view of it.

#include <string>

namespace dos {

// Copies a file (with its permission bits) or a directory with everything below it to
// `to`, which must not exist; a link inside a directory is copied as a link, and anything
// that is neither (a FIFO, a device) is refused. `from` itself, when a link, is followed,
// as cp follows the links it is given; asMove copies the link itself instead, and keeps the
// times and, where the process may set them, owner and group, as mv does across file
// systems. False, with the path and the reason in error, where a step failed: what was made
// of the copy is removed again as far as it can be.
[[nodiscard]] bool copyEntry(const std::string& from, const std::string& to, std::string& error,
                             bool asMove = false);

// Removes a file, a link, or a directory with everything below it. False, with the path and
// the reason in error, at the first step that failed; what was removed before it stays
// removed.
[[nodiscard]] bool removeEntry(const std::string& path, std::string& error);

} // namespace dos
