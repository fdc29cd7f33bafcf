#pragma once

// Where things are: a directory as both the DOS view and the host name it, what the view
// shows in it, and the paths a user types, DOS paths and host paths alike.

#include "dosfs/directory.h"
#include "dosfs/names.h"
#include "dosfs/read_file.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <unordered_map>
#include <utility>
#include <vector>

// A directory on a drive.
struct Place {
    int drive = -1;
    std::vector<std::string> names; // host spellings below the drive's root
    std::string dos;                // "C:\WORK\My␣Letters"
    std::string host;               // the drive's root joined with the host spellings
    bool isRoot() const { return names.empty(); }
};

Place placeOf(int drive, std::vector<std::string> names);
// A directory shown in `parent` under its view name.
Place childPlace(const Place& parent, std::string_view name);
std::string dosChild(const Place& parent, std::string_view name);
std::string hostChild(const Place& parent, std::string_view name);

// An entry as the view shows it: its name with "␣" for each blank.
struct ListedEntry {
    std::string name;
    bool isDirectory = false;
};

// What reading and committing a directory's note file need of its listing.
struct NoteFileNames {
    // Host names the view leaves out because another spelling of the same name comes first
    // in byte order: a record of exactly such a name is that entry's, not the shown one's.
    std::vector<std::string> caseVariantsLeftOut;
    // The spelling of the directory's QUILLMAR.DAT that the view shows; empty without one.
    std::string noteFileName;
};

struct Listing : NoteFileNames {
    std::vector<ListedEntry> entries; // in byte order of the names, without "." and ".."
};

// Lists what the view shows of a directory, reading no file's status where the directory
// tells the entries' types. False, with the reason, when it cannot be read.
[[nodiscard]] bool listPlace(const Place& place, Listing& listing, std::string& reason);

// QUILLMAR.DAT of a directory, read whole as the listing shows it: a file the listing does
// not show is missing, and no listing of the directory is made again to find it.
[[nodiscard]] dos::ReadResult readNoteFile(const Place& place, const NoteFileNames& listing,
                                           std::string& bytes);
std::string noteFilePath(const Place& place);

// A path as the user typed it, as a DOS path. "/...", "~/...", ".", "..", "./..." and
// "../..." are host paths, translated where they lie on a drive; anything else is a DOS path
// ("C:\WORK", "letters\old", "letters/old"). False, with a message, for a host path on no
// drive.
[[nodiscard]] bool toDosPath(std::string_view typed, std::string& dosPath, std::string& error);

// An existing directory, from a path the user typed.
[[nodiscard]] bool findDirectory(std::string_view typed, Place& place, std::string& error);

// An existing entry that the view shows, from a path the user typed, with what the note
// file of its directory needs and the directory as it was listed, open, for a commit there.
struct EntryRef {
    Place parent;
    std::shared_ptr<const NoteFileNames> listing;
    std::shared_ptr<dos::Directory> directory;
    ListedEntry entry;
};

// Finds entries from the paths the user typed. Entries of one directory mostly come one
// after another (an exported file, a command line of names), so the directory that the last
// entry's path led to, listed once and indexed by name, serves every next entry in it: such
// an entry spelt as the view shows it is found without resolving its path again.
class EntryFinder {
  public:
    [[nodiscard]] bool find(std::string_view typed, EntryRef& found, std::string& error);
    // The same for a caller that holds the dos::foldedHash of what follows the typed path's
    // last separator ("/" or "\\") already.
    [[nodiscard]] bool find(std::string_view typed, std::uint32_t lastNameHash, EntryRef& found,
                            std::string& error);
    // A hint that a find of an entry whose name has this dos::foldedHash comes soon, for the
    // memory its look-up reads in the directory listed last, where it mostly lies, to be
    // fetched meanwhile; it changes nothing.
    void prefetch(std::uint32_t nameHash) const;
    // The second step of that hint, a few finds after the first and a few before its own.
    void prefetchName(std::uint32_t nameHash) const;

  private:
    // A directory listed, by its host path. Its entries are looked up in the listing the
    // DOS view keeps of it, which a commit there keeps while the directory does not change.
    struct Directory {
        std::string host;
        std::shared_ptr<const NoteFileNames> listing;
        std::shared_ptr<dos::Directory> opened;
    };
    // A directory as a path led to it; no directory where it did not lead cleanly to one,
    // which only resolving the whole path of an entry in it can tell.
    struct Parent {
        Place place;
        std::shared_ptr<const Directory> directory;
    };
    [[nodiscard]] bool findResolving(std::string_view typed, EntryRef& found, std::string& error);
    [[nodiscard]] bool findAfterLastHead(std::string_view typed,
                                         std::optional<std::uint32_t> lastNameHash,
                                         EntryRef& found);
    [[nodiscard]] bool findTyped(std::string_view typed, std::optional<std::uint32_t> lastNameHash,
                                 EntryRef& found, std::string& error);
    void settle(EntryRef& found, const Parent& parent, std::string_view shownName,
                const dos::Directory::Found& entry);
    [[nodiscard]] bool splitTyped(std::string_view typed, std::string& parentDos, std::string& name,
                                  std::size_t& nameAt);
    const Parent& parentOf(const std::string& parentDos);
    std::shared_ptr<const Directory> listed(const Place& place, std::string& reason);
    bool mayNameRoot(std::string_view name);

    std::shared_ptr<const Directory> m_last; // the directory listed last
    // The last directory's DOS path as typed, ending in a separator, and where it led.
    std::optional<std::string> m_lastParentDos;
    Parent m_lastParent;
    // What the path of the last entry the index found had before the entry's name, as typed,
    // and whether it was a host path: it led to m_lastParent.
    std::optional<std::string> m_lastHead;
    bool m_lastHeadIsHost = false;
    // The last host path of a directory as typed, and its DOS path ending in a separator;
    // empty where it lies on no drive.
    std::optional<std::string> m_lastHostParent;
    std::string m_lastHostParentDos;
    // The last names of the drives' roots, the links behind them followed too: a host path
    // ending in one may be a root rather than an entry of its parent.
    std::optional<std::vector<std::string>> m_rootNames;
};

// A directory and the tree below it, as the host holds them. Whether a directory lies in it
// is asked of the host, which follows the directory's own ".." upwards: a ".." or a symbolic
// link in the path that leads to it is resolved where it leads, as the host resolves it for
// a write, never by how the path is spelt.
class DirectoryTree {
  public:
    // False, with the reason, where the top cannot be looked at.
    [[nodiscard]] bool open(const Place& top, std::string& error);
    // Whether a directory is the top or lies below it; false, with the reason, where it lies
    // outside or the host cannot tell.
    [[nodiscard]] bool holds(const Place& place, std::string& reason);

  private:
    using Identity = std::pair<dev_t, ino_t>;
    std::string m_top;
    Identity m_topIdentity;
    // Every directory met on the way up from one asked about, in the tree or out of it: a
    // directory's parents are looked at once for all of its entries and all below it. Only
    // so many are kept, so that a tree of many directories takes no more memory than a few.
    std::map<Identity, bool> m_inTree;
};

// A name as the collation compares it, a to z folded: the key of an index of names.
std::string foldedName(std::string_view name);

using dos::hiddenNameReason;
