/*
 * Drives a program inside a detached tmux server, with a separate tmux command for each action.
 * The constructor writes a configuration and starts a session whose shell script records the
 * terminal modes, runs the command, then records its exit code and the modes again. Input and
 * screen reads go through tmux(), which adds this session's socket, and the waits poll fresh
 * captures of the pane. The end marker is printed after the records are written, so waitForEnd has
 * to succeed before exitLine and modesRestored are read.
 */
#include "tmux_session.h"

#include "temp_drive.h"

#include "process/process.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace {

// Runs tmux with its output collected. A command that starts the server gets no pipe: the
// server would hold it open for as long as it runs.
std::string capture(const std::string& program, const std::vector<std::string>& args,
                    bool startsServer) {
    proc::Command command;
    command.argv.push_back(program);
    command.argv.insert(command.argv.end(), args.begin(), args.end());
    command.output = startsServer ? proc::Stream::Null : proc::Stream::Pipe;
    command.errors = proc::Stream::Null;
    return proc::run(command).output;
}

// Makes one single-quoted shell word. A quote in the text closes the word, adds an escaped quote
// and opens it again: a'b becomes 'a'\''b'.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

} // namespace

std::string TmuxSession::tmuxProgram() {
    return proc::findProgram("tmux");
}

TmuxSession::TmuxSession(const std::string& workDir, const std::string& directory,
                         const std::string& command, int columns, int rows)
    : m_workDir(workDir) {
    // The socket lives in the test's own directory, so it goes when the directory does.
    static std::atomic<int> sessions{0};
    // The counter is shared by the whole process, so two sessions given the same workDir still get
    // different sockets.
    m_socket = workDir + "/tmux-" + std::to_string(++sessions) + ".sock";
    // set-clipboard on: OSC 52 from the program lands in tmux's buffer, where a test can
    // read it. The status line is off so the pane is the whole window.
    writeHostFile(workDir + "/tmux.conf", "set -g status off\nset -s set-clipboard on\n"
                                          "set -s escape-time 0\nset -g history-limit 0\n");
    // "$?" is read straight after the command, before stty can replace it. The final sleep keeps a
    // process in the pane; without one tmux would close it and the last screen would be lost.
    std::string script =
        "cd " + quoted(directory) + " && stty -g > " + quoted(workDir + "/modes.before") + "; " +
        command + "; echo \"exit $?\" > " + quoted(workDir + "/exit") + "; stty -g > " +
        quoted(workDir + "/modes.after") + "; echo QUILLMAR-ENDED; exec sleep 3600";
    tmux({"-f", workDir + "/tmux.conf", "new-session", "-d", "-s", "main", "-x",
          std::to_string(columns), "-y", std::to_string(rows), "sh", "-c", script});
}

TmuxSession::~TmuxSession() {
    // The script ends in an hour's sleep, so the server would outlive the test without this.
    tmux({"kill-server"});
}

std::string TmuxSession::tmux(const std::vector<std::string>& args) {
    // -u: the pane's text comes back in UTF-8 whatever the test's locale.
    std::vector<std::string> all{"-u", "-S", m_socket};
    all.insert(all.end(), args.begin(), args.end());
    bool startsServer = std::find(args.begin(), args.end(), "new-session") != args.end();
    return capture(tmuxProgram(), all, startsServer);
}

void TmuxSession::keys(const std::vector<std::string>& names) {
    std::vector<std::string> args{"send-keys", "-t", "main"};
    args.insert(args.end(), names.begin(), names.end());
    tmux(args);
}

void TmuxSession::type(const std::string& text) {
    // -l turns off key names: "Enter" arrives as five letters, not as the key.
    tmux({"send-keys", "-t", "main", "-l", text});
}

void TmuxSession::paste(const std::string& text) {
    tmux({"set-buffer", "-b", "test", text});
    tmux({"paste-buffer", "-p", "-d", "-b", "test", "-t", "main"});
}

void TmuxSession::resize(int columns, int rows) {
    tmux(
        {"resize-window", "-t", "main", "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

std::string TmuxSession::screen() {
    return tmux({"capture-pane", "-p", "-t", "main"});
}

bool TmuxSession::waitFor(const std::string& text, std::chrono::milliseconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    // The time is checked before each capture, so a limit of zero returns false without looking at
    // the pane.
    while (std::chrono::steady_clock::now() < end) {
        if (screen().find(text) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

bool TmuxSession::waitUntilGone(const std::string& text, std::chrono::milliseconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        // One capture without the text is enough, so text not drawn yet also counts as gone. Wait
        // for it to show first.
        if (screen().find(text) == std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

int TmuxSession::programPid() {
    std::string shell = tmux({"display-message", "-p", "-t", "main", "#{pane_pid}"});
    int pid = std::atoi(shell.c_str());
    if (pid <= 0)
        return 0;
    std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                           "/children");
    // After the script's exec the pane's process is the sleep itself, which has no children; the
    // read then fails and leaves 0.
    int child = 0;
    children >> child;
    return child;
}

int TmuxSession::cursorColumn() {
    return std::atoi(tmux({"display-message", "-p", "-t", "main", "#{cursor_x}"}).c_str());
}

std::string TmuxSession::buffer() {
    return tmux({"show-buffer"});
}

bool TmuxSession::waitForEnd() {
    return waitFor("QUILLMAR-ENDED");
}

std::string TmuxSession::exitLine() {
    std::string line = readHostFile(m_workDir + "/exit");
    while (!line.empty() && line.back() == '\n')
        line.pop_back();
    return line;
}

bool TmuxSession::modesRestored() {
    std::string before = readHostFile(m_workDir + "/modes.before");
    // Two empty records would compare equal, so an empty first one counts as not restored.
    return !before.empty() && before == readHostFile(m_workDir + "/modes.after");
}
