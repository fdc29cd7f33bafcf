// quillmar's process: the DOS view set up, then WinMain (mainwindow/main_window.cpp) on the
// terminal, or scripted when QUILLMAR_DRIVER=headless.

#include "quillmar.h"

#include "dosfs/drives.h"
#include "drivers/chosen_driver.h"
#include "drivers/terminal/terminal.h"
#include "win/platform.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    std::string error;
    if (!dos::initialize(error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return drv::runOnChosenDriver(argv[0], drv::term::openTerminal, [&](drv::Driver& driver) {
        return win::runWinMain(driver, WinMain, argc, argv);
    });
}
