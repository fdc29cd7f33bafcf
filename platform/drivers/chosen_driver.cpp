/*
 * Picks the driver from the environment, runs the program on it and passes its exit code back.
 */
#include "drivers/chosen_driver.h"

#include "drivers/headless/scripted.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace drv {

int runOnChosenDriver(const char* programName, TerminalOpener openTerminal,
                      const std::function<int(Driver&)>& program) {
    const char* chosen = std::getenv("QUILLMAR_DRIVER");
    if (chosen && std::strcmp(chosen, "headless") == 0)
        return runScripted(programName, program);
    // An empty variable counts as unset and falls through to the terminal driver.
    if (chosen && *chosen && std::strcmp(chosen, "terminal") != 0) {
        std::fprintf(stderr, "%s: unknown QUILLMAR_DRIVER \"%s\" (use headless or terminal)\n",
                     programName, chosen);
        return 2;
    }
    if (!openTerminal) {
        std::fprintf(stderr,
                     "%s: this build has no terminal driver; set QUILLMAR_DRIVER=headless with "
                     "QUILLMAR_INPUT and QUILLMAR_SCREEN to run it scripted\n",
                     programName);
        return 2;
    }
    std::unique_ptr<Driver> terminal = openTerminal();
    // The opener has already told the user why it failed, so nothing is printed here.
    if (!terminal)
        return 2;
    // The driver is owned by this function and destroyed on return, so the program must not keep
    // the reference.
    return program(*terminal);
}

} // namespace drv
