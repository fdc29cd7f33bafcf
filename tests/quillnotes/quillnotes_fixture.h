#pragma once

// Runs the built quillnotes on a temporary drive C (and D) and reads back what it wrote.

#include "run_program.h"
#include "temp_drive.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

// The bytes of a note file of these records, in this order.
std::string noteFile(const std::vector<std::pair<std::string, std::string>>& records);

// The lines of a program's output, each without its end.
std::vector<std::string> linesOf(const std::string& text, char end = '\n');

class QuillnotesTest : public ::testing::Test {
  protected:
    // Runs quillnotes in the host directory `where` (relative to C:'s root).
    ProgramResult run(const std::vector<std::string>& args, const std::string& where = "",
                      const std::vector<std::string>& environment = {});
    // Makes empty files (and their directories) below C:.
    void touch(const std::vector<std::string>& files);
    // Every file below C: with its bytes, for telling that nothing changed.
    std::vector<std::pair<std::string, std::string>> snapshot() const;

    TempDrive drive;
};
