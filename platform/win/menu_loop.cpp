// Running a menu: the modal loop that F10, Alt, a mnemonic or a click on the menu bar
// starts, the open popup drawn over the screen, and the choice posted as WM_COMMAND.

#include "win/detail/menus.h"

#include "common/text.h"
#include "win/detail/cells.h"
#include "win/detail/geometry.h"
#include "win/detail/messages.h"
#include "win/detail/mnemonics.h"
#include "win/detail/painting.h"

#include <algorithm>

namespace win::detail {
namespace {

// The state of the one menu that can run at a time. The loop changes it, the drawing of bar and
// popup reads it, and drawMenuOverlay() writes the popup's place back for the mouse.
MenuTracking tracking;

// The system menu of a caption: the one way to close a window with the mouse.
Menu& systemMenu() {
    // This menu lives outside the handle table, so findMenu() cannot reach it and openMenu() has
    // to return it directly.
    static Menu menu{true, {{"&Close\tAlt+F4", SC_CLOSE, 0, nullptr}}};
    return menu;
}

// Looks the popup up afresh on each call, because window procedures run between inputs and may
// change or destroy the menu. Null when the current bar item is a plain command.
Menu* openMenu() {
    if (tracking.system)
        return &systemMenu();
    Window* w = find(tracking.hwnd);
    Menu* bar = w ? findMenu(w->menu) : nullptr;
    if (!bar || tracking.barItem < 0 || tracking.barItem >= int(bar->items.size()))
        return nullptr;
    const MenuItem& item = bar->items[tracking.barItem];
    return item.flags & MF_POPUP ? findMenu(item.popup) : nullptr;
}

MenuItem* barItem() {
    Window* w = find(tracking.hwnd);
    Menu* bar = w ? findMenu(w->menu) : nullptr;
    if (tracking.system || !bar || tracking.barItem < 0 ||
        tracking.barItem >= int(bar->items.size()))
        return nullptr;
    return &bar->items[tracking.barItem];
}

int barCount() {
    Window* w = find(tracking.hwnd);
    Menu* bar = w ? findMenu(w->menu) : nullptr;
    return bar ? int(bar->items.size()) : 0;
}

// Wraps round in both directions. Adding n corrects the negative remainder: with 4 items, from 0
// and step -1, -1 % 4 is -1, which becomes 3. Starting at -1 with step 1 tries item 0 first. The
// last try is the starting item itself, so a lone selectable item stays selected; -1 means there
// is none.
int nextSelectable(const Menu& menu, int from, int step) {
    int n = int(menu.items.size());
    for (int i = 1; i <= n; ++i) {
        int candidate = ((from + step * i) % n + n) % n;
        if (isSelectable(menu.items[candidate]))
            return candidate;
    }
    return -1;
}

// Follows tracking.barItem. On an item without a popup it closes the one that was open, and moving
// on along the bar then opens none.
void openPopup() {
    Menu* popup = openMenu();
    tracking.popupOpen = popup != nullptr;
    tracking.popupItem = popup ? nextSelectable(*popup, -1, 1) : -1;
}

void redrawBar() {
    if (Window* w = find(tracking.hwnd))
        w->nonClientDirty = true;
}

// Label and key columns of a popup.
struct PopupLayout {
    int labelWidth = 0, keyWidth = 0;
};

PopupLayout layoutOf(const Menu& menu) {
    PopupLayout layout;
    for (const MenuItem& item : menu.items) {
        std::string shown = shownText(item.text);
        // Without a TAB, find() gives npos and the label is the whole text.
        auto tab = shown.find('\t');
        std::string label = shown.substr(0, tab);
        std::string key = tab == shown.npos ? "" : shown.substr(tab + 1);
        layout.labelWidth = std::max(layout.labelWidth, int(textCells(label)));
        layout.keyWidth = std::max(layout.keyWidth, int(textCells(key)));
    }
    return layout;
}

CellRect popupArea(const Menu& menu, int columns, int rows) {
    Window* w = find(tracking.hwnd);
    if (!w)
        return {};
    PopupLayout layout = layoutOf(menu);
    // Two frame columns, one for the check mark, the label, a gap of two and the key if any item
    // has one, and a blank at the right. Label "Close" (5) with key "Alt+F4" (6) gives 2 + 1 + 5 +
    // 8 + 1 = 17.
    int width = 2 + 1 + layout.labelWidth + (layout.keyWidth ? 2 + layout.keyWidth : 0) + 1;
    int height = int(menu.items.size()) + 2;
    int left, top;
    if (tracking.system) {
        CellRect caption = cellsOf(captionScreenRect(*w));
        left = caption.left;
        top = caption.bottom;
    } else {
        std::vector<BarSlot> slots = barLayout(*w);
        left = tracking.barItem < int(slots.size()) ? slots[tracking.barItem].left : 0;
        top = cellsOf(menuBarScreenRect(*w)).bottom;
    }
    // Moves the popup left or up to fit: 17 wide at column 70 of 80, it starts at 63. The limit of
    // 0 is applied last, so a popup larger than the screen still shows its top left corner.
    left = std::max(0, std::min(left, columns - width));
    top = std::max(0, std::min(top, rows - height));
    return {left, top, left + width, top + height};
}

// Stay keeps the loop running. Leave and Chosen both end it, Chosen after a command has been
// posted.
enum class Outcome { Stay, Leave, Chosen };

Outcome choose(const MenuItem& item) {
    if (!isChoosable(item))
        return Outcome::Stay; // a grayed item cannot be chosen; the menu stays open
    if (item.flags & MF_POPUP) {
        openPopup();
        return Outcome::Stay;
    }
    // Posted rather than sent, so the command is handled after the loop has ended and tracking is
    // cleared; its handler may then run a menu or dialog of its own.
    if (tracking.system)
        PostMessage(tracking.hwnd, WM_SYSCOMMAND, item.id, 0);
    else
        PostMessage(tracking.hwnd, WM_COMMAND, item.id, 0);
    return Outcome::Chosen;
}

// While a popup is open only its own mnemonics count, not those of the bar. A letter that matches
// nothing leaves the menu as it is.
Outcome onLetter(char32_t letter) {
    letter = mnemonicKey(letter);
    if (tracking.popupOpen) {
        Menu* popup = openMenu();
        for (size_t i = 0; popup && i < popup->items.size(); ++i) {
            if (mnemonicOf(popup->items[i].text) == letter) {
                // Set before choosing, so a grayed item is at least highlighted while the menu
                // stays open.
                tracking.popupItem = int(i);
                return choose(popup->items[i]);
            }
        }
        return Outcome::Stay;
    }
    Window* w = find(tracking.hwnd);
    int index = w ? menuBarItemByMnemonic(w->menu, letter) : -1;
    if (index < 0)
        return Outcome::Stay;
    tracking.barItem = index;
    // The index was just found in this window's bar, so barItem() is not null. The system menu
    // never gets here, as its popup stays open for as long as it runs.
    return choose(*barItem());
}

Outcome onKey(unsigned key) {
    Menu* popup = tracking.popupOpen ? openMenu() : nullptr;
    switch (key) {
    case VK_ESCAPE:
        // In a bar menu the first Esc closes the popup and keeps the bar active; the next one
        // leaves.
        if (tracking.popupOpen && !tracking.system) {
            tracking.popupOpen = false;
            return Outcome::Stay;
        }
        return Outcome::Leave;
    case VK_MENU:
    case VK_F10:
        return Outcome::Leave;
    case VK_LEFT:
    case VK_RIGHT: {
        // An empty bar must leave here, or the remainder below would divide by zero.
        if (tracking.system || barCount() == 0)
            return Outcome::Leave;
        int n = barCount();
        // Going left is n - 1 steps to the right, which avoids a negative index: with 3 items,
        // left from 0 gives (0 + 2) % 3 = 2.
        tracking.barItem = (tracking.barItem + (key == VK_RIGHT ? 1 : n - 1)) % n;
        if (tracking.popupOpen)
            openPopup();
        return Outcome::Stay;
    }
    case VK_DOWN:
    case VK_UP:
        // With no popup open, either arrow opens it at its first selectable item.
        if (!popup) {
            openPopup();
            return Outcome::Stay;
        }
        tracking.popupItem = nextSelectable(*popup, tracking.popupItem, key == VK_DOWN ? 1 : -1);
        return Outcome::Stay;
    case VK_RETURN:
        if (popup) {
            // The index is -1 when nothing is selectable, and may be too large if the menu shrank
            // meanwhile.
            if (tracking.popupItem >= 0 && tracking.popupItem < int(popup->items.size()))
                return choose(popup->items[tracking.popupItem]);
            return Outcome::Stay;
        }
        if (MenuItem* item = barItem())
            return choose(*item);
        return Outcome::Stay;
    }
    // The key codes of letters and digits equal their ASCII characters, so they can serve as
    // mnemonics directly.
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))
        return onLetter(key);
    return Outcome::Stay;
}

