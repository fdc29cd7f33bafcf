// QUILLMAR.DAT: the notes of a directory, loaded into the NoteTable and saved from it.

#include "quillmar.h"

#include "dosfs/commit.h"
#include "dosfs/directory.h"
#include "dosfs/drives.h"
#include "dosfs/find.h"
#include "dosfs/names.h"
#include "notefiles/note_lookup.h"
#include "notefiles/saved_file.h"
#include "notestore/note_loading.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

// The note file of a directory given as getcwd gives it.
PathText NoteFileIn(std::string_view directory) {
    PathText path = AppendBackslash(directory);
    path.append("QUILLMAR.DAT");
    return path;
}

// The note file of the process's current directory, never of currentDir: a caller may
// already have put the next directory there, and the notes go to the one being left.
PathText NoteFileName() {
    return NoteFileIn(dos::getcwd());
}

// The host directory of the process's current directory. Records' names are looked for
// there exactly as they are written; the DOS view would match them without case.
std::string HostDirectory() {
    dos::ResolvedPath resolved;
    if (!dos::resolve(dos::getcwd(), resolved) || !resolved.isDirectory)
        return {};
    return resolved.host.back() == '/' ? resolved.host : resolved.host + '/';
}

// Whether the directory holds an entry of exactly a record's name other than `listedName`,
// the Listing's entry of that name without regard to case (empty when there is none), by
// the names on disk. Where the host cannot tell, the answer is yes: a record kept in doubt
// costs a line of the file, one given up in doubt a note.
bool IsOtherEntry(const std::string& hostDir, std::string_view recordName,
                  std::string_view listedName) {
    std::string name = notefiles::diskName(recordName);
    if (name.empty())
        return false;
    return hostDir.empty() || dos::holdsEntryBeside(hostDir, name, notefiles::diskName(listedName));
}

// IsOtherEntry in the process's current directory, found when a record first needs it.
notefiles::OwnedElsewhere OwnedInCurrentDirectory(std::string& hostDir, bool& hostDirKnown) {
    return [&](std::string_view recordName, std::string_view entryName) {
        if (!hostDirKnown) {
            hostDir = HostDirectory();
            hostDirKnown = true;
        }
        return IsOtherEntry(hostDir, recordName, entryName);
    };
}

// The names of the Listing's entries, in its order.
notefiles::EntryNames ListingNames() {
    // Room for the lines, which hold the names, so that the text is never copied while it
    // grows: it is as large as a directory's names.
    std::size_t lineBytes = 0;
    for (DWORD i = 0; i < state.entryCount; ++i)
        lineBytes += static_cast<std::size_t>(
            std::max<LRESULT>(0, SendMessage(state.listBox, LB_GETTEXTLEN, i, 0)));
    notefiles::EntryNames names;
    names.reserve(state.entryCount, lineBytes);
    for (DWORD i = 0; i < state.entryCount; ++i)
        names.add(EntryName(static_cast<int>(i)).view());
    return names;
}

// The notes stay unsaved: `failure` says why, naming the file, and the box tells the user.
void NotesNotSaved(std::string_view boxText) {
    MessageText message = boxText;
    message.append('\n');
    message.append(state.saveFailure);
    MessageBox(state.mainWindow, message.c_str(), nullptr, MB_OK);
}

void DescribeSaveFailure(std::string_view fileName, std::string_view reason) {
    state.saveFailure = fileName;
    state.saveFailure.append(": ");
    state.saveFailure.append(reason);
}

// A save that runs out of memory fails as any other save does: the window stays, and with it
// the notes, so that the user can be asked before they are left, and a close without
// questions says they were lost and ends with an error. (Ending the window here would run
// the save of WM_DESTROY inside this one, over a table freed under it.)
void NotesNotSavedForWantOfMemory(std::string_view fileName) {
    DescribeSaveFailure(fileName, "not enough memory");
    NotesNotSaved("Out of memory. The notes were not saved.");
}

