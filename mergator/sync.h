#pragma once

// The work for one directory: read its FOLDERLY file and its note file, merge them, and put
// the new files in place.

#include "mergator/state.h"

namespace dos {
class Directory;
}

// The directory run.targetDir names.
void SyncDirectory(RunState& run);
// The same for that directory opened already: its files are looked up in its listing.
void SyncDirectory(RunState& run, dos::Directory& directory);
