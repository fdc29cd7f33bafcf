#include "places.h"

#include "dosfs/drives.h"
#include "dosfs/find.h"
#include "dosfs/host_io.h"
#include "dosfs/names.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>

namespace {

std::string joinDos(const std::string& dir, std::string_view name) {
    std::string path = dir;
    if (path.empty() || path.back() != '\\')
        path += '\\';
    path += name;
    return path;
}

std::string joinHost(const std::string& dir, std::string_view name) {
    std::string path = dir;
    if (path.empty() || path.back() != '/')
        path += '/';
    path += name;
    return path;
}

// What a path that did not resolve is: a drive that is not mapped, a host error, or a
// directory on the way that is not there.
std::string unresolvedReason(std::string_view dosPath, const dos::ResolvedPath& resolved) {
    if (resolved.error != 0)
        return std::strerror(resolved.error);
    bool namesDrive = dosPath.size() >= 2 && dosPath[1] == ':';
    if (resolved.drive < 0 && namesDrive)
        return "no such drive (the drives are " + dos::describeDrives() + ")";
    if (resolved.drive < 0 && dos::getdisk() < 0)
        return dos::workingDirectoryProblem();
    return "no such directory";
}

// The view finds no file or directory of a name: the host may still hold something there,
// which the user is better told of than that nothing is.
std::string missingEntryReason(const dos::ResolvedPath& resolved) {
    struct stat status;
    if (!resolved.host.empty() && hostio::lstat(resolved.host, &status) == 0)
        return "the programs do not show it (only plain files and directories hold notes)";
    // The view reads "␣" as a blank: a host name holding "␣" itself is out of its reach.
    if (!resolved.names.empty() && resolved.names.back().find(' ') != std::string::npos) {
        std::string literal = resolved.host.substr(0, resolved.host.rfind('/') + 1) +
                              dos::viewName(resolved.names.back());
        if (hostio::lstat(literal, &status) == 0)
            return "the note file cannot hold a note for it: " +
                   hiddenNameReason(dos::viewName(resolved.names.back()));
    }
    return "no such file or directory";
}

} // namespace

Place placeOf(int drive, std::vector<std::string> names) {
    Place place;
    place.drive = drive;
    place.dos = dos::formatDosPath(drive, names);
    place.host = dos::driveRoot(drive);
    for (const std::string& name : names)
        place.host = joinHost(place.host, name);
    place.names = std::move(names);
    return place;
}

Place childPlace(const Place& parent, std::string_view name) {
    Place child;
    child.drive = parent.drive;
    child.names = parent.names;
    child.names.push_back(dos::hostName(name));
    child.dos = dosChild(parent, name);
    child.host = hostChild(parent, name);
    return child;
}

std::string dosChild(const Place& parent, std::string_view name) {
    return joinDos(parent.dos, name);
}

std::string hostChild(const Place& parent, std::string_view name) {
    return joinHost(parent.host, dos::hostName(name));
}

bool listPlace(const Place& place, Listing& listing, std::string& reason) {
    listing = Listing{};
    errno = 0;
    // Listed as a root: the "." and ".." a listing gives below one are passed over here, so
    // the status of the parent need not be read for them. Each entry is taken as it comes.
    if (!dos::eachHostEntry(
            place.host, true, dos::FA_DIREC | dos::SEARCH_NAMES_ONLY,
            [&](std::size_t count) { listing.entries.reserve(count); },
            [&](dos::FoundEntry& entry) {
                if (listing.noteFileName.empty() && dos::equalFolded(entry.name, "QUILLMAR.DAT"))
                    listing.noteFileName = entry.name;
                listing.entries.push_back(
                    {std::move(entry.name), (entry.attrib & dos::FA_DIREC) != 0});
            })) {
        reason = std::strerror(errno ? errno : EIO);
        return false;
    }
    listing.caseVariantsLeftOut = dos::namesLeftOutAsCaseVariants(place.host);
    return true;
}