Outcome onMouse(const drv::InputEvent& event) {
    if (event.mouse != drv::InputEvent::Mouse::LeftDown)
        return Outcome::Stay;
    Window* w = find(tracking.hwnd);
    if (!w)
        return Outcome::Leave;
    // Tested before the bar, because on a low screen the popup can be moved up over it. The area
    // is the one last drawn.
    if (tracking.popupOpen && tracking.popupArea.contains(event.row, event.column)) {
        Menu* popup = openMenu();
        // The first row is the frame: with the top at row 1, a click on row 3 is item 1. A click
        // on the frame keeps the menu open.
        int index = event.row - tracking.popupArea.top - 1;
        if (!popup || index < 0 || index >= int(popup->items.size()))
            return Outcome::Stay;
        tracking.popupItem = index;
        return choose(popup->items[index]);
    }
    if (!tracking.system && cellsOf(menuBarScreenRect(*w)).contains(event.row, event.column)) {
        int index = menuBarItemAt(*w, event.column);
        if (index < 0)
            return Outcome::Leave;
        // A second click on the open item closes its popup but keeps the bar active.
        if (index == tracking.barItem && tracking.popupOpen) {
            tracking.popupOpen = false;
            return Outcome::Stay;
        }
        tracking.barItem = index;
        return choose(*barItem());
    }
    // A click elsewhere only ends the menu; it is not passed on to the window under it.
    return Outcome::Leave;
}

} // namespace

