#pragma once

#include "platform/graphics/ImageCodec.h"

#include <cstdint>
#include <span>

// The largest downloaded pictures that the places showing them can use, in pixels. A picture past
// its limit is refused by its header before it is decoded (see platform::ImageSizeLimit), so a
// server that sends valid but huge pictures costs the program nothing but the download.
namespace PictureLimits {

// A map tile is one square of the map's tiling.
inline constexpr platform::ImageSizeLimit kMapTile { 256, 256 };
// A storm or seasonal map is published at 600 x 405 pixels; a screen of scale 2 shows it at twice
// that when the picture is zoomed to its full width.
inline constexpr platform::ImageSizeLimit kWeatherMap { 1200, 810 };
// A video's thumbnail is shown in a list cell of 86 x 48 points; feeds publish thumbnails at a few
// standard sizes, the largest 640 pixels wide.
inline constexpr platform::ImageSizeLimit kVideoThumbnail { 640, 640 };

// Whether downloaded bytes are a whole picture (see platform::isCompleteImage) no larger than
// `limit`: what a cache of pictures may keep, and what it may still use from an earlier run.
inline bool isKeepable(std::span<const uint8_t> bytes, platform::ImageSizeLimit limit)
{
    auto header = platform::readImageHeader(bytes);
    return header && limit.admits(*header) && platform::isCompleteImage(bytes);
}

} // namespace PictureLimits