std::string noteFilePath(const Place& place) {
    return joinDos(place.dos, "QUILLMAR.DAT");
}

dos::ReadResult readNoteFile(const Place& place, const NoteFileNames& listing, std::string& bytes) {
    bytes.clear();
    if (listing.noteFileName.empty())
        return {dos::ReadStatus::Missing, joinHost(place.host, "QUILLMAR.DAT"), {}};
    // The name was just listed, so the file is opened by it, without listing the directory
    // again for the spelling the view shows.
    return dos::readListedFile(place.host, listing.noteFileName, bytes);
}

bool toDosPath(std::string_view typed, std::string& dosPath, std::string& error) {
    if (!dos::isHostPathSyntax(typed)) {
        dosPath = typed;
        return true;
    }
    if (dos::fromHostPath(typed, dosPath))
        return true;
    error = "lies on no drive (the drives are " + dos::describeDrives() + ")";
    return false;
}

namespace {

// Why a DOS path holding "*" or "?" names nothing the view can reach, for the user; empty
// for one without. The view takes them for wildcards, which a path to one entry cannot hold.
std::string wildcardReason(std::string_view dosPath) {
    if (dosPath.size() >= 2 && dosPath[1] == ':')
        dosPath.remove_prefix(2);
    while (!dosPath.empty()) {
        std::string_view name = dosPath.substr(0, dosPath.find_first_of("\\/"));
        dosPath.remove_prefix(std::min(name.size() + 1, dosPath.size()));
        if (name.find_first_of("*?") == std::string_view::npos)
            continue;
        std::string reason = hiddenNameReason(name);
        if (dosPath.find_first_not_of("\\/") == std::string_view::npos)
            return "the note file cannot hold a note for it: " + reason;
        return "the directory " + std::string(name) + " on its way: " + reason;
    }
    return {};
}

// A typed path resolved as far as the view can: false, with the reason, where a drive or a
// directory on the way is missing or the host failed.
bool resolveTyped(std::string_view typed, dos::ResolvedPath& resolved, std::string& error) {
    std::string dosPath;
    if (!toDosPath(typed, dosPath, error))
        return false;
    if (error = wildcardReason(dosPath); !error.empty())
        return false;
    if (dos::resolve(dosPath, resolved) && resolved.error == 0)
        return true;
    error = unresolvedReason(dosPath, resolved);
    return false;
}

} // namespace

bool findDirectory(std::string_view typed, Place& place, std::string& error) {
    dos::ResolvedPath resolved;
    if (!resolveTyped(typed, resolved, error))
        return false;
    if (!resolved.exists || !resolved.isDirectory) {
        error = resolved.exists ? "not a directory" : "no such directory";
        return false;
    }
    place = placeOf(resolved.drive, std::move(resolved.names));
    return true;
}

namespace {

// A directory opened only to be looked at: no permission to read it is needed, only to reach
// it, as for a write into it.
constexpr int kLookAtDirectory = O_PATH | O_DIRECTORY;

bool identityOf(int fd, std::pair<dev_t, ino_t>& identity) {
    struct stat status;
    if (hostio::fstat(fd, &status) != 0)
        return false;
    identity = {status.st_dev, status.st_ino};
    return true;
}

} // namespace

bool DirectoryTree::open(const Place& top, std::string& error) {
    m_top = top.host;
    m_inTree.clear();
    Identity identity;
    int fd = hostio::open(top.host, kLookAtDirectory);
    bool ok = fd >= 0 && identityOf(fd, identity);
    int failure = errno;
    if (fd >= 0)
        hostio::close(fd);
    if (!ok) {
        error = std::strerror(failure);
        return false;
    }
    m_topIdentity = identity;
    m_inTree[identity] = true;
    return true;
}

