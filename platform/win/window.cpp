// The window table and window classes; creating, destroying, showing, moving and enabling
// windows.

#include "win/detail/window_table.h"

#include "dosfs/names.h"
#include "win/detail/cells.h"
#include "win/detail/controls.h"
#include "win/detail/current_driver.h"
#include "win/detail/focus.h"
#include "win/detail/geometry.h"
#include "win/detail/reset.h"
#include "win/dialog.h"
#include "win/gdi.h"
#include "win/menu.h"

#include <algorithm>

namespace win::detail {
namespace {

// Windows live in a table of slots, and a slot's index is the window's handle. CreateWindow copies
// what it needs from a registered class into a slot, sends WM_CREATE and WM_SIZE, and shows the
// window last. DestroyWindow takes owned popups first, then the tree of children, and then hands
// activation to another top-level window. Showing, hiding and destroying all meet in the same
// z-order list and active handle. A message handler may itself destroy windows, so a handle is
// often looked up again with find after a message was sent.
struct WindowClass {
    std::string name;
    WNDPROC proc = nullptr;
    UINT style = 0;
    std::string menuName;
    bool menuByNumber = false;
    WORD menuNumber = 0;
};

// The highest slot number, so a handle fits in 16 bits. Slot 0 is not given out, as its handle
// would be null.
constexpr size_t kMaxWindows = 0xFFFF;

// The classes every process starts with: the predefined controls and dialogs.
std::vector<WindowClass> systemClasses() {
    std::vector<WindowClass> classes;
    auto add = [&](const char* name, WNDPROC proc, UINT style) {
        WindowClass c;
        c.name = name;
        c.proc = proc;
        c.style = style;
        classes.push_back(std::move(c));
    };
    add("listbox", listBoxProc, CS_DBLCLKS);
    add("edit", editProc, 0);
    add("static", staticProc, 0);
    add("button", buttonProc, 0);
    add(kDialogClass, dialogWindowProc, 0);
    return classes;
}

// Everything the window table holds. A new one is what a fresh process starts with.
struct Table {
    // Handles are indices into the slots. A slot is used again only after every other one
    // was taken, so a stale handle almost never names a new window by chance, and never
    // while the table is not full.
    std::vector<std::unique_ptr<Window>> slots = std::vector<std::unique_ptr<Window>>(1);
    size_t nextSlot = 1;
    std::vector<WindowClass> classes = systemClasses();
    std::vector<HWND> topLevels; // from the bottom of the screen to the top
    HWND active = nullptr;
} table;

// Searches onward from the slot after the last one given out, wrapping from 0xFFFF to 1, and gives
// up with null once every slot holds a live window. A dead window's object stays in its slot until
// that slot is taken again here. Growing the vector moves the pointers, not the windows, so a
// Window reference held elsewhere stays good.
HWND allocate() {
    for (size_t tries = 0; tries < kMaxWindows; ++tries) {
        if (table.nextSlot > kMaxWindows)
            table.nextSlot = 1;
        size_t slot = table.nextSlot++;
        if (slot >= table.slots.size())
            table.slots.resize(slot + 1);
        if (!table.slots[slot] || !table.slots[slot]->alive) {
            table.slots[slot] = std::make_unique<Window>();
            table.slots[slot]->handle = reinterpret_cast<HWND>(slot);
            return table.slots[slot]->handle;
        }
    }
    return nullptr;
}

// The pointer leads into the class vector and holds only until the next class is registered.
// CreateWindow is therefore done with it before it sends its first message.
const WindowClass* findClass(std::string_view name) {
    for (const WindowClass& c : table.classes)
        if (dos::equalFolded(c.name, name))
            return &c;
    return nullptr;
}

// The new handle is stored before either message goes out, so a handler that asks for the active
// window gets the new one. The old window hears first, and its handler may destroy the new one,
// hence the second find.
void activate(HWND hwnd) {
    if (hwnd == table.active)
        return;
    HWND old = table.active;
    table.active = hwnd;
    if (find(old))
        SendMessage(old, WM_ACTIVATE, 0, 0);
    if (find(hwnd))
        SendMessage(hwnd, WM_ACTIVATE, 1, 0);
}

// After the active window went: the topmost shown and enabled window takes over.
void activateTopmost() {
    for (auto it = table.topLevels.rbegin(); it != table.topLevels.rend(); ++it) {
        Window* w = find(*it);
        if (w && isShown(*w) && !(w->style & WS_DISABLED)) {
            activate(*it);
            if (!GetFocus())
                SetFocus(*it);
            return;
        }
    }
    table.active = nullptr;
}

// Works from the parent down with WM_DESTROY and from the children up with WM_NCDESTROY. The
// window is still alive during both messages, so its handlers can use the handle.
void destroyTree(HWND hwnd) {
    Window* w = find(hwnd);
    if (!w)
        return;
    SendMessage(hwnd, WM_DESTROY, 0, 0);
    w = find(hwnd);
    if (!w)
        return;
    // A copy, because a child's handler may change the parent's list while the loop runs.
    std::vector<HWND> children = w->children;
    for (HWND child : children)
        destroyTree(child);
    if ((w = find(hwnd))) {
        SendMessage(hwnd, WM_NCDESTROY, 0, 0);
        forgetFocus(hwnd);
        w->alive = false;
        w->control.reset();
        w->cells.clear();
        w->children.clear();
        // Only a top-level window owns a menu; a child was given an id in that argument instead.
        if (w->menu && !isChild(*w))
            DestroyMenu(w->menu);
    }
}

} // namespace

// Returns null for a null handle, one beyond the table, an unused slot or a destroyed window, so
// callers can test a handle and fetch its window in one step.
Window* find(HWND hwnd) {
    auto slot = reinterpret_cast<std::uintptr_t>(hwnd);
    if (slot == 0 || slot >= table.slots.size() || !table.slots[slot] || !table.slots[slot]->alive)
        return nullptr;
    return table.slots[slot].get();
}

// Checks nothing: the slot must exist and be filled. It also reaches a window that is not alive,
// which CreateWindow needs before it sets the flag and DestroyWindow after the flag is cleared.
Window& get(HWND hwnd) {
    return *table.slots[reinterpret_cast<std::uintptr_t>(hwnd)];
}

// A window does not count as its own descendant, so callers compare the two handles as well. The
// walk ends at the first window without WS_CHILD; an owned popup is no descendant of its owner.
bool isChildOf(HWND hwnd, HWND ancestor) {
    Window* w = find(hwnd);
    while (w && isChild(*w)) {
        if (w->parent == ancestor)
            return true;
        w = find(w->parent);
    }
    return false;
}

bool isChild(const Window& w) {
    return w.style & WS_CHILD;
}

// A child is shown only if its ancestors are too, up to its top-level window. A popup does not
// depend on its owner here.
bool isShown(const Window& w) {
    const Window* p = &w;
    while (p) {
        if (!(p->style & WS_VISIBLE))
            return false;
        p = isChild(*p) ? find(p->parent) : nullptr;
    }
    return true;
}

HWND topLevelOf(HWND hwnd) {
    Window* w = find(hwnd);
    while (w && isChild(*w))
        w = find(w->parent);
    return w ? w->handle : nullptr;
}

const std::vector<HWND>& zOrder() {
    return table.topLevels;
}

// A child is not in the list, so for it nothing happens.
void raise(HWND hwnd) {
    auto it = std::find(table.topLevels.begin(), table.topLevels.end(), hwnd);
    if (it != table.topLevels.end()) {
        table.topLevels.erase(it);
        table.topLevels.push_back(hwnd);
    }
}

void resetWindows() {
    table = Table{};
}

void activateWindow(HWND hwnd) {
    activate(hwnd);
}

// Has the parent repaint the area the child covers. Call it while the child still has its old
// rectangle and WS_VISIBLE; afterwards the wrong area, or none, would be invalidated.
void uncover(const Window& child) {
    if (!isChild(child) || !(child.style & WS_VISIBLE))
        return;
    InvalidateRect(child.parent, &child.rect, TRUE);
}

} // namespace win::detail

