#pragma once

// The UTF-8 functions are part of the text module now; this name stays for the code that
// still includes it.
#include "common/text.h"
