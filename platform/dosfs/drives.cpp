/*
 * Maps DOS drive letters to host directories and turns DOS paths into host paths and back. The
 * map, the current drive and a working directory for each drive are state of the whole process,
 * which loadDrives sets up; before it has run, no path resolves. A DOS path goes through resolve,
 * which joins it to its drive's root and matches its names without regard to case. A host path
 * goes through driveHolding, which picks the drive, and then formatDosPath. setdisk and chdir move
 * the process along with the current drive, so that the two agree.
 */
#include "dosfs/drives.h"

#include "dosfs/host_io.h"
#include "dosfs/names.h"
#include "dosfs/read_file.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dos {
namespace {

constexpr int kDrives = 26;

// An empty root marks a letter that is no drive. cwd holds the names below the root as the host
// spells them, and is empty at the root itself.
struct Drive {
    std::string root; // host directory, without a trailing "/" unless it is "/"
    std::vector<std::string> cwd;
};

std::array<Drive, kDrives> drives;
// 0 is A; -1 while the working directory lies on no drive, and then a path without a drive letter
// does not resolve.
int currentDrive = -1;
// Where the process works when that lies on no drive, for telling so.
std::string offDriveWorkingDirectory;
IniFile loadedWinIni;
std::string loadedWinIniPath;

// An empty HOME counts as unset; the password database is asked next, and "/" is the last resort,
// so the result is usable as a path prefix.
std::string homeDirectory() {
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return "/";
}

// Joins the first n names to root, adding a slash only where one is lacking: "/" with {"a", "b"}
// and n = 2 gives "/a/b", not "//a/b".
std::string joinHost(const std::string& root, const std::vector<std::string>& names, size_t n) {
    std::string path = root;
    for (size_t i = 0; i < n; ++i) {
        if (path.empty() || path.back() != '/')
            path += '/';
        path += names[i];
    }
    return path;
}

std::string stripSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// A path that cannot be resolved, such as a root that does not exist, comes back as it was given.
std::string realPath(const std::string& path) {
    char buffer[PATH_MAX];
    if (::realpath(path.c_str(), buffer))
        return buffer;
    return path;
}

// The program's own directory, for the default files installed beside it.
std::string programDirectory() {
    char buffer[PATH_MAX];
    // readlink writes no terminating zero, so the string is built from the count it returns.
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return ".";
    std::string path(buffer, static_cast<size_t>(n));
    return path.substr(0, path.rfind('/'));
}

int driveLetter(char c) {
    c = foldCase(c);
    return c >= 'A' && c <= 'Z' ? c - 'A' : -1;
}

// The names below the drive's root that a host path stands for, when it lies on the drive.
bool namesBelow(const std::string& root, const std::string& path, std::vector<std::string>& names) {
    if (root.empty())
        return false;
    std::string_view rest = path;
    if (root != "/") {
        // The root must end at a name's boundary: "/home/a" holds "/home/a/x" but not "/home/ab".
        if (rest.substr(0, root.size()) != root ||
            (rest.size() > root.size() && rest[root.size()] != '/'))
            return false;
        rest.remove_prefix(root.size());
    }
    names.clear();
    while (!rest.empty()) {
        while (!rest.empty() && rest.front() == '/')
            rest.remove_prefix(1);
        std::string_view name = rest.substr(0, rest.find('/'));
        if (!name.empty())
            names.emplace_back(name);
        rest.remove_prefix(name.size());
    }
    return true;
}

// The drive whose root holds the host path, the deepest root winning.
int driveHolding(const std::string& hostPath, std::vector<std::string>& names) {
    int best = -1;
    size_t bestLength = 0;
    std::vector<std::string> found;
    for (int d = 0; d < kDrives; ++d) {
        const std::string& root = drives[d].root;
        // A root is tried as configured and with its links resolved, since getcwd reports a path
        // free of links and would not match a root that is reached through one.
        for (const std::string& candidate : {root, realPath(root)}) {
            // Only a longer root replaces the best so far, so of two drives with the same root the
            // lower letter wins. With C at /home/u and Z at "/", /home/u/x is found on C as {"x"}.
            if (namesBelow(candidate, hostPath, found) &&
                (best < 0 || candidate.size() > bestLength)) {
                best = d;
                bestLength = candidate.size();
                names = found;
            }
        }
    }
    return best;
}

// A name that is missing is no failure; any other error of the host is kept in error.
void keepError(int& error) {
    // Must be called right after the failing call, while errno is still its own. The first error
    // kept is not overwritten by a later one.
    if (errno != ENOENT && errno != ENOTDIR && error == 0)
        error = errno;
}

// Something that is neither, such as a device or a FIFO, gives false with error left as it was, as
// a missing name does.
bool isFileOrDirectory(const std::string& host, bool& isDirectory, int& error) {
    struct stat status;
    if (hostio::stat(host, &status) != 0) {
        keepError(error);
        return false;
    }
    isDirectory = S_ISDIR(status.st_mode);
    return isDirectory || S_ISREG(status.st_mode);
}

// The host spelling of name inside hostDir: the exact name when it exists, else the first
// visible name in byte order that equals it without regard to case.
bool matchName(const std::string& hostDir, const std::string& name, std::string& spelling,
               bool& isDirectory, int& error) {
    std::string dir = hostDir.empty() ? "/" : hostDir;
    std::string prefix = dir.back() == '/' ? dir : dir + "/";
    if (isFileOrDirectory(prefix + name, isDirectory, error)) {
        spelling = name;
        return true;
    }
    std::vector<std::string> entries;
    if (!hostio::readDirectory(dir, entries)) {
        keepError(error);
        return false;
    }
    // Points into entries, which must not change until the spelling is copied out.
    const std::string* best = nullptr;
    bool bestIsDirectory = false;
    for (const std::string& entry : entries) {
        bool entryIsDirectory;
        // An entry that would not come before the best so far is passed over here, which saves its
        // stat.
        if (!equalFolded(entry, name) || !isVisibleName(entry) || (best && !(entry < *best)))
            continue;
        if (isFileOrDirectory(prefix + entry, entryIsDirectory, error)) {
            best = &entry;
            bestIsDirectory = entryIsDirectory;
        }
    }
    if (!best)
        return false;
    spelling = *best;
    isDirectory = bestIsDirectory;
    return true;
}

// Makes a directory and each one missing above it, each with `mode`.
bool makeDirectories(const std::string& path, mode_t mode, std::string& error) {
    struct stat status;
    if (hostio::stat(path, &status) == 0) {
        if (S_ISDIR(status.st_mode))
            return true;
        // The stat succeeded, so errno is set by hand for the message below.
        errno = ENOTDIR;
    } else if (errno == ENOENT) {
        size_t slash = path.rfind('/');
        // The recursion stops at "/" or at a relative path's first name. A failure above has
        // filled in error with the path that failed, which is passed on unchanged.
        if (slash != 0 && slash != path.npos &&
            !makeDirectories(path.substr(0, slash), mode, error))
            return false;
        // Another writer may have made it meanwhile.
        if (hostio::mkdir(path, mode) == 0 || errno == EEXIST)
            return true;
    }
    error = path + ": " + std::strerror(errno);
    return false;
}

} // namespace

