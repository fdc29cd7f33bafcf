#pragma once

// Icons inside the window system.

#include "win/types.h"

#include <string>
#include <vector>

namespace win::detail {

// The picture of a loaded icon, one text a row; the number of rows.
int iconRows(HICON icon, std::vector<std::string>& rows);

} // namespace win::detail
