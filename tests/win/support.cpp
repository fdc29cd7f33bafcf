/*
 * Gives the window tests a parent window that logs notifications, a message loop and a way to join
 * screen rows. RecorderProc fills one list shared by all recorder windows, and tests read it
 * through recorded().
 */
#include "support.h"

#include <ostream>

namespace {

std::vector<Notification> notifications;

LRESULT CALLBACK RecorderProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND) {
        // The notification code comes from the high word of lParam, as in 16-bit Windows; Win32
        // has it in wParam.
        notifications.push_back({int(LOWORD(wParam)), int(short(HIWORD(lParam)))});
        return 0;
    }
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

} // namespace

std::ostream& operator<<(std::ostream& out, const Notification& n) {
    return out << "{" << n.id << ", " << n.code << "}";
}

HWND createRecorder(DWORD style) {
    // Each new recorder starts the shared list afresh.
    notifications.clear();
    WNDCLASS wc{};
    wc.lpfnWndProc = RecorderProc;
    wc.lpszClassName = "Recorder";
    RegisterClass(&wc);
    return CreateWindow("Recorder", "Recorder", style, 0, 0, 640, 400, nullptr, nullptr, nullptr,
                        nullptr);
}

std::vector<Notification>& recorded() {
    return notifications;
}

int messageLoop(HWND window, HACCEL accelerators) {
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0)) {
        // A keystroke turned into a command must not be dispatched as a key too.
        if (accelerators && TranslateAccelerator(window, accelerators, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return int(msg.wParam);
}

std::string joinRows(const std::vector<std::string>& rows, int first, int count) {
    std::string out;
    // Stops early when the rows run out.
    for (int i = first; i < first + count && i < int(rows.size()); ++i)
        out += rows[size_t(i)] + "\n";
    return out;
}
