/*
 * Recovers straight colour components from a premultiplied pixel.
 */
#include "platform/graphics/PixelBuffer.h"

namespace platform {

PixelBuffer::RGBA PixelBuffer::rgbaAt(int x, int y) const
{
    uint32_t word = at(x, y);
    uint8_t alpha = word >> 24;
    auto unpremultiply = [alpha](uint32_t component) -> uint8_t {
        if (!alpha)
            return 0;
        // Half of alpha rounds to nearest: 64 at alpha 128 gives (16320 + 64) / 128 = 128.
        return static_cast<uint8_t>((component * 255 + alpha / 2) / alpha);
    };
    return { unpremultiply((word >> 16) & 0xff), unpremultiply((word >> 8) & 0xff), unpremultiply(word & 0xff), alpha };
}

} // namespace platform
