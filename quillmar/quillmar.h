#pragma once

// quillmar: a one-line note for every entry of a directory. The program is plain
// procedures on the process-wide state below, in one thread, inside the window system's
// message loop.

#include "common/fixed_text.h"
#include "dosfs/read_file.h"
#include "notefiles/note_file.h"
#include "notestore/entry_text.h"
#include "win/windows.h"

#include <ctime>
#include <map>
#include <string>
#include <vector>

// DOS held a path in 128 bytes; the DOS view names paths as long as the host allows.
constexpr std::size_t kPathBytes = 4096;
// A NoteSlot has room for a note of the longest characters, four bytes each in UTF-8, and
// the NUL (the edit field counts characters). The NoteTable keeps each note in the bytes it
// needs; a slot is what a note is read into and handed out as.
constexpr std::size_t kSlotBytes = notefiles::kNoteLimit * 4 + 1;

using PathText = FixedText<kPathBytes>;
// A message box's text names paths and says why; it holds as many bytes as a path, and a
// longer one is cut there.
using MessageText = FixedText<kPathBytes>;

// Child windows and commands.
constexpr int kListBoxId = 404;
constexpr int kNoteEditId = 401;
// The timer that looks for other programs' changes of the note file shown, and how often.
constexpr UINT kNoteFileTimer = 1;
constexpr UINT kNoteFileCheckMs = 1000;

enum Command {
    CmdDir = 101,
    CmdSizeTime = 102,
    CmdDeleteFile = 103,
    CmdPrint = 104,
    CmdRename = 105,
    CmdAbout = 106,
    CmdNext = 405,
    CmdPrevious = 406,
    CmdFixedFont = 407,
    CmdHome = 408,
    CmdPageDown = 409,
    CmdPageUp = 410,
    CmdEnd = 411,
    // Beyond the Windows 3.x set, as the two-panel file managers have them.
    CmdEnterDirectory = 412,  // Ctrl+PgDn
    CmdParentDirectory = 413, // Ctrl+PgUp
    CmdImport = 450,
    CmdHelp = 2000,
    CmdCopy = 2050,
    CmdPaste = 2100,
    CmdToClipboard = 2200,
    CmdSearch = 3000,
    // Find in Notes, and again forwards and backwards.
    CmdFindInNotes = 3100,  // Ctrl+F
    CmdFindNext = 3101,     // F3
    CmdFindPrevious = 3102, // Shift+F3
    CmdView = 4000,
};

// A pattern the Directory dialog lists, kept from one opening to the next. DOS held one 8.3
// pattern; here a pattern as long as a host name fits.
using PatternText = FixedText<256>;

// The program's process-wide state, each variable declared once, here, with its value at
// start: the program reads and writes them as state.currentDir, state.notesDirty..., and a
// test that runs the program again in one process starts it afresh (ResetProgramState).
struct ProgramState {
    // The directory ChangeDirectory goes to; every repaint puts the current directory here.
    PathText currentDir = "\\";

    DWORD entryCount = 0;
    // Listing indices: 32-bit, so directories of any size can be shown.
    int currentIndex = 0, topIndex = 0;
    HGLOBAL noteTable = nullptr;
    BOOL notesDirty = FALSE;
    // The note last typed could not be put in the NoteTable for want of memory, so no save
    // holds it: a program that ends so ends with an error.
    BOOL typedNoteLost = FALSE;
    // The directory's QUILLMAR.DAT is there but could not be read, so the NoteTable holds
    // none of its notes: a save would write over them, and none is made until a LoadNotes
    // reads it.
    BOOL notesUnreadable = FALSE;
    // Why the last SaveNotes left the notes unsaved, naming the file, for the line the
    // program writes when it ends with them unsaved.
    PathText saveFailure;
    // The directory whose notes the NoteTable holds, as getcwd gives it; empty while the
    // table does not describe the Listing (during a change of directory, after a failure).
    // No save ever writes a table over the note file of another directory.
    PathText notesBelongTo;
    BOOL importPending = FALSE;
    // The note files the user has been told are ignored beside QUILLMAR.DAT (quillmar.dat
    // and the like), as host paths: each is told of once a session.
    std::vector<std::string> warnedOfNoteFiles;
    // The notes the user changed since the directory was read, by Listing index, each with
    // the note it had before: a save writes these onto the file as it then stands and every
    // other note as that file holds it, so that what another program wrote meanwhile stays.
    std::map<DWORD, std::string> userChanges;
    // An import replaced every note of the directory: its save writes them all.
    BOOL allNotesChanged = FALSE;
    // The host directory of the notes shown, and what its note file was when they were
    // last read or written: a file that is no longer that one was changed by another program.
    std::string notesHostDir;
    dos::FileIdentity noteFileSeen;

