// Input events from the driver turned into messages: keys to the focus, the mouse to the
// window under it (or the one that captured it), double-clicks decided from the events'
// own times, and resizes of the screen.

#include "win/detail/input.h"

#include "win/detail/cells.h"
#include "win/detail/current_driver.h"
#include "win/detail/geometry.h"
#include "win/detail/messages.h"
#include "win/detail/nonclient.h"
#include "win/detail/reset.h"

#include <algorithm>

namespace win::detail {
namespace {

// Two presses of the left button on the same cell within this time are a double-click.
constexpr std::uint64_t kDoubleClickMs = 500;

struct Press {
    HWND hwnd = nullptr;
    int row = -1, column = -1;
    std::uint64_t time = 0;
    bool valid = false;
};

// A new one is what a fresh process starts with.
struct Input {
    // Only moves forward; posted messages are stamped with it.
    std::uint64_t lastTime = 0;
    std::uint8_t mods = 0;
    Press lastPress; // the one a second press may make a double-click of
} input;

// The window whose cells hold (row, column): the topmost child of the topmost window.
HWND childAt(HWND hwnd, const CellRect& clip, int row, int column) {
    Window& w = get(hwnd);
    // Children show only inside the client area, so a cell on this window's frame, caption or
    // scroll bar belongs to the window itself.
    CellRect client = intersect(clip, cellsOf(clientScreenRect(w)));
    for (auto it = w.children.rbegin(); it != w.children.rend(); ++it) {
        Window* child = find(*it);
        if (!child || !(child->style & WS_VISIBLE))
            continue;
        // The clip shrinks at each level, so a grandchild cannot be hit where its ancestors cut it
        // off.
        CellRect area = intersect(client, cellsOf(windowScreenRect(*child)));
        if (area.contains(row, column))
            return childAt(*it, area, row, column);
    }
    return hwnd;
}

HWND windowAt(int row, int column) {
    const std::vector<HWND>& tops = zOrder();
    // The last window in the order is the topmost, so the search runs backwards and the first hit
    // wins.
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
        Window* w = find(*it);
        if (!w || !isShown(*w))
            continue;
        CellRect area = cellsOf(windowScreenRect(*w));
        if (area.contains(row, column))
            return childAt(*it, area, row, column);
    }
    return nullptr;
}

// A child counts as disabled when any window above it is, up to and including its top-level
// window. Owners are not looked at.
bool enabledWithParents(HWND hwnd) {
    for (Window* w = find(hwnd); w; w = isChild(*w) ? find(w->parent) : nullptr)
        if (w->style & WS_DISABLED)
            return false;
    return true;
}

LPARAM clientPoint(HWND hwnd, int row, int column) {
    // A cell stands for the pixel at its centre.
    POINT p{column * kCellWidth + kCellWidth / 2, row * kCellHeight + kCellHeight / 2};
    ScreenToClient(hwnd, &p);
    // With the mouse captured the point can lie left of or above the client area. The halves of
    // the LPARAM then hold negative 16-bit values, and a reader has to take them as short, as the
    // list box does.
    return MAKELPARAM(p.x, p.y);
}

void postTo(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    post(MSG{hwnd, message, wParam, lParam, DWORD(input.lastTime), {}});
}

void translateKey(const drv::InputEvent& event) {
    // Without a focus the active window gets the key; with neither, the key is dropped.
    HWND target = GetFocus() ? GetFocus() : GetActiveWindow();
    if (!target)
        return;
    bool alt = event.mods & drv::ModAlt;
    // F10 and Alt alone belong to the menu, as keys with Alt do.
    bool system = alt || event.key == VK_F10 || event.key == VK_MENU;
    // The low word is the repeat count, one here. F10 without Alt is a system key too, but does
    // not carry the Alt bit.
    LPARAM lParam = 1 | (alt ? KF_ALTDOWN_LPARAM : 0);
    postTo(target, system ? WM_SYSKEYDOWN : WM_KEYDOWN, event.key, lParam);
}

void translateChar(const drv::InputEvent& event) {
    HWND target = GetFocus() ? GetFocus() : GetActiveWindow();
    if (!target)
        return;
    bool alt = event.mods & drv::ModAlt;
    postTo(target, alt ? WM_SYSCHAR : WM_CHAR, WPARAM(event.ch), 1);
}

void translateMouse(const drv::InputEvent& event) {
    using M = drv::InputEvent::Mouse;
    // A window that captured the mouse gets the event wherever it happens, with no test for being
    // enabled or for the non-client area.
    HWND target = GetCapture();
    if (!target) {
        target = windowAt(event.row, event.column);
        // The mouse over a disabled window is swallowed, not passed to a window beneath it.
        if (!target || !enabledWithParents(target))
            return;
    }
    Window& w = get(target);
    bool press = event.mouse == M::LeftDown || event.mouse == M::RightDown;
    // A press of either button brings the top-level window to the front and activates it before
    // the button message is posted.
    if (press && !isChild(get(topLevelOf(target))) && topLevelOf(target) != GetActiveWindow()) {
        raise(topLevelOf(target));
        activateWindow(topLevelOf(target));
    }
    if (!GetCapture()) {
        int hit = hitTest(w, event.row, event.column);
        if (hit != HTCLIENT) {
            // Outside the client area only a left press is reported, in screen pixels of the
            // cell's corner: column 5, row 1 gives (40, 16). Other events there are dropped.
            if (event.mouse == M::LeftDown)
                postTo(target, WM_NCLBUTTONDOWN, WPARAM(hit),
                       MAKELPARAM(event.column * kCellWidth, event.row * kCellHeight));
            return;
        }
    }
    LPARAM point = clientPoint(target, event.row, event.column);
    switch (event.mouse) {
    case M::LeftDown: {
        // Both presses must hit the same window and cell. The times are unsigned, so an event
        // stamped earlier than the last press gives a huge difference and is no double-click.
        bool isDouble = input.lastPress.valid && input.lastPress.hwnd == target &&
                        input.lastPress.row == event.row &&
                        input.lastPress.column == event.column &&
                        event.time - input.lastPress.time <= kDoubleClickMs;
        if (isDouble && (w.classStyle & CS_DBLCLKS)) {
            // The pair is used up, so a third quick press starts a new one: presses at 0, 300 and
            // 600 ms give down, double-click, down.
            input.lastPress.valid = false;
            postTo(target, WM_LBUTTONDBLCLK, 0, point);
        } else {
            // A class without CS_DBLCLKS gets the second press as a plain one. It is stored as not
            // valid, so here too the third press cannot pair with it.
            input.lastPress = {target, event.row, event.column, event.time, !isDouble};
            postTo(target, WM_LBUTTONDOWN, 0, point);
        }
        break;
    }
    case M::LeftUp:
        postTo(target, WM_LBUTTONUP, 0, point);
        break;
    case M::RightDown:
        postTo(target, WM_RBUTTONDOWN, 0, point);
        break;
    case M::RightUp:
        postTo(target, WM_RBUTTONUP, 0, point);
        break;
    case M::Move:
        postTo(target, WM_MOUSEMOVE, 0, point);
        break;
    }
}

void followResize() {
    RECT screen = screenRect();
    // A copy, because MoveWindow can run window procedures that change the order during the loop.
    std::vector<HWND> tops = zOrder();
    for (HWND top : tops) {
        Window* w = find(top);
        if (!w)
            continue;
        w->nonClientDirty = true;
        invalidateAll(*w, true);
        if (w->fillsScreen) {
            MoveWindow(top, 0, 0, screen.right, screen.bottom, TRUE);
            // The window is looked up again since it may have been destroyed during the move. The
            // flag is set once more so that the next resize still finds it.
            if ((w = find(top)))
                w->fillsScreen = true;
        }
    }
}

} // namespace

void translateInput(const drv::InputEvent& event) {
    using K = drv::InputEvent::Kind;
    // An event with an older time does not turn the clock back.
    input.lastTime = std::max(input.lastTime, event.time);
    // Timers learn the new time before the event's own messages are posted. A Refresh event does
    // nothing beyond this step.
    timersAt(input.lastTime);
    switch (event.kind) {
    case K::Key:
        input.mods = event.mods;
        translateKey(event);
        break;
    case K::Char:
        input.mods = event.mods;
        translateChar(event);
        break;
    case K::Mouse:
        input.mods = event.mods;
        translateMouse(event);
        break;
    case K::Resize:
        followResize();
        break;
    case K::Ended:
        markHangUp();
        break;
    case K::Refresh:
        break;
    }
}

std::uint64_t inputTime() {
    return input.lastTime;
}

// The modifiers of the last key, character or mouse event; other kinds of event leave them as they
// were.
std::uint8_t keyModifiers() {
    return input.mods;
}

void resetInput() {
    input = Input{};
}

} // namespace win::detail
