#include "mergator/walk.h"

#include "console/console.h"
#include "dosfs/drives.h"
#include "dosfs/find.h"
#include "dosfs/host_io.h"
#include "common/version.h"
#include "mergator/messages.h"
#include "mergator/state.h"
#include "mergator/sync.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// The directory being visited: drive, colon, backslash and path, ending in a backslash.
std::string walkDir;
// Directories found and not yet visited; the last one found is visited next. DOS kept
// them in a fixed 10,000-byte area; here it grows, so a wide drive loses none.
std::vector<std::string> pendingStack;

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
// (a "/" past the first), whether it exists or not, and "/srv" or "-dir" where such a
// directory exists. "/S", "-s" and "/?" stay options, as on DOS.
bool IsHostPath(const char* arg) {
    std::string_view text = arg;
    if (text.starts_with("~/") || text.starts_with("./") || text.starts_with("../"))
        return true;
    if (text.starts_with("/") && text.find('/', 1) != std::string_view::npos)
        return true;
    return (text.starts_with("/") || text.starts_with("-")) && text.size() > 2 &&
           IsHostDirectory(arg);
}

bool IsDosDirectory(std::string_view path) {
    dos::ResolvedPath resolved;
    return dos::resolve(path, resolved) && resolved.exists && resolved.isDirectory;
}

[[noreturn]] void RefusePath(const std::string& message) {
    std::fprintf(stderr, "mergator: %s\n", Printable(message).c_str());
    std::exit(1);
}

// Only the character after the option's prefix counts.
bool ReadOption(const char* option) {
    char letter = option[0] ? option[1] : '\0';
    if (letter == '?' || letter == 'h' || letter == 'H')
        ShowUsage();
    return letter == 's' || letter == 'S';
}

// Puts a walked directory into targetDir; one too long for it counts as failed.
bool EnterWalkedDirectory() {
    if (SetTargetDir(walkDir))
        return true;
    failureCount += dirFailed;
    dirFailed = 1;
    return false;
}

void PushDirectory(const std::string& name) {
    if (name.empty() || name[0] == '.')
        return;
    std::string entry = walkDir + name + "\\";
    pendingStack.push_back(entry.substr(0, entry.find(' ')));
}

bool PopDirectory() {
    if (pendingStack.empty())
        return false;
    walkDir = std::move(pendingStack.back());
    pendingStack.pop_back();
    return true;
}

// The progress line shows the directory being searched. It is drawn once for each
// directory with entries and at most every 50 ms: the screen is the same as drawing it
// for every entry, at a fraction of the terminal's work.
void ShowProgress() {
    using Clock = std::chrono::steady_clock;
    static Clock::time_point lastShown;
    if (!dos::outputIsConsole())
        return;
    Clock::time_point now = Clock::now();
    if (now - lastShown < std::chrono::milliseconds(50))
        return;
    lastShown = now;
    dos::clreol();
    std::printf("%s", Printable(walkDir).c_str());
    dos::gotoxy(1, dos::wherey());
}

} // namespace

void ParseArguments(int argc, char** argv) {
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
            walkAll = ReadOption(argv[2]);
        if (!SetTargetDir(dosPath))
            std::exit(1);
        return;
    }
    if (first[0] == '/' || first[0] == '-') {
        walkAll = ReadOption(first);
        return;
    }
    std::string path = first;
    if (argc > 2)
        walkAll = ReadOption(argv[2]);
    // A "-" is a character DOS allowed in names: a path that names a directory as a whole
    // keeps it, and only one that names none is cut there.
    size_t option = path.find('/');
    if (option == std::string::npos && !IsDosDirectory(path))
        option = path.find('-');
    if (option != std::string::npos) {
        walkAll = ReadOption(path.c_str() + option);
        path.erase(option);
    }
    if (!SetTargetDir(path))
        std::exit(1);
}

void ReportMissingTarget() {
    if (targetDir.empty())
        return;
    dos::ResolvedPath resolved;
    bool found = dos::resolve(targetDir, resolved);
    if (resolved.drive < 0 && targetDir.size() >= 2 && targetDir[1] == ':')
        ReportFailure(std::string(targetDir.view()) + ": no such drive (the drives are " +
                          dos::describeDrives() + ")",
                      "");
    else if (!found || !resolved.exists || !resolved.isDirectory)
        ReportFailure(std::string(targetDir.view()),
                      resolved.error ? std::strerror(resolved.error) : "no such directory");
}

void WalkDrive() {
    char letter = targetDir.empty() ? static_cast<char>('A' + dos::getdisk()) : targetDir[0];
    walkDir = std::string(1, letter) + ":\\";
    pendingStack.clear();
    do {
        if (dos::kbhit() && dos::getch() == 27) {
            dirFailed = 1;
            break;
        }
        if (!EnterWalkedDirectory())
            continue;
        SyncDirectory();

        std::string searchPattern = walkDir + "*.*";
        dos::ffblk found;
        bool shown = false;
        for (int done = dos::findfirst(searchPattern, found, dos::FA_DIREC); done == 0;
             done = dos::findnext(found)) {
            if (!shown) {
                ShowProgress();
                shown = true;
            }
            // A linked directory or a mounted disk below the drive is passed over.
            if ((found.ff_attrib & dos::FA_DIREC) && found.ff_walkable)
                PushDirectory(found.ff_name);
        }
        // A directory that cannot be searched hides every directory below it.
        if (found.error != 0) {
            ReportFailure("cannot search " + walkDir, std::strerror(found.error));
            dirFailed = 1;
        }
    } while (PopDirectory());
}

int PrintReport() {
    failureCount += dirFailed;
    if (failureCount != 0)
        std::fputs("Some files may not have been updated\n", stdout);
    if (dos::outputIsConsole()) {
        dos::gotoxy(1, dos::wherey());
        std::printf("%39s", "");
        dos::gotoxy(1, dos::wherey());
        dos::clreol();
    }
    if (walkAll)
        std::printf("%d director%s synchronized.\n", syncCount, syncCount == 1 ? "y" : "ies");
    std::fflush(stdout);
    // The system keeps only the low eight bits: 256 failures must not read as success.
    return failureCount > 255 ? 255 : failureCount;
}
