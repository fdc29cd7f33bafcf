// The demo's process: the DOS view set up, then WinMain (demo.cpp) scripted. It has no
// terminal driver, and says so when it is not asked to run scripted.

#include "dosfs/drives.h"
#include "drivers/chosen_driver.h"
#include "win/platform.h"
#include "win/windows.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    std::string error;
    if (!dos::initialize(error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return drv::runOnChosenDriver(argv[0], nullptr, [&](drv::Driver& driver) {
        return win::runWinMain(driver, WinMain, argc, argv);
    });
}
