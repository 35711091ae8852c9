#include "platform/graphics/WholePicture.h"

namespace platform {

std::optional<PixelBuffer> decodeWholePicture(std::span<const uint8_t> bytes, ImageSizeLimit limit)
{
    auto header = readImageHeader(bytes);
    if (!header || !limit.admits(*header) || !isCompleteImage(bytes))
        return std::nullopt;
    return decodeImage(bytes);
}

bool isWholePicture(std::span<const uint8_t> bytes, ImageSizeLimit limit)
{
    // Only whether it decodes counts, so a JPEG is read at its smallest scale: every byte of its
    // scans is still decoded, for a fraction of the work of its full-size pixels.
    auto header = readImageHeader(bytes);
    if (!header || !limit.admits(*header) || !isCompleteImage(bytes))
        return false;
    return decodeImageForSize(bytes, 1, 1).has_value();
}

} // namespace platform
