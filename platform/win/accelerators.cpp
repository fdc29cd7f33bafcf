// Accelerator tables: keys turned into commands before they are dispatched, whatever
// window has the focus.

#include "win/detail/input.h"
#include "win/detail/menus.h"
#include "win/detail/reset.h"
#include "win/detail/resources.h"
#include "win/detail/window_table.h"
#include "win/menu.h"

namespace win::detail {
namespace {

// All accelerator tables; a new one is what a fresh process starts with.
struct Accelerators {
    ResourceTable<std::vector<ACCEL>> resources;
    std::vector<std::vector<ACCEL>> loaded = std::vector<std::vector<ACCEL>>(1);
} accelerators;

bool matches(const ACCEL& entry, const MSG& msg) {
    std::uint8_t mods = keyModifiers();
    bool alt = (msg.lParam & KF_ALTDOWN_LPARAM) != 0;
    if (!(entry.fVirt & FVIRTKEY))
        return msg.message == WM_CHAR && msg.wParam == entry.key && !!(entry.fVirt & FALT) == alt;
    if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN)
        return false;
    return msg.wParam == entry.key && !!(entry.fVirt & FCONTROL) == !!(mods & drv::ModCtrl) &&
           !!(entry.fVirt & FSHIFT) == !!(mods & drv::ModShift) && !!(entry.fVirt & FALT) == alt;
}

} // namespace

void resetAccelerators() {
    accelerators = Accelerators{};
}

} // namespace win::detail

using namespace win::detail;

void RegisterAcceleratorResource(LPCSTR name, std::vector<ACCEL> table) {
    accelerators.resources.add(name, std::move(table));
}

HACCEL LoadAccelerators(HINSTANCE, LPCSTR name) {
    const std::vector<ACCEL>* table = accelerators.resources.find(name);
    if (!table)
        return nullptr;
    accelerators.loaded.push_back(*table);
    return reinterpret_cast<HACCEL>(accelerators.loaded.size() - 1);
}

int TranslateAccelerator(HWND hwnd, HACCEL haccel, LPMSG msg) {
    auto index = reinterpret_cast<std::uintptr_t>(haccel);
    if (!msg || !find(hwnd) || index == 0 || index >= accelerators.loaded.size())
        return 0;
    for (const ACCEL& entry : accelerators.loaded[index]) {
        if (!matches(entry, *msg))
            continue;
        // A command whose menu item is grayed is not sent, as the menu would refuse it.
        UINT state = GetMenuState(GetMenu(hwnd), entry.cmd, MF_BYCOMMAND);
        if (state != UINT(-1) && (state & (MF_GRAYED | MF_DISABLED)))
            return 1;
        SendMessage(hwnd, WM_COMMAND, entry.cmd, MAKELPARAM(0, 1));
        return 1;
    }
    return 0;
}
