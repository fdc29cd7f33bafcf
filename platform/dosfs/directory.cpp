#include "dosfs/directory.h"

#include "dosfs/drives.h"
#include "dosfs/names.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <span>
#include <time.h>
#include <unistd.h>
#include <utility>

namespace dos {
namespace {

bool isMissingError(int error) {
    return error == ENOENT || error == ENOTDIR;
}

// The directories open now, so that a change made by a path can reach their listings.
std::vector<Directory*>& openDirectories() {
    static std::vector<Directory*> directories;
    return directories;
}

// Takes a name of a listing into `names` when the view shows it.
void takeVisible(std::vector<ListedName>& names, std::string_view host, unsigned char type) {
    if (!isVisibleName(host))
        return;
    ListedName& name = names.emplace_back();
    name.name = host;
    name.type = type;
    name.hasBlank = host.find(' ') != std::string_view::npos;
}

} // namespace

std::string ListedName::shown() const {
    return hasBlank ? viewName(name) : name;
}

bool shownBefore(const ListedName& a, const ListedName& b) {
    // A blank and its stand-in sort apart from the other bytes; only then is a view's
    // spelling needed.
    if (!a.hasBlank && !b.hasBlank)
        return a.name < b.name;
    return a.shown() < b.shown();
}

namespace {

// Eight bytes of a name from `at`, zeros past its end, as a number that orders as the bytes do.
std::uint64_t bytesAt(std::string_view name, std::size_t at) {
    unsigned char bytes[8] = {};
    if (at < name.size())
        std::memcpy(bytes, name.data() + at, std::min<std::size_t>(8, name.size() - at));
    std::uint64_t word;
    std::memcpy(&word, bytes, 8);
    if constexpr (std::endian::native == std::endian::little)
        word = __builtin_bswap64(word);
    return word;
}

} // namespace

namespace {

// A name's place in a sort: the first twelve bytes of its spelling and its position.
struct SortKey {
    std::uint64_t first;
    std::uint64_t nextAndIndex; // bytes 8 to 11 above, the position below

