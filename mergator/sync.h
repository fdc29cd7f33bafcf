#pragma once

// The work for one directory: bring its FOLDERLY file and its note file into agreement.

#include <string_view>

namespace dos {
class Directory;
}

// Orders a note-file entry against a FOLDERLY entry: names first, extensions only when
// the names are equal, bytes compared after folding a to z.
int CompareEntries(std::string_view noteName, std::string_view noteExtension,
                   std::string_view folderlyName, std::string_view folderlyExtension);

// The directory targetDir names.
void SyncDirectory();
// The same for that directory opened already: its files are looked up in its listing.
void SyncDirectory(dos::Directory& directory);
