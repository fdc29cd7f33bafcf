// The keyboard focus, the mouse capture and the one caret of the system.

#include "win/detail/focus.h"

#include "win/detail/cells.h"
#include "win/detail/geometry.h"
#include "win/detail/reset.h"

namespace win::detail {
namespace {

HWND focus = nullptr;
HWND capture = nullptr;

struct Caret {
    HWND owner = nullptr;
    int x = 0, y = 0;
    int hidden = 1; // created hidden; each ShowCaret undoes one HideCaret
} caret;

} // namespace

void forgetFocus(HWND hwnd) {
    if (focus == hwnd)
        focus = nullptr;
    if (capture == hwnd)
        capture = nullptr;
    if (caret.owner == hwnd)
        caret = Caret{};
}

bool caretCell(int& row, int& column) {
    Window* w = find(caret.owner);
    if (!w || caret.hidden > 0 || caret.owner != focus || !isShown(*w))
        return false;
    RECT client = clientScreenRect(*w);
    int x = client.left + caret.x, y = client.top + caret.y;
    column = cellColumn(x);
    row = cellRow(y);
    // The caret shows only on a cell of its window that no parent clips away.
    CellRect visible = cellsOf(client);
    for (Window* p = isChild(*w) ? find(w->parent) : nullptr; p;
         p = isChild(*p) ? find(p->parent) : nullptr)
        visible = intersect(visible, cellsOf(clientScreenRect(*p)));
    return visible.contains(row, column);
}

void resetFocus() {
    focus = capture = nullptr;
    caret = Caret{};
}

} // namespace win::detail

using namespace win::detail;

HWND SetFocus(HWND hwnd) {
    HWND old = find(focus) ? focus : nullptr;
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
            if (focus == hwnd)
                return old;
            old = find(focus) ? focus : nullptr;
        }
    }
    focus = hwnd;
    if (old)
        SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    if (hwnd && focus == hwnd)
        SendMessage(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
}

HWND GetFocus() {
    return find(focus) ? focus : nullptr;
}

HWND SetCapture(HWND hwnd) {
    HWND old = GetCapture();
    capture = find(hwnd) ? hwnd : nullptr;
    return old;
}

void ReleaseCapture() {
    capture = nullptr;
}

HWND GetCapture() {
    return find(capture) ? capture : nullptr;
}

BOOL CreateCaret(HWND hwnd, HGDIOBJ, int, int) {
    if (!find(hwnd))
        return FALSE;
    caret = Caret{hwnd, 0, 0, 1};
    return TRUE;
}

BOOL DestroyCaret() {
    caret = Caret{};
    return TRUE;
}

BOOL SetCaretPos(int x, int y) {
    if (!find(caret.owner))
        return FALSE;
    caret.x = x;
    caret.y = y;
    return TRUE;
}

BOOL ShowCaret(HWND hwnd) {
    if (!find(caret.owner) || (hwnd && hwnd != caret.owner))
        return FALSE;
    if (caret.hidden > 0)
        --caret.hidden;
    return TRUE;
}

BOOL HideCaret(HWND hwnd) {
    if (!find(caret.owner) || (hwnd && hwnd != caret.owner))
        return FALSE;
    ++caret.hidden;
    return TRUE;
}
