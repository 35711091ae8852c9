#include "platform/graphics/WholePicture.h"

namespace platform {

namespace {

    // The picture decoded for at least the given size (a JPEG at the smallest scale that covers it,
    // see decodeImageForSize; none asked: whole), when its header is within `limit` and every byte
    // of it is present.
    std::optional<PixelBuffer> decodeIfWhole(
        std::span<const uint8_t> bytes, ImageSizeLimit limit, int minimumWidth, int minimumHeight)
    {
        auto header = readImageHeader(bytes);
        if (!header || !limit.admits(*header) || !isCompleteImage(bytes))
            return std::nullopt;
        return decodeImageForSize(bytes, minimumWidth, minimumHeight);
    }

} // namespace

std::optional<PixelBuffer> decodeWholePicture(std::span<const uint8_t> bytes, ImageSizeLimit limit)
{
    return decodeIfWhole(bytes, limit, 0, 0);
}

bool isWholePicture(std::span<const uint8_t> bytes, ImageSizeLimit limit)
{
    // Only whether it decodes counts, so a JPEG is read at its smallest scale: every byte of its
    // scans is still decoded, for a fraction of the work of its full-size pixels.
    return decodeIfWhole(bytes, limit, 1, 1).has_value();
}

} // namespace platform
