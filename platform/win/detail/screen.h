#pragma once

// The screen composed from the windows' cells.

namespace win::detail {

// Composes the screen and gives the driver the cells that changed.
void present();

} // namespace win::detail
