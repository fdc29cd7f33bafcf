#pragma once

// Files that the merge writes back byte for byte, told record by record: what a directory
// holds where the last merge brought its two files into agreement and nothing changed
// them since, as most directories of a tree do.

#include <string_view>

namespace notefiles {

// Whether QUILLMAR.DAT and the FOLDERLY file are, as they stand, what mergeNoteFiles
// writes of them, with no name kept out of the FOLDERLY file: each FOLDERLY line an entry
// of a plain DOS name (printable ASCII, no small letter and no dot), in merge order, paired
// with the note file's record of that entry in the same place, and the note file's
// directory records behind. False where the files hold anything else, whether or not the
// merge would change them: then only the whole check (mergeChangesFiles) tells.
bool writtenAsMerged(std::string_view noteFile, std::string_view folderlyFile);

} // namespace notefiles
