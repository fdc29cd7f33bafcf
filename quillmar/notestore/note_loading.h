#pragma once

// What loading QUILLMAR.DAT and importing the FOLDERLY file have in common.

#include "quillmar.h"

#include <functional>
#include <optional>
#include <string_view>

// How reading a note file went. A file that is there but could not be read must never be
// taken for a missing or an empty one: its notes would be written over at the next save.
enum class ImageRead { Whole, Missing, Unreadable, NoMemory };

// Reads the file of a DOS path whole into a new movable block, with a NUL behind its bytes
// and `lead` zero bytes before them. Whole: `block` and `length` hold it. Unreadable: it could not
// be opened, examined or read to its end ("disk read error" when the read stopped short); `failure`
// names the file and says why, and no block is left. NoMemory: no block could be had for it; the
// caller tells the user (a loader with EndForWantOfMemory, a save as a save that failed).
ImageRead ReadFileImage(const char* dosPath, HGLOBAL& block, UINT& length, PathText& failure,
                        DWORD lead = 0);

// "Not enough memory.", and the end of the main window: a directory whose notes cannot all be
// held is not shown with some of them missing.
void EndForWantOfMemory();

// Tells the user that a file that is there could not be read, why, and what follows.
void ReportUnreadableFile(std::string_view fileName, std::string_view failure,
                          std::string_view consequence);

// SetNoteOfEntry for a loader: FALSE when the table could not grow, after "Not enough
// memory." and the end of the main window.
[[nodiscard]] BOOL LoadNoteOfEntry(DWORD index, std::string_view note);

// Gives every entry of the Listing the note that `find` has for its name, cut to fit its
// slot; with `filesOnly` the directories, which end the Listing, get none. FALSE when the
// table could not grow, after "Not enough memory." and the end of the main window.
[[nodiscard]] BOOL
FillNoteSlots(const std::function<std::optional<std::string_view>(std::string_view)>& find,
              bool filesOnly);
