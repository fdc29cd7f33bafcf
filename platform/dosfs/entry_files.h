#pragma once

// Copying and removing a whole entry of a directory, a file or a directory with everything
// below it, as cp -r and rm -r do, through the fault seam. What the DOS view hides inside a
// directory (its QUILLMAR.DAT's temporaries, dot files) goes with it: a copy is the whole
// tree, not the view of it.

#include <string>

namespace dos {

// Copies a file (with its permission bits) or a directory with everything below it to
// `to`, which must not exist; a link inside a directory is refused, since the seam has no
// way to make one. False, with the path and the reason in error, where a step failed: what
// was made of the copy is removed again as far as it can be.
[[nodiscard]] bool copyEntry(const std::string& from, const std::string& to, std::string& error);

// Removes a file, a link, or a directory with everything below it. False, with the path and
// the reason in error, at the first step that failed; what was removed before it stays
// removed.
[[nodiscard]] bool removeEntry(const std::string& path, std::string& error);

} // namespace dos
