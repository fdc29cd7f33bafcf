// The driver the window system runs on.

#include "win/detail/current_driver.h"

#include "win/detail/cells.h"

namespace win::detail {
namespace {

// Null until installDriver is given a driver, and null again once it is given null; the pointer is
// borrowed, not deleted here.
drv::Driver* currentDriver = nullptr;

} // namespace

drv::Driver& driver() {
    return *currentDriver;
}

bool hasDriver() {
    return currentDriver != nullptr;
}

drv::Size screenSize() {
    return currentDriver ? currentDriver->size() : drv::Size{};
}

RECT screenRect() {
    // An 80 by 25 screen gives {0, 0, 640, 400}.
    drv::Size size = screenSize();
    return {0, 0, size.columns * kCellWidth, size.rows * kCellHeight};
}

void installDriver(drv::Driver* d) {
    currentDriver = d;
}

} // namespace win::detail