bool DirectoryTree::holds(const Place& place, std::string& reason) {
    std::vector<Identity> way;
    std::optional<bool> inTree;
    int fd = hostio::open(place.host, kLookAtDirectory);
    while (fd >= 0 && !inTree) {
        Identity identity;
        if (!identityOf(fd, identity))
            break;
        if (auto known = m_inTree.find(identity); known != m_inTree.end())
            inTree = known->second;
        else if (!way.empty() && way.back() == identity)
            inTree = false; // the root, its own parent
        else {
            way.push_back(identity);
            int parent = hostio::openAt(fd, "..", kLookAtDirectory);
            hostio::close(fd);
            fd = parent;
        }
    }
    int error = errno;
    if (fd >= 0)
        hostio::close(fd);
    if (!inTree) {
        reason = "cannot be traced up to " + m_top + ": " + std::strerror(error);
        return false;
    }
    constexpr std::size_t kMostKept = 4096;
    if (m_inTree.size() + way.size() > kMostKept)
        m_inTree = {{m_topIdentity, true}};
    for (const Identity& identity : way)
        m_inTree[identity] = *inTree;
    if (!*inTree)
        reason = "lies outside " + m_top + " (symbolic links and \"..\" followed)";
    return *inTree;
}

std::string foldedName(std::string_view name) {
    std::string key(name);
    for (char& c : key)
        c = dos::foldCase(c);
    return key;
}

namespace {

// A last name that resolving takes as it is spelt: not empty, "." or "..", without the final
// dot the view drops and without a wildcard.
bool isPlainName(std::string_view name) {
    // Two searches for one character each (memchr), not find_first_of, which looks at every
    // byte of the name for each character of the set.
    return !name.empty() && name.back() != '.' && name.find('*') == std::string_view::npos &&
           name.find('?') == std::string_view::npos;
}

std::string realHostPath(const std::string& path) {
    char buffer[PATH_MAX];
    return ::realpath(path.c_str(), buffer) ? buffer : path;
}

} // namespace

bool EntryFinder::mayNameRoot(std::string_view name) {
    if (!m_rootNames) {
        m_rootNames.emplace();
        for (int drive = 0; drive < 26; ++drive)
            if (std::string root = dos::driveRoot(drive); !root.empty())
                for (const std::string& path : {root, realHostPath(root)})
                    m_rootNames->push_back(path.substr(path.rfind('/') + 1));
    }
    return std::find(m_rootNames->begin(), m_rootNames->end(), name) != m_rootNames->end();
}

// The typed path of an entry cut into the DOS path of its directory, as resolving reads it, and
// the entry's DOS name, typed from nameAt; false where the cut could read otherwise than the
// whole path does.
bool EntryFinder::splitTyped(std::string_view typed, std::string& parentDos, std::string& name,
                             std::size_t& nameAt) {
    if (!dos::isHostPathSyntax(typed)) {
        std::size_t drive = typed.size() >= 2 && typed[1] == ':' ? 2 : 0;
        std::size_t cut = typed.find_last_of("\\/");
        nameAt = cut != std::string_view::npos && cut >= drive ? cut + 1 : drive;
        parentDos = typed.substr(0, nameAt);
        name = typed.substr(nameAt);
        return isPlainName(name);
    }
    std::size_t cut = typed.rfind('/');
    if (cut == std::string_view::npos)
        return false;
    nameAt = cut + 1;
    std::string_view last = typed.substr(cut + 1);
    // A DOS name ends at a backslash; a host path ending in a root's name may be that root.
    if (!isPlainName(last) || last.find('\\') != std::string_view::npos || mayNameRoot(last))
        return false;
    std::string_view head = typed.substr(0, cut + 1);
    if (m_lastHostParent != head) {
        m_lastHostParent = std::string(head);
        if (!dos::fromHostPath(head, m_lastHostParentDos))
            m_lastHostParentDos.clear();
        else if (m_lastHostParentDos.size() > std::string_view("C:\\").size())
            m_lastHostParentDos += '\\';
    }
    if (m_lastHostParentDos.empty())
        return false;
    parentDos = m_lastHostParentDos;
    name = dos::viewName(last);
    return true;
}