// A save over a QUILLMAR.DAT whose notes were not read would lose them.
void RefuseUnreadFile(std::string_view fileName, std::string_view failure) {
    DescribeSaveFailure(fileName, "it could not be read");
    MessageText message =
        "The notes were not saved: QUILLMAR.DAT of this directory could not be read.";
    if (!failure.empty()) {
        state.saveFailure.append(" (");
        state.saveFailure.append(failure);
        state.saveFailure.append(")");
        message.append('\n');
        message.append(failure);
    }
    MessageBox(state.mainWindow, message.c_str(), nullptr, MB_OK);
}

// Whether the user changed an entry's note since the directory was read.
bool ChangedByUser(DWORD index) {
    return state.allNotesChanged || state.userChanges.count(index) != 0;
}

// The note the file as it stands holds for an entry, as a slot holds it.
std::string_view NoteInFile(const notefiles::NoteFileLookup& lookup, DWORD index,
                            const notefiles::OwnedElsewhere& ownedElsewhere) {
    std::optional<std::string_view> note =
        lookup.find(EntryName(static_cast<int>(index)), ownedElsewhere);
    return note ? notefiles::noteForSlot(*note) : std::string_view();
}

// Writes the new file to `file` as its records are made, on the file as it stands: the
// notes the user changed from the table, every other note as that file holds it, and its
// records of entries the Listing does not show. A piece at a time, so that a directory's
// notes are never held a second time as the text of its file: false when a piece was not
// written whole.
bool PutNewNoteFile(HFILE file, std::string_view oldFile) {
    notefiles::EntryNames names = ListingNames();
    std::string hostDir;
    bool hostDirKnown = false;
    notefiles::OwnedElsewhere ownedElsewhere = OwnedInCurrentDirectory(hostDir, hostDirKnown);
    std::vector<notefiles::NoteRecord> kept =
        notefiles::unlistedRecords(oldFile, names, ownedElsewhere);
    notefiles::NoteFileLookup lookup(oldFile);

    // Room for many records, and always for one of the longest.
    constexpr std::size_t kPieceBytes = 1 << 16;
    static_assert(kPieceBytes >= 2 * (kLineBytes + kSlotBytes + 2));
    std::vector<char> piece(kPieceBytes);
    std::size_t used = 0;
    bool whole = true;
    auto put = [&] {
        whole = _lwrite(file, piece.data(), static_cast<UINT>(used)) == used && whole;
        used = 0;
    };
    const char* table = static_cast<const char*>(GlobalLock(state.noteTable));
    auto noteOf = [&](std::size_t i) {
        DWORD index = static_cast<DWORD>(i);
        return ChangedByUser(index) ? std::string_view(NoteOfEntry(table, index))
                                    : NoteInFile(lookup, index, ownedElsewhere);
    };
    notefiles::eachSavedRecord(
        names, noteOf, kept, [&](std::string_view name, std::string_view note) {
            if (used + notefiles::noteRecordSize(name, note) > kPieceBytes)
                put();
            used += notefiles::putNoteRecord(piece.data() + used, name, note);
        });
    GlobalUnlock(state.noteTable);
    put();
    return whole;
}

// A note the user changed that another program changed too, since the directory was read.
struct SaveConflict {
    DWORD index;
    std::string theirs;
};

std::vector<SaveConflict> ConflictsWith(std::string_view file) {
    std::vector<SaveConflict> conflicts;
    if (state.allNotesChanged || state.userChanges.empty())
        return conflicts;
    notefiles::NoteFileLookup lookup(file);
    std::string hostDir;
    bool hostDirKnown = false;
    notefiles::OwnedElsewhere ownedElsewhere = OwnedInCurrentDirectory(hostDir, hostDirKnown);
    const char* table = static_cast<const char*>(GlobalLock(state.noteTable));
    for (const auto& [index, before] : state.userChanges) {
        std::string_view theirs = NoteInFile(lookup, index, ownedElsewhere);
        if (theirs != before && theirs != NoteOfEntry(table, index))
            conflicts.push_back({index, std::string(theirs)});
    }
    GlobalUnlock(state.noteTable);
    return conflicts;
}

