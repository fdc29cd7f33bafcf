#include "mergator/walk.h"

#include "common/version.h"
#include "console/console.h"
#include "dosfs/directory.h"
#include "dosfs/drives.h"
#include "dosfs/host_io.h"
#include "mergator/messages.h"
#include "mergator/state.h"
#include "mergator/sync.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

namespace {

// A directory of the walk whose directories below are not all visited yet: the last one
// listed is visited next. DOS kept the directories found in a fixed 10,000-byte area; here
// the list grows, so a wide drive loses none, and it holds only the directories of the
// path being walked, so a large drive takes no more memory than a small one.
struct WalkFrame {
    std::unique_ptr<dos::Directory> directory; // closed while the walk is deep below it
    std::string host;
    dev_t device = 0;
    ino_t inode = 0;
    std::string dosPath; // walkDir of the directory
    // The directories below it, in byte order of their names as the view shows them.
    std::vector<std::string> below, belowShown;
};

// One walk over a drive.
struct Walk {
    explicit Walk(RunState& run) : run(run) {}

    RunState& run;
    // The directory being visited: drive, colon, backslash and path, ending in a backslash.
    std::string walkDir;
    std::vector<WalkFrame> frames;
    // The file system of the drive's root: a walk never enters another one.
    dev_t driveDevice = 0;
    // How many directories of the path walked are held open, to open the ones below them
    // by name; those above are opened by their paths again when the walk comes back to them.
    size_t heldDirectories = 64;
    std::chrono::steady_clock::time_point progressShown;
};

[[noreturn]] void ShowUsage(int exitCode = 1) {
    std::fputs("This synchronizes the FOLDERLY and QUILLMAR files.\n\n", stdout);
    std::fputs("Syntax:      MERGATOR  [drive:path] [/S]\n\n", stdout);
    std::fputs("MERGATOR     alone updates the Notes for the current directory\n", stdout);
    std::fputs("drive:path   specifies the directory to update\n", stdout);
    std::fputs("/S           operates across ALL sub-directories of the drive\n", stdout);
    std::exit(exitCode);
}

bool IsHostDirectory(const char* path) {
    struct stat status;
    return hostio::stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

// A path as a Linux user writes it is a path, never options: "~/x", "./x", "../x", "/srv/x"
// (a "/" past the first, where "/srv" is there), whether it exists or not, and "/srv" or
// "-dir" where such a directory exists. "/S", "-s", "/?" and "/S/X" stay options, as on DOS.
bool IsHostPath(const char* arg) {
    std::string_view text = arg;
    if (text.starts_with("~/") || text.starts_with("./") || text.starts_with("../"))
        return true;
    std::size_t second = text.find('/', 1);
    struct stat status;
    if (text.starts_with("/") && second != std::string_view::npos &&
        hostio::stat(std::string(text.substr(0, second)), &status) == 0)
        return true;
    return (text.starts_with("/") || text.starts_with("-")) && text.size() > 2 &&
           IsHostDirectory(arg);
}

bool IsDosDirectory(std::string_view path) {
    dos::ResolvedPath resolved;
    return dos::resolve(path, resolved) && resolved.exists && resolved.isDirectory;
}

// "." and ".." name the directory they lead to, as "./dot/" does: its own name, never the
// dots, makes the FOLDERLY file's name. A path that cannot be resolved stays as typed, to
// be told as missing.
std::string ResolveDots(const std::string& path) {
    std::string_view text = path;
    if (text.ends_with('\\'))
        text.remove_suffix(1);
    std::size_t start = text.find_last_of("\\:");
    std::string_view last = start == std::string_view::npos ? text : text.substr(start + 1);
    dos::ResolvedPath resolved;
    if ((last != "." && last != "..") || !dos::resolve(path, resolved))
        return path;
    return dos::formatDosPath(resolved.drive, resolved.names);
}

[[noreturn]] void RefusePath(const std::string& message) {
    std::fprintf(stderr, "mergator: %s\n", Printable(message).c_str());
    std::exit(1);
}

// Each "/" begins an option, as on DOS ("/S/X" is two), and only the character after an
// option's prefix counts.
bool ReadOption(std::string_view option) {
    bool walkAll = false;
    for (std::size_t at = 0; at < option.size(); at = option.find('/', at + 1)) {
        char letter = at + 1 < option.size() ? option[at + 1] : '\0';
        if (letter == '?' || letter == 'h' || letter == 'H')
            ShowUsage();
        walkAll = walkAll || letter == 's' || letter == 'S';
    }
    return walkAll;
}

// Puts a walked directory into targetDir; one too long for it counts as failed.
bool EnterWalkedDirectory(Walk& walk) {
    if (SetTargetDir(walk.run, walk.walkDir))
        return true;
    walk.run.failDirectory();
    return false;
}

// Opens a directory that the one above lists. False for one the walk passes over: a disk
// mounted below the drive, or a directory gone since it was listed. One that cannot be
// opened is walked still, so that its failure is told.
bool OpenBelow(Walk& walk, dos::Directory& above, const std::string& name,
               dos::Directory& directory, struct stat& status) {
    if (!directory.openBelow(above, name)) {
        if (directory.missing())
            return false;
        // A mounted disk that this user cannot open is passed over as any other.
        return hostio::statAt(above.fd(), name, &status, false) != 0 ||
               status.st_dev == walk.driveDevice;
    }
    if (!directory.status(status)) {
        ReportFailure("cannot search " + walk.walkDir + name, std::strerror(directory.error()));
        walk.run.failDirectory();
        return false;
    }
    return status.st_dev == walk.driveDevice;
}

// The directories of the path walked that lie deeper than those held open give up their
// descriptors: a deep drive must not take more than the process may hold.
void HoldFewDirectories(Walk& walk) {
    if (walk.frames.size() > walk.heldDirectories)
        walk.frames[walk.frames.size() - 1 - walk.heldDirectories].directory->close();
}

// Opens a directory of the path walked again by its path, when it is still the directory
// it was; false, with its failure told, when it is not.
bool ReopenFrame(RunState& run, WalkFrame& frame) {
    struct stat status;
    if (frame.directory->openHost(frame.host) && frame.directory->status(status) &&
        status.st_dev == frame.device && status.st_ino == frame.inode)
        return true;
    ReportFailure("cannot search " + frame.dosPath, frame.directory->isOpen()
                                                        ? "it was replaced during the walk"
                                                        : std::strerror(frame.directory->error()));
    run.failDirectory();
    return false;
}

// The progress line shows the directory being searched. It is drawn once for each
// directory with entries and at most every 50 ms: the screen is the same as drawing it
// for every entry, at a fraction of the terminal's work.
void ShowProgress(Walk& walk) {
    if (!dos::outputIsConsole())
        return;
    auto now = std::chrono::steady_clock::now();
    if (now - walk.progressShown < std::chrono::milliseconds(50))
        return;
    walk.progressShown = now;
    dos::clreol();
    std::printf("%s", Printable(walk.walkDir).c_str());
    dos::gotoxy(1, dos::wherey());
}

} // namespace

void ParseArguments(RunState& run, int argc, char** argv) {
    // A Linux user's mistyped "--help" must not rewrite the current directory's files: of
    // the GNU-style options, mergator knows two.
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg.starts_with("--") && arg != "--help" && arg != "--version") {
            std::fprintf(stderr,
                         "mergator: unknown option %s\nRun mergator --help for the usage.\n",
                         Printable(arg).c_str());
            std::exit(2);
        }
    }
    if (argc < 2)
        return;
    const char* first = argv[1];
    if (std::string_view(first) == "--help")
        ShowUsage(0);
    if (std::string_view(first) == "--version") {
        std::printf("mergator %s\n", kProgramVersion);
        std::exit(0);
    }
    if (first[0] == '?')
        ShowUsage();
    if (IsHostPath(first)) {
        std::string dosPath;
        if (!dos::fromHostPath(first, dosPath))
            RefusePath(std::string(first) + " lies on no drive (the drives are " +
                       dos::describeDrives() + ")");
        if (argc > 2)
            run.walkAll = ReadOption(argv[2]);
        if (!SetTargetDir(run, dosPath))
            std::exit(1);
        return;
    }
    if (first[0] == '/' || first[0] == '-') {
        run.walkAll = ReadOption(first);
        return;
    }
    std::string path = first;
    if (argc > 2)
        run.walkAll = ReadOption(argv[2]);
    // A "-" is a character DOS allowed in names: a path that names a directory as a whole
    // keeps it, and only one that names none is cut there.
    size_t option = path.find('/');
    if (option == std::string::npos && !IsDosDirectory(path))
        option = path.find('-');
    if (option != std::string::npos) {
        run.walkAll = ReadOption(std::string_view(path).substr(option));
        path.erase(option);
    }
    if (!SetTargetDir(run, ResolveDots(path)))
        std::exit(1);
}