const EntryFinder::Parent& EntryFinder::parentOf(const std::string& parentDos) {
    if (m_lastParentDos == parentDos)
        return m_lastParent;
    m_lastParentDos = parentDos;
    m_lastParent = {};
    dos::ResolvedPath resolved;
    std::string reason;
    if (dos::resolve(parentDos, resolved) && resolved.error == 0 && resolved.exists &&
        resolved.isDirectory) {
        m_lastParent.place = placeOf(resolved.drive, std::move(resolved.names));
        m_lastParent.directory = listed(m_lastParent.place, reason);
    }
    return m_lastParent;
}

std::shared_ptr<const EntryFinder::Directory> EntryFinder::listed(const Place& place,
                                                                  std::string& reason) {
    if (m_last && m_last->host == place.host)
        return m_last;
    m_last.reset();
    auto opened = std::make_shared<dos::Directory>();
    opened->keepListingWhileUnchanged();
    if (!opened->openHost(place.host) || !opened->list()) {
        reason = std::strerror(opened->error() ? opened->error() : EIO);
        return nullptr;
    }
    auto names = std::make_shared<NoteFileNames>();
    std::vector<const dos::ListedName*> leftOut;
    for (const dos::ListedName& name : opened->names())
        if (!name.shownInView)
            leftOut.push_back(&name);
    std::sort(
        leftOut.begin(), leftOut.end(),
        [](const dos::ListedName* a, const dos::ListedName* b) { return shownBefore(*a, *b); });
    for (const dos::ListedName* name : leftOut)
        names->caseVariantsLeftOut.push_back(name->name);
    if (dos::Directory::Found noteFile = opened->viewEntry("QUILLMAR.DAT"); noteFile.exists)
        names->noteFileName = noteFile.name;
    auto directory = std::make_shared<Directory>();
    directory->host = place.host;
    directory->listing = std::move(names);
    directory->opened = std::move(opened);
    m_last = directory;
    return directory;
}

void EntryFinder::prefetch(std::uint32_t nameHash) const {
    if (m_last)
        m_last->opened->prefetchEntry(nameHash);
}

void EntryFinder::prefetchName(std::uint32_t nameHash) const {
    if (m_last)
        m_last->opened->prefetchEntryName(nameHash);
}

bool EntryFinder::find(std::string_view typed, EntryRef& found, std::string& error) {
    return findTyped(typed, std::nullopt, found, error);
}

bool EntryFinder::find(std::string_view typed, std::uint32_t lastNameHash, EntryRef& found,
                       std::string& error) {
    return findTyped(typed, lastNameHash, found, error);
}

bool EntryFinder::findTyped(std::string_view typed, std::optional<std::uint32_t> lastNameHash,
                            EntryRef& found, std::string& error) {
    if (findAfterLastHead(typed, lastNameHash, found))
        return true;
    m_lastHead.reset();
    // An entry spelt as the view shows it, in the directory of the last one, is settled by
    // the index: resolving its whole path would give the same.
    std::string parentDos, name;
    std::size_t nameAt = 0;
    if (splitTyped(typed, parentDos, name, nameAt)) {
        const Parent& parent = parentOf(parentDos);
        std::string hostName = dos::hostName(name);
        std::string shown = dos::viewName(hostName);
        if (parent.directory && hiddenNameReason(hostName).empty()) {
            dos::Directory::Found entry = parent.directory->opened->viewEntry(hostName);
            if (entry.exists && entry.name == hostName) {
                settle(found, parent, shown, entry);
                // A head that ends in a separator is read alike before any name.
                if (nameAt > 0 && (typed[nameAt - 1] == '/' || typed[nameAt - 1] == '\\')) {
                    m_lastHead = std::string(typed.substr(0, nameAt));
                    m_lastHeadIsHost = dos::isHostPathSyntax(typed);
                }
                return true;
            }
        }
    }
    return findResolving(typed, found, error);
}

