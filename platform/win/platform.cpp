// Installing the driver, resetting the window system, and running WinMain on a driver.

#include "win/platform.h"
#include "win/detail/printer.h"
#include "win/detail/resources.h"
#include "win/detail/state.h"
#include "win/windows.h"

#include "dosfs/names.h"

namespace win::detail {

std::string resourceKey(LPCSTR name) {
    if (IS_INTRESOURCE(name))
        return "#" + std::to_string(LOWORD(name));
    std::string key = name;
    for (char& c : key)
        c = dos::foldCase(c);
    return key;
}

} // namespace win::detail

namespace win {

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
    resetCaret();
    resetInput();
    resetPainting();
    resetPrinters();
    resetMemory();
    resetScreen();
}

int runWinMain(drv::Driver& driver, WinMainProcedure winMain, int argc, char** argv) {
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            commandLine += ' ';
        commandLine += argv[i];
    }
    setDriver(&driver);
    int code = winMain(reinterpret_cast<HINSTANCE>(1), nullptr, commandLine.data(), SW_SHOWNORMAL);
    setDriver(nullptr);
    resetWindowSystem();
    return code;
}

} // namespace win
