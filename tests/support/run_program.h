#pragma once

// Runs a built program as a child process and collects what it printed.

#include <string>
#include <vector>

struct ProgramResult {
    int exitCode = -1;
    std::string out, err;
};

// Runs `program` with `args` in `directory`, with extra environment entries
// ("NAME=value") added to the test's own, standard input from /dev/null.
ProgramResult runProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& directory,
                         const std::vector<std::string>& environment = {});

// In a child process: replaces it with `program` and `args`; exits with 127 when that fails.
[[noreturn]] void execProgram(const std::string& program, const std::vector<std::string>& args);