// Closing without questions keeps the user's note; the other text is never lost unseen.
void TellReplacedNote(const SaveConflict& conflict) {
    PathText entry = AppendBackslash(dos::getcwd());
    entry.append(EntryName(static_cast<int>(conflict.index)).view());
    std::fprintf(stderr, "quillmar: %s: another program's note was replaced by yours: %s\n",
                 entry.c_str(), conflict.theirs.c_str());
}

// Asks, for each note that another program changed as the user did, which to keep.
void ResolveConflicts(std::string_view file) {
    for (const SaveConflict& conflict : ConflictsWith(file)) {
        if (IsHangingUp()) {
            TellReplacedNote(conflict);
            state.userChanges[conflict.index] = conflict.theirs;
            continue;
        }
        const char* table = static_cast<const char*>(GlobalLock(state.noteTable));
        MessageText question = "Another program changed the note of ";
        question.append(EntryName(static_cast<int>(conflict.index)).view());
        question.append(" too:\n");
        question.append(conflict.theirs);
        question.append("\nYours:\n");
        question.append(NoteOfEntry(table, conflict.index));
        question.append("\nKeep yours?");
        GlobalUnlock(state.noteTable);
        int answer = MessageBox(state.mainWindow, question.c_str(), "Notes", MB_YESNO);
        // Closed while the question was open: the save of the closing window keeps the
        // user's note and tells the other, as closing without questions does.
        if (IsHangingUp() || !IsWindow(state.mainWindow) || !state.noteTable)
            return;
        if (answer == IDYES) {
            state.userChanges[conflict.index] = conflict.theirs; // asked once
            continue;
        }
        state.userChanges.erase(conflict.index);
        static_cast<void>(SetNoteOfEntry(conflict.index, conflict.theirs));
        if (static_cast<int>(conflict.index) == state.currentIndex)
            ShowCurrentNote();
    }
}

// The note file of the notes shown as it is now, under either spelling the programs give it.
dos::FileIdentity NoteFileIdentity() {
    dos::FileIdentity identity;
    if (state.notesHostDir.empty())
        return identity;
    for (const char* name : {"QUILLMAR.DAT", "quillmar.dat"})
        if (dos::identityOf(state.notesHostDir + name, identity) && identity.exists)
            break;
    return identity;
}

// Gives every entry whose note the user did not change its note as `file` holds it, in
// place: the selection and the scroll position stay, and so does a note being typed.
void TakeNotesOf(std::string_view file) {
    notefiles::NoteFileLookup lookup(file);
    std::string hostDir;
    bool hostDirKnown = false;
    notefiles::OwnedElsewhere ownedElsewhere = OwnedInCurrentDirectory(hostDir, hostDirKnown);
    std::vector<std::pair<DWORD, std::string>> changed;
    const char* table = static_cast<const char*>(GlobalLock(state.noteTable));
    bool typing = SendMessage(state.noteEdit, EM_GETMODIFY, 0, 0) != 0;
    for (DWORD i = 0; i < state.entryCount; ++i) {
        // The note being typed keeps the note it had when the typing began, so that a save
        // sees that both changed.
        if (ChangedByUser(i) || (typing && static_cast<int>(i) == state.currentIndex))
            continue;
        std::string_view note = NoteInFile(lookup, i, ownedElsewhere);
        if (note != NoteOfEntry(table, i))
            changed.emplace_back(i, note);
    }
    GlobalUnlock(state.noteTable);
    bool current = false;
    for (const auto& [index, note] : changed) {
        static_cast<void>(SetNoteOfEntry(index, note));
        current = current || static_cast<int>(index) == state.currentIndex;
    }
    if (current)
        ShowCurrentNote();
    if (!changed.empty())
        InvalidateRect(state.mainWindow, nullptr, TRUE);
}

