// The Listing (the lines of the main list box), and the change of directory that rebuilds
// it and the NoteTable that runs parallel to it.

#include "quillmar.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>

#include "common/text.h"
#include "dosfs/drives.h"
#include "dosfs/find.h"
#include "dosfs/names.h"
#include "notestore/entry_text.h"
#include "notestore/note_loading.h"

#include <string>
#include <vector>

LineText ListingLine(int index) {
    LineText line;
    if (index < 0 || static_cast<DWORD>(index) >= state.entryCount)
        return line;
    LRESULT length = SendMessage(state.listBox, LB_GETTEXTLEN, index, 0);
    if (length < 0 || static_cast<std::size_t>(length) >= kLineBytes)
        return line;
    line.write([&](char* bytes, std::size_t) {
        if (SendMessage(state.listBox, LB_GETTEXT, index, reinterpret_cast<LPARAM>(bytes)) < 0)
            bytes[0] = '\0';
    });
    return line;
}

LineText EntryName(int index) {
    LineText name = ListingLine(index);
    // By hand: find_first_of looks each byte up in the set with a call of its own, and the
    // loaders ask for the name of every entry.
    std::string_view line = name.view();
    std::size_t end = 0;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t')
        ++end;
    name.cut(end);
    return name;
}

PathText AppendBackslash(std::string_view path) {
    PathText result = path;
    if (!result.empty() && result.back() != '\\' &&
        result.view().find_first_of("*?") == std::string_view::npos)
        result.append('\\');
    return result;
}

void ReportOutOfMemory() {
    MessageBox(GetFocus(), "Out of memory.", "quillmars", MB_ICONHAND);
    DestroyWindow(state.mainWindow);
}

