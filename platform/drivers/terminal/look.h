#pragma once

// How each kind of cell looks on a terminal: the colours of the Windows 3.x default scheme
// where the terminal has colours, and where it has none (or NO_COLOR is set) a monochrome
// look that still tells the caption, the selection, the open menu and the default button
// apart from the text around them.

#include "win/driver.h"

#include <cstdint>

namespace drv::term {

enum class Colour : std::uint8_t { Black, Red, Green, Yellow, Blue, Magenta, Cyan, White };

struct Look {
    Colour foreground = Colour::Black;
    Colour background = Colour::White;
    bool bright = false;           // the bright half of the foreground, where there is one
    bool brightBackground = false; // bright white for the client area, where there is one
    bool bold = false, reverse = false, underline = false, dim = false;
};

constexpr int kAttrCount = int(Attr::Desktop) + 1;

// `colourCount`: what the terminal has (0 or 2 for none, 8, 16, 256...).
Look lookOf(Attr attr, bool mnemonic, int colourCount, bool noColour);

} // namespace drv::term
