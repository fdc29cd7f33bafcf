#pragma once

// Runs the built mergator on a temporary drive C and reads back what it wrote.

#include "run_program.h"
#include "temp_drive.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

// One FOLDERLY line as the FOLDERLY program writes it: 79 columns and CR LF.
std::string folderlyLine(const std::string& name, const std::string& extension,
                         const std::string& note, const std::string& field = "");

// The FOLDERLY file of a directory with this last name: "fold-" and its first three
// characters filled with "-" to eight, then ".dat".
std::string folderlyName(const std::string& directory);

// A note-file record.
std::string notePair(const std::string& name, const std::string& note);

class MergatorTest : public ::testing::Test {
  protected:
    // Runs mergator in the host directory `where` (relative to C:'s root).
    ProgramResult run(const std::vector<std::string>& args, const std::string& where = "",
                      const std::vector<std::string>& environment = {});
    TempDrive drive;
};
