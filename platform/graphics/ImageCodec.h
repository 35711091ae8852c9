#pragma once

#include "platform/graphics/PixelBuffer.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace platform {

// Decoding answers nothing for bytes that are not a complete image of the format, or for an image
// larger than kMaximumDecodedPixels; it never reads past the bytes given.
inline constexpr uint64_t kMaximumDecodedPixels = 64ull * 1024 * 1024;

enum class ImageFormat { Unknown, PNG, JPEG };
ImageFormat sniffImageFormat(std::span<const uint8_t>);

std::optional<PixelBuffer> decodePNG(std::span<const uint8_t>);
std::optional<PixelBuffer> decodeJPEG(std::span<const uint8_t>);
// PNG or JPEG, by their signatures.
std::optional<PixelBuffer> decodeImage(std::span<const uint8_t>);

std::vector<uint8_t> encodePNG(const PixelBuffer&);
// Quality from 0 (smallest) to 1 (best). Transparent pixels are laid on black, as JPEG has no alpha.
std::vector<uint8_t> encodeJPEG(const PixelBuffer&, double quality);

} // namespace platform