std::string systemDirectory() {
    // A relative XDG_CONFIG_HOME is ignored, as the base directory rules ask.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/')
        return stripSlashes(config) + "/quillmar";
    return stripSlashes(homeDirectory()) + "/.config/quillmar";
}

bool makeSystemDirectory(std::string& error) {
    // The XDG base directory rules: what is made is the user's alone.
    return makeDirectories(systemDirectory(), 0700, error);
}

std::string winIniPath() {
    return loadedWinIniPath;
}

// The reference stays valid over a later loadDrives, but what it shows is then the newly loaded
// file.
const IniFile& winIni() {
    return loadedWinIni;
}

bool loadDrives(std::string& error) {
    // A WIN.INI that is there but cannot be read is no missing one: its drives would be
    // taken for the defaults and the programs would act on other directories.
    loadedWinIni = IniFile{};
    std::string text;
    // The user's own file is tried before the installed one, and the first that can be read is
    // taken alone: the two are not merged. With neither there, the path is left empty and the
    // default drives below apply.
    for (std::string path :
         {systemDirectory() + "/win.ini", programDirectory() + "/../share/quillmar/win.ini"}) {
        ReadResult read = readHostFile(path, text);
        if (read.unreadable()) {
            error = "cannot read " + path + ": " + read.reason;
            return false;
        }
        loadedWinIniPath = read.ok() ? path : "";
        if (read.ok()) {
            loadedWinIni.parse(text);
            break;
        }
    }

    // Clears what an earlier load left, the working directories of all drives included.
    for (Drive& drive : drives)
        drive = Drive{};
    std::string home = homeDirectory();
    auto map = loadedWinIni.section("drives");
    // The defaults stand in for an empty section, not for single letters: a [drives] that maps
    // only D leaves C and Z unmapped.
    if (map.empty()) {
        drives['C' - 'A'].root = stripSlashes(home);
        drives['Z' - 'A'].root = "/";
    }
    for (const auto& [key, value] : map) {
        int d = key.size() == 1 ? driveLetter(key[0]) : -1;
        if (d < 0 || value.empty())
            continue;
        std::string root = value;
        // With home /home/u, "~/dos" becomes /home/u/dos; "~name" is not expanded and fails the
        // test for an absolute path below.
        if (root == "~" || root.rfind("~/", 0) == 0)
            root = home + root.substr(1);
        if (root.front() != '/')
            continue; // only absolute host paths make a drive
        drives[d].root = stripSlashes(root);
    }

    char buffer[PATH_MAX];
    if (!::getcwd(buffer, sizeof buffer)) {
        error = "cannot read the working directory";
        return false;
    }
    std::vector<std::string> names;
    // Needs the roots set above. The process may stand below a root, and the names from there down
    // become that drive's working directory.
    currentDrive = driveHolding(buffer, names);
    offDriveWorkingDirectory.clear();
    if (currentDrive < 0)
        offDriveWorkingDirectory = buffer;
    else
        drives[currentDrive].cwd = names;
    return true;
}

