// WinExec: a command line made into the words of a host program, without a shell. The
// [programs] section of WIN.INI names the host programs that stand for the DOS ones.

#include "win/exec.h"
#include "win/detail/current_driver.h"
#include "win/kernel.h"

#include "dosfs/drives.h"
#include "process/process.h"

#include <cctype>

namespace win {
namespace {

// A value of [programs] is at most a long line of text.
constexpr int kProgramValueBytes = 1024;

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

    std::string program = proc::findProgram(argv[0]);
    if (program.empty()) {
        std::string lower = argv[0];
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        program = proc::findProgram(lower);
    }
    if (program.empty())
        return {};
    argv[0] = program;
    for (size_t i = 1; i < words.size(); ++i)
        argv.push_back(translateWord(words[i]));
    return argv;
}

UINT startInBackground(const std::vector<std::string>& argv) {
    if (argv.empty())
        return 2;
    proc::Command command;
    command.argv = argv;
    proc::Outcome outcome = proc::start(command);
    return outcome.ran() ? 33 : outcome.forked ? 2 : 0;
}

} // namespace win

UINT WinExec(LPCSTR commandLine, UINT) {
    std::vector<std::string> argv = win::resolveCommand(win::splitCommandLine(commandLine));
    if (argv.empty())
        return 2;
    if (win::detail::hasDriver())
        if (std::optional<unsigned> result = win::detail::driver().runInForeground(argv))
            return *result;
    return win::startInBackground(argv);
}