    // The byte of the spelling at 0 to 11, zero past its end.
    unsigned byteAt(int at) const {
        return static_cast<unsigned>(at < 8 ? first >> (8 * (7 - at))
                                            : nextAndIndex >> (32 + 8 * (11 - at))) &
               0xFF;
    }
};

// Orders keys by their twelve bytes, keys of equal bytes as they came: a byte at a time
// from the last, each pass stable (a radix sort). A comparison sort of a large directory
// spends most of its time on branches that no processor foresees; this one has none.
void sortByTwelveBytes(std::vector<SortKey>& keys) {
    constexpr int kBytes = 12;
    std::array<std::array<std::uint32_t, 256>, kBytes> counts{};
    for (const SortKey& key : keys)
        for (int at = 0; at < kBytes; ++at)
            ++counts[at][key.byteAt(at)];
    std::vector<SortKey> sorted(keys.size());
    for (int at = kBytes - 1; at >= 0; --at) {
        std::array<std::uint32_t, 256>& count = counts[at];
        // A byte that every key has alike orders nothing.
        if (count[keys.front().byteAt(at)] == keys.size())
            continue;
        std::uint32_t start = 0;
        for (std::uint32_t& c : count)
            start += std::exchange(c, start);
        for (const SortKey& key : keys)
            sorted[count[key.byteAt(at)]++] = key;
        keys.swap(sorted);
    }
}

} // namespace

std::vector<std::uint32_t> shownOrder(const std::vector<ListedName>& names) {
    // Sorted by the first twelve bytes, held beside the positions, and by whole names only
    // where those are equal: a sort of a large directory otherwise spends its time fetching
    // names from all over memory.
    std::vector<std::uint32_t> order;
    if (names.empty())
        return order;
    // The shown spellings that differ from the host's, by position; mostly there are none.
    std::vector<std::string> blanked;
    auto spelling = [&](std::uint32_t i) -> std::string_view {
        return names[i].hasBlank ? blanked[i] : names[i].name;
    };
    std::vector<SortKey> keys;
    keys.reserve(names.size());
    for (std::uint32_t i = 0; i < names.size(); ++i) {
        if (names[i].hasBlank) {
            blanked.resize(names.size());
            blanked[i] = names[i].shown();
        }
        std::string_view shown = spelling(i);
        keys.push_back({bytesAt(shown, 0), (bytesAt(shown, 8) & ~std::uint64_t(0xFFFFFFFF)) | i});
    }
    // A radix sort passes over its 256 counts of each byte whatever the number of names:
    // a small directory is sorted by comparison.
    constexpr std::size_t kManyNames = 256;
    if (keys.size() >= kManyNames)
        sortByTwelveBytes(keys);
    else
        std::sort(keys.begin(), keys.end(), [](const SortKey& a, const SortKey& b) {
            return a.first != b.first ? a.first < b.first
                                      : a.nextAndIndex >> 32 < b.nextAndIndex >> 32;
        });
    // Names alike in their first twelve bytes, side by side now, by the rest.
    auto sameTwelve = [](const SortKey& a, const SortKey& b) {
        return a.first == b.first && (a.nextAndIndex ^ b.nextAndIndex) >> 32 == 0;
    };
    for (auto run = keys.begin(); run != keys.end();) {
        auto end = std::find_if_not(run + 1, keys.end(),
                                    [&](const SortKey& key) { return sameTwelve(*run, key); });
        if (end - run > 1)
            std::sort(run, end, [&](const SortKey& a, const SortKey& b) {
                return spelling(static_cast<std::uint32_t>(a.nextAndIndex)) <
                       spelling(static_cast<std::uint32_t>(b.nextAndIndex));
            });
        run = end;
    }
    order.reserve(keys.size());
    for (const SortKey& key : keys)
        order.push_back(static_cast<std::uint32_t>(key.nextAndIndex));
    return order;
}

void FoldedIndex::build(std::vector<ListedName>& names) {
    std::size_t size = 16;
    while (size < names.size() * 2)
        size *= 2;
    m_slots.assign(size, Slot{});
    m_links.assign(names.size(), Links{});
    // The slots are met at random: the hashes are taken first, and each slot fetched a few
    // names before it is probed.
    for (std::uint32_t i = 0; i < names.size(); ++i)
        m_links[i].hash = foldedHash(names[i].name);
    constexpr std::uint32_t kAhead = 16;
    for (std::uint32_t i = 0; i < names.size(); ++i) {
        if (i + kAhead < names.size())
            __builtin_prefetch(&m_slots[m_links[i + kAhead].hash & (size - 1)]);
        names[i].shownInView = true;
        std::uint32_t hash = m_links[i].hash;
        for (std::size_t at = hash & (size - 1);; at = (at + 1) & (size - 1)) {
            Slot& slot = m_slots[at];
            if (slot.head == kNone) {
                slot = {i, hash};
                m_links[i].first = m_links[i].last = i;
                break;
            }
            std::uint32_t head = slot.head;
            if (slot.hash != hash || !equalFolded(names[head].name, names[i].name))
                continue;
            Links& set = m_links[head];
            m_links[set.last].next = i;
            set.last = i;
            // Of names that differ only in case the first in byte order stands for all:
            // DOS could not hold both.
            std::uint32_t& first = set.first;
            if (names[i].name < names[first].name) {
                names[first].shownInView = false;
                first = i;
            } else {
                names[i].shownInView = false;
            }
            break;
        }
    }
}

std::uint32_t FoldedIndex::find(const std::vector<ListedName>& names,
                                std::string_view hostName) const {
    return find(names, hostName, foldedHash(hostName));
}

std::uint32_t FoldedIndex::find(const std::vector<ListedName>& names, std::string_view hostName,
                                std::uint32_t hash) const {
    if (m_slots.empty())
        return kNone;
    std::size_t mask = m_slots.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        const Slot& slot = m_slots[at];
        if (slot.head == kNone ||
            (slot.hash == hash && equalFolded(names[slot.head].name, hostName)))
            return slot.head;
    }
}

void markCaseVariants(std::vector<ListedName>& names) {
    // Names equal without regard to case share their folded hash, and so a bit of a table
    // of eight bits a name: only the names whose bit another name set too can be such.
    std::size_t bits = 64;
    while (bits < names.size() * 8)
        bits *= 2;
    std::vector<std::uint64_t> once(bits / 64), twice(bits / 64);
    std::vector<std::uint32_t> hashes(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        hashes[i] = foldedHash(names[i].name);
        std::uint32_t bit = hashes[i] & (bits - 1);
        std::uint64_t mask = std::uint64_t(1) << (bit % 64);
        if (once[bit / 64] & mask)
            twice[bit / 64] |= mask;
        else
            once[bit / 64] |= mask;
    }
    std::vector<ListedName> suspects;
    std::vector<std::size_t> suspectAt;
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::uint32_t bit = hashes[i] & (bits - 1);
        names[i].shownInView = true;
        if (twice[bit / 64] & std::uint64_t(1) << (bit % 64)) {
            suspects.push_back(names[i]);
            suspectAt.push_back(i);
        }
    }
    // Every set of case variants lies whole among them, and each is marked as among all.
    FoldedIndex().build(suspects);
    for (std::size_t k = 0; k < suspects.size(); ++k)
        names[suspectAt[k]].shownInView = suspects[k].shownInView;
}

