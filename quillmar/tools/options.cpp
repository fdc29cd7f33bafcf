// The display options and their settings file.

#include "quillmar.h"

// FIXME: "Size, Time" and "Fixed Font" and quillmar.ini come with the tools; until then
// the options keep their defaults and nothing is read or written.
void LoadOptions() {}

void SaveOptions() {}
