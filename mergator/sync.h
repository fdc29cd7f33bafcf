#pragma once

// The work for one directory: bring its FOLDERLY file and its note file into agreement.

#include <string_view>

// Orders a note-file entry against a FOLDERLY entry: names first, extensions only when
// the names are equal, bytes compared after folding a to z.
int CompareEntries(std::string_view noteName, std::string_view noteExtension,
                   std::string_view folderlyName, std::string_view folderlyExtension);

// "fold-" and the first three characters of the directory's last component, filled
// with "-" to 8 characters, for a directory path as mergator holds it.
void FolderlyBaseName(std::string_view directory, char (&base)[9]);

// Whether a note-file name (split at its first dot) fits the FOLDERLY columns.
bool FitsFolderlyColumns(std::string_view name, std::string_view extension);

void SyncDirectory();
