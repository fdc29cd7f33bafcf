// The keyboard focus, the mouse capture and the one caret of the system.

#include "win/detail/focus.h"

#include "win/detail/cells.h"
#include "win/detail/geometry.h"
#include "win/detail/reset.h"

namespace win::detail {
namespace {

// The position is in client pixels of the owner; caretCell adds the window's place on the screen
// and turns the sum into a cell.
struct Caret {
    HWND owner = nullptr; // none: no caret
    int x = 0, y = 0;
    int hidden = 1; // created hidden; each ShowCaret undoes one HideCaret
};

// A new one is what a fresh process starts with.
struct Focus {
    HWND focus = nullptr;
    HWND capture = nullptr;
    Caret caret;
} state;

} // namespace

// Drops each reference to the window silently: no WM_KILLFOCUS is sent and no other window is
// given the focus.
void forgetFocus(HWND hwnd) {
    if (state.focus == hwnd)
        state.focus = nullptr;
    if (state.capture == hwnd)
        state.capture = nullptr;
    if (state.caret.owner == hwnd)
        state.caret = Caret{};
}

// The row and column are written before the clipping test, so they mean something only when the
// result is true.
bool caretCell(int& row, int& column) {
    Window* w = find(state.caret.owner);
    if (!w || state.caret.hidden > 0 || state.caret.owner != state.focus || !isShown(*w))
        return false;
    RECT client = clientScreenRect(*w);
    int x = client.left + state.caret.x, y = client.top + state.caret.y;
    column = cellColumn(x);
    row = cellRow(y);
    // The caret shows only on a cell of its window that no parent clips away.
    CellRect visible = cellsOf(client);
    // Climbs from parent to parent while the window at hand is a child, so the first window that
    // is not a child is the last to clip.
    for (Window* p = isChild(*w) ? find(w->parent) : nullptr; p;
         p = isChild(*p) ? find(p->parent) : nullptr)
        visible = intersect(visible, cellsOf(clientScreenRect(*p)));
    return visible.contains(row, column);
}

void resetFocus() {
    state = Focus{};
}

} // namespace win::detail

using namespace win::detail;

HWND SetFocus(HWND hwnd) {
    HWND old = find(state.focus) ? state.focus : nullptr;
    if (hwnd && !find(hwnd))
        return nullptr;
    if (hwnd == old)
        return old;
    if (hwnd) {
        HWND top = topLevelOf(hwnd);
        if (!IsWindowEnabled(top))
            return nullptr;
        if (top != GetActiveWindow()) {
            raise(top);
            activateWindow(top);
            // Activation may have put the focus where it belongs already.
            if (state.focus == hwnd)
                return old;
            // Activating the top-level window can move the focus, so the window due to get
            // WM_KILLFOCUS is looked up again.
            old = find(state.focus) ? state.focus : nullptr;
        }
    }
    // Set before either message goes out, so a handler that asks GetFocus already sees the new
    // window.
    state.focus = hwnd;
    if (old)
        SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    // The WM_KILLFOCUS handler may itself have moved the focus; telling this window that it has
    // the focus would then be untrue.
    if (hwnd && state.focus == hwnd)
        SendMessage(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
}

HWND GetFocus() {
    return find(state.focus) ? state.focus : nullptr;
}

HWND SetCapture(HWND hwnd) {
    HWND old = GetCapture();
    // A handle that names no window ends the capture, just as null does.
    state.capture = find(hwnd) ? hwnd : nullptr;
    return old;
}

void ReleaseCapture() {
    state.capture = nullptr;
}

HWND GetCapture() {
    return find(state.capture) ? state.capture : nullptr;
}

BOOL CreateCaret(HWND hwnd, HGDIOBJ, int, int) {
    if (!find(hwnd))
        return FALSE;
    // There is one caret for all windows, so a new one replaces whatever was there, its position
    // and hide count included.
    state.caret = Caret{};
    state.caret.owner = hwnd;
    return TRUE;
}

BOOL DestroyCaret() {
    state.caret = Caret{};
    return TRUE;
}

BOOL SetCaretPos(int x, int y) {
    if (!find(state.caret.owner))
        return FALSE;
    state.caret.x = x;
    state.caret.y = y;
    return TRUE;
}

BOOL ShowCaret(HWND hwnd) {
    if (!find(state.caret.owner) || (hwnd && hwnd != state.caret.owner))
        return FALSE;
    // The count stops at zero, so spare ShowCaret calls are not saved up: one HideCaret afterwards
    // still hides the caret, while two in a row need two ShowCaret calls.
    if (state.caret.hidden > 0)
        --state.caret.hidden;
    return TRUE;
}

BOOL HideCaret(HWND hwnd) {
    if (!find(state.caret.owner) || (hwnd && hwnd != state.caret.owner))
        return FALSE;
    ++state.caret.hidden;
    return TRUE;
}
