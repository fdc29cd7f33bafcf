#pragma once

// A program run in a tmux session of its own, as a person would run it in a terminal:
// keys sent, the pane's text read back, the window resized. Each session has a server of
// its own, on a socket in the test's directory, so tests can run side by side. The pane's command
// records the terminal's modes before and after the program and its exit code, and the pane stays
// afterwards.

#include <chrono>
#include <string>
#include <vector>

class TmuxSession {
  public:
    // The tmux program on PATH, or empty when there is none (the tests then skip).
    static std::string tmuxProgram();

    // Runs `command` (a shell command line) in `directory` of a `columns` by `rows` pane.
    // `workDir` holds the session's files (the tmux configuration, the recorded modes).
    TmuxSession(const std::string& workDir, const std::string& directory,
                const std::string& command, int columns = 80, int rows = 25);
    ~TmuxSession();
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    // tmux send-keys with key names ("Enter", "M-f", "F10", "C-Home").
    void keys(const std::vector<std::string>& names);
    // The text typed as it stands (bytes sent to the program, escapes included).
    void type(const std::string& text);
    // Pastes the text as the terminal pastes it, bracketed when the program asked for that.
    void paste(const std::string& text);
    void resize(int columns, int rows);
    std::string screen();
    // Polls the pane until `text` shows, for at most `limit`; false if it never does.
    bool waitFor(const std::string& text,
                 std::chrono::milliseconds limit = std::chrono::milliseconds(15000));
    bool waitUntilGone(const std::string& text,
                       std::chrono::milliseconds limit = std::chrono::milliseconds(15000));
    // The column of the pane's cursor, from 0.
    int cursorColumn();
    // The program's process id (the child of the pane's shell), or 0 once it has ended.
    int programPid();
    // tmux's paste buffer, where OSC 52 lands when set-clipboard is on.
    std::string buffer();

    // After the program has ended: its exit code and whether the terminal's modes are as
    // they were before it started.
    bool waitForEnd();
    std::string exitLine();
    bool modesRestored();

  private:
    std::string tmux(const std::vector<std::string>& args);

    std::string m_socket, m_workDir;
};