// Out of line: inlined from the header into its callers, GCC 12 was seen to leave the
// prefetch out.
void FoldedIndex::prefetch(std::uint32_t hash) const {
    if (!m_slots.empty())
        __builtin_prefetch(m_slots.data() + (hash & (m_slots.size() - 1)));
}

void FoldedIndex::prefetchName(const std::vector<ListedName>& names, std::uint32_t hash) const {
    if (m_slots.empty())
        return;
    std::uint32_t head = m_slots[hash & (m_slots.size() - 1)].head;
    if (head != kNone) {
        __builtin_prefetch(&names[head]);
        __builtin_prefetch(&m_links[head]);
    }
}

bool readShownNames(int dirFd, std::vector<ListedName>& names, std::size_t expected) {
    names.clear();
    names.reserve(expected);
    if (!hostio::readDirectory(dirFd, [&](std::string_view name, unsigned char type) {
            takeVisible(names, name, type);
        }))
        return false;
    markCaseVariants(names);
    return true;
}

// About how many names a directory of this status holds, from its size: file systems give
// a directory some 10 to 30 bytes a name, so that a long listing is not copied while it grows.
// An estimate too high costs only address space, never touched.
std::size_t expectedNames(const struct stat& dirStatus) {
    constexpr std::size_t kBytesPerName = 16, kMostExpected = std::size_t(1) << 22;
    return std::min<std::size_t>(static_cast<std::size_t>(std::max<off_t>(dirStatus.st_size, 0)) /
                                     kBytesPerName,
                                 kMostExpected);
}

Directory::Directory() {
    openDirectories().push_back(this);
}

Directory::~Directory() {
    close();
    std::erase(openDirectories(), this);
}

void Directory::changedByPath() {
    for (Directory* directory : openDirectories())
        directory->outOfDate();
}

void Directory::outOfDate() {
    m_listed = m_listFailed = false;
}

void Directory::forgetListing() {
    outOfDate();
    std::vector<ListedName>().swap(m_names);
    m_index = FoldedIndex{};
    m_indexed = false;
}

void Directory::close() {
    if (m_fd >= 0)
        hostio::closeDirectory(m_fd);
    m_fd = -1;
    m_error = 0;
    m_host.clear();
    m_haveStatus = m_readBefore = m_listed = m_listFailed = m_indexed = false;
    m_names.clear();
}

bool Directory::missing() const {
    return m_fd < 0 && (m_error == 0 || isMissingError(m_error));
}

bool Directory::open(std::string_view dosPath) {
    close();
    ResolvedPath resolved;
    if (!resolve(dosPath, resolved) || !resolved.exists || !resolved.isDirectory) {
        m_host = resolved.host;
        m_error = resolved.error ? resolved.error : resolved.exists ? ENOTDIR : ENOENT;
        return false;
    }
    return openHost(resolved.host);
}

bool Directory::openHost(const std::string& hostPath) {
    close();
    m_host = hostPath;
    while (m_host.size() > 1 && m_host.back() == '/')
        m_host.pop_back();
    m_fd = hostio::openDirectory(m_host);
    if (m_fd < 0)
        m_error = errno ? errno : EIO;
    return m_fd >= 0;
}

bool Directory::openBelow(const Directory& parent, const std::string& name) {
    close();
    m_host = parent.pathOf(name);
    m_fd = hostio::openDirectoryAt(parent.fd(), name);
    if (m_fd < 0)
        m_error = errno ? errno : EIO;
    return m_fd >= 0;
}

std::string Directory::pathOf(std::string_view name) const {
    // Made at its whole length at once: a copy of the directory's path grown by the name
    // would be made twice.
    bool slash = m_host.empty() || m_host.back() != '/';
    std::string path;
    path.reserve(m_host.size() + (slash ? 1 : 0) + name.size());
    path.append(m_host);
    if (slash)
        path += '/';
    path.append(name);
    return path;
}

bool Directory::status(struct stat& out) {
    if (!m_haveStatus) {
        if (m_fd < 0 || hostio::fstat(m_fd, &m_status) != 0) {
            m_error = m_fd < 0 ? EBADF : errno;
            return false;
        }
        m_haveStatus = true;
    }
    out = m_status;
    return true;
}

bool Directory::list() {
    if (m_listed) {
        if (!m_indexed)
            index();
        return true;
    }
    if (!readEntries(true))
        return false;
    m_listed = true;
    index();
    return true;
}

