// The process's entry point for a program written against the window system: picks the
// driver from the environment, sets up the DOS view, and runs the program's WinMain.

#include "drivers/headless/scripted.h"
#include "win/platform.h"
#include "win/windows.h"

#include "dosfs/drives.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace drv {
// A terminal driver, when one is linked into the program, defines this. A terminal
// library must be linked whole (it is only reached through this weak reference).
std::unique_ptr<Driver> makeTerminalDriver() __attribute__((weak));
} // namespace drv

namespace win {

int runWinMain(int argc, char** argv) {
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            commandLine += ' ';
        commandLine += argv[i];
    }
    return WinMain(reinterpret_cast<HINSTANCE>(1), nullptr, commandLine.data(), SW_SHOWNORMAL);
}

} // namespace win

int main(int argc, char** argv) {
    std::string error;
    if (!dos::initialize(error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const char* chosen = std::getenv("QUILLMAR_DRIVER");
    if (chosen && std::strcmp(chosen, "headless") == 0)
        return drv::runScripted(argv[0], [&](drv::Driver& driver) {
            win::setDriver(&driver);
            int code = win::runWinMain(argc, argv);
            win::setDriver(nullptr);
            win::resetWindowSystem();
            return code;
        });
    if (chosen && *chosen && std::strcmp(chosen, "terminal") != 0) {
        std::fprintf(stderr, "%s: unknown QUILLMAR_DRIVER \"%s\" (use headless or terminal)\n",
                     argv[0], chosen);
        return 2;
    }
    if (!drv::makeTerminalDriver) {
        std::fprintf(stderr,
                     "%s: this build has no terminal driver; set QUILLMAR_DRIVER=headless with "
                     "QUILLMAR_INPUT and QUILLMAR_SCREEN to run it scripted\n",
                     argv[0]);
        return 2;
    }
    std::unique_ptr<drv::Driver> terminal = drv::makeTerminalDriver();
    if (!terminal)
        return 2;
    win::setDriver(terminal.get());
    int code = win::runWinMain(argc, argv);
    win::setDriver(nullptr);
    // What the program left behind (the clipboard's block, say) is freed, as the headless
    // driver does when it ends.
    win::resetWindowSystem();
    return code;
}