// Writes the table's notes with the records kept of the old file (empty when there was
// none); clears notesDirty when they are in place, and the table then holds what the file
// does.
// Where the file system keeps no locks, `readAs` is the note file's identity when it was
// read: a file another program replaced since is not written over (false), and the save is
// made again on it.
bool WriteNoteFile(std::string_view fileName, std::string_view oldFile,
                   const dos::FileIdentity* readAs) {
    if (readAs && NoteFileIdentity() != *readAs)
        return false;
    OFSTRUCT of;
    HFILE file = OpenFile(PathText(fileName).c_str(), &of, OF_CREATE);
    if (file < 0) {
        // A note file that cannot be made is no less a lost save than a full disk.
        DescribeSaveFailure(fileName, LastFileError().empty()
                                          ? std::string_view("it could not be created")
                                          : std::string_view(LastFileError()));
        NotesNotSaved("cannot create QUILLMAR.DAT");
        return true;
    }
    // The old file is replaced only at the close, once every byte is written.
    bool whole;
    try {
        whole = PutNewNoteFile(file, oldFile);
    } catch (const std::bad_alloc&) {
        // Half a file is never put in place: a write from nowhere fails it.
        static_cast<void>(_lwrite(file, nullptr, 0));
        static_cast<void>(_lclose(file));
        throw;
    }
    HFILE closed = _lclose(file);
    if (!whole || closed != 0) {
        DescribeSaveFailure(fileName, LastFileError().empty() ? std::string_view("disk full")
                                                              : std::string_view(LastFileError()));
        NotesNotSaved("disk full");
        return true;
    }
    // The file now holds, for every note the user did not change, the note the old one
    // held: the table takes those while it still knows which the user changed.
    TakeNotesOf(oldFile);
    state.notesDirty = FALSE;
    state.saveFailure.clear();
    state.userChanges.clear();
    state.allNotesChanged = FALSE;
    state.noteFileSeen = NoteFileIdentity();
    return true;
}

// The image of a note file a save reads, freed however the save ends.
struct SavedImage {
    HGLOBAL block = nullptr;
    UINT length = 0;
    SavedImage() = default;
    SavedImage(const SavedImage&) = delete;
    SavedImage& operator=(const SavedImage&) = delete;
    ~SavedImage() {
        if (block)
            GlobalFree(block);
    }
    // Good while the image lives: nothing else is allocated as a block meanwhile.
    std::string_view text() const {
        return block ? std::string_view(static_cast<const char*>(GlobalLock(block)), length)
                     : std::string_view();
    }
};

} // namespace

void ReportLeftovers(const std::vector<std::string>& leftovers) {
    for (const std::string& leftover : leftovers) {
        MessageText message = "A file left by a program that stopped could not be removed:\n";
        message.append(leftover);
        MessageBox(state.mainWindow, message.c_str(), nullptr, MB_OK);
    }
}

namespace {

// Of quillmar.dat and QUILLMAR.DAT in one directory, both programs use the one the view
// shows; the user is told, once for each directory, that the other is not.
void WarnOfAnotherNoteFile() {
    std::string hostDir = HostDirectory();
    if (hostDir.empty())
        return;
    for (const std::string& name : dos::namesLeftOutAsCaseVariants(hostDir)) {
        if (!dos::equalFolded(name, "QUILLMAR.DAT"))
            continue;
        std::string key = hostDir + name;
        std::vector<std::string>& warned = state.warnedOfNoteFiles;
        if (std::find(warned.begin(), warned.end(), key) != warned.end())
            return;
        warned.push_back(key);
        MessageText message = "This directory holds ";
        message.append(name);
        message.append(" beside QUILLMAR.DAT.\n");
        message.append(name);
        message.append(" is ignored: the notes shown and saved are those of QUILLMAR.DAT.");
        MessageBox(state.mainWindow, message.c_str(), nullptr, MB_OK);
        return;
    }
}

// Gives every entry of the Listing its note from the image of QUILLMAR.DAT that stands in
// the NoteTable's text at `textStart`. Every entry gets its note whatever the order of the
// records: files written by mergator, by other programs or under another collation are not
// in the Listing's order, and a note a loader passes over is deleted by the next save.
// FALSE when a note cut to its slot found no room, after "Not enough memory." and the end
// of the main window.
BOOL TakeNotesOfImage(DWORD textStart, UINT length) {
    char* table = static_cast<char*>(GlobalLock(state.noteTable));
    notefiles::NoteFileLookup lookup(std::string_view(table + textStart, length));
    std::string hostDir;
    bool hostDirKnown = false;
    notefiles::OwnedElsewhere ownedElsewhere = OwnedInCurrentDirectory(hostDir, hostDirKnown);
    // A note too long for its slot is cut in a copy, given its entry after the walk: the
    // table may then move.
    std::vector<std::pair<DWORD, std::string>> cut;
    for (DWORD i = 0; i < state.entryCount; ++i) {
        std::optional<std::string_view> note =
            lookup.find(EntryName(static_cast<int>(i)), ownedElsewhere);
        if (!note || note->empty())
            continue;
        std::string_view slot = notefiles::noteForSlot(*note);
        if (slot.size() == note->size())
            SetNoteInText(table, i, static_cast<DWORD>(note->data() - table));
        else
            cut.emplace_back(i, slot);
    }
    GlobalUnlock(state.noteTable);
    for (const auto& [index, note] : cut)
        if (!LoadNoteOfEntry(index, note))
            return FALSE;
    return TRUE;
}

} // namespace