const MenuTracking& menuTracking() {
    return tracking;
}

// Returns when the menu is done. A call while another menu runs is ignored, as window procedures
// called from the loop could otherwise overwrite its state. A negative item starts at the first;
// with open set, the item must exist in the bar, since barItem() is dereferenced.
void runMenu(HWND hwnd, int item, bool open, bool system) {
    Window* w = find(hwnd);
    if (!w || tracking.active || (!system && !findMenu(w->menu)))
        return;
    if (!system && findMenu(w->menu)->items.empty())
        return;
    // Comes before openPopup() and barItem(), which work from this state.
    tracking = MenuTracking{true, hwnd, system, std::max(item, 0), false, -1, {}};
    Outcome outcome = Outcome::Stay;
    if (system)
        openPopup();
    else if (open)
        outcome = choose(*barItem());
    redrawBar();
    drv::InputEvent event;
    // The outcome is tested first, so no input is taken after a choice. The window is looked up
    // each time because a dispatched message may have destroyed it.
    while (outcome == Outcome::Stay && find(hwnd) && nextModalInput(event)) {
        switch (event.kind) {
        case drv::InputEvent::Kind::Key:
            // Alt with another key is a mnemonic. Alt itself and F4 go to onKey(), where Alt
            // leaves the menu and F4 does nothing until Alt+F4 is handled below.
            outcome = event.mods & drv::ModAlt && event.key != VK_MENU && event.key != VK_F4
                          ? onLetter(event.key)
                          : onKey(event.key);
            if (event.key == VK_F4 && (event.mods & drv::ModAlt)) {
                PostMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
                outcome = Outcome::Leave;
            }
            break;
        case drv::InputEvent::Kind::Char:
            outcome = onLetter(event.ch);
            break;
        case drv::InputEvent::Kind::Mouse:
            outcome = onMouse(event);
            break;
        default:
            break;
        }
        redrawBar();
    }
    // Cleared before the window is marked, so the next painting of the bar shows no highlight. The
    // window is looked up again, as the earlier pointer may be stale.
    tracking = MenuTracking{};
    if (Window* still = find(hwnd))
        still->nonClientDirty = true;
}

