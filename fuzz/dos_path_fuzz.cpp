// The DOS path parser: any bytes as a path the user typed or a program asked for, on a small
// drive tree made once. C: and D: lie side by side and E: inside C:, so a host path can lie
// on two drives; HOME is C:'s root, so "~/.." leads off it.

#include "dosfs/drives.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

void check(bool holds) {
    if (!holds)
        std::abort();
}

class Drives {
  public:
    Drives() {
        char pattern[] = "/tmp/qm-fuzz-drives-XXXXXX";
        check(mkdtemp(pattern) != nullptr);
        m_base = pattern;
        for (const char* dir : {"c/WORK/Sub", "c/Docs", "d/Notes", "config/quillmar"})
            fs::create_directories(m_base + "/" + dir);
        for (const char* file : {"c/readme.TXT", "c/README.txt", "c/.hidden", "c/WORK/notes.txt",
                                 "c/WORK/Sub/deep.c", "d/Notes/a.txt", "d/tail"})
            std::ofstream(m_base + "/" + file) << file;
        std::ofstream(m_base + "/config/quillmar/win.ini")
            << "[drives]\nC=" << m_base << "/c\nD=" << m_base << "/d/\nE=~/WORK\n";
        setenv("HOME", (m_base + "/c").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_base + "/config").c_str(), 1);
        // The current drive and directory are taken from the working directory, C:\WORK;
        // after that, resolving never looks at it, and the fuzzer keeps its own.
        fs::path saved = fs::current_path();
        fs::current_path(m_base + "/c/WORK");
        std::string error;
        check(dos::initialize(error));
        fs::current_path(saved);
    }
    ~Drives() {
        std::error_code ignored;
        fs::remove_all(m_base, ignored);
    }

  private:
    std::string m_base;
};

bool sameFile(const std::string& a, const std::string& b) {
    struct stat statusA, statusB;
    return stat(a.c_str(), &statusA) == 0 && stat(b.c_str(), &statusB) == 0 &&
           statusA.st_dev == statusB.st_dev && statusA.st_ino == statusB.st_ino;
}

void checkResolved(const dos::ResolvedPath& path) {
    check(path.drive >= 0 && path.drive < 26);
    std::string root = dos::driveRoot(path.drive);
    check(!root.empty() && path.host.starts_with(root));
    // Every name is one step down from the root: none leads back up or holds a separator.
    for (const std::string& name : path.names)
        check(!name.empty() && name != "." && name != ".." &&
              name.find_first_of("\\/*?") == name.npos);
    if (path.exists) {
        struct stat status;
        check(stat(path.host.c_str(), &status) == 0 &&
              bool(S_ISDIR(status.st_mode)) == path.isDirectory);
    }
    // The path the names spell resolves to the same place.
    dos::ResolvedPath again;
    check(dos::resolve(dos::formatDosPath(path.drive, path.names), again));
    check(again.host == path.host && again.exists == path.exists &&
          again.isDirectory == path.isDirectory);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Drives drives;
    std::string_view typed(reinterpret_cast<const char*>(data), size);

    dos::ResolvedPath resolved;
    if (dos::resolve(typed, resolved))
        checkResolved(resolved);

    std::string dosPath;
    bool hostPath = typed.starts_with("/") || typed == "~" || typed.starts_with("~/");
    if (!dos::fromUserPath(typed, dosPath) || !hostPath)
        return 0;
    // A host path the user typed that exists is the file its DOS path resolves to.
    std::string host =
        typed[0] == '~' ? std::getenv("HOME") + std::string(typed.substr(1)) : std::string(typed);
    struct stat status;
    if (host.find('\0') != host.npos || stat(host.c_str(), &status) != 0)
        return 0;
    dos::ResolvedPath fromHost;
    check(dos::resolve(dosPath, fromHost) && fromHost.exists && sameFile(fromHost.host, host));
    return 0;
}