void ReportMissingTarget(const RunState& run) {
    const auto& targetDir = run.targetDir;
    if (targetDir.empty())
        return;
    dos::ResolvedPath resolved;
    bool found = dos::resolve(targetDir, resolved);
    if (resolved.drive < 0 && targetDir.size() >= 2 && targetDir[1] == ':')
        ReportFailure(std::string(targetDir.view()) + ": no such drive (the drives are " +
                          dos::describeDrives() + ")",
                      "");
    else if (found && resolved.exists && !resolved.isDirectory)
        ReportFailure(std::string(targetDir.view()), "not a directory");
    else if (!found || !resolved.exists)
        ReportFailure(std::string(targetDir.view()),
                      resolved.error ? std::strerror(resolved.error) : "no such directory");
}

namespace {

// Synchronises a directory of the walk, then lists the directories below it.
void VisitDirectory(Walk& walk, std::unique_ptr<dos::Directory> directory,
                    const struct stat& status) {
    if (!EnterWalkedDirectory(walk))
        return;
    SyncDirectory(walk.run, *directory);
    const std::string& walkDir = walk.walkDir;
    // A directory that cannot be searched hides every directory below it.
    if (!directory->list()) {
        if (!directory->missing()) {
            ReportFailure("cannot search " + walkDir, std::strerror(directory->error()));
            walk.run.dirFailed = 1;
        }
        return;
    }
    // A root lists no "." and "..": it is shown only when it holds entries.
    if (walkDir.size() > 3 || !directory->names().empty())
        ShowProgress(walk);
    // Never a link to a directory: a walk never follows one.
    std::vector<const dos::ListedName*> below;
    for (const dos::ListedName& entry : directory->names())
        if (entry.shownInView && directory->isDirectoryItself(entry))
            below.push_back(&entry);
    if (below.empty())
        return;
    std::sort(below.begin(), below.end(), [](const dos::ListedName* a, const dos::ListedName* b) {
        return dos::shownBefore(*a, *b);
    });
    WalkFrame frame;
    for (const dos::ListedName* entry : below) {
        frame.below.push_back(entry->name);
        frame.belowShown.push_back(entry->shown());
    }
    // Only the names below are needed any more, however many the directory holds.
    directory->forgetListing();
    frame.host = directory->host();
    frame.device = status.st_dev;
    frame.inode = status.st_ino;
    frame.dosPath = walkDir;
    frame.directory = std::move(directory);
    walk.frames.push_back(std::move(frame));
    HoldFewDirectories(walk);
}

bool EscapePressed(RunState& run) {
    if (dos::kbhit() && dos::getch() == 27) {
        // The rest of a key that begins with Esc (an arrow's "[A") is no command of ours
        // and must not land in the shell's line.
        dos::discardTypedKeys();
        run.dirFailed = 1;
        return true;
    }
    return false;
}

} // namespace

