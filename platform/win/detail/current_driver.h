#pragma once

// The driver the window system runs on, installed by win::setDriver.

#include "win/driver.h"
#include "win/types.h"

namespace win::detail {

drv::Driver& driver(); // only while hasDriver()
bool hasDriver();
// The driver's screen, or 80 by 25 cells while there is none.
drv::Size screenSize();
// The whole screen in pixels.
RECT screenRect();
void installDriver(drv::Driver* driver);

} // namespace win::detail
