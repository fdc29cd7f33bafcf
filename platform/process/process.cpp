#include "process/process.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace proc {
namespace {

using Clock = std::chrono::steady_clock;

// Everything the child needs is made before fork: between fork and exec it calls only
// async-signal-safe functions, as a child of a process with threads must.
struct Prepared {
    std::string path;
    std::vector<char*> argv;
    std::vector<std::string> environment;
    std::vector<char*> envp;
    const char* directory = nullptr;
};

bool prepare(const Command& command, Prepared& prepared, int& error) {
    if (command.argv.empty()) {
        error = EINVAL;
        return false;
    }
    prepared.path = command.argv[0];
    if (command.searchPath && prepared.path.find('/') == std::string::npos) {
        prepared.path = findProgram(prepared.path);
        if (prepared.path.empty()) {
            error = ENOENT;
            return false;
        }
    }
    for (const std::string& word : command.argv)
        prepared.argv.push_back(const_cast<char*>(word.c_str()));
    prepared.argv.push_back(nullptr);
    if (!command.environment.empty()) {
        // Our environment without the names the command sets, then the command's entries.
        auto nameOf = [](std::string_view entry) { return entry.substr(0, entry.find('=')); };
        for (char** entry = environ; entry && *entry; ++entry) {
            std::string_view name = nameOf(*entry);
            bool replaced = std::any_of(command.environment.begin(), command.environment.end(),
                                        [&](const std::string& e) { return nameOf(e) == name; });
            if (!replaced)
                prepared.environment.emplace_back(*entry);
        }
        prepared.environment.insert(prepared.environment.end(), command.environment.begin(),
                                    command.environment.end());
        for (std::string& entry : prepared.environment)
            prepared.envp.push_back(entry.data());
        prepared.envp.push_back(nullptr);
    }
    if (!command.directory.empty())
        prepared.directory = command.directory.c_str();
    return true;
}

// The descriptors of one start, closed with it. Ours all carry FD_CLOEXEC, so a program
// started meanwhile on another thread inherits none of them.
struct Descriptors {
    int null = -1;
    int output[2] = {-1, -1};
    int errors[2] = {-1, -1};
    int report[2] = {-1, -1}; // the child's errno, when it cannot become the program

