/*
 * Tests the limits of the script that drives the headless screen, from both sides. Lines just past
 * a limit run through a whole program with an input file, so the exit code and standard error are
 * seen as a user would see them. Lines exactly at a limit go straight to drv::parseScript, which
 * is enough to show that they are read.
 */
#include "drivers/headless/scripted.h"

#include "run_program.h"
#include "temp_drive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each line is the second of its script, after a line that is fine.
struct BadLine {
    std::string line;
    // Searched for inside standard error, so a case may give just the part of the message that
    // matters to it.
    std::string message;
};

TEST(ScriptBounds, ALineBeyondABoundEndsTheRunNamingTheLine) {
    // 5 bytes of "text " and 4092 of x make 4097, one more than a line may have.
    const std::string longText = "text " + std::string(4092, 'x');
    const BadLine cases[] = {
        {"size 65536 65536", "line 2: cannot read \"size 65536 65536\": a screen is 1 to 1000 "
                             "columns by 1 to 1000 rows"},
        {"size 1001 25", "line 2: cannot read \"size 1001 25\": a screen is 1 to 1000"},
        {"size 80 0", "line 2: cannot read \"size 80 0\": a screen is 1 to 1000"},
        {"click 1000 0", "line 2: cannot read \"click 1000 0\": a cell is at most column 999, "
                         "row 999"},
        {"move 0 1000", "line 2: cannot read \"move 0 1000\": a cell is at most column 999"},
        {"wait 3600001", "line 2: cannot read \"wait 3600001\": a wait is at most 3600000 ms"},
        {"wait 99999999999999999999", "a wait is at most 3600000 ms"},
        {"click -1 0", "line 2: cannot read \"click -1 0\""},
        {longText, "line 2: longer than 4096 bytes"},
    };
    for (const BadLine& bad : cases) {
        SCOPED_TRACE(bad.line.substr(0, 40));
        TempDrive drive;
        writeHostFile(drive.path("input.txt"), "key Enter\n" + bad.line + "\n");
        ProgramResult result =
            runProgram(WIN_DEMO_PATH, {}, drive.root(),
                       {"QUILLMAR_DRIVER=headless", "QUILLMAR_INPUT=" + drive.path("input.txt"),
                        "XDG_CONFIG_HOME=" + drive.configHome()});
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_NE(result.err.find(bad.message), std::string::npos) << result.err;
        EXPECT_LT(result.err.size(), 300u); // a long line is not quoted back
    }
}

TEST(ScriptBounds, LinesAtTheBoundsAreRead) {
    const std::string lines[] = {
        "size 1000 1000",
        "size 1 1",
        "click 999 999",
        "dblclick 0 0",
        "wait 3600000",
        "wait 0",
        "text " + std::string(4091, 'x'),        // 4096 bytes
        "text " + std::string(4091, 'x') + "\r", // the same, its line ending not counted
    };
    for (const std::string& line : lines) {
        SCOPED_TRACE(line.substr(0, 40));
        std::vector<drv::ScriptStep> steps;
        std::string error;
        EXPECT_TRUE(drv::parseScript(line + "\n", steps, error)) << error;
        // A line that was accepted but dropped would leave no step and fail here.
        EXPECT_EQ(steps.size(), 1u);
    }
}

} // namespace
