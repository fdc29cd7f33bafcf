// The message queue and loop: SendMessage, PostMessage, GetMessage, PeekMessage,
// TranslateMessage and DispatchMessage. Posted messages come first, then input (one event
// is turned into messages only when the queue is empty, so the key state follows the
// message being handled), then WM_PAINT for a window with an invalid area.

#include "win/detail/messages.h"

#include "win/detail/current_driver.h"
#include "win/detail/geometry.h"
#include "win/detail/input.h"
#include "win/detail/reset.h"
#include "win/detail/screen.h"
#include "win/gdi.h"

#include <algorithm>
#include <deque>
#include <optional>

namespace win::detail {
namespace {

// A new one is what a fresh process starts with.
struct Timer {
    HWND hwnd;
    UINT id, elapse;
    std::uint64_t due;
};

struct Queue {
    std::deque<MSG> posted;
    std::vector<Timer> timers;
    bool quitPending = false;
    int quitCode = 0;
    bool hangUp = false; // the input has ended
} queue;

// The first shown window, parents before children, that waits for WM_PAINT.
HWND findInvalid(HWND hwnd) {
    Window* w = find(hwnd);
    if (!w || !(w->style & WS_VISIBLE))
        return nullptr;
    syncArea(*w);
    if (w->invalid)
        return hwnd;
    std::vector<HWND> children = w->children;
    for (HWND child : children)
        if (HWND found = findInvalid(child))
            return found;
    return nullptr;
}

bool paintPending(MSG& msg) {
    std::vector<HWND> tops = zOrder();
    for (HWND top : tops)
        if (HWND hwnd = findInvalid(top)) {
            msg = MSG{hwnd, WM_PAINT, 0, 0, DWORD(inputTime()), {}};
            return true;
        }
    return false;
}

// The driver is asked to give an event when the first timer is due, input or not.
void wakeForTimers() {
    std::optional<std::uint64_t> first;
    for (const Timer& timer : queue.timers)
        if (find(timer.hwnd) && (!first || timer.due < *first))
            first = timer.due;
    driver().wakeAt(first);
}

// The next message, waiting for input when `wait` is set; false when there is none.
bool takeMessage(MSG& msg, bool remove, bool wait) {
    for (;;) {
        if (!queue.posted.empty()) {
            msg = queue.posted.front();
            if (remove)
                queue.posted.pop_front();
            return true;
        }
        if (queue.quitPending) {
            msg = MSG{nullptr, WM_QUIT, WPARAM(queue.quitCode), 0, DWORD(inputTime()), {}};
            if (remove)
                queue.quitPending = false;
            return true;
        }
        drv::InputEvent event;
        if (!queue.hangUp && hasDriver() && driver().pollEvent(event)) {
            translateInput(event);
            continue;
        }
        if (paintPending(msg))
            return true;
        if (queue.hangUp) {
            // Once the input has ended, an empty queue is the end of the program: every
            // message loop, nested ones too, sees WM_QUIT.
            msg = MSG{nullptr, WM_QUIT, 0, 0, DWORD(inputTime()), {}};
            return true;
        }
        present();
        if (!wait || !hasDriver())
            return false;
        wakeForTimers();
        translateInput(driver().waitEvent());
    }
}

} // namespace

void post(const MSG& msg) {
    queue.posted.push_back(msg);
}

bool nextModalInput(drv::InputEvent& event) {
    for (;;) {
        MSG msg;
        while (!queue.posted.empty() || paintPending(msg)) {
            if (!queue.posted.empty()) {
                msg = queue.posted.front();
                queue.posted.pop_front();
            }
            DispatchMessage(&msg);
        }
        present();
        if (queue.hangUp || !hasDriver())
            return false;
        wakeForTimers();
        event = driver().waitEvent();
        if (event.kind == drv::InputEvent::Kind::Resize ||
            event.kind == drv::InputEvent::Kind::Ended ||
            event.kind == drv::InputEvent::Kind::Refresh) {
            translateInput(event);
            if (queue.hangUp)
                return false;
            continue;
        }
        return true;
    }
}

void markHangUp() {
    if (queue.hangUp)
        return;
    queue.hangUp = true;
    std::vector<HWND> tops = zOrder();
    for (auto it = tops.rbegin(); it != tops.rend(); ++it)
        DestroyWindow(*it);
}

bool hangingUp() {
    return queue.hangUp;
}

void resetMessages() {
    queue = Queue{};
}

void timersAt(std::uint64_t now) {
    for (Timer& timer : queue.timers) {
        if (now < timer.due)
            continue;
        timer.due = now + timer.elapse;
        // One WM_TIMER waits at a time, as a slow window would otherwise drown in them.
        bool waiting = std::any_of(queue.posted.begin(), queue.posted.end(), [&](const MSG& m) {
            return m.message == WM_TIMER && m.hwnd == timer.hwnd && m.wParam == timer.id;
        });
        if (!waiting)
            post(MSG{timer.hwnd, WM_TIMER, timer.id, 0, DWORD(now), {}});
    }
}

} // namespace win::detail

