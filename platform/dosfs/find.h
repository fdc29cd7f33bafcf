#pragma once

// Directory search as DOS offers it: findfirst and findnext over what the view shows.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace dos {

enum : unsigned char {
    FA_RDONLY = 0x01,
    FA_HIDDEN = 0x02,
    FA_SYSTEM = 0x04,
    FA_DIREC = 0x10,
    FA_ARCH = 0x20,
};

// Search flags of our own, above the DOS attribute byte, for listings that need less than
// a find record holds: SEARCH_NAMES_ONLY reads no sizes, times or attributes but the
// directory bit wherever the directory itself tells an entry's type; SEARCH_DIRECTORIES_ONLY
// leaves out plain files. A directory of many thousand files is then listed without
// looking at each file.
constexpr int SEARCH_NAMES_ONLY = 0x100;
constexpr int SEARCH_DIRECTORIES_ONLY = 0x200;
// SEARCH_HOST_ORDER gives the entries in the order the host lists them, for a caller that
// sorts them by a rule of its own and would only pay for a second sort.
constexpr int SEARCH_HOST_ORDER = 0x400;

struct FoundEntry {
    std::string name;
    std::uint64_t size = 0;
    std::int64_t mtime = 0; // seconds since the epoch
    unsigned char attrib = 0;
    bool walkable = false; // a real directory on the drive's own file system
};

// The search block. Entries come in byte order of their names; hidden and system
// entries are never returned, and directories only when FA_DIREC is asked for.
struct ffblk {
    std::string ff_name;
    unsigned char ff_attrib = 0;
    std::uint64_t ff_fsize = 0;
    std::int64_t ff_mtime = 0;
    // A walk may enter this directory: it is no symbolic link and lies on the file
    // system of its drive's root, so a walk never leaves the disk it started on.
    bool ff_walkable = false;

    // Set by a findfirst that found nothing because the directory could not be read (its
    // errno), so that a directory that cannot be searched is never taken for an empty one.
    int error = 0;

    std::vector<FoundEntry> pending;
    size_t next = 0;
};

// Lists what the view shows of a host directory, in byte order of the names, with
// "." and ".." first below a root as DOS gives them. False, with errno set, when it cannot
// be read.
bool listHostDirectory(const std::string& hostDir, bool isRoot, int attrib,
                       std::vector<FoundEntry>& entries);
// The same entries given one at a time to `take`, which may move from them, for a caller
// that keeps less of each than a find record: no record of every entry is held at once.
// `expect` is told first how many there may be.
bool eachHostEntry(const std::string& hostDir, bool isRoot, int attrib,
                   const std::function<void(std::size_t count)>& expect,
                   const std::function<void(FoundEntry& entry)>& take);

// The host names that the last listing of hostDir left out because another spelling of the
// same name came before them in byte order (of QUILLMAR.DAT and quillmar.dat, quillmar.dat),
// so that a program can tell the user which file it does not use. Empty when hostDir was
// not the directory listed last.
const std::vector<std::string>& namesLeftOutAsCaseVariants(const std::string& hostDir);

// Whether a host directory (ending in "/") holds an entry of exactly this host name that is
// not the entry of `other`, another spelling of it (empty for none): a host that ignores
// case reaches one entry by both. Where the host cannot tell, the answer is yes.
bool holdsEntryBeside(const std::string& hostDir, const std::string& name,
                      const std::string& other);

// 0 and the first entry matching the pattern's last name, or -1 when there is none.
[[nodiscard]] int findfirst(std::string_view pattern, ffblk& block, int attrib);
[[nodiscard]] int findnext(ffblk& block);

} // namespace dos