namespace {

// The entries of the current directory as the Listing shows them: files, then directories
// as "[name]" with "[..]" below a root, each group in the one collation of the system (the
// order a sorted list box gave them). One directory search gives them all in the host's
// order, sorted here once, with sizes and times from its one status of each entry when they
// are shown.
// `order` gives the entries in the Listing's order. False, with the reason, when the
// directory could not be listed.
bool ListedEntries(std::vector<dos::FoundEntry>& entries, std::vector<std::uint32_t>& order,
                   std::string& failure) {
    dos::ResolvedPath resolved;
    int search =
        dos::FA_DIREC | dos::SEARCH_HOST_ORDER | (state.showSizeTime ? 0 : dos::SEARCH_NAMES_ONLY);
    if (!dos::resolve(".", resolved) || !resolved.isDirectory) {
        failure = resolved.error ? std::strerror(resolved.error) : "it is no directory";
        return false;
    }
    if (!dos::listHostDirectory(resolved.host, resolved.names.empty(), search, entries)) {
        failure = std::strerror(errno);
        return false;
    }
    // Sorted by the first sixteen bytes of each name, folded, and by whole names only where
    // those are equal. No two entries are equal in the collation: of names differing only in
    // case the view shows one.
    struct SortKey {
        std::uint64_t first, second; // the first sixteen bytes, folded
        std::uint32_t index;
        bool directory;
    };
    std::vector<SortKey> keys;
    keys.reserve(entries.size());
    for (std::uint32_t i = 0; i < entries.size(); ++i) {
        dos::FoundEntry& entry = entries[i];
        if (entry.name == ".")
            continue;
        bool directory = entry.attrib & dos::FA_DIREC;
        if (directory)
            entry.name = "[" + entry.name + "]";
        std::string_view name = entry.name;
        keys.push_back({dos::foldedPrefix(name),
                        dos::foldedPrefix(name.size() > 8 ? name.substr(8) : std::string_view()), i,
                        directory});
    }
    auto directories =
        std::partition(keys.begin(), keys.end(), [](const SortKey& key) { return !key.directory; });
    auto before = [&](const SortKey& a, const SortKey& b) {
        if (a.first != b.first)
            return a.first < b.first;
        if (a.second != b.second)
            return a.second < b.second;
        return dos::compareFolded(entries[a.index].name, entries[b.index].name) < 0;
    };
    std::sort(keys.begin(), directories, before);
    std::sort(directories, keys.end(), before);
    order.clear();
    order.reserve(keys.size());
    for (const SortKey& key : keys)
        order.push_back(key.index);
    return true;
}

LineText EntryLine(const dos::FoundEntry& entry) {
    if (entry.attrib & dos::FA_DIREC)
        return LineText(entry.name);
    if (!state.showSizeTime)
        return NameOnlyLine(entry.name);
    return SizeTimeLine(entry.name, entry.size,
                        DateTimeText(static_cast<std::time_t>(entry.mtime)));
}

// The bytes of an entry's line, at most: what the main box is told to make room for.
std::size_t EntryLineBytes(const dos::FoundEntry& entry) {
    if (entry.attrib & dos::FA_DIREC)
        return entry.name.size();
    std::size_t cells = textCells(entry.name);
    std::size_t bytes = entry.name.size() + (cells < 15 ? 15 - cells : 0);
    if (state.showSizeTime)
        bytes += 1 + std::max<std::size_t>(7, std::to_string(entry.size).size()) + 1 + 14;
    return bytes;
}

// "WHAT DIR:" and the reason, in a box.
void ReportDirectoryFailure(std::string_view what, std::string_view dir, std::string_view reason) {
    MessageText message = what;
    message.append(dir);
    message.append(":\n");
    message.append(reason);
    MessageBox(state.mainWindow, message.c_str(), nullptr, MB_OK | MB_ICONHAND);
}

void TellListingOutOfMemory() {
    MessageBox(state.mainWindow, "Out of memory.", nullptr, MB_ICONHAND);
}

// Adds a line to the main list box; FALSE when the box is full, after the report.
BOOL AddListingLine(const char* line) {
    LRESULT result = SendMessage(state.listBox, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
    if (result != LB_ERRSPACE && result != LB_ERR)
        return TRUE;
    TellListingOutOfMemory();
    return FALSE;
}

} // namespace

// The stops of the font's interval (tabSpacing, in dialog units, four to a cell) where a
// "%-15s\t%7lu\t%s" line had its columns: the size ends where its seven digits ended, as a
// right edge, so a wider size grows to the left, into the room of the name; the time begins
// at the stop after it. A name longer than the cells left before its size is cut in its
// middle by the box, on the screen only.
void SetListingTabStops() {
    constexpr int kUnitsPerCell = 4;
    int interval = state.tabSpacing;
    int sizeStart = (15 * kUnitsPerCell / interval + 1) * interval;
    int sizeEnd = sizeStart + 7 * kUnitsPerCell;
    int stops[2] = {-sizeEnd, (sizeEnd / interval + 1) * interval};
    SendMessage(state.listBox, LB_SETTABSTOPS, 2, reinterpret_cast<LPARAM>(stops));
}

BOOL BuildListing() {
    // The Listing lives in the main window. A failure that ended the window may still have
    // a message on its way here (the second click of a double-click, taken by a message
    // box's loop); with the window gone nothing is listed, and no table made that no one
    // would free.
    if (!IsWindow(state.mainWindow) || !IsWindow(state.listBox))
        return FALSE;
    ShowWindow(state.listBox, SW_HIDE);
    SetListingTabStops();

    HCURSOR previousCursor = SetCursor(state.waitCursor);
    std::vector<dos::FoundEntry> entries;
    std::vector<std::uint32_t> order;
    std::string failure;
    bool listed;
    try {
        listed = ListedEntries(entries, order, failure);
    } catch (const std::bad_alloc&) {
        // A directory is never shown with some of its entries missing.
        entries = {};
        order = {};
        TellListingOutOfMemory();
        SetCursor(previousCursor);
        DestroyWindow(state.mainWindow);
        return FALSE;
    }
    if (!listed)
        ReportUnlistable(dos::getcwd(), failure);
    // Room for every line at once, so that a listing of many thousand entries is never
    // copied while it grows; summed in the directory's order, reading entry after entry.
    std::size_t lineBytes = 0;
    for (const dos::FoundEntry& entry : entries)
        if (entry.name != ".")
            lineBytes += EntryLineBytes(entry);
    SendMessage(state.listBox, LB_INITSTORAGE, order.size(), static_cast<LPARAM>(lineBytes));
    // The Listing's order visits the entries at random: each is fetched a few lines ahead.
    constexpr std::size_t kAhead = 16;
    for (std::size_t at = 0; at < order.size(); ++at) {
        if (at + kAhead < order.size()) {
            const dos::FoundEntry* ahead = &entries[order[at + kAhead]];
            __builtin_prefetch(ahead);
            __builtin_prefetch(reinterpret_cast<const char*>(ahead + 1) - 1);
        }
        const dos::FoundEntry& entry = entries[order[at]];
        if (entry.name.size() >= kLineBytes)
            continue; // longer than any name the host allows
        if (!AddListingLine(EntryLine(entry).c_str())) {
            SetCursor(previousCursor);
            DestroyWindow(state.mainWindow);
            return FALSE;
        }
    }
    // What the main box holds is what counts, should a line have been passed over.
    state.entryCount = static_cast<DWORD>(SendMessage(state.listBox, LB_GETCOUNT, 0, 0));
    state.listingHasSizeTime = state.showSizeTime;

    SetCursor(previousCursor);
    ShowWindow(state.listBox, SW_SHOW);
    return TRUE;
}

// Goes to currentDir. A directory on another drive makes that drive current, so the user
// is shown the directory asked for (a DOS program's chdir would only change that drive's
// own directory); one that cannot be entered is named with the reason, and the current
// directory is listed again.
void EnterCurrentDir() {
    dos::ResolvedPath resolved;
    bool found = dos::resolve(state.currentDir, resolved);
    if (found && resolved.exists && resolved.isDirectory && dos::chdir(state.currentDir) == 0) {
        // The host enters another drive's directory only as that drive is made current, and
        // may refuse it then. The listing stays where it was, and the notes typed next go
        // to its file: the user must know before typing.
        if (resolved.drive == dos::getdisk() || dos::setdisk(resolved.drive))
            return;
        int error = errno;
        ReportDirectoryFailure("Cannot change to ", state.currentDir.view(),
                               error ? std::strerror(error) : "it could not be entered");
        return;
    }
    std::string reason = resolved.error != 0          ? std::strerror(resolved.error)
                         : resolved.drive < 0         ? "there is no such drive"
                         : !found || !resolved.exists ? "there is no such directory"
                         : !resolved.isDirectory      ? "it is no directory"
                                                      : std::strerror(errno);
    ReportUnlistable(state.currentDir.view(), reason);
}

void ReportUnlistable(std::string_view dir, std::string_view reason) {
    ReportDirectoryFailure("Cannot list ", dir, reason);
}

void ChangeDirectory() {
    std::size_t length = state.currentDir.size();
    if (length >= 2 && state.currentDir[length - 1] == '\\' && state.currentDir[length - 2] != ':')
        state.currentDir.cut(length - 1);
    if (!state.currentDir.empty())
        EnterCurrentDir();
    // From here on currentDir is where the listing is: a relative path is never applied
    // a second time by a later rebuild.
    state.currentDir = dos::getcwd();

    state.topIndex = 0;
    state.currentIndex = 0;
    // From here until the notes are loaded, the table describes no directory.
    state.notesBelongTo.clear();
    state.notesUnreadable = FALSE;
    SendMessage(state.listBox, LB_RESETCONTENT, 0, 0);
    if (!BuildListing())
        return;

    if (state.noteTable)
        GlobalFree(state.noteTable);
    state.noteTable = AllocNoteTable(state.entryCount);
    state.userChanges.clear();
    state.allNotesChanged = FALSE;
    if (!state.noteTable) {
        ReportOutOfMemory();
        return;
    }
    try {
        if (state.importPending)
            ImportFolderlyFile();
        else
            LoadNotes();
    } catch (const std::bad_alloc&) {
        EndForWantOfMemory();
        return;
    }
    if (!IsWindow(state.mainWindow))
        return;
    state.notesBelongTo = dos::getcwd();
    SyncEditPosition();
}

BOOL ResolveListedDirectory() {
    LineText line = ListingLine(state.currentIndex);
    if (line.empty() || line[0] != '[')
        return FALSE;
    if (lstrcmp(line.c_str(), "[..]") == 0) {
        state.currentDir = dos::getcwd();
        std::size_t last = state.currentDir.view().rfind('\\');
        state.currentDir.cut(last + 1);
        return TRUE;
    }
    state.currentDir = line.view().substr(1, line.size() - 2);
    return TRUE;
}
