// Menus: their resources, the menu bar of a window, and item states.

#include "win/detail/menus.h"

#include "common/text.h"
#include "win/detail/cells.h"
#include "win/detail/geometry.h"
#include "win/detail/mnemonics.h"
#include "win/detail/painting.h"
#include "win/detail/reset.h"
#include "win/detail/resources.h"

#include <deque>
#include <string>

namespace win::detail {
namespace {

// All menus; a new one is what a fresh process starts with.
struct Menus {
    // Slot 0 is a dummy that is not alive, so a handle is simply an index and the null HMENU never
    // names a menu. In a fresh table the first menu built gets handle 1.
    std::vector<Menu> loaded = std::vector<Menu>(1); // behind their handles
    ResourceTable<std::vector<MenuItemTemplate>> resources;
    // A deque keeps its elements in place when one is added at the end, so the c_str() pointers
    // stored in the templates stay valid as more menus are registered.
    std::deque<std::string> texts; // the texts of registered menus, kept as long as they are
} menus;

// Points each text at a copy owned here, at every popup depth. A null text stays null; build()
// turns it into an empty string.
void keepTexts(std::vector<MenuItemTemplate>& items) {
    for (MenuItemTemplate& item : items) {
        if (item.text)
            item.text = menus.texts.emplace_back(item.text).c_str();
        keepTexts(item.popup);
    }
}

// Popups are built by recursion before their parent is stored, so in a fresh table a bar with two
// plain popups gets handle 3 and its popups 1 and 2. Each call makes a separate menu, with item
// states of its own.
HMENU build(const std::vector<MenuItemTemplate>& items) {
    Menu menu;
    menu.alive = true;
    for (const MenuItemTemplate& t : items) {
        MenuItem item;
        item.text = t.text ? t.text : "";
        item.id = t.id;
        item.flags = t.flags;
        // Nested items make an item a popup even without the flag, and a flagged item without any
        // still gets an empty menu, so its handle is valid.
        if (!t.popup.empty() || (t.flags & MF_POPUP)) {
            item.flags |= MF_POPUP;
            item.popup = build(t.popup);
        }
        menu.items.push_back(std::move(item));
    }
    // The menu stays a local until now because the nested build() calls grow this vector, which
    // would leave a reference into it dangling.
    menus.loaded.push_back(std::move(menu));
    return reinterpret_cast<HMENU>(menus.loaded.size() - 1);
}

// The item a command or position names, searching popups for a command.
MenuItem* findItem(HMENU hmenu, UINT item, UINT flags) {
    Menu* menu = findMenu(hmenu);
    if (!menu)
        return nullptr;
    // A position counts only in this menu, never in its popups.
    if (flags & MF_BYPOSITION)
        return item < menu->items.size() ? &menu->items[item] : nullptr;
    for (MenuItem& i : menu->items) {
        // Ids of popups and separators never match a command. The search goes depth first in item
        // order, so the first of several equal ids wins.
        if (!(i.flags & (MF_POPUP | MF_SEPARATOR)) && i.id == item)
            return &i;
        if (i.flags & MF_POPUP)
            if (MenuItem* found = findItem(i.popup, item, flags))
                return found;
    }
    return nullptr;
}

// Compares the handle with the bars of top-level windows only; a handle that serves just as a
// popup marks no window.
void barChanged(HMENU hmenu) {
    for (HWND top : zOrder())
        if (Window* w = find(top); w && w->menu == hmenu)
            w->nonClientDirty = true;
}

} // namespace

// The pointer goes into the table's vector, so it must not be kept across a LoadMenu(), which may
// move the menus. Slots of destroyed menus are not reused, so a stale handle gives null until
// resetMenus().
Menu* findMenu(HMENU hmenu) {
    auto index = reinterpret_cast<std::uintptr_t>(hmenu);
    if (index == 0 || index >= menus.loaded.size() || !menus.loaded[index].alive)
        return nullptr;
    return &menus.loaded[index];
}

// Grayed items pass here but not in isChoosable(): the arrow keys can stop on them, yet they
// cannot be run.
bool isSelectable(const MenuItem& item) {
    return !(item.flags & MF_SEPARATOR);
}

bool isChoosable(const MenuItem& item) {
    return !(item.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED));
}

// Slot i belongs to item i, which drawing and hit testing rely on. Each text gets a blank on both
// sides: with the bar at column 0, a text of 4 cells takes columns 1 to 6 and the next slot starts
// at 7.
std::vector<BarSlot> barLayout(const Window& w) {
    std::vector<BarSlot> slots;
    Menu* menu = findMenu(w.menu);
    if (!menu)
        return slots;
    CellRect bar = cellsOf(menuBarScreenRect(w));
    int column = bar.left + 1;
    for (const MenuItem& item : menu->items) {
        int width = int(textCells(shownText(item.text))) + 2;
        slots.push_back({column, column + width});
        column += width;
    }
    return slots;
}

int menuBarItemAt(const Window& w, int column) {
    std::vector<BarSlot> slots = barLayout(w);
    for (size_t i = 0; i < slots.size(); ++i)
        if (column >= slots[i].left && column < slots[i].right)
            return int(i);
    return -1;
}

