#pragma once

// Which driver a program runs on, as the environment chooses it: QUILLMAR_DRIVER=headless
// is the scripted mode (headless/scripted.h), "terminal" or nothing the terminal driver of
// a program built with one.

#include "win/driver.h"

#include <functional>
#include <memory>

namespace drv {

// Takes over the terminal, or says on standard error why it cannot and gives null.
using TerminalOpener = std::unique_ptr<Driver> (*)();

// Runs the program on the chosen driver and gives its exit code, or 2 when there is no
// such driver (said on standard error, after `programName`). `openTerminal` is null in a
// program built without a terminal driver.
int runOnChosenDriver(const char* programName, TerminalOpener openTerminal,
                      const std::function<int(Driver&)>& program);

} // namespace drv
