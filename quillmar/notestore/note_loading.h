#pragma once

// What loading QUILLMAR.DAT and importing the FOLDERLY file have in common.

#include "quillmar.h"

#include <functional>
#include <optional>
#include <string_view>

// Reads an open file whole into a new movable block and closes the file. NULL after "Not enough
// memory." and the end of the main window when no block can be had; a short read is reported as
// "disk read error" and what arrived is kept. `length` is the number of bytes read.
HGLOBAL ReadFileImage(HFILE file, UINT& length);

// Gives every entry of the Listing the note that `find` has for its name, cut to fit its
// slot; with `filesOnly` the directories, which end the Listing, get none.
void FillNoteSlots(const std::function<std::optional<std::string_view>(std::string_view)>& find,
                   bool filesOnly);
