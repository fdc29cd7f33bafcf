#pragma once

// Menus inside the window system: the menus behind their handles, the menu bar of a
// window, and the menu loop that runs one.

#include "win/detail/window_table.h"
#include "win/driver.h"
#include "win/menu.h"

#include <string>
#include <string_view>
#include <vector>

namespace win::detail {

struct MenuItem {
    std::string text; // marked as mnemonics.h reads it, a TAB before the key shown
    UINT id = 0;
    UINT flags = 0;
    HMENU popup = nullptr;
};

struct Menu {
    bool alive = false;
    std::vector<MenuItem> items;
};

Menu* findMenu(HMENU menu);

bool isSelectable(const MenuItem& item);
bool isChoosable(const MenuItem& item);

// The columns of each item on a window's menu bar.
struct BarSlot {
    int left, right;
};
std::vector<BarSlot> barLayout(const Window& w);
// The bar item at a column of the menu bar, or -1.
int menuBarItemAt(const Window& w, int column);
// The bar item with this mnemonic (in lower case), or -1.
int menuBarItemByMnemonic(HMENU menu, char32_t letter);
void drawMenuBar(Window& w);

// Runs the menu of a top-level window as a modal loop until an item is chosen or the
// user leaves it; `open` opens the bar item's popup at once (a mnemonic, a click).
void runMenu(HWND hwnd, int barItem, bool open, bool systemMenu);
// The open menu, drawn over everything else by present().
void drawMenuOverlay(std::vector<drv::Cell>& screen, int columns, int rows);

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
