#pragma once

// quillmar run in the test's process on the headless driver, over a temporary drive C.

#include "headless_driver.h"
#include "quillmar.h"
#include "temp_drive.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

std::string notePair(const std::string& name, const std::string& note);

class QuillmarTest : public ::testing::Test {
  protected:
    // Starts quillmar with this command line; the screen is 80 by 25 unless said.
    void start(const std::string& commandLine = "", drv::Size size = {80, 25});
    // Ends the program as a hang-up does: no questions, notes saved.
    void hangUp();
    void idle() { screen->runUntilIdle(); }
    std::vector<std::string> rows() const { return screen->screenText(); }
    std::string row(int r) const { return rows().at(static_cast<size_t>(r)); }
    // The notes of the NoteTable, entry by entry.
    std::vector<std::string> notes() const;
    std::vector<std::string> listing() const;
    std::string screenDump() const { return screen->screenString(); }

    TempDrive drive;
    std::unique_ptr<drv::HeadlessDriver> screen;
};
