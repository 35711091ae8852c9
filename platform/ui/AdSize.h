#pragma once

#include "platform/graphics/Geometry.h"

#include <cstdint>

namespace platform {

// The ad-network kit's size of an ad: width and height in points and a word of flags the kit keeps
// for sizes that follow the screen (none of ours do).
struct AdSize {
    float width { 0 };
    float height { 0 };
    uint32_t flags { 0 };
};

// The standard banner of 320 x 50 points.
inline constexpr AdSize kAdSizeBanner { 320, 50, 0 };

// The size in points.
inline Size sizeFromAdSize(AdSize size) { return Size { size.width, size.height }; }

} // namespace platform