    BOOL showSizeTime = FALSE, listingHasSizeTime = FALSE, useFixedFont = FALSE;
    BOOL optionsChanged = FALSE;
    // The options could not be saved while the window closed without questions.
    BOOL optionsNotSaved = FALSE;
    int noteColumn = 16; // in character widths
    int tabSpacing = 30; // in dialog units

    HINSTANCE appInstance = nullptr;
    HWND mainWindow = nullptr, listBox = nullptr, noteEdit = nullptr;
    HACCEL accelTable = nullptr;
    HCURSOR waitCursor = nullptr;
    HFONT fixedFont = nullptr;
    // What the command line asked for that cannot be had, told once the window is there.
    std::string startupMessage;
    int clientWidth = 0, clientHeight = 0;
    // 10000 until the first WM_SIZE, which only resets the indices.
    LONG firstSizeMarker = 10000;
    FixedText<kSlotBytes> copiedNote;
    // The prefix the search dialog was given, for the search once the dialog has ended.
    FixedText<128> searchPrefix;
    // The text Find in Notes last looked for, offered again by its dialog and looked for
    // by F3 and Shift+F3; empty until the first search. It has room for the longest note.
    FixedText<kSlotBytes> findText;
    // The name the Rename dialog was given, as the view shows names; room for more than a
    // name can be, so that one too long is told and never cut into another.
    PathText newEntryName;
    PatternText listPattern = "*.*";

    // Printing.
    BOOL printAborted = FALSE;
    HWND abortDialog = nullptr;
};
inline ProgramState state;

// The list box's place in the main window: below the header's two rows, down to the
// client's bottom, ending two cells before the note column (names in columns 0 to 13, the
// notes at 16). A "Size, Time" line in the system font has its time run to the 44th cell,
// so there the box ends one cell before the note, to show its last digit with a blank
// before the note. Creating the window, a new size and a new font or column all place it
// by this.
inline RECT ListBoxPlace(int lineHeight, int charWidth) {
    int gap = state.showSizeTime && !state.useFixedFont ? 1 : 2;
    return {0, 2 * lineHeight, (state.noteColumn - gap) * charWidth, state.clientHeight};
}
inline void PlaceListBox(int lineHeight, int charWidth) {
    RECT place = ListBoxPlace(lineHeight, charWidth);
    MoveWindow(state.listBox, place.left, place.top, place.right - place.left,
               place.bottom - place.top, TRUE);
}

// Directory listing and note table.
BOOL BuildListing();
// Gives the main list box the Listing's columns for the font in use.
void SetListingTabStops();
void ChangeDirectory();
// The path with a backslash behind it, ready for a name. An empty path, one that already
// ends in a backslash, and a pattern (a path holding * or ?) come back as they are.
PathText AppendBackslash(std::string_view path);
void ReportOutOfMemory();
BOOL ResolveListedDirectory();
// "Cannot list DIR:" and the reason, in a box.
void ReportUnlistable(std::string_view dir, std::string_view reason);
// The Listing line of an index (empty outside the Listing) and its EntryName.
LineText ListingLine(int index);
LineText EntryName(int index);

// The NoteTable: one movable block, zero-filled when ChangeDirectory allocates it and freed
// by the next. It begins with its entry count and the end of the text in use, then holds
// one 32-bit offset per entry into its own text area, where the notes stand with their
// NULs; an empty note is offset 0 and costs nothing more. A changed note that outgrows its
// place is appended, the block grown with GlobalReAlloc, or first compacted when the text
// of notes given up has come to outweigh the text in use. Any block of zero bytes at least
// kNoteTableHeader long reads as a table without notes.
constexpr std::size_t kNoteTableHeader = 8;
HGLOBAL AllocNoteTable(DWORD entries);
// The note of an entry in the locked table; empty outside the table. The pointer is good
// until the table is unlocked or a note is set.
const char* NoteOfEntry(const void* table, DWORD index);
// Gives an entry (of the unlocked table) its note, cut to notefiles::kNoteLimit characters; FALSE
// when the block could not grow to hold it, and then the entry keeps its old note.
[[nodiscard]] BOOL SetNoteOfEntry(DWORD index, std::string_view note);
// Room for this many more bytes of notes, so that a loader grows the block once.
void ReserveNoteText(DWORD bytes);
// Gives back the text of the table that holds no note: the names and records of a note
// file it was read from, notes given up. A save does, before it reads the file again.
void CompactNoteTable();
// Where the text area of a table of this many entries begins. A block zero up to there
// and holding text behind it (a note file read whole) becomes the table of the Listing's
// entries with AdoptNoteTable, `textBytes` of text in use, no entry with a note; it frees
// the table there was. SetNoteInText then gives an entry of the locked table the note that
// stands with its NUL at an offset of that text, without a byte copied.
DWORD NoteTextStart(DWORD entries);
void AdoptNoteTable(HGLOBAL block, DWORD textBytes);
void SetNoteInText(void* table, DWORD index, DWORD offset);