namespace {

// Whether the last name of a typed path is spelt alike as typed, as the view shows it and as
// the host holds it (no blank), and is taken as it is spelt (no final dot, which the view
// drops). A name holding a separator, a drive's colon, a wildcard or the blank's stand-in
// needs no look here: the view shows no name holding one (isVisibleName), so it is never
// found in the listing, and takes the longer way.
bool isLastNameSpeltAlike(std::string_view name) {
    return !name.empty() && name.back() != '.' && name.find(' ') == std::string_view::npos;
}

} // namespace

// Mostly an entry's path has what the last one's had before its name: the directory that
// led to is the last one's, and a name spelt alike everywhere is looked up there at once, as
// the way through splitTyped and parentOf would look it up. False, with nothing changed,
// where that way is to be taken.
bool EntryFinder::findAfterLastHead(std::string_view typed,
                                    std::optional<std::uint32_t> lastNameHash, EntryRef& found) {
    if (!m_lastHead || !typed.starts_with(*m_lastHead))
        return false;
    std::string_view name = typed.substr(m_lastHead->size());
    if (!isLastNameSpeltAlike(name) || (m_lastHeadIsHost && mayNameRoot(name)))
        return false;
    // A name the view hides is not in its listing: that is told the longer way. One it shows
    // holds no separator, so that it is what follows the typed path's last one, whose hash
    // the caller may hold.
    dos::Directory::Found entry = m_lastParent.directory->opened->viewEntry(
        name, lastNameHash ? *lastNameHash : dos::foldedHash(name));
    if (!entry.exists || entry.name != name)
        return false;
    settle(found, m_lastParent, name, entry);
    return true;
}

// Gives the caller an entry found in a directory listed already.
void EntryFinder::settle(EntryRef& found, const Parent& parent, std::string_view shownName,
                         const dos::Directory::Found& entry) {
    // Mostly the entry before was found in the same directory: what the caller holds of it
    // stays, its copy and the counts of its shared pointers (atomic, and so slow) left alone.
    // A drive's place is told by its host path.
    const Directory& directory = *parent.directory;
    if (found.parent.drive != parent.place.drive || found.parent.host != parent.place.host)
        found.parent = parent.place;
    if (found.listing != directory.listing)
        found.listing = directory.listing;
    if (found.directory != directory.opened)
        found.directory = directory.opened;
    found.entry.name.assign(shownName);
    found.entry.isDirectory = entry.isDirectory;
}

bool EntryFinder::findResolving(std::string_view typed, EntryRef& found, std::string& error) {
    dos::ResolvedPath resolved;
    if (!resolveTyped(typed, resolved, error))
        return false;
    if (!resolved.exists) {
        error = missingEntryReason(resolved);
        return false;
    }
    if (resolved.names.empty()) {
        error = "the root of a drive is no entry of a directory and has no note";
        return false;
    }
    std::string hostName = resolved.names.back();
    if (std::string reason = hiddenNameReason(hostName); !reason.empty()) {
        error = "the note file cannot hold a note for it: " + reason;
        return false;
    }
    resolved.names.pop_back();
    found.parent = placeOf(resolved.drive, std::move(resolved.names));
    std::string reason;
    std::shared_ptr<const Directory> directory = listed(found.parent, reason);
    if (!directory) {
        error = "cannot list " + found.parent.host + ": " + reason;
        return false;
    }
    found.listing = directory->listing;
    found.directory = directory->opened;
    // The first entry of the name in any case, as a walk of the listing meets it.
    std::string name = dos::viewName(hostName);
    dos::Directory::Found entry = directory->opened->viewEntry(hostName);
    if (!entry.exists) {
        error = "the programs do not show it (only plain files and directories hold notes)";
        return false;
    }
    if (entry.name != hostName) {
        error = "the programs show " + dos::viewName(entry.name) +
                " in its place (of names that differ only in case, the first in byte order)";
        return false;
    }
    found.entry.name = name;
    found.entry.isDirectory = entry.isDirectory;
    return true;
}
