#pragma once

// Drive letters over host directories, per-drive current directories, and the
// translation of DOS paths into host paths.

#include "dosfs/ini_file.h"

#include <string>
#include <string_view>
#include <vector>

namespace dos {

// Reads the drive map from [drives] of WIN.INI (C = $HOME and Z = / without one) and
// takes the current drive and its directory from the process's working directory. A
// working directory on no drive leaves no current drive (getdisk() is -1): paths with a
// drive letter still resolve, and only those that start on the current drive do not
// (workingDirectoryProblem() tells why). Fails, with a message for the user, when WIN.INI
// or the working directory cannot be read.
[[nodiscard]] bool loadDrives(std::string& error);
// loadDrives for a program that always works in a current directory: it fails as well,
// with workingDirectoryProblem(), when the working directory lies on no drive.
[[nodiscard]] bool initialize(std::string& error);
// Why there is no current drive, for the user; empty when there is one.
std::string workingDirectoryProblem();

// $XDG_CONFIG_HOME/quillmar, or $HOME/.config/quillmar. Created only by writers.
std::string systemDirectory();
// What a writer calls first: makes the system directory where it is missing, with each
// directory missing above it, mode 0700 as the XDG base directory rules ask; a directory
// already there keeps its mode. False when one could not be made, `error` then naming it
// and the reason.
[[nodiscard]] bool makeSystemDirectory(std::string& error);
// The WIN.INI the programs read: the user's win.ini in the system directory, or else
// the default one installed with the programs (never written).
std::string winIniPath();
const IniFile& winIni();

// The drive map as read: host root of a drive (0 for A), empty when unmapped.
std::string driveRoot(int drive);

int getdisk();
[[nodiscard]] bool setdisk(int drive);

// Changes the directory of the drive the path names (the current drive without one);
// never the current drive. 0 on success, -1 when the path names no directory.
[[nodiscard]] int chdir(std::string_view path);

// "X:\" for a root, "X:\dir\sub" otherwise; names as the host spells them.
std::string getcwd();
std::string getcwd(int drive);

// A DOS path made absolute and matched against the host.
struct ResolvedPath {
    int drive = -1;
    std::vector<std::string> names; // host spellings; the last one as given when missing
    std::string host;               // the host path
    bool exists = false;            // the last name exists (as a file or directory)
    bool isDirectory = false;
    // Set when a name could not be looked up because the host failed (a stat or a listing
    // failing with anything but ENOENT or ENOTDIR): then "missing" is not known to be true.
    int error = 0;
};

// Resolves every name without regard to case (an exact match wins, otherwise the first
// match in byte order among the names the view shows). Every name but the last must be
// an existing directory; the last may be missing, and then keeps the spelling given.
// Fails for an unmapped drive, a wildcard or a missing parent; error tells a parent that
// could not be looked up from one that is missing.
[[nodiscard]] bool resolve(std::string_view dosPath, ResolvedPath& out);

// The host path of an existing regular file, or empty.
std::string hostFile(std::string_view dosPath);

// Whether a host path (absolute, without links) lies on a mapped drive.
bool isOnDrive(const std::string& hostPath);

// "X:\a\b" for a drive and names.
std::string formatDosPath(int drive, const std::vector<std::string>& names);

// A path as a user types it: a host absolute path ("/...", "~/...") becomes the DOS path
// of the drive holding it; anything else is returned unchanged. False when a host path
// lies on no drive.
[[nodiscard]] bool fromUserPath(std::string_view typed, std::string& dosPath);
// Any host path, relative ones from the process's working directory, as the DOS path of
// the drive holding it ("~" is the home directory); false when it lies on no drive. The
// path need not exist.
[[nodiscard]] bool fromHostPath(std::string_view hostPath, std::string& dosPath);
// Whether a typed path is written as a host path: "/...", "~", "~/...", ".", "..", "./..."
// or "../..."; anything else is a DOS path.
bool isHostPathSyntax(std::string_view typed);
// A typed host path made absolute: "~" is the home directory, a relative path starts at
// the process's working directory. Empty when the working directory cannot be had.
std::string absoluteHostPath(std::string_view typed);

// The drive map for messages: "C: /home/ann, Z: /".
std::string describeDrives();

} // namespace dos