void LoadNotes() {
    state.notesUnreadable = FALSE;
    PathText fileName = NoteFileName();
    HGLOBAL imageBlock;
    UINT length;
    PathText failure;
    const DWORD textStart = NoteTextStart(state.entryCount);
    switch (ReadFileImage(fileName.c_str(), imageBlock, length, failure, textStart)) {
    case ImageRead::NoMemory:
        EndForWantOfMemory();
        return;
    case ImageRead::Missing:
        break;
    case ImageRead::Unreadable:
        // The listing is shown without notes; saving them would write over the file's.
        state.notesUnreadable = TRUE;
        ReportUnreadableFile("QUILLMAR.DAT", failure,
                             "Its notes are not shown, and no note of this directory will be "
                             "saved.");
        break;
    case ImageRead::Whole:
        // The image becomes the table's text, its NUL behind it: each note stays where the
        // file put it, and its entry is given where that is.
        AdoptNoteTable(imageBlock, length + 1);
        if (!TakeNotesOfImage(textStart, length))
            return;
        break;
    }
    WarnOfAnotherNoteFile();
    ShowCurrentNote();
    state.notesDirty = FALSE;
    state.notesHostDir = HostDirectory();
    state.noteFileSeen = NoteFileIdentity();
}

void TakeOthersNotes() {
    if (!state.noteTable || state.notesUnreadable || state.notesBelongTo.empty() ||
        state.notesBelongTo.view() != dos::getcwd())
        return;
    dos::FileIdentity now = NoteFileIdentity();
    if (now == state.noteFileSeen)
        return;
    SavedImage image;
    PathText failure;
    try {
        switch (ReadFileImage(NoteFileName().c_str(), image.block, image.length, failure)) {
        case ImageRead::NoMemory:
            EndForWantOfMemory(); // the notes typed are saved as the window goes
            return;
        case ImageRead::Unreadable:
            return; // looked at again at the next tick
        case ImageRead::Missing:
        case ImageRead::Whole:
            TakeNotesOf(image.text());
            break;
        }
    } catch (const std::bad_alloc&) {
        EndForWantOfMemory();
        return;
    }
    state.noteFileSeen = now;
}

