#pragma once

// One host directory opened and listed once, for work on many of its names: a walk that
// visits it, the reads and replaces of a file set in it. Every name is looked up in the
// listing without regard to case, through an index of the folded names, and reached relative
// to the open directory, so its path is never walked from "/" again.
//
// The listing is the program's own picture of the directory while it works there. What the
// program changes through it (a Replacement staged in it) is entered as it is made; a change
// made by a path, which may fall in any directory, has every listing read again before its
// next lookup. A change made by another program is seen at the next visit, as a listing of
// DOS would see it.

#include "dosfs/host_io.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace dos {

// A name of a host directory that the view shows, or that it leaves out because another
// spelling of it comes first in byte order. What the view shows differs from the host's
// spelling only in its blanks, each shown as U+2423; the other spelling is made when asked
// for, so that a listing of many thousand names holds each once.
struct ListedName {
    std::string name;        // as the host spells it
    unsigned char type = 0;  // what the listing told: DT_REG, DT_DIR, DT_LNK, DT_UNKNOWN...
    bool shownInView = true; // false for a case variant that a name before it stands for
    bool hasBlank = false;   // the view shows it otherwise than the host spells it
    // Where the name leads, following links: 0 not yet asked, else S_IFREG, S_IFDIR, or
    // kLeadsNowhere (missing, a broken link, a device, a FIFO, a socket).
    mode_t leadsTo = 0;

    // The name as the view shows it.
    std::string shown() const;
};
inline constexpr mode_t kLeadsNowhere = 1;

// Whether a listed name comes before another in byte order of their shown spellings.
bool shownBefore(const ListedName& a, const ListedName& b);
// The positions of names in the order of shownBefore, for a listing of many names.
std::vector<std::uint32_t> shownOrder(const std::vector<ListedName>& names);

// The names of a listing by their folded spellings (a to z as A to Z): each set of names
// equal without regard to case, with the first of them in byte order. Names equal without
// regard to case have their blanks in the same places, so the host's spellings and the
// view's give the same sets and the same first of each.
class FoldedIndex {
  public:
    static constexpr std::uint32_t kNone = 0xFFFFFFFF;
    // Indexes names, and marks in each set all but the first in byte order as left out.
    void build(std::vector<ListedName>& names);
    // A set: the first of its names in the listing, or kNone for a name the listing lacks;
    // the name as the host spells it.
    std::uint32_t find(const std::vector<ListedName>& names, std::string_view hostName) const;
    // The same for a caller that holds the name's foldedHash already.
    std::uint32_t find(const std::vector<ListedName>& names, std::string_view hostName,
                       std::uint32_t hash) const;
    // Asks the processor for the slot a find of a name of this foldedHash reads first: a
    // caller that knows its next names finds them without waiting on memory.
    void prefetch(std::uint32_t hash) const;
    // The second step, a while after the first: the name that slot leads to, which the find
    // compares, and the first of its set. A slot not fetched yet is waited for.
    void prefetchName(const std::vector<ListedName>& names, std::uint32_t hash) const;
    // The next name of a set in the order of the listing, or kNone after the last.
    std::uint32_t next(std::uint32_t i) const { return m_links[i].next; }
    // The first name in byte order of the set a find gave.
    std::uint32_t first(std::uint32_t set) const { return m_links[set].first; }

  private:
    // Open addressing: the set's first name listed, with the hash of its folded spelling,
    // so that a probe reads a name only where the hashes agree.
    struct Slot {
        std::uint32_t head = kNone, hash = 0;
    };
    std::vector<Slot> m_slots;
    // What the index holds of each name, by its position in the listing, together: a build
    // makes room once, where a list of each would cost an allocation of its own for every
    // directory of a walk. first and last are of the set whose first listed name it is.
    struct Links {
        std::uint32_t next = kNone, first = kNone, last = kNone, hash = 0;
    };
    std::vector<Links> m_links;
};

// Marks in each set of case variants of a listing all but the first in byte order as left
// out, as FoldedIndex::build does, for a listing in which nothing is looked up: only names
// that may have a case variant are indexed, and mostly a few.
void markCaseVariants(std::vector<ListedName>& names);

// About how many names a directory of this status holds, from its size, for room to be
// made for them before they are read.
std::size_t expectedNames(const struct stat& dirStatus);

// Reads the names of an open directory that the view shows, each set of case variants
// marked, for a caller that lists the directory once and looks nothing up in it; room is
// made for `expected` names first. False, with errno set, when it cannot be read to its end.
[[nodiscard]] bool readShownNames(int dirFd, std::vector<ListedName>& names,
                                  std::size_t expected = 0);

class Directory {
  public:
    Directory();
    ~Directory();
    Directory(const Directory&) = delete;
    Directory& operator=(const Directory&) = delete;

    // Opens the directory a DOS path names, resolved as resolve does. False, with error() 0
    // or ENOENT or ENOTDIR, when there is no such directory; with another error() when it
    // could not be looked up or opened.
    [[nodiscard]] bool open(std::string_view dosPath);
    [[nodiscard]] bool openHost(const std::string& hostPath);
    // Opens the directory a name of parent stands for, never through a link.
    [[nodiscard]] bool openBelow(const Directory& parent, const std::string& name);
    void close();

