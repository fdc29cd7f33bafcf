// Installing the driver, resetting the window system, and running WinMain on a driver.

#include "win/platform.h"

#include "win/detail/current_driver.h"
#include "win/detail/reset.h"
#include "win/windows.h"

#include <string>

namespace win {

// Ties a driver to the window system and runs a program on it: install, WinMain, detach, then
// reset all state.
void setDriver(drv::Driver* driver) {
    detail::installDriver(driver);
    detail::resetScreen();
}

void resetWindowSystem() {
    using namespace detail;
    resetMessages();
    resetClipboard();
    resetWindows();
    resetMenus();
    resetAccelerators();
    resetDialogs();
    resetFocus();
    resetInput();
    resetPainting();
    resetIcons();
    resetPrinters();
    resetMemory();
    resetScreen();
}

int runWinMain(drv::Driver& driver, WinMainProcedure winMain, int argc, char** argv) {
    std::string commandLine;
    // The program's own name is skipped. Arguments are not quoted, so "a b" and "c" arrive as "a b
    // c".
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            commandLine += ' ';
        commandLine += argv[i];
    }
    setDriver(&driver);
    int code = winMain(reinterpret_cast<HINSTANCE>(1), nullptr, commandLine.data(), SW_SHOWNORMAL);
    // Detached before the reset, so the teardown runs with no driver installed.
    setDriver(nullptr);
    resetWindowSystem();
    return code;
}

} // namespace win
