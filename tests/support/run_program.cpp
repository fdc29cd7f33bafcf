/*
 * Starts child programs in two ways: runProgram collects both output streams and folds the outcome
 * into one exit code, while execProgram replaces the calling process and never returns.
 */
#include "run_program.h"

#include "process/process.h"

#include <unistd.h>

void execProgram(const std::string& program, const std::vector<std::string>& args) {
    // The pointers borrow from program and args, which outlive the call; execv does not write to
    // the strings.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    // Reached only when execv failed; _exit skips the exit handlers and the buffered output
    // inherited from the parent.
    _exit(127);
}

ProgramResult runProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& directory,
                         const std::vector<std::string>& environment) {
    proc::Command command;
    command.argv.push_back(program);
    command.argv.insert(command.argv.end(), args.begin(), args.end());
    command.directory = directory;
    command.environment = environment;
    command.output = command.errors = proc::Stream::Pipe;
    proc::Outcome outcome = proc::run(command);
    // exitCode stays -1 when none of the cases below applies.
    ProgramResult result;
    result.out = std::move(outcome.output);
    result.err = std::move(outcome.errors);
    // As a shell says it: 127 for a program that could not be started, 128 and the number
    // of the signal that ended one.
    if (outcome.exited)
        result.exitCode = outcome.status;
    else if (outcome.signal)
        result.exitCode = 128 + outcome.signal;
    else if (!outcome.ran())
        result.exitCode = 127;
    return result;
}