using namespace win::detail;

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = find(hwnd);
    if (!w || !w->proc)
        return 0;
    WNDPROC proc = w->proc;
    return proc(hwnd, message, wParam, lParam);
}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (hwnd && !find(hwnd))
        return FALSE;
    post(MSG{hwnd, message, wParam, lParam, DWORD(inputTime()), {}});
    return TRUE;
}

void PostQuitMessage(int exitCode) {
    queue.quitPending = true;
    queue.quitCode = exitCode;
}

BOOL GetMessage(LPMSG msg, HWND, UINT, UINT) {
    MSG m{};
    if (!takeMessage(m, true, true))
        m = MSG{nullptr, WM_QUIT, 0, 0, DWORD(inputTime()), {}};
    if (msg)
        *msg = m;
    return m.message != WM_QUIT;
}

BOOL PeekMessage(LPMSG msg, HWND, UINT, UINT, UINT remove) {
    MSG m{};
    if (!takeMessage(m, remove & PM_REMOVE, false))
        return FALSE;
    if (msg)
        *msg = m;
    return TRUE;
}

BOOL TranslateMessage(const MSG* msg) {
    if (!msg)
        return FALSE;
    if (msg->message == WM_KEYDOWN) {
        int ch = 0;
        switch (msg->wParam) {
        case VK_RETURN:
            ch = '\r';
            break;
        case VK_ESCAPE:
            ch = 27;
            break;
        case VK_TAB:
            ch = '\t';
            break;
        case VK_BACK:
            ch = '\b';
            break;
        }
        if (ch) {
            PostMessage(msg->hwnd, WM_CHAR, WPARAM(ch), msg->lParam);
            return TRUE;
        }
    } else if (msg->message == WM_SYSKEYDOWN) {
        WPARAM key = msg->wParam;
        if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) {
            WPARAM ch = key >= 'A' && key <= 'Z' ? key + ('a' - 'A') : key;
            PostMessage(msg->hwnd, WM_SYSCHAR, ch, msg->lParam);
            return TRUE;
        }
    }
    return FALSE;
}

LRESULT DispatchMessage(const MSG* msg) {
    if (!msg || !msg->hwnd)
        return 0;
    LRESULT result = SendMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
    // A window that leaves WM_PAINT without painting would be asked again at once, for
    // ever; it is taken as painted.
    if (msg->message == WM_PAINT)
        if (Window* w = find(msg->hwnd))
            w->invalid = w->erase = false;
    return result;
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return proc && find(hwnd) ? proc(hwnd, message, wParam, lParam) : 0;
}

int GetKeyState(int virtualKey) {
    std::uint8_t mods = keyModifiers();
    bool down = (virtualKey == VK_SHIFT && (mods & drv::ModShift)) ||
                (virtualKey == VK_CONTROL && (mods & drv::ModCtrl)) ||
                (virtualKey == VK_MENU && (mods & drv::ModAlt));
    return down ? -128 : 0;
}

UINT SetTimer(HWND hwnd, UINT id, UINT elapse, void*) {
    if (!find(hwnd) || elapse == 0)
        return 0;
    KillTimer(hwnd, id);
    queue.timers.push_back({hwnd, id, elapse, inputTime() + elapse});
    return id;
}

BOOL KillTimer(HWND hwnd, UINT id) {
    return std::erase_if(queue.timers,
                         [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; }) > 0;
}

BOOL IsHangingUp() {
    return hangingUp();
}

void MessageBeep(UINT) {}
