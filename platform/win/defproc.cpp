// DefWindowProc: what a window does with the messages its procedure leaves alone.

#include "win/detail/cells.h"
#include "win/detail/geometry.h"
#include "win/detail/menus.h"
#include "win/detail/nonclient.h"
#include "win/detail/strings.h"
#include "win/detail/window_table.h"
#include "win/gdi.h"

namespace win::detail {
namespace {

// Works on the top-level window, so that a system key pressed in a child control still reaches the
// menus of its frame.
void onSysKeyDown(HWND hwnd, WPARAM key, LPARAM lParam) {
    HWND top = topLevelOf(hwnd);
    Window* w = find(top);
    if (!w)
        return;
    bool alt = lParam & KF_ALTDOWN_LPARAM;
    // Alt+F4 is posted, so the window is still there when this call returns; the SC_CLOSE then
    // comes back through WM_SYSCOMMAND, which sends WM_CLOSE.
    if (key == VK_F4 && alt)
        PostMessage(top, WM_SYSCOMMAND, SC_CLOSE, 0);
    else if (key == VK_SPACE && alt && (w->style & WS_SYSMENU))
        runMenu(top, 0, true, true);
    else if ((key == VK_F10 || key == VK_MENU) && w->menu)
        runMenu(top, 0, false, false);
}

void onSysChar(HWND hwnd, WPARAM ch) {
    HWND top = topLevelOf(hwnd);
    Window* w = find(top);
    if (!w || !w->menu)
        return;
    int item = menuBarItemByMnemonic(w->menu, char32_t(ch));
    // Item 0 is a real bar item; only -1 means that no mnemonic matched, which beeps.
    if (item >= 0)
        runMenu(top, item, true, false);
    else
        MessageBeep(0);
}

void onNonClientClick(HWND hwnd, WPARAM hit, LPARAM lParam) {
    Window* w = find(hwnd);
    if (!w)
        return;
    // The casts to short keep the sign: 0xFFF8 reads as -8 and gives column -1, while x = 20 gives
    // column 2.
    int column = short(LOWORD(lParam)) / kCellWidth, row = short(HIWORD(lParam)) / kCellHeight;
    switch (hit) {
    case HTSYSMENU:
        runMenu(hwnd, 0, true, true);
        break;
    case HTMENU:
        if (int item = menuBarItemAt(*w, column); item >= 0)
            runMenu(hwnd, item, true, false);
        break;
    case HTVSCROLL:
        trackScrollBar(hwnd, row);
        break;
    }
}

} // namespace
} // namespace win::detail

using namespace win::detail;

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = find(hwnd);
    if (!w)
        return 0;
    switch (message) {
    case WM_CLOSE:
        // A procedure that wants to keep its window open handles WM_CLOSE itself and does not pass
        // it on.
        DestroyWindow(hwnd);
        return 0;
    case WM_SETTEXT:
        w->text = lParam ? reinterpret_cast<const char*>(lParam) : "";
        // The frame is marked apart from the client area, which invalidateAll covers.
        w->nonClientDirty = true;
        invalidateAll(*w, true);
        return TRUE;
    case WM_GETTEXT:
        return copyText(w->text, reinterpret_cast<char*>(lParam), wParam);
    case WM_GETTEXTLENGTH:
        return LRESULT(w->text.size());
    case WM_PAINT: {
        // The pair draws nothing but validates the window; without it WM_PAINT would keep coming.
        PAINTSTRUCT paint;
        BeginPaint(hwnd, &paint);
        EndPaint(hwnd, &paint);
        return 0;
    }
    case WM_ACTIVATE:
        // Takes the focus only on activation, and leaves it alone when this window or a control
        // inside it already has it.
        if (wParam && !isChild(*w) && !(GetFocus() && topLevelOf(GetFocus()) == hwnd))
            SetFocus(hwnd);
        w->nonClientDirty = true;
        return 0;
    case WM_SETFONT:
        w->font = reinterpret_cast<HFONT>(wParam);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(w->font);
    case WM_SYSKEYDOWN:
        onSysKeyDown(hwnd, wParam, lParam);
        return 0;
    case WM_SYSCHAR:
        onSysChar(hwnd, wParam);
        return 0;
    case WM_SYSCOMMAND:
        // Sent to the top-level window's own procedure, which can thus refuse to close. SC_KEYMENU
        // acts as F10 pressed without Alt, so it opens the menu bar only where there is a menu.
        if (wParam == SC_CLOSE)
            SendMessage(topLevelOf(hwnd), WM_CLOSE, 0, 0);
        else if (wParam == SC_KEYMENU)
            onSysKeyDown(hwnd, VK_F10, 0);
        return 0;
    case WM_NCLBUTTONDOWN:
        onNonClientClick(hwnd, wParam, lParam);
        return 0;
    }
    return 0;
}