// Stricter than loadDrives, which succeeds even when the working directory lies on no drive; here
// that is an error too.
bool initialize(std::string& error) {
    if (!loadDrives(error))
        return false;
    error = workingDirectoryProblem();
    return error.empty();
}

std::string workingDirectoryProblem() {
    if (currentDrive >= 0)
        return {};
    return "the working directory " + offDriveWorkingDirectory +
           " lies on no drive; map one in [drives] of " + systemDirectory() + "/win.ini";
}

std::string driveRoot(int drive) {
    return drive >= 0 && drive < kDrives ? drives[drive].root : std::string();
}

int getdisk() {
    return currentDrive;
}

bool setdisk(int drive) {
    if (drive < 0 || drive >= kDrives || drives[drive].root.empty())
        return false;
    // The process moves first, to the directory remembered for the drive; if that fails, the
    // current drive stays what it was.
    if (hostio::chdir(joinHost(drives[drive].root, drives[drive].cwd, drives[drive].cwd.size())) !=
        0)
        return false;
    currentDrive = drive;
    return true;
}

// drive must be 0 to 25. Drive 2 without names gives "C:\", the one case that ends in a backslash.
std::string formatDosPath(int drive, const std::vector<std::string>& names) {
    std::string path(1, static_cast<char>('A' + drive));
    path += ":\\";
    for (size_t i = 0; i < names.size(); ++i) {
        if (i)
            path += '\\';
        path += viewName(names[i]);
    }
    return path;
}

std::string getcwd(int drive) {
    if (drive < 0 || drive >= kDrives)
        return {};
    return formatDosPath(drive, drives[drive].cwd);
}

std::string getcwd() {
    return getcwd(currentDrive);
}

// Returns true with exists false when only the last name is missing, so that a caller can create
// it under out.host; a missing or non-directory name before it gives false. out.error may be set
// in either case, when the host could not be read.
bool resolve(std::string_view path, ResolvedPath& out) {
    out = ResolvedPath{};
    int drive = currentDrive;
    if (path.size() >= 2 && path[1] == ':') {
        // A character that is no letter gives -1, which the check below turns away.
        drive = driveLetter(path[0]);
        path.remove_prefix(2);
    }
    if (drive < 0 || drive >= kDrives || drives[drive].root.empty())
        return false;

    // A relative path starts at the working directory of its own drive, which need not be the
    // current one: "D:x" is x in the directory remembered for D.
    std::vector<std::string> names;
    if (path.empty() || (path.front() != '\\' && path.front() != '/'))
        names = drives[drive].cwd;
    while (!path.empty()) {
        auto end = path.find_first_of("\\/");
        std::string_view name = path.substr(0, end);
        path.remove_prefix(end == path.npos ? path.size() : end + 1);
        if (name.empty() || name == ".")
            continue;
        // At the root ".." stays there, so the names do not lead above the drive.
        if (name == "..") {
            if (!names.empty())
                names.pop_back();
            continue;
        }
        // "FILE." names the same file as "FILE". The name has at least two characters here, since
        // "." alone was passed over above, so size() - 2 cannot wrap.
        if (name.back() == '.' && name.substr(name.size() - 2) != "..")
            name.remove_suffix(1);
        if (name.find_first_of("*?") != name.npos)
            return false;
        names.push_back(hostName(name));
    }

    // Names are mostly spelled as the host spells them (those of a current directory
    // always are), and an exact match wins: one stat of the whole path, or of its
    // directory, then settles every name it covers without reading a directory.
    const std::string& root = drives[drive].root;
    // exact counts the leading names already settled. For {"Docs", "a.txt"} it is 2 when the whole
    // path exists as spelled, 1 when only Docs does, so that just that directory is read for the
    // other name, and else 0, matching from the root down.
    bool isDirectory = false;
    size_t exact = 0;
    int ignored = 0;
    if (isFileOrDirectory(joinHost(root, names, names.size()), isDirectory, ignored))
        exact = names.size();
    else if (!names.empty() &&
             isFileOrDirectory(joinHost(root, names, names.size() - 1), isDirectory, ignored) &&
             isDirectory)
        exact = names.size() - 1;
    else if (names.empty()) {
        out.error = ignored;
        return false; // the drive's root is gone
    } else
        isDirectory = true;

    out.drive = drive;
    std::string host = joinHost(root, names, exact);
    for (size_t i = exact; i < names.size(); ++i) {
        std::string spelling;
        if (!matchName(host, names[i], spelling, isDirectory, out.error)) {
            if (i + 1 < names.size())
                return false;
            // The names before this one have the host's spelling by now; this one keeps the
            // spelling asked for.
            out.names = names;
            out.host = joinHost(host, {names[i]}, 1);
            return true;
        }
        if (i + 1 < names.size() && !isDirectory)
            return false;
        names[i] = spelling;
        host = joinHost(host, {spelling}, 1);
    }
    out.names = std::move(names);
    out.host = host;
    out.exists = true;
    out.isDirectory = isDirectory;
    return true;
}