// The comparison is exact, so the caller converts the letter first, as onLetter() does with
// mnemonicKey(). The first match wins.
int menuBarItemByMnemonic(HMENU hmenu, char32_t letter) {
    Menu* menu = findMenu(hmenu);
    if (!menu)
        return -1;
    for (size_t i = 0; i < menu->items.size(); ++i) {
        char32_t mnemonic = mnemonicOf(menu->items[i].text);
        if (mnemonic && mnemonic == letter)
            return int(i);
    }
    return -1;
}

void drawMenuBar(Window& w) {
    CellRect bar = intersect(cellsOf(menuBarScreenRect(w)), w.area);
    // Blanks the whole visible row first, which also clears the bar when the window has no menu.
    for (int column = bar.left; column < bar.right; ++column)
        if (drv::Cell* cell = cellAt(w, bar.top, column))
            *cell = drv::Cell{U' ', drv::Attr::MenuBar};
    Menu* menu = findMenu(w.menu);
    if (!menu || bar.empty())
        return;
    std::vector<BarSlot> slots = barLayout(w);
    const MenuTracking& t = menuTracking();
    for (size_t i = 0; i < slots.size(); ++i) {
        const MenuItem& item = menu->items[i];
        drv::Attr attr =
            item.flags & (MF_GRAYED | MF_DISABLED) ? drv::Attr::Grayed : drv::Attr::MenuBar;
        // The highlight replaces the grayed look, so the current item can be seen even when
        // disabled. Tracking the system menu highlights nothing here.
        if (t.active && !t.system && t.hwnd == w.handle && t.barItem == int(i))
            attr = drv::Attr::MenuHighlight;
        int column = slots[i].left;
        auto cellOnBar = [&](int c) { return c < bar.right ? cellAt(w, bar.top, c) : nullptr; };
        auto put = [&](char32_t ch, bool mnemonic) {
            column += putCharAt(cellOnBar, column, ch, attr, mnemonic);
        };
        put(U' ', false);
        forEachShownChar(item.text, put);
        put(U' ', false);
    }
}

// Handles count from 1 again afterwards, so one kept from before may name a different menu.
void resetMenus() {
    menus = Menus{};
}

} // namespace win::detail

using namespace win::detail;

void RegisterMenuResource(LPCSTR name, std::vector<MenuItemTemplate> items) {
    // Must come before the items are stored, so that the caller's strings need not outlive the
    // call.
    keepTexts(items);
    menus.resources.add(name, std::move(items));
}

HMENU LoadMenu(HINSTANCE, LPCSTR name) {
    const std::vector<MenuItemTemplate>* items = menus.resources.find(name);
    return items ? build(*items) : nullptr;
}

HMENU GetMenu(HWND hwnd) {
    Window* w = find(hwnd);
    return w && !isChild(*w) ? w->menu : nullptr;
}

BOOL SetMenu(HWND hwnd, HMENU menu) {
    Window* w = find(hwnd);
    if (!w || isChild(*w))
        return FALSE;
    // The former menu is not destroyed and remains the caller's to destroy. The new handle is not
    // checked; a dead one behaves like no menu, since findMenu() gives null.
    w->menu = menu;
    w->nonClientDirty = true;
    invalidateAll(*w, true);
    return TRUE;
}

BOOL DestroyMenu(HMENU hmenu) {
    Menu* menu = findMenu(hmenu);
    if (!menu)
        return FALSE;
    // The items are taken out and the menu marked dead before the recursion, so a popup leading
    // back to this menu ends there instead of recursing for ever.
    std::vector<MenuItem> items = std::move(menu->items);
    menu->alive = false;
    for (MenuItem& item : items)
        if (item.flags & MF_POPUP)
            DestroyMenu(item.popup);
    return TRUE;
}

void DrawMenuBar(HWND hwnd) {
    if (Window* w = find(hwnd))
        w->nonClientDirty = true;
}

// The flags carry both the way to look up the item and its new state. MF_UNCHECKED is 0, so
// leaving out MF_CHECKED removes the mark. Returns the old mark, or -1 when there is no such item.
int CheckMenuItem(HMENU hmenu, UINT item, UINT flags) {
    MenuItem* found = findItem(hmenu, item, flags);
    if (!found)
        return -1;
    int previous = found->flags & MF_CHECKED;
    found->flags = (found->flags & ~MF_CHECKED) | (flags & MF_CHECKED);
    barChanged(hmenu);
    return previous;
}

BOOL EnableMenuItem(HMENU hmenu, UINT item, UINT flags) {
    MenuItem* found = findItem(hmenu, item, flags);
    if (!found)
        return -1;
    int previous = found->flags & (MF_GRAYED | MF_DISABLED);
    // Both bits are replaced together; MF_ENABLED is 0, so passing it clears both.
    found->flags =
        (found->flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    barChanged(hmenu);
    return previous;
}

// The value for a missing item has every bit set, so compare with it before testing single flags.
UINT GetMenuState(HMENU hmenu, UINT item, UINT flags) {
    MenuItem* found = findItem(hmenu, item, flags);
    return found ? found->flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_SEPARATOR)
                 : UINT(-1);
}
