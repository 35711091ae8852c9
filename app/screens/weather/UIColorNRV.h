#pragma once

#include "platform/graphics/Color.h"

namespace UIColorNRV {

// Red, blue and green from three 31-bit draws of the platform's random source (red the first,
// green the third, blue the second), opaque.
platform::Color randomColor();

} // namespace UIColorNRV