    bool isOpen() const { return m_fd >= 0; }
    // The errno of what failed last: the open, the listing, or a lookup's status.
    int error() const { return m_error; }
    bool missing() const;
    int fd() const { return m_fd; }
    const std::string& host() const { return m_host; }
    // The host path of a name in the directory.
    std::string pathOf(std::string_view name) const;

    // The status of the directory itself, read once.
    [[nodiscard]] bool status(struct stat& out);

    // Reads the listing where it is not read yet or is out of date; false, with error()
    // set, when the directory cannot be read to its end.
    [[nodiscard]] bool list();
    // A listing read before a commit's lock may be kept by the commit while the directory's
    // times show that no entry was added or removed since: from now on, each listing notes
    // them, and only where they are older than the clock's last tick (a change within that
    // tick could leave them as they are).
    void keepListingWhileUnchanged() { m_keepWhileUnchanged = true; }
    // Whether the listing is still the directory's, by those times; false, the listing read
    // again before its next lookup, where they changed. False without a listing so noted.
    [[nodiscard]] bool unchangedSinceListed();
    // Reads only the hidden temporaries of the listing (temporaries()), for a caller that
    // looks up no name: the names of a directory of a million entries are never held.
    [[nodiscard]] bool listTemporaries();
    // The visible names of the listing in the order the host gave them, of each set of
    // case variants the first in byte order shown in the view; as of the last list().
    const std::vector<ListedName>& names() const { return m_names; }
    // The hidden temporaries of replaces that the listing found (temporaryBase): what a
    // killed or failed writer left, as of the last list().
    const std::vector<std::string>& temporaries() const { return m_temporaries; }
    // Whether a listed name is a directory itself, no link to one: what a walk may enter.
    bool isDirectoryItself(const ListedName& entry);

    // A name as the DOS view resolves it in this directory. exists is false for a name the
    // directory does not hold: then name keeps the spelling asked for (a file created
    // under it has that spelling).
    struct Found {
        std::string name; // the host's spelling
        unsigned char type = DT_UNKNOWN;
        bool exists = false;
        bool isDirectory = false;
        int error = 0; // the listing, or a status it needed, could not be read
    };
    // By the rule of resolve: the name as spelled when it is there as a file or directory,
    // else its first spelling in byte order that is one.
    [[nodiscard]] Found find(std::string_view name);
    // The spelling that the view shows, the first of all in byte order, for a name found
    // by the rule of resolve: whichever spelling a program asks for, it reads and replaces
    // the file the view shows.
    [[nodiscard]] Found findShown(std::string_view name);
    // The entry a listing of the view shows for a host name: the first of its spellings in
    // byte order, where that one is a file or a directory; exists is false otherwise.
    [[nodiscard]] Found viewEntry(std::string_view hostName);
    // The same for a caller that holds the name's foldedHash already.
    [[nodiscard]] Found viewEntry(std::string_view hostName, std::uint32_t hash);
    // A hint that a viewEntry of a name of this foldedHash comes soon, for the listing's
    // memory to be fetched meanwhile; it changes nothing.
    void prefetchEntry(std::uint32_t hash) const {
        if (m_indexed)
            m_index.prefetch(hash);
    }
    // Its second step, a while after the first (FoldedIndex::prefetchName).
    void prefetchEntryName(std::uint32_t hash) const {
        if (m_indexed)
            m_index.prefetchName(m_names, hash);
    }

    // The program's own changes, entered in the listing as they are made.
    void added(const std::string& name, unsigned char type);
    void removed(const std::string& name);
    // The listing is read again before its next lookup: a change went wrong on the way,
    // and what it left is not known.
    void outOfDate();
    // Gives up the listing's memory while the directory stays open; a lookup reads it again.
    void forgetListing();
    // Every listing open now is read again before its next lookup: a change was made by a
    // path, which may lie in any of them.
    static void changedByPath();

  private:
    Found lookUp(std::string_view name, bool shownSpelling);
    Found lookUpHidden(Found found);
    mode_t leadsTo(std::uint32_t i, int& error);
    void index();
    void noteListedTimes();
    // Reads the directory to its end: its temporaries, and its names when asked for.
    bool readEntries(bool withNames);

    int m_fd = -1;
    int m_error = 0;
    std::string m_host;
    bool m_haveStatus = false;
    bool m_readBefore = false;
    struct stat m_status {};
    bool m_keepWhileUnchanged = false;
    bool m_listedAsRead = false;    // the status below was read for the last listing
    bool m_listedTimesHold = false; // its times may tell a change since the listing
    struct stat m_listedAs {};
    bool m_listed = false;
    bool m_listFailed = false;
    bool m_indexed = false;
    std::vector<ListedName> m_names;
    std::vector<std::string> m_temporaries;
    FoldedIndex m_index;
};

} // namespace dos