    ~Descriptors() {
        for (int fd : {null, output[0], output[1], errors[0], errors[1], report[0], report[1]})
            if (fd >= 0)
                ::close(fd);
    }
    static void closeOne(int& fd) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
};

bool open(const Command& command, bool collect, Descriptors& fds, int& error) {
    bool ok = ::pipe2(fds.report, O_CLOEXEC) == 0;
    if (ok) {
        fds.null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        ok = fds.null >= 0;
    }
    if (ok && collect && command.output == Stream::Pipe)
        ok = ::pipe2(fds.output, O_CLOEXEC) == 0;
    if (ok && collect && command.errors == Stream::Pipe)
        ok = ::pipe2(fds.errors, O_CLOEXEC) == 0;
    if (!ok)
        error = errno;
    return ok;
}

// The descriptor a standard stream of the child becomes, or -1 to keep ours. A pipe that
// was not made (for input, or for a program that is not waited for) is /dev/null.
int sourceOf(Stream stream, int pipeEnd, const Descriptors& fds) {
    switch (stream) {
    case Stream::Inherit:
        return -1;
    case Stream::Null:
        return fds.null;
    case Stream::Pipe:
        return pipeEnd >= 0 ? pipeEnd : fds.null;
    }
    return fds.null;
}

// In the child: a descriptor it still needs, moved out of the way of 0 to 2 (where it
// lies when we were started with a standard stream closed).
int aboveStandardStreams(int fd) {
    return fd >= 0 && fd <= 2 ? ::fcntl(fd, F_DUPFD_CLOEXEC, 3) : fd;
}

[[noreturn]] void fail(int report) {
    int error = errno;
    [[maybe_unused]] ssize_t ignored = ::write(report, &error, sizeof error);
    ::_exit(127);
}

[[noreturn]] void becomeProgram(const Prepared& prepared, const Command& command,
                                const Descriptors& fds) {
    int report = aboveStandardStreams(fds.report[1]);
    int sources[3] = {
        aboveStandardStreams(sourceOf(command.input, -1, fds)),
        aboveStandardStreams(sourceOf(command.output, fds.output[1], fds)),
        aboveStandardStreams(sourceOf(command.errors, fds.errors[1], fds)),
    };
    for (int n = 0; n < 3; ++n)
        if (sources[n] >= 0 && ::dup2(sources[n], n) < 0)
            fail(report);
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    for (int number = 1; number < NSIG; ++number)
        if (number != SIGKILL && number != SIGSTOP)
            ::sigaction(number, &byDefault, nullptr); // fails harmlessly for the C library's own
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (prepared.directory && ::chdir(prepared.directory) != 0)
        fail(report);
    // Nothing of ours (note files, the terminal's descriptors, a test's pipes) stays open in
    // it; the report closes itself when the program starts.
    ::close_range(3, unsigned(report) - 1, 0);
    ::close_range(unsigned(report) + 1, ~0U, 0);
    ::execve(prepared.path.c_str(), prepared.argv.data(),
             prepared.envp.empty() ? environ : prepared.envp.data());
    fail(report);
}

// What the child reported before it closed its end: its errno, or 0 once it became the
// program.
int readReport(int fd) {
    int error = 0;
    ssize_t n;
    while ((n = ::read(fd, &error, sizeof error)) < 0 && errno == EINTR) {
    }
    return n == ssize_t(sizeof error) ? error : 0;
}

void collect(pid_t child, Descriptors& fds, const Clock::time_point* deadline, Outcome& outcome) {
    struct Source {
        int& fd;
        std::string& text;
    } sources[] = {{fds.output[0], outcome.output}, {fds.errors[0], outcome.errors}};
    for (;;) {
        pollfd polled[2];
        nfds_t count = 0;
        for (const Source& source : sources)
            if (source.fd >= 0)
                polled[count++] = {source.fd, POLLIN, 0};
        if (count == 0)
            return;
        int timeout = -1;
        if (deadline) {
            auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
            if (left.count() <= 0) {
                ::kill(child, SIGKILL);
                outcome.timedOut = true;
                return;
            }
            timeout = int(std::min<long long>(left.count(), 60'000));
        }
        if (::poll(polled, count, timeout) < 0 && errno != EINTR)
            return;
        for (const Source& source : sources) {
            auto ready = std::find_if(polled, polled + count,
                                      [&](const pollfd& p) { return p.fd == source.fd; });
            if (source.fd < 0 || ready == polled + count || !ready->revents)
                continue;
            char buffer[4096];
            ssize_t n = ::read(source.fd, buffer, sizeof buffer);
            if (n > 0)
                source.text.append(buffer, size_t(n));
            else if (n == 0 || errno != EINTR)
                Descriptors::closeOne(source.fd);
        }
    }
}

// Waits for the child's end, killing it at the deadline.
void waitFor(pid_t child, const Clock::time_point* deadline, Outcome& outcome) {
    constexpr auto kPollInterval = std::chrono::milliseconds(20);
    for (;;) {
        bool polling = deadline && !outcome.timedOut;
        int status = 0;
        pid_t done = ::waitpid(child, &status, WUNTRACED | (polling ? WNOHANG : 0));
        if (done < 0 && errno == EINTR)
            continue;
        if (done < 0)
            return;
        if (done == 0) {
            auto left = *deadline - Clock::now();
            if (left <= Clock::duration::zero()) {
                ::kill(child, SIGKILL);
                outcome.timedOut = true;
                continue;
            }
            auto nap = std::chrono::ceil<std::chrono::milliseconds>(
                std::min<Clock::duration>(left, kPollInterval));
            ::poll(nullptr, 0, int(nap.count()));
            continue;
        }
        if (WIFSTOPPED(status)) {
            ::kill(child, SIGCONT);
            continue;
        }
        outcome.exited = WIFEXITED(status);
        outcome.status = outcome.exited ? WEXITSTATUS(status) : 0;
        outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        return;
    }
}

// Makes the child that becomes the program, or with `detached` the short-lived child that
// makes it in a session of its own. -1, with the errno in the outcome, when there is none.
pid_t forkFor(const Command& command, bool detached, Descriptors& fds, Outcome& outcome) {
    Prepared prepared;
    if (!prepare(command, prepared, outcome.error) || !open(command, !detached, fds, outcome.error))
        return -1;
    pid_t child = ::fork();
    if (child < 0) {
        outcome.error = errno;
        return -1;
    }
    if (child == 0 && !detached)
        becomeProgram(prepared, command, fds);
    if (child == 0) {
        ::setsid();
        pid_t program = ::fork();
        if (program == 0)
            becomeProgram(prepared, command, fds);
        if (program < 0)
            fail(fds.report[1]);
        ::_exit(0);
    }
    for (int* end : {&fds.null, &fds.output[1], &fds.errors[1], &fds.report[1]})
        Descriptors::closeOne(*end);
    return child;
}

} // namespace

Outcome run(const Command& command) {
    Outcome outcome;
    Descriptors fds;
    Clock::time_point until = Clock::now() + command.timeLimit;
    const Clock::time_point* deadline = command.timeLimit.count() > 0 ? &until : nullptr;
    pid_t child = forkFor(command, false, fds, outcome);
    if (child < 0)
        return outcome;
    outcome.forked = true;
    outcome.error = readReport(fds.report[0]);
    collect(child, fds, deadline, outcome);
    waitFor(child, deadline, outcome);
    return outcome;
}

Outcome start(const Command& command) {
    Outcome outcome;
    Descriptors fds;
    pid_t child = forkFor(command, true, fds, outcome);
    if (child < 0)
        return outcome;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // The program's own report, or the short-lived child's when it could not fork.
    outcome.error = readReport(fds.report[0]);
    outcome.forked = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!outcome.forked && outcome.error == 0)
        outcome.error = ECHILD;
    return outcome;
}

bool isProgram(const std::string& path) {
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

std::string findProgram(const std::string& name) {
    if (name.empty())
        return "";
    if (name.find('/') != std::string::npos)
        return isProgram(name) ? name : "";
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    for (size_t start = 0; start <= dirs.size();) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string dir = end > start ? dirs.substr(start, end - start) : ".";
        std::string candidate = dir + "/" + name;
        if (isProgram(candidate))
            return candidate;
        start = end + 1;
    }
    return "";
}

} // namespace proc
