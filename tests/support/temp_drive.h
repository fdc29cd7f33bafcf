#pragma once

// A temporary drive for tests: a fresh host directory mapped as drive C (and a second
// one as D) through a win.ini in a temporary system directory, with the process's
// working directory at the root of C and the DOS view started on it.

#include <string>
#include <string_view>
#include <vector>

class TempDrive {
  public:
    TempDrive();
    ~TempDrive();
    TempDrive(const TempDrive&) = delete;
    TempDrive& operator=(const TempDrive&) = delete;

    const std::string& root() const { return m_root; }   // host directory of C:
    const std::string& rootD() const { return m_rootD; } // host directory of D:
    const std::string& configHome() const { return m_configHome; }

    // Host path of a name below C: ("a/b.txt").
    std::string path(std::string_view relative) const;
    void makeDirectory(std::string_view relative) const;
    void writeFile(std::string_view relative, std::string_view bytes) const;
    std::string readFile(std::string_view relative) const;
    bool exists(std::string_view relative) const;
    // Restarts the DOS view (after changing the win.ini or the working directory).
    void restart() const;

  private:
    std::string m_base, m_root, m_rootD, m_configHome, m_savedCwd;
};

// The names in a host directory, sorted.
std::vector<std::string> namesIn(const std::string& hostDir);
std::string readHostFile(const std::string& path);
void writeHostFile(const std::string& path, std::string_view bytes);