// An empty result covers a missing file, a directory and a path that does not resolve alike.
std::string hostFile(std::string_view dosPath) {
    ResolvedPath resolved;
    if (!resolve(dosPath, resolved) || !resolved.exists || resolved.isDirectory)
        return {};
    return resolved.host;
}

int chdir(std::string_view path) {
    ResolvedPath resolved;
    if (!resolve(path, resolved) || !resolved.exists || !resolved.isDirectory)
        return -1;
    // For another drive the directory is just remembered, and the process goes there at the next
    // setdisk. The stored names change only once the move has succeeded.
    if (resolved.drive == currentDrive && hostio::chdir(resolved.host) != 0)
        return -1;
    drives[resolved.drive].cwd = resolved.names;
    return 0;
}

bool isOnDrive(const std::string& hostPath) {
    std::vector<std::string> names;
    return driveHolding(hostPath, names) >= 0;
}

// Judges the spelling alone and asks nothing of the host. A plain "a/b" is not taken for a host
// path, nor is "~name".
bool isHostPathSyntax(std::string_view typed) {
    return typed.starts_with('/') || typed == "~" || typed.starts_with("~/") || typed == "." ||
           typed == ".." || typed.starts_with("./") || typed.starts_with("../");
}

// The result may still hold "." and "..": "../x" typed in /a/b gives "/a/b/../x". It is empty for
// empty input, or when the working directory cannot be read.
std::string absoluteHostPath(std::string_view typed) {
    std::string host(typed);
    if (host == "~" || host.starts_with("~/"))
        return homeDirectory() + host.substr(1);
    if (host.empty() || host[0] == '/')
        return host;
    char cwd[PATH_MAX];
    if (!::getcwd(cwd, sizeof cwd))
        return {};
    return std::string(cwd) + "/" + host;
}

bool fromHostPath(std::string_view hostPath, std::string& dosPath) {
    std::string host = absoluteHostPath(hostPath);
    if (host.empty())
        return false;
    // "~/../other" leads off the home drive: the names are matched with the drive roots
    // only once ".." has taken them back up, as the shell's cd does.
    std::vector<std::string> names;
    // ".." is taken back by text alone, without asking the host: /a/link/.. becomes /a, wherever
    // link leads.
    int drive = driveHolding(stripSlashes(std::filesystem::path(host).lexically_normal()), names);
    if (drive < 0)
        return false;
    dosPath = formatDosPath(drive, names);
    return true;
}

// Only a leading "/" or "~" makes a host path here; "./x" passes through unchanged as a DOS path,
// and true does not mean that it resolves.
bool fromUserPath(std::string_view typed, std::string& dosPath) {
    if (typed.substr(0, 1) == "/" || typed == "~" || typed.substr(0, 2) == "~/")
        return fromHostPath(typed, dosPath);
    dosPath = typed;
    return true;
}

// Lists the mapped drives in order of letter, as in "C: /home/u, Z: /"; empty when there are none.
std::string describeDrives() {
    std::string text;
    for (int d = 0; d < kDrives; ++d) {
        if (drives[d].root.empty())
            continue;
        if (!text.empty())
            text += ", ";
        text += static_cast<char>('A' + d);
        text += ": " + drives[d].root;
    }
    return text;
}

} // namespace dos