bool Directory::listTemporaries() {
    return m_listed || readEntries(false);
}

bool Directory::readEntries(bool withNames) {
    // A listing that failed stays failed for the visit: a second reading that went through
    // would show the walk directories whose files were never looked at.
    if (m_fd < 0 || m_listFailed)
        return false;
    // A listing read again starts from the directory's start.
    if (m_readBefore && hostio::lseek(m_fd, 0, SEEK_SET) != 0) {
        m_error = errno;
        m_listFailed = true;
        return false;
    }
    m_readBefore = true;
    if (m_keepWhileUnchanged)
        noteListedTimes();
    m_names.clear();
    // Room for as many names as the directory's size tells of, where its status is at hand
    // already: a large listing is not copied while it grows.
    constexpr std::size_t kFirstRoom = 64; // most directories hold fewer names
    if (withNames)
        m_names.reserve(m_haveStatus     ? expectedNames(m_status)
                        : m_listedAsRead ? expectedNames(m_listedAs)
                                         : kFirstRoom);
    m_temporaries.clear();
    bool read = hostio::readDirectory(m_fd, [&](std::string_view name, unsigned char type) {
        if (name.front() == '.' && !temporaryBase(name).empty())
            m_temporaries.emplace_back(name);
        if (withNames)
            takeVisible(m_names, name, type);
    });
    if (!read) {
        m_error = errno ? errno : EIO;
        m_listFailed = true;
        m_names.clear();
        m_indexed = false;
        return false;
    }
    return true;
}

