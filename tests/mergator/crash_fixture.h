#pragma once

// What the tests that cut a merge short or watch its system calls share: directories whose
// two files are known before the merge and after it, and strace to run mergator under.

#include "run_program.h"
#include "temp_drive.h"

#include <optional>
#include <string>
#include <vector>

using Bytes = std::optional<std::string>; // a file's bytes, or none when it is missing

// One directory's two files before the merge and after it.
struct DirectoryFiles {
    std::string dir;      // below C:'s root
    std::string folderly; // the FOLDERLY file's name
    Bytes noteBefore, folderlyBefore, noteAfter, folderlyAfter;
};

enum class Holder { NoteFile, Folderly, Both };

// A directory with `entries` files F000.TXT and on, each with a note no other directory
// has, held by the note file, by FOLDERLY, or by both so that both files change.
DirectoryFiles filesFor(const std::string& dir, int entries, Holder holder);

// Writes the files a directory holds before the merge, in place of every file it held.
void writeBefore(const TempDrive& drive, const DirectoryFiles& files);

Bytes readIfThere(const std::string& path);
std::string describe(const Bytes& bytes);

// The strace program on PATH, or empty when there is none.
std::string straceProgram();

// Runs mergator with `args` at the root of C under strace with `straceArgs`.
ProgramResult runTraced(const TempDrive& drive, const std::vector<std::string>& straceArgs,
                        const std::vector<std::string>& args);
