// WinExec: a command line made into the words of a host program, without a shell. The
// [programs] section of WIN.INI names the host programs that stand for the DOS ones.

#include "win/exec.h"
#include "win/kernel.h"

#include "dosfs/drives.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace win {
namespace {

ProgramRunner foregroundRunner = nullptr;

// A value of [programs] is at most a long line of text.
constexpr int kProgramValueBytes = 1024;

bool isExecutableFile(const std::string& path) {
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

std::string searchPath(const std::string& name) {
    if (name.empty())
        return "";
    if (name.find('/') != std::string::npos)
        return isExecutableFile(name) ? name : "";
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    for (size_t start = 0; start <= dirs.size();) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string dir = end > start ? dirs.substr(start, end - start) : ".";
        std::string candidate = dir + "/" + name;
        if (isExecutableFile(candidate))
            return candidate;
        start = end + 1;
    }
    return "";
}

bool looksLikeDrivePath(const std::string& word) {
    return word.size() >= 2 && std::isalpha(static_cast<unsigned char>(word[0])) && word[1] == ':';
}

// A word naming a file on a drive becomes its host path; anything else stays as it is.
std::string translateWord(const std::string& word) {
    if (!looksLikeDrivePath(word))
        return word;
    dos::ResolvedPath resolved;
    return dos::resolve(word, resolved) ? resolved.host : word;
}

} // namespace

std::vector<std::string> splitCommandLine(const char* commandLine) {
    std::vector<std::string> words;
    if (!commandLine)
        return words;
    const char* p = commandLine;
    for (;;) {
        while (*p == ' ')
            ++p;
        if (!*p)
            break;
        std::string word;
        if (*p == '"') {
            ++p;
            while (*p && *p != '"')
                word += *p++;
            if (*p == '"')
                ++p;
        }
        while (*p && *p != ' ')
            word += *p++;
        words.push_back(word);
    }
    return words;
}

std::vector<std::string> resolveCommand(const std::vector<std::string>& words) {
    if (words.empty())
        return {};
    std::vector<std::string> argv;
    char mapped[kProgramValueBytes] = "";
    if (!words[0].empty())
        GetProfileString("programs", words[0].c_str(), "", mapped, sizeof mapped);
    if (*mapped)
        argv = splitCommandLine(mapped);
    if (argv.empty())
        argv.push_back(looksLikeDrivePath(words[0]) ? translateWord(words[0]) : words[0]);

    std::string program = searchPath(argv[0]);
    if (program.empty()) {
        std::string lower = argv[0];
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        program = searchPath(lower);
    }
    if (program.empty())
        return {};
    argv[0] = program;
    for (size_t i = 1; i < words.size(); ++i)
        argv.push_back(translateWord(words[i]));
    return argv;
}

void setForegroundRunner(ProgramRunner runner) {
    foregroundRunner = runner;
}

UINT startInBackground(const std::vector<std::string>& argv, UINT) {
    if (argv.empty())
        return 2;
    // Everything the children need is made before fork: between fork and exec only
    // async-signal-safe calls are made.
    std::vector<char*> args;
    for (const std::string& word : argv)
        args.push_back(const_cast<char*>(word.c_str()));
    args.push_back(nullptr);
    // The program is started from a short-lived child and so becomes nobody's child here:
    // it is never waited for, and yet never left behind as a zombie.
    pid_t child = ::fork();
    if (child < 0)
        return 0;
    if (child == 0) {
        ::setsid();
        pid_t program = ::fork();
        if (program == 0) {
            int null = ::open("/dev/null", O_RDONLY);
            if (null >= 0) {
                ::dup2(null, 0);
                if (null != 0)
                    ::close(null);
            }
            // Nothing of ours (note files, the terminal's descriptors) stays open in it.
            ::close_range(3, ~0U, 0);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
        ::_exit(program < 0 ? 1 : 0);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 33 : 0;
}

} // namespace win

UINT WinExec(LPCSTR commandLine, UINT show) {
    std::vector<std::string> argv = win::resolveCommand(win::splitCommandLine(commandLine));
    if (argv.empty())
        return 2;
    return win::foregroundRunner ? win::foregroundRunner(argv, show)
                                 : win::startInBackground(argv, show);
}
