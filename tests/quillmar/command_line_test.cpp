// quillmar's own options, answered without a terminal.

#include "common/version.h"
#include "run_program.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Runs the built program with --help and then --version, starting in "/". Help must exit 0, write
// nothing to the error stream and contain a few chosen phrases, while the version output must
// match one whole line exactly.
TEST(CommandLine, HelpAndVersionNeedNoTerminal) {
    ProgramResult help = runProgram(QUILLMAR_PROGRAM, {"--help"}, "/");
    EXPECT_EQ(help.exitCode, 0) << help.err;
    EXPECT_EQ(help.err, "");
    for (const char* line : {"Usage: quillmar [DIRECTORY]", "Ctrl+PgDn / Ctrl+PgUp", "F1", "Alt+F4",
                             "double-click on [directory]"})
        EXPECT_NE(help.out.find(line), std::string::npos) << line;

    ProgramResult version = runProgram(QUILLMAR_PROGRAM, {"--version"}, "/");
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, std::string("quillmar ") + kProgramVersion + "\n");
}

} // namespace
