#pragma once

// Starting host programs. A program is an argument vector run without a shell, so no
// character of an argument can change what runs. Its standard streams are ours, /dev/null,
// or (for output) a pipe whose bytes come back; it inherits no other descriptor of ours and
// starts with every signal at its default, as a program started from a shell does. Why a
// program could not be started comes back as the errno of the step that failed, told apart
// from the exit status of a program that ran.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace proc {

enum class Stream : std::uint8_t {
    Inherit, // ours: the terminal, when the process runs on one
    Null,    // /dev/null
    Pipe,    // for output and errors only: collected into the Outcome
};

struct Command {
    // argv[0] names the program: a path, or with searchPath a name looked for on PATH.
    std::vector<std::string> argv;
    bool searchPath = false;
    Stream input = Stream::Null; // Inherit or Null
    Stream output = Stream::Inherit;
    Stream errors = Stream::Inherit;
    std::string directory;                // where it starts; empty for our current directory
    std::vector<std::string> environment; // "NAME=value" entries over ours
    // How long run() lets it run before it is killed; zero for as long as it takes.
    std::chrono::milliseconds timeLimit{0};
};

struct Outcome {
    // Why the program did not run, an errno: of the search on PATH, of the fork, or (when
    // `forked`) of what the child did before it became the program. 0 when it ran.
    int error = 0;
    bool forked = false;
    bool exited = false; // it ended by exit, with `status`
    int status = 0;
    int signal = 0;        // the signal that ended it, or 0
    bool timedOut = false; // it was killed at the time limit
    std::string output, errors;

    bool ran() const { return forked && error == 0; }
    bool succeeded() const { return ran() && exited && status == 0 && !timedOut; }
};

// Runs the program and waits for it to end. One that is stopped (Ctrl+Z on the terminal)
// is continued at once: there is no shell here to bring it back.
Outcome run(const Command& command);

// Starts the program and does not wait for it. It is started from a short-lived child in a
// session of its own, so it becomes nobody's child here: never waited for, and yet never
// left behind as a zombie. `error` and `forked` are as for run(); a Pipe stream is /dev/null.
Outcome start(const Command& command);

// An executable regular file.
bool isProgram(const std::string& path);
// What a name means to exec: a name with a slash is the path itself, any other is looked
// for in each directory of PATH in turn (an empty entry is the current directory). Empty
// when no program is found.
std::string findProgram(const std::string& name);

} // namespace proc
