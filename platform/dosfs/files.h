#pragma once

// Reading, DOS text and replacing at once, for code that still includes them together;
// new code includes the one header it needs.

#include "dosfs/dos_text.h"
#include "dosfs/read_file.h"
#include "dosfs/replace.h"