namespace {

bool before(const timespec& a, const timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

} // namespace

void Directory::noteListedTimes() {
    // The host stamps a change with its coarse clock (or a finer one, never behind it): times
    // older than the coarse clock read before the status are followed by none equal to them.
    timespec now{};
    m_listedAsRead =
        ::clock_gettime(CLOCK_REALTIME_COARSE, &now) == 0 && hostio::fstat(m_fd, &m_listedAs) == 0;
    m_listedTimesHold =
        m_listedAsRead && before(m_listedAs.st_mtim, now) && before(m_listedAs.st_ctim, now);
}

bool Directory::unchangedSinceListed() {
    if (!m_listed || !m_keepWhileUnchanged)
        return false;
    struct stat now;
    auto same = [](const timespec& a, const timespec& b) {
        return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    };
    if (m_listedTimesHold && hostio::fstat(m_fd, &now) == 0 && now.st_dev == m_listedAs.st_dev &&
        now.st_ino == m_listedAs.st_ino && now.st_size == m_listedAs.st_size &&
        same(now.st_mtim, m_listedAs.st_mtim) && same(now.st_ctim, m_listedAs.st_ctim))
        return true;
    outOfDate();
    return false;
}

void Directory::index() {
    m_index.build(m_names);
    m_indexed = true;
}

// What a listed name leads to, following links: S_IFREG, S_IFDIR or kLeadsNowhere, and
// error set when its status could not be read.
mode_t Directory::leadsTo(std::uint32_t i, int& error) {
    ListedName& name = m_names[i];
    if (name.leadsTo != 0)
        return name.leadsTo;
    switch (name.type) {
    case DT_REG:
        return name.leadsTo = S_IFREG;
    case DT_DIR:
        return name.leadsTo = S_IFDIR;
    case DT_LNK:
    case DT_UNKNOWN: {
        // Only here does the listing not tell: a link is followed, and some file systems
        // keep no types in their directories.
        struct stat status;
        if (hostio::statAt(m_fd, name.name, &status, true) != 0) {
            if (!isMissingError(errno))
                error = errno;
            return kLeadsNowhere; // asked again next time: the failure may pass
        }
        name.leadsTo = S_ISREG(status.st_mode)   ? S_IFREG
                       : S_ISDIR(status.st_mode) ? S_IFDIR
                                                 : kLeadsNowhere;
        return name.leadsTo;
    }
    default:
        return name.leadsTo = kLeadsNowhere; // devices, FIFOs and sockets
    }
}

bool Directory::isDirectoryItself(const ListedName& entry) {
    if (entry.type != DT_UNKNOWN)
        return entry.type == DT_DIR;
    struct stat status;
    if (hostio::statAt(m_fd, entry.name, &status, false) != 0) {
        if (!isMissingError(errno))
            m_error = errno;
        return false;
    }
    return S_ISDIR(status.st_mode);
}

Directory::Found Directory::find(std::string_view name) {
    return lookUp(name, false);
}

Directory::Found Directory::findShown(std::string_view name) {
    return lookUp(name, true);
}

Directory::Found Directory::lookUpHidden(Found found) {
    struct stat status;
    if (hostio::statAt(m_fd, found.name, &status, false) != 0) {
        if (!isMissingError(errno))
            found.error = errno;
        return found;
    }
    found.type = S_ISLNK(status.st_mode) ? DT_LNK : S_ISDIR(status.st_mode) ? DT_DIR : DT_REG;
    if (S_ISLNK(status.st_mode) && hostio::statAt(m_fd, found.name, &status, true) != 0) {
        if (!isMissingError(errno))
            found.error = errno;
        return found;
    }
    found.exists = S_ISREG(status.st_mode) || S_ISDIR(status.st_mode);
    found.isDirectory = S_ISDIR(status.st_mode);
    return found;
}

Directory::Found Directory::lookUp(std::string_view name, bool shownSpelling) {
    // Made with the spelling asked for, not assigned it afterwards: a lookup is made many
    // times for each directory.
    Found found{.name = hostName(name)};
    if (!list()) {
        found.error = missing() ? 0 : m_error;
        return found;
    }
    // A name the view hides (".descript.ion") is in no listing: it is looked up as spelled.
    if (!isVisibleName(found.name))
        return lookUpHidden(std::move(found));
    std::uint32_t set = m_index.find(m_names, found.name);
    if (set == FoldedIndex::kNone)
        return found;
    // The names of the set in byte order; mostly there is one.
    std::uint32_t single[] = {set};
    std::vector<std::uint32_t> several;
    std::span<const std::uint32_t> spellings = single;
    if (m_index.next(set) != FoldedIndex::kNone) {
        for (std::uint32_t i = set; i != FoldedIndex::kNone; i = m_index.next(i))
            several.push_back(i);
        std::sort(several.begin(), several.end(), [&](std::uint32_t a, std::uint32_t b) {
            return m_names[a].name < m_names[b].name;
        });
        spellings = several;
    }
    // The spelling asked for wins where it is a file or a directory; else the first that
    // is. A status that cannot be read leaves the answer in doubt: its error is told.
    auto isFileOrDirectory = [&](std::uint32_t i) {
        return leadsTo(i, found.error) != kLeadsNowhere;
    };
    std::uint32_t chosen = FoldedIndex::kNone;
    for (std::uint32_t i : spellings)
        if (m_names[i].name == found.name) {
            if (isFileOrDirectory(i))
                chosen = i;
            break;
        }
    for (std::uint32_t i : spellings)
        if (chosen == FoldedIndex::kNone && isFileOrDirectory(i))
            chosen = i;
    if (chosen == FoldedIndex::kNone)
        return found;
    if (shownSpelling)
        chosen = m_index.first(set);
    found.name = m_names[chosen].name;
    found.type = m_names[chosen].type;
    found.exists = true;
    found.isDirectory = leadsTo(chosen, found.error) == S_IFDIR;
    return found;
}

Directory::Found Directory::viewEntry(std::string_view hostName) {
    return viewEntry(hostName, foldedHash(hostName));
}

Directory::Found Directory::viewEntry(std::string_view hostName, std::uint32_t hash) {
    Found found{.name = std::string(hostName)};
    if (!list()) {
        found.error = missing() ? 0 : m_error;
        return found;
    }
    std::uint32_t set =
        isVisibleName(found.name) ? m_index.find(m_names, found.name, hash) : FoldedIndex::kNone;
    if (set == FoldedIndex::kNone)
        return found;
    std::uint32_t first = m_index.first(set);
    mode_t leads = leadsTo(first, found.error);
    if (leads == kLeadsNowhere)
        return found;
    found.name = m_names[first].name;
    found.type = m_names[first].type;
    found.exists = true;
    found.isDirectory = leads == S_IFDIR;
    return found;
}

void Directory::added(const std::string& name, unsigned char type) {
    if (!m_listed || !isVisibleName(name))
        return;
    auto at = std::find_if(m_names.begin(), m_names.end(),
                           [&](const ListedName& entry) { return entry.name == name; });
    if (at != m_names.end()) {
        at->type = type;
        at->leadsTo = 0;
        return;
    }
    takeVisible(m_names, name, type);
    m_indexed = false;
}

void Directory::removed(const std::string& name) {
    if (!m_listed)
        return;
    auto at = std::find_if(m_names.begin(), m_names.end(),
                           [&](const ListedName& entry) { return entry.name == name; });
    if (at == m_names.end())
        return;
    m_names.erase(at);
    m_indexed = false;
}

} // namespace dos