void WalkDrive(RunState& run) {
    Walk walk{run};
    char letter =
        run.targetDir.empty() ? static_cast<char>('A' + dos::getdisk()) : run.targetDir[0];
    walk.walkDir = std::string(1, letter) + ":\\";
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        walk.heldDirectories = std::clamp<size_t>(limit.rlim_cur / 4, 4, 256);
    if (EscapePressed(run))
        return;
    auto root = std::make_unique<dos::Directory>();
    struct stat status {};
    if (root->open(walk.walkDir) && !root->status(status)) {
        ReportFailure("cannot search " + walk.walkDir, std::strerror(root->error()));
        run.failDirectory();
        return;
    }
    walk.driveDevice = status.st_dev;
    VisitDirectory(walk, std::move(root), status);
    while (!walk.frames.empty()) {
        WalkFrame& above = walk.frames.back();
        if (above.below.empty() || (!above.directory->isOpen() && !ReopenFrame(run, above))) {
            walk.frames.pop_back();
            continue;
        }
        std::string name = std::move(above.below.back());
        // Put together in the room the path had: a new string for each directory would
        // be made twice.
        walk.walkDir.assign(above.dosPath).append(above.belowShown.back()).append(1, '\\');
        above.below.pop_back();
        above.belowShown.pop_back();
        if (EscapePressed(run))
            break;
        auto directory = std::make_unique<dos::Directory>();
        if (OpenBelow(walk, *above.directory, name, *directory, status))
            VisitDirectory(walk, std::move(directory), status);
    }
}

int PrintReport(RunState& run) {
    run.failureCount += run.dirFailed;
    const int failureCount = run.failureCount, syncCount = run.syncCount;
    if (failureCount != 0)
        std::fputs("Some files may not have been updated\n", stdout);
    if (dos::outputIsConsole()) {
        dos::gotoxy(1, dos::wherey());
        std::printf("%39s", "");
        dos::gotoxy(1, dos::wherey());
        dos::clreol();
    }
    if (run.walkAll)
        std::printf("%d director%s synchronized.\n", syncCount, syncCount == 1 ? "y" : "ies");
    // A person at the terminal is told which directory one run did; a script reading the
    // output gets the report lines alone, as before.
    else if (dos::outputIsConsole() && failureCount == 0 && syncCount == 1)
        std::printf("%s synchronized.\n", Printable(run.targetDir.view()).c_str());
    std::fflush(stdout);
    // The system keeps only the low eight bits: 256 failures must not read as success.
    return failureCount > 255 ? 255 : failureCount;
}
