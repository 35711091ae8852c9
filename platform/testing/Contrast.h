#pragma once

#include "platform/graphics/PixelBuffer.h"

#include <algorithm>
#include <cmath>

namespace platform {

// Relative luminance of an sRGB colour, 0 for black to 1 for white.
inline double relativeLuminance(const PixelBuffer::RGBA& pixel)
{
    auto linear = [](uint8_t component) {
        double value = component / 255.0;
        return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(pixel.red) + 0.7152 * linear(pixel.green) + 0.0722 * linear(pixel.blue);
}

// The contrast ratio of two colours, from 1 (the same luminance) to 21 (black and white).
inline double contrastRatio(const PixelBuffer::RGBA& first, const PixelBuffer::RGBA& second)
{
    double one = relativeLuminance(first);
    double other = relativeLuminance(second);
    return (std::max(one, other) + 0.05) / (std::min(one, other) + 0.05);
}

} // namespace platform