namespace {

void SaveNotesNow(const PathText& fileName) {
    // The file is held once more while it is saved: the table holds no second copy of its
    // names beside it.
    CompactNoteTable();
    // Where another program changed a note the user changed too, the user says which
    // stays; the questions come before the lock, so that no other writer waits for them.
    PathText failure;
    {
        SavedImage old;
        switch (ReadFileImage(fileName.c_str(), old.block, old.length, failure)) {
        case ImageRead::NoMemory:
            NotesNotSavedForWantOfMemory(fileName);
            return;
        case ImageRead::Whole:
            ResolveConflicts(old.text());
            break;
        case ImageRead::Missing:
        case ImageRead::Unreadable:
            break;
        }
    }
    // While a question was open the window may have been closed, and its notes saved on
    // the way.
    if (!state.notesDirty || !state.noteTable || !IsWindow(state.mainWindow))
        return;
    // Every writer of the directory's note files takes its lock, and the file is read
    // again under it: what another program wrote up to now stays.
    dos::Directory directory;
    static_cast<void>(directory.open(dos::getcwd()));
    dos::DirectoryLock lock;
    std::string busy;
    if (directory.isOpen() && !lock.take(directory.fd(), dos::getcwd(), busy)) {
        DescribeSaveFailure(fileName, busy);
        NotesNotSaved("The notes were not saved: another program is changing them.");
        return;
    }
    if (lock.held())
        ReportLeftovers(dos::clearLeftovers(directory, {{"QUILLMAR.DAT", {}, {}}}));
    // The file as it stands now: the records of entries the Listing does not show stay.
    for (int attempt = 0; attempt < 8; ++attempt) {
        dos::FileIdentity readAs = NoteFileIdentity();
        const dos::FileIdentity* check = lock.refused() ? &readAs : nullptr;
        SavedImage old;
        switch (ReadFileImage(fileName.c_str(), old.block, old.length, failure)) {
        case ImageRead::NoMemory:
            NotesNotSavedForWantOfMemory(fileName);
            return;
        case ImageRead::Unreadable:
            RefuseUnreadFile(fileName, failure);
            return;
        case ImageRead::Missing:
            break;
        case ImageRead::Whole:
            for (const SaveConflict& conflict : ConflictsWith(old.text()))
                TellReplacedNote(conflict);
            break;
        }
        if (WriteNoteFile(fileName, old.text(), check))
            return;
    }
    DescribeSaveFailure(fileName, "another program kept changing it");
    NotesNotSaved("The notes were not saved: another program kept changing them.");
}

} // namespace

void SaveNotes() {
    CommitEdit();
    if (!state.notesDirty || !state.noteTable)
        return;
    // The Listing and the table must describe the directory the file is written to.
    if (state.notesBelongTo.empty() || state.notesBelongTo.view() != dos::getcwd()) {
        DescribeSaveFailure(NoteFileIn(state.notesBelongTo), "the program had left its directory");
        return;
    }
    PathText fileName = NoteFileName();
    if (state.notesUnreadable) {
        RefuseUnreadFile(fileName, {});
        return;
    }
    // Memory that runs out anywhere on the way fails the save as a block that cannot be had
    // does: the notes stay, unsaved, and the user is told.
    try {
        SaveNotesNow(fileName);
    } catch (const std::bad_alloc&) {
        NotesNotSavedForWantOfMemory(fileName);
    }
}

void NoteChangedByUser(DWORD index) {
    if (!state.noteTable || index >= state.entryCount || state.userChanges.count(index))
        return;
    const char* table = static_cast<const char*>(GlobalLock(state.noteTable));
    try {
        state.userChanges.emplace(index, NoteOfEntry(table, index));
    } catch (const std::bad_alloc&) {
        // The change cannot be remembered: the save then writes every note as the table
        // holds it, this one among them, rather than the file's over it.
        state.allNotesChanged = TRUE;
    }
    GlobalUnlock(state.noteTable);
}

BOOL SaveNotesBeforeLeaving() {
    SaveNotes();
    return LeaveUnsavedNotes();
}

// No is the default: Enter, pressed on reflex, keeps the notes.
BOOL LeaveUnsavedNotes() {
    if (!state.notesDirty || state.notesBelongTo.empty())
        return TRUE;
    if (MessageBox(state.mainWindow,
                   "The notes of this directory could not be saved.\nGo on without them?", "Notes",
                   MB_YESNO | MB_ICONHAND | MB_DEFBUTTON2) != IDYES)
        return FALSE;
    // Given up: no later save tries again and reports the failure a second time.
    state.notesDirty = FALSE;
    SendMessage(state.noteEdit, EM_SETMODIFY, FALSE, 0);
    return TRUE;
}