using namespace win::detail;

// Names are compared without regard to case, the predefined classes included, so "EDIT" is refused
// with 0. The atom is the class count after adding: five predefined classes make the first
// registered one 6.
ATOM RegisterClass(const WNDCLASS* wndClass) {
    if (!wndClass || !wndClass->lpszClassName || !wndClass->lpfnWndProc ||
        findClass(wndClass->lpszClassName))
        return 0;
    WindowClass c;
    c.name = wndClass->lpszClassName;
    c.proc = wndClass->lpfnWndProc;
    c.style = wndClass->style;
    if (wndClass->lpszMenuName) {
        if (IS_INTRESOURCE(wndClass->lpszMenuName)) {
            c.menuByNumber = true;
            c.menuNumber = LOWORD(wndClass->lpszMenuName);
        } else {
            c.menuName = wndClass->lpszMenuName;
        }
    }
    table.classes.push_back(std::move(c));
    return static_cast<ATOM>(table.classes.size());
}

HWND CreateWindow(LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                  int height, HWND parent, HMENU menuOrId, HINSTANCE instance, LPVOID param) {
    const WindowClass* c = className ? findClass(className) : nullptr;
    if (!c)
        return nullptr;
    // Checked before a slot is taken, so this refusal leaves nothing to undo.
    if ((style & WS_CHILD) && !find(parent))
        return nullptr;
    HWND hwnd = allocate();
    if (!hwnd)
        return nullptr;
    Window& w = get(hwnd);
    w.alive = true;
    w.proc = c->proc;
    w.classStyle = c->style;
    w.className = c->name;
    // Kept hidden until creation is through, so that ShowWindow at the end sees a change from
    // hidden to visible and invalidates the window.
    w.style = style & ~WS_VISIBLE;
    w.instance = instance;
    w.text = windowName ? windowName : "";
    if (x == CW_USEDEFAULT || width == CW_USEDEFAULT) {
        // A window at the default place fills the screen, and follows it when it changes.
        w.rect = screenRect();
        w.fillsScreen = true;
    } else {
        // A negative size becomes an empty one: x 10 and width -5 give left and right both 10.
        w.rect = {x, y, x + std::max(width, 0), y + std::max(height, 0)};
    }
    // The same argument is a control id for a child and a menu for a top-level window, where a
    // null menu falls back on the one named by the class.
    if (style & WS_CHILD) {
        w.parent = parent;
        w.id = static_cast<int>(reinterpret_cast<std::uintptr_t>(menuOrId));
        get(parent).children.push_back(hwnd);
    } else {
        w.owner = topLevelOf(parent);
        w.menu = menuOrId;
        if (!w.menu && c->menuByNumber)
            w.menu = LoadMenu(instance, MAKEINTRESOURCE(c->menuNumber));
        else if (!w.menu && !c->menuName.empty())
            w.menu = LoadMenu(instance, c->menuName.c_str());
        table.topLevels.push_back(hwnd);
    }

    CREATESTRUCT create{param, instance, w.menu,      parent,  height,   width,
                        y,     x,        LONG(style), nullptr, className};
    if (SendMessage(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    // The WM_CREATE handler may have destroyed the window even though it did not return -1.
    if (!find(hwnd))
        return nullptr;
    RECT client = clientScreenRect(get(hwnd));
    SendMessage(hwnd, WM_SIZE, 0,
                MAKELPARAM(client.right - client.left, client.bottom - client.top));
    if (find(hwnd) && (style & WS_VISIBLE))
        ShowWindow(hwnd, SW_SHOW);
    return find(hwnd) ? hwnd : nullptr;
}

BOOL DestroyWindow(HWND hwnd) {
    Window* w = find(hwnd);
    if (!w)
        return FALSE;
    // Noted now, since destroying the popups below can change the active window.
    bool wasActive = hwnd == table.active;
    if (!isChild(*w)) {
        // Owned popups go first, as they cannot outlive their owner.
        std::vector<HWND> owned;
        // Collected first, because each DestroyWindow call removes entries from the list being
        // walked.
        for (HWND top : table.topLevels)
            if (Window* t = find(top); t && t->owner == hwnd)
                owned.push_back(top);
        for (HWND popup : owned)
            DestroyWindow(popup);
    }
    if (!(w = find(hwnd)))
        return TRUE;
    uncover(*w);
    w->style &= ~WS_VISIBLE;
    if (GetCapture() && (GetCapture() == hwnd || isChildOf(GetCapture(), hwnd)))
        ReleaseCapture();
    destroyTree(hwnd);
    // The window is dead by now, so find would return null; its slot still tells the parent and
    // the style.
    Window& dead = get(hwnd);
    if (isChild(dead)) {
        if (Window* parent = find(dead.parent))
            std::erase(parent->children, hwnd);
    } else {
        std::erase(table.topLevels, hwnd);
        // The second test covers an owner that was not active at first but became so when its
        // active popup was destroyed above.
        if (wasActive || table.active == hwnd) {
            table.active = nullptr;
            activateTopmost();
        }
    }
    return TRUE;
}

BOOL IsWindow(HWND hwnd) {
    return find(hwnd) != nullptr;
}

// Any command but SW_HIDE shows the window. The result is the window's own earlier WS_VISIBLE bit,
// whatever its ancestors' state.
BOOL ShowWindow(HWND hwnd, int cmdShow) {
    Window* w = find(hwnd);
    if (!w)
        return FALSE;
    bool wasVisible = w->style & WS_VISIBLE;
    if (cmdShow == SW_HIDE) {
        uncover(*w);
        // Cleared before activateTopmost runs, which would otherwise pick this same window again.
        w->style &= ~WS_VISIBLE;
        if (!isChild(*w) && hwnd == table.active)
            activateTopmost();
        return wasVisible;
    }
    w->style |= WS_VISIBLE;
    if (!wasVisible)
        invalidateAll(*w, true);
    // A window that was already visible still comes to the top and becomes active; a disabled one
    // is shown where it stands.
    if (!isChild(*w) && !(w->style & WS_DISABLED)) {
        raise(hwnd);
        activateWindow(hwnd);
    }
    return wasVisible;
}

BOOL IsWindowVisible(HWND hwnd) {
    Window* w = find(hwnd);
    return w && isShown(*w);
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    Window* w = find(hwnd);
    if (!w)
        return FALSE;
    RECT oldClient = clientScreenRect(*w);
    // Before the rectangle changes, so that the parent repaints the place the child leaves.
    uncover(*w);
    w->rect = {x, y, x + std::max(width, 0), y + std::max(height, 0)};
    w->fillsScreen = false;
    RECT client = clientScreenRect(*w);
    // Only a changed client size is reported; a move that keeps it sends no WM_SIZE.
    if (client.right - client.left != oldClient.right - oldClient.left ||
        client.bottom - client.top != oldClient.bottom - oldClient.top)
        SendMessage(hwnd, WM_SIZE, 0,
                    MAKELPARAM(client.right - client.left, client.bottom - client.top));
    if ((w = find(hwnd)) && repaint)
        invalidateAll(*w, true);
    return TRUE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
    Window* w = find(hwnd);
    if (!w)
        return FALSE;
    BOOL wasDisabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
    if (enable)
        w->style &= ~WS_DISABLED;
    else
        w->style |= WS_DISABLED;
    // The negation turns any nonzero enable into 0, to match the TRUE or FALSE above. Disabling a
    // disabled window compares 1 with 1 and does nothing.
    if (wasDisabled != !enable) {
        // Drawn again as it now is, grayed or not, before the window hears of it: no
        // control needs WM_ENABLE to repaint itself.
        w->nonClientDirty = true;
        invalidateAll(*w, true);
        SendMessage(hwnd, WM_ENABLE, enable ? 1 : 0, 0);
        // A disabled window must not keep the keyboard, and neither must a control inside it.
        if (!enable && GetFocus() && (GetFocus() == hwnd || isChildOf(GetFocus(), hwnd)))
            SetFocus(nullptr);
    }
    return wasDisabled;
}

// Looks at the window's own style alone; a disabled parent does not count.
BOOL IsWindowEnabled(HWND hwnd) {
    Window* w = find(hwnd);
    return w && !(w->style & WS_DISABLED);
}

int GetDlgCtrlID(HWND hwnd) {
    Window* w = find(hwnd);
    return w ? w->id : 0;
}

// The stored handle can outlast its window while DestroyWindow is at work, so it is checked before
// it is given out.
HWND GetActiveWindow() {
    return find(table.active) ? table.active : nullptr;
}
