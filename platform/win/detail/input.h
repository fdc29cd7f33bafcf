#pragma once

// The driver's input events turned into messages.

#include "win/driver.h"

#include <cstdint>

namespace win::detail {

// Turns one input event into messages (or acts on it: a resize, the end of input).
void translateInput(const drv::InputEvent& event);
// The time of the latest input event, on the driver's clock.
std::uint64_t inputTime();
// The modifiers of the input event being handled (drv::Modifiers).
std::uint8_t keyModifiers();

} // namespace win::detail
