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
    return decodeWholePicture(bytes, limit).has_value();
}

} // namespace platform