void drawMenuOverlay(std::vector<drv::Cell>& screen, int columns, int rows) {
    if (!tracking.active || !tracking.popupOpen)
        return;
    Menu* popup = openMenu();
    if (!popup)
        return;
    CellRect area = popupArea(*popup, columns, rows);
    // Kept for onMouse(), so clicks are matched with what is on the screen.
    tracking.popupArea = area;
    PopupLayout layout = layoutOf(*popup);
    auto put = [&](int row, int column, char32_t ch, drv::Attr attr, bool mnemonic = false) {
        // The column test also keeps a cell beyond the right edge from landing at the start of the
        // next row.
        if (row >= 0 && row < rows && column >= 0 && column < columns && column < area.right)
            screen[size_t(row) * columns + column] = drv::Cell{ch, attr, mnemonic};
    };
    int width = area.right - area.left;
    for (int column = 0; column < width; ++column) {
        char32_t edge = column == 0 ? U'┌' : column == width - 1 ? U'┐' : U'─';
        char32_t foot = column == 0 ? U'└' : column == width - 1 ? U'┘' : U'─';
        put(area.top, area.left + column, edge, drv::Attr::MenuBar);
        put(area.bottom - 1, area.left + column, foot, drv::Attr::MenuBar);
    }
    for (size_t i = 0; i < popup->items.size(); ++i) {
        const MenuItem& item = popup->items[i];
        int row = area.top + 1 + int(i);
        if (item.flags & MF_SEPARATOR) {
            for (int column = 0; column < width; ++column)
                put(row, area.left + column,
                    column == 0           ? U'├'
                    : column == width - 1 ? U'┤'
                                          : U'─',
                    drv::Attr::MenuBar);
            continue;
        }
        drv::Attr attr = !isChoosable(item) ? drv::Attr::Grayed : drv::Attr::MenuBar;
        if (int(i) == tracking.popupItem)
            attr = drv::Attr::MenuHighlight;
        put(row, area.left, U'│', drv::Attr::MenuBar);
        put(row, area.right - 1, U'│', drv::Attr::MenuBar);
        // Fills the inside before the text, so the highlight spans the whole width of the popup.
        for (int column = 1; column < width - 1; ++column)
            put(row, area.left + column, U' ', attr);
        put(row, area.left + 1, item.flags & MF_CHECKED ? U'√' : U' ', attr);
        int column = area.left + 2;
        // Gives no cell for the frame columns, so a long text cannot overwrite the border.
        auto insideFrame = [&](int c) {
            return row >= 0 && row < rows && c > area.left && c < area.right - 1 && c < columns
                       ? &screen[size_t(row) * columns + c]
                       : nullptr;
        };
        forEachShownChar(item.text, [&](char32_t ch, bool mnemonic) {
            // The TAB is not drawn but jumps to the key column, the same for every item: with
            // labels up to 5 wide, 2 + 5 + 2 = 9 columns from the left edge.
            if (ch == U'\t')
                column = area.left + 2 + layout.labelWidth + 2; // the key shown at the right
            else
                column += putCharAt(insideFrame, column, ch, attr, mnemonic);
        });
    }
}

} // namespace win::detail
