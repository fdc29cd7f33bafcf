// Dialog boxes: templates registered as C++ data, modal ones run in a nested message loop
// with their owner disabled, modeless ones living beside the main window, and the dialog
// manager's keys (Tab and Shift+Tab among tab stops, Enter, Esc, mnemonics).

#include "win/detail/dialogs.h"

#include "dosfs/names.h"
#include "win/controls.h"
#include "win/detail/cells.h"
#include "win/detail/controls.h"
#include "win/detail/current_driver.h"
#include "win/detail/messages.h"
#include "win/detail/mnemonics.h"
#include "win/detail/reset.h"
#include "win/detail/resources.h"
#include "win/gdi.h"

#include <algorithm>
#include <deque>
#include <string>

namespace win::detail {
namespace {

// The registered templates; a new set is what a fresh process starts with.
struct Templates {
    ResourceTable<DialogTemplate> dialogs;
    // Their texts, kept here so that a template may be built from texts that do not live
    // as long as the program.
    std::deque<std::string> texts;
} templates;

LPCSTR keep(LPCSTR text) {
    if (!text)
        return nullptr;
    return templates.texts.emplace_back(text).c_str();
}

constexpr int kUnitX = 2, kUnitY = 2; // pixels in a dialog unit

bool isClass(HWND hwnd, std::string_view name) {
    Window* w = find(hwnd);
    return w && dos::equalFolded(w->className, name);
}

bool isPushButton(HWND hwnd) {
    return isClass(hwnd, "button");
}

bool canFocus(HWND hwnd) {
    Window* w = find(hwnd);
    return w && isShown(*w) && !(w->style & WS_DISABLED);
}

int defaultId(HWND dialog) {
    Window* w = find(dialog);
    if (!w)
        return IDOK;
    for (HWND child : w->children)
        if (Window* c = find(child); c && isPushButton(child) && (c->style & BS_DEFPUSHBUTTON))
            return c->id;
    return IDOK;
}

void press(HWND dialog, int id) {
    HWND button = GetDlgItem(dialog, id);
    if (button && !IsWindowEnabled(button))
        return;
    SendMessage(dialog, WM_COMMAND, WPARAM(id),
                MAKELPARAM(WORD(reinterpret_cast<std::uintptr_t>(button)), BN_CLICKED));
}

// The next control after `from` in creation order (before it, with `previous`), wrapping
// round, that may take the focus; with `tabStopsOnly`, the next tab stop.
HWND nextControl(HWND dialog, HWND from, bool previous, bool tabStopsOnly) {
    Window* w = find(dialog);
    if (!w || w->children.empty())
        return nullptr;
    const std::vector<HWND>& children = w->children;
    int n = int(children.size());
    auto at = std::find(children.begin(), children.end(), from);
    int start = at == children.end() ? (previous ? 0 : -1) : int(at - children.begin());
    for (int i = 1; i <= n; ++i) {
        int index = ((start + (previous ? -i : i)) % n + n) % n;
        HWND candidate = children[index];
        if (canFocus(candidate) && (!tabStopsOnly || (get(candidate).style & WS_TABSTOP)))
            return candidate;
    }
    return nullptr;
}

bool onMnemonic(HWND dialog, char32_t letter) {
    Window* w = find(dialog);
    if (!w)
        return false;
    std::vector<HWND> children = w->children;
    for (HWND child : children) {
        Window* c = find(child);
        if (!c || !canFocus(child) || mnemonicOf(c->text) != letter)
            continue;
        if (isClass(child, "static")) {
            if (HWND next = nextControl(dialog, child, false, false))
                focusControl(next);
        } else if (isPushButton(child)) {
            focusControl(child);
            press(dialog, c->id);
        } else {
            focusControl(child);
        }
        return true;
    }
    return false;
}

void restoreFocus(HWND dialog) {
    Window* w = find(dialog);
    if (!w || (GetFocus() && isChildOf(GetFocus(), dialog)))
        return;
    HWND target = find(w->lastFocus) && canFocus(w->lastFocus)
                      ? w->lastFocus
                      : nextControl(dialog, nullptr, false, true);
    if (target)
        focusControl(target);
}

} // namespace

bool isDialogWindow(const Window& w) {
    return dos::equalFolded(w.className, kDialogClass);
}

void focusControl(HWND control) {
    SetFocus(control);
    if (isClass(control, "edit"))
        SendMessage(control, EM_SETSEL, 0, MAKELPARAM(0, 0x7FFF));
    if (Window* w = find(control); w && isChild(*w))
        if (Window* dialog = find(w->parent))
            dialog->lastFocus = control;
}

HWND createDialog(const DialogTemplate& t, HWND owner, DLGPROC proc, LPARAM param,
                  const POINT* screenPosition) {
    HWND ownerTop = topLevelOf(owner);
    POINT origin{0, 0};
    if (ownerTop)
        ClientToScreen(ownerTop, &origin);
    int width = t.cx * kUnitX + 2 * kCellWidth;
    int height = t.cy * kUnitY + 2 * kCellHeight; // the caption and the foot of the frame
    POINT at =
        screenPosition ? *screenPosition : POINT{origin.x + t.x * kUnitX, origin.y + t.y * kUnitY};
    // A dialog is kept on the screen, whatever its template says.
    RECT screen = screenRect();
    at.x = std::max(0, std::min(at.x, screen.right - width));
    at.y = std::max(0, std::min(at.y, screen.bottom - height));
    DWORD style = (t.style & ~(WS_CHILD | WS_VISIBLE)) | WS_POPUP | WS_CAPTION;
    HWND dialog = CreateWindow(kDialogClass, t.caption ? t.caption : "", style, at.x, at.y, width,
                               height, ownerTop, nullptr, nullptr, nullptr);
    if (!dialog)
        return nullptr;
    get(dialog).dialogProc = proc;
    for (const DialogItemTemplate& item : t.items) {
        HWND control = CreateWindow(
            item.className, item.text ? item.text : "", item.style | WS_CHILD | WS_VISIBLE,
            item.x * kUnitX, item.y * kUnitY, item.cx * kUnitX, item.cy * kUnitY, dialog,
            reinterpret_cast<HMENU>(std::intptr_t(item.id)), nullptr, nullptr);
        if (!control) {
            DestroyWindow(dialog);
            return nullptr;
        }
    }
    HWND first = nextControl(dialog, nullptr, false, true);
    BOOL setFocus =
        proc ? proc(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param) : TRUE;
    // TRUE asks the dialog manager to put the focus on the first tab stop; FALSE means the
    // procedure placed it itself.
    if (find(dialog) && setFocus && first && find(first))
        focusControl(first);
    if (find(dialog) && (t.style & WS_VISIBLE))
        ShowWindow(dialog, SW_SHOW);
    return find(dialog) ? dialog : nullptr;
}

int runModal(HWND dialog, HWND owner) {
    HWND ownerTop = topLevelOf(owner);
    bool ownerWasEnabled = ownerTop && IsWindowEnabled(ownerTop);
    if (ownerTop)
        EnableWindow(ownerTop, FALSE);
    ShowWindow(dialog, SW_SHOW);
    if (Window* w = find(dialog))
        restoreFocus(w->handle);
    MSG msg;
    while (find(dialog) && !get(dialog).dialogEnded) {
        if (!GetMessage(&msg, nullptr, 0, 0)) {
            // The quit belongs to the outer loop; it gets it once this one has ended.
            PostQuitMessage(int(msg.wParam));
            break;
        }
        if (!IsDialogMessage(dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    // The slot of a destroyed window keeps its last state until the handle is used again.
    // A dialog that went without EndDialog (destroyed, or the terminal hung up) answers 0,
    // which dialog procedures use for Cancel.
    int result = get(dialog).dialogEnded ? get(dialog).dialogResult : 0;
    if (ownerTop && ownerWasEnabled && find(ownerTop))
        EnableWindow(ownerTop, TRUE);
    DestroyWindow(dialog);
    // A dialog that destroyed itself went while its owner was still disabled, so nothing
    // took over from it then.
    if (ownerTop && find(ownerTop) && IsWindowEnabled(ownerTop) && !GetFocus())
        SetFocus(ownerTop);
    return result;
}

void resetDialogs() {
    templates = Templates{};
}

} // namespace win::detail

using namespace win::detail;

void RegisterDialogResource(LPCSTR name, DialogTemplate dialog) {
    dialog.caption = keep(dialog.caption);
    dialog.fontName = keep(dialog.fontName);
    for (DialogItemTemplate& item : dialog.items) {
        item.className = keep(item.className);
        item.text = keep(item.text);
    }
    templates.dialogs.add(name, std::move(dialog));
}

int DialogBox(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc) {
    return DialogBoxParam(instance, templateName, owner, proc, 0);
}

int DialogBoxParam(HINSTANCE, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param) {
    if (hangingUp())
        return 0;
    const DialogTemplate* t = templates.dialogs.find(templateName);
    if (!t)
        return -1;
    HWND dialog = createDialog(*t, owner, proc, param, nullptr);
    return dialog ? runModal(dialog, owner) : -1;
}

HWND CreateDialog(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc) {
    return CreateDialogParam(instance, templateName, owner, proc, 0);
}

HWND CreateDialogParam(HINSTANCE, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param) {
    const DialogTemplate* t = hangingUp() ? nullptr : templates.dialogs.find(templateName);
    return t ? createDialog(*t, owner, proc, param, nullptr) : nullptr;
}

void EndDialog(HWND dialog, int result) {
    if (Window* w = find(dialog); w && isDialogWindow(*w)) {
        w->dialogEnded = true;
        w->dialogResult = result;
    }
}

BOOL IsDialogMessage(HWND dialog, LPMSG msg) {
    if (!find(dialog) || !msg || (msg->hwnd != dialog && !isChildOf(msg->hwnd, dialog)))
        return FALSE;
    HWND focus = GetFocus();
    switch (msg->message) {
    case WM_KEYDOWN:
        switch (msg->wParam) {
        case VK_TAB:
            if (HWND next = nextControl(dialog, focus, GetKeyState(VK_SHIFT) < 0, true))
                focusControl(next);
            return TRUE;
        case VK_RETURN:
            press(dialog, isPushButton(focus) && isChildOf(focus, dialog) ? GetDlgCtrlID(focus)
                                                                          : defaultId(dialog));
            return TRUE;
        case VK_ESCAPE:
            press(dialog, IDCANCEL);
            return TRUE;
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN:
            // Among push buttons the arrows move the focus, as along a row of Yes and No.
            if (isPushButton(focus) && isChildOf(focus, dialog)) {
                bool back = msg->wParam == VK_LEFT || msg->wParam == VK_UP;
                HWND next = focus;
                do
                    next = nextControl(dialog, next, back, false);
                while (next && next != focus && !isPushButton(next));
                if (next)
                    focusControl(next);
                return TRUE;
            }
            break;
        default: {
            // A letter key that comes as a key alone (a script's "key Y") is the same
            // mnemonic as the letter typed, where the focus takes no text.
            WPARAM key = msg->wParam;
            bool letterOrDigit = (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9');
            if (letterOrDigit && GetKeyState(VK_CONTROL) >= 0 && GetKeyState(VK_MENU) >= 0 &&
                isPushButton(focus) &&
                onMnemonic(dialog,
                           mnemonicKey(char32_t(key >= 'A' && key <= 'Z' ? key + 32 : key))))
                return TRUE;
            break;
        }
        }
        break;
    case WM_CHAR:
        if (msg->wParam == '\r' || msg->wParam == 27 || msg->wParam == '\t')
            return TRUE;
        // Where the focus takes no text, a letter alone is a mnemonic.
        if (isPushButton(focus) && msg->wParam != ' ' &&
            onMnemonic(dialog, mnemonicKey(char32_t(msg->wParam))))
            return TRUE;
        break;
    case WM_SYSCHAR:
        if (onMnemonic(dialog, mnemonicKey(char32_t(msg->wParam))))
            return TRUE;
        break;
    }
    TranslateMessage(msg);
    DispatchMessage(msg);
    return TRUE;
}

LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = find(dialog);
    if (!w)
        return 0;
    switch (message) {
    case WM_CLOSE:
        press(dialog, IDCANCEL);
        return 0;
    case WM_ACTIVATE:
        if (wParam)
            restoreFocus(dialog);
        else if (GetFocus() && isChildOf(GetFocus(), dialog))
            w->lastFocus = GetFocus();
        w->nonClientDirty = true;
        return 0;
    case WM_SETFOCUS:
        restoreFocus(dialog);
        return 0;
    case DM_GETDEFID:
        return MAKELONG(defaultId(dialog), DC_HASDEFID);
    case DM_SETDEFID:
        for (HWND child : w->children)
            if (Window* c = find(child); c && isPushButton(child)) {
                c->style = c->id == int(wParam) ? (c->style | BS_DEFPUSHBUTTON)
                                                : (c->style & ~DWORD(BS_DEFPUSHBUTTON));
                InvalidateRect(child, nullptr, TRUE);
            }
        return TRUE;
    }
    return DefWindowProc(dialog, message, wParam, lParam);
}

LRESULT CALLBACK win::detail::dialogWindowProc(HWND hwnd, UINT message, WPARAM wParam,
                                               LPARAM lParam) {
    Window& w = get(hwnd);
    if (DLGPROC proc = w.dialogProc) {
        BOOL handled = proc(hwnd, message, wParam, lParam);
        if (handled || !find(hwnd))
            return handled;
    }
    return DefDlgProc(hwnd, message, wParam, lParam);
}

HWND GetDlgItem(HWND dialog, int id) {
    Window* w = find(dialog);
    if (!w)
        return nullptr;
    for (HWND child : w->children)
        if (Window* c = find(child); c && c->id == id)
            return child;
    return nullptr;
}

UINT GetDlgItemText(HWND dialog, int id, LPSTR buffer, int size) {
    HWND item = GetDlgItem(dialog, id);
    if (!item) {
        if (buffer && size > 0)
            buffer[0] = '\0';
        return 0;
    }
    return UINT(GetWindowText(item, buffer, size));
}

void SetDlgItemText(HWND dialog, int id, LPCSTR text) {
    if (HWND item = GetDlgItem(dialog, id))
        SetWindowText(item, text);
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND item = GetDlgItem(dialog, id);
    return item ? SendMessage(item, message, wParam, lParam) : 0;
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
    return nextControl(dialog, control, previous, true);
}