// The user is about to change the note of an entry: a save writes it over what another
// program may have written there meanwhile (asking, where that changed too).
void NoteChangedByUser(DWORD index);

// Note files.
void LoadNotes();
// Brings in the notes another program changed in the note file shown, in place; cheap when
// nothing changed (a look at the file's identity).
void TakeOthersNotes();
void SaveNotes();
void ImportFolderlyFile();
// What a killed writer left and this one could not remove is told, with the reason.
void ReportLeftovers(const std::vector<std::string>& leftovers);
// SaveNotes before the notes in memory are dropped; when they could not be saved, asks
// whether to go on without them. FALSE: stay.
BOOL SaveNotesBeforeLeaving();
// After a SaveNotes: TRUE when nothing is left unsaved, or the user lets it go.
BOOL LeaveUnsavedNotes();

// Main window.
int PASCAL WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int cmdShow);
BOOL RegisterMainClass(HINSTANCE instance);
BOOL CreateMainWindow(HINSTANCE instance, int cmdShow);
LRESULT CALLBACK MAINWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void MeasureListFont(HWND window, int& lineHeight, int& charWidth);

// Selection and editing.
void CommitEdit();
void ShowCurrentNote();
void SyncEditPosition();
void MoveHome();
void MovePageDown();
void MovePageUp();
void MoveEnd();
void MoveToThumb(int position);
void HandleNavigation(int command);
void HandleListBoxNotification(int code);
void HandleScroll(int code, int position);
void HandleNoteAreaClick(int x, int y);
// Makes an entry current and shows it, the list where it was when the entry is in view.
void MoveToEntry(int index);

// Commands.
void HandleCommand(int command);
void SearchByPrefix(const char* prefix);
// The next entry after the current one (or, backwards, the one before), wrapping round,
// whose note holds findText in any case; "Text not found." where none does.
void FindInNotes(BOOL forwards);
void CentreOverMainWindow(HWND dialog);
void CopyNote();
void PasteNote();
void CopyEntryToClipboard();
void DeleteCurrentFile();
// File, Rename: whether the current entry can be renamed (after the box that says why not),
// and then the rename to the name the dialog was given, its note going with it.
BOOL RenamableEntry();
void RenameCurrentEntry();
void ImportNotes();
void SwitchToListedDirectory();
// Ctrl+PgUp: the parent directory, with the directory left selected in it.
void SwitchToParentDirectory();
BOOL CALLBACK ABOUT(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK FOLDERLYMSGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK FINDNOTESPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK RENAMEDLG(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The dialogs of one edit field (2001), OK and Cancel: the Filename Search, Find in Notes
// and Rename. It centres the dialog; OK leaves the field's text in `text` and ends with 1;
// Cancel, Escape and closing end with 0 and leave `text` as it was.
template <std::size_t N>
BOOL TextDialogMessage(HWND dialog, UINT message, WPARAM wParam, FixedText<N>& text) {
    switch (message) {
    case WM_INITDIALOG:
        CentreOverMainWindow(dialog);
        return TRUE;
    case WM_CLOSE:
        PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
        return TRUE;
    case WM_COMMAND:
        if (wParam == IDOK) {
            text.write([&](char* bytes, std::size_t size) {
                GetDlgItemText(dialog, 2001, bytes, static_cast<int>(size));
            });
            EndDialog(dialog, 1);
        } else if (wParam == IDCANCEL) {
            EndDialog(dialog, 0);
        }
        return TRUE;
    default:
        return FALSE;
    }
}

// Resources.
void RegisterResources();

// Tools: the Directory dialog.
BOOL CALLBACK OPENDLG(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void FillDirectoryList(HWND dialog);
// Makes a directory, given as getcwd gives it, current again with its drive.
void ReturnToDirectory(std::string_view dosPath);

// Tools: options.
void ToggleSizeTime();
void ToggleFixedFont();
void LoadOptions();
void SaveOptions();

// Puts every process-wide variable back to its value at start, so that tests can run the
// program more than once in one process.
void ResetProgramState();

// Tools: viewing and printing.
void ViewEntry();
// The command line that views a file of a directory: the program its kind names, then the
// file's path, quoted when it holds a blank. Empty, after the box that says why, when the
// path cannot be passed on or the line would not hold it whole.
PathText ViewCommandLine(std::string_view directory, LineText name);
void PrintListing();
HDC OpenPrinterContext();
BOOL CALLBACK ABORTPROC(HDC printer, int code);
BOOL CALLBACK ABORTDLG(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void RegisterPrintResources();
// The clock of the print header; tests set their own.
inline time_t (*printClock)(time_t*) = time;
