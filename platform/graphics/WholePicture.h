#pragma once

#include "platform/graphics/ImageCodec.h"

#include <cstdint>
#include <optional>
#include <span>

namespace platform {

// The one rule for every cache of pictures, for what it downloads and what it finds stored: only
// a whole picture is kept. That is a PNG or JPEG header within `limit`, every byte of the picture
// present (isCompleteImage), and pixels that decode. A header and an end marker are not enough on
// their own: a picture damaged on the way can carry both and still fail at every draw, and a cache
// that kept it would fail, or fetch it again, at every draw. The header is read first, so a huge
// picture costs no decoding.
std::optional<PixelBuffer> decodeWholePicture(std::span<const uint8_t>, ImageSizeLimit limit = {});
bool isWholePicture(std::span<const uint8_t>, ImageSizeLimit limit = {});

} // namespace platform
