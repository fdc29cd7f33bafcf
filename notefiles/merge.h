#pragma once

// The merge of a directory's two note files, QUILLMAR.DAT and the FOLDERLY file, into
// agreement: bytes in, bytes out, no file system touched.
//
// Whatever exists on one side is carried to the other; a note empty on one side takes the
// other side's, and where both hold a note each keeps its own. Nothing read is lost: every
// record of either file is written back. Of several records of one entry on a side, the
// k-th pairs with the k-th of the other side, in the order each file holds them, and a
// surplus record is an entry of its side only, carried over like any other.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace notefiles {

// Orders a note-file entry against a FOLDERLY entry: names first, extensions only where the
// names are equal, bytes compared after folding a to z. The note file splits a name at its
// first dot; NOTE.TXT comes before NOTE-A.TXT because NOTE is shorter than NOTE-A.
int compareEntries(std::string_view noteName, std::string_view noteExtension,
                   std::string_view folderlyName, std::string_view folderlyExtension);

// The order of QUILLMAR.DAT as the merge writes it, where no FOLDERLY line stands apart:
// file records before directory records, each in compareEntries order.
bool mergeSortsBefore(std::string_view recordA, std::string_view recordB);

// A record's name as the merge writes it: lower-cased, A to Z only.
std::string mergedRecordName(std::string_view record);

struct MergedFiles {
    // The files' new contents, the FOLDERLY file as DOS text. A file is not written where
    // it has no value: the side that alone existed is only read.
    std::optional<std::string> noteFile, folderlyFile;
    // Names of note-file records that the FOLDERLY columns cannot hold (8 + 3 characters,
    // no blank, no control byte): they stay in QUILLMAR.DAT only. They point into the note
    // file's bytes.
    std::vector<std::string_view> keptOutOfFolderly;
};

// The merge of the two files as they stand, each given when it exists: QUILLMAR.DAT's bytes
// (a note may hold any byte but NUL) and the FOLDERLY file's bytes as they are on disk (DOS
// text). With neither there is nothing to write. The entries are paired whatever order the
// files hold them in; for files in order, as both programs write them, the output is the
// streaming merge of the two.
MergedFiles mergeNoteFiles(std::optional<std::string_view> noteFile,
                           std::optional<std::string_view> folderlyFile);

// The same merge made always from both sides' entries put into merge order first, as it
// is made for files that are not in that order: mergeNoteFiles takes files in order as they
// come, and gives the same bytes as this for every input.
MergedFiles mergeNoteFilesBySorting(std::optional<std::string_view> noteFile,
                                    std::optional<std::string_view> folderlyFile);

// Whether mergeNoteFiles would change either file: true exactly where it makes a file
// that did not exist or whose bytes differ from the old. It builds neither file and stops
// at the first difference; where nothing changes, keptOutOfFolderly gets the names the
// merge would keep in the note file only (otherwise some of them).
bool mergeChangesFiles(std::optional<std::string_view> noteFile,
                       std::optional<std::string_view> folderlyFile,
                       std::vector<std::string_view>& keptOutOfFolderly);

} // namespace notefiles
