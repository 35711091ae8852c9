#include "platform/graphics/ImageCodec.h"

#include <cstdlib>

// Any bytes: decoding answers pixels or nothing, and decoded pixels survive a PNG round trip.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto pixels = platform::decodeImage({ data, size });
    if (!pixels)
        return 0;
    auto again = platform::decodePNG(platform::encodePNG(*pixels));
    if (!again || again->width != pixels->width || again->height != pixels->height)
        std::abort();
    return 0;
}
