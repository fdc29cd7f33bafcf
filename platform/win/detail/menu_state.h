#pragma once

// Menus inside the window system, shared by the menu bar, the menu loop and the
// accelerators.

#include "win/detail/state.h"

#include <string>
#include <vector>

namespace win::detail {

struct MenuItem {
    std::string text; // with "&" before the mnemonic and a TAB before the key shown
    UINT id = 0;
    UINT flags = 0;
    HMENU popup = nullptr;
};

struct Menu {
    bool alive = false;
    std::vector<MenuItem> items;
};

Menu* findMenu(HMENU menu);

// The text as shown, without the "&" marks; the mnemonic (lower case) when asked for.
std::string shownText(std::string_view text, char32_t* mnemonic);
bool isSelectable(const MenuItem& item);
bool isChoosable(const MenuItem& item);

// The columns of each item on a window's menu bar.
struct BarSlot {
    int left, right;
};
std::vector<BarSlot> barLayout(const Window& w);

// The menu being run, for drawing.
struct MenuTracking {
    bool active = false;
    HWND hwnd = nullptr;
    bool system = false; // the system menu of the window's caption
    int barItem = 0;
    bool popupOpen = false;
    int popupItem = -1;
    CellRect popupArea; // where the open popup lies on the screen
};
const MenuTracking& menuTracking();

} // namespace win::detail
