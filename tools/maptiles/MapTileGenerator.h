#pragma once

#include "platform/base/Clock.h"
#include "platform/graphics/PixelBuffer.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// The weather tiles of the sample tile server, drawn by our own code: each 256 x 256 tile is a pure
// function of the layer, the frame's time and the tile's quadkey. The weather is one field over
// the whole world that drifts with time, so neighbouring tiles join and a loop of frames moves;
// forecast layers draw the field of their base layer at the forecast time, so forecasts carry the
// motion on.
//
// In the test-pattern mode every tile is one colour: red holds the frame's minutes since 1970
// (modulo 256), green and blue the tile's column and row (modulo 256), so a stitched picture and
// the frame it shows can be checked pixel by pixel.
namespace MapTileGenerator {

enum class Mode { Weather, TestPattern };

inline constexpr int kTileSize = 256;
// Deeper tiles are not drawn.
inline constexpr int kMaximumLevel = 20;

struct TileAddress {
    int64_t x { 0 };
    int64_t y { 0 };
    int level { 0 };
};

// Digits 0 to 3 only, at most `kMaximumLevel` of them; "" is the one tile of level 0.
std::optional<TileAddress> tileAddressForQuadKey(std::string_view);

// "radar", "eurorad", "sat", "satrad", "temp", "feelslike", "rain", "snow", "uv" and the forecast
// layers "future_radar_ff", "future_satrad_ff", "future_rain_ff", "future_snow_ff".
bool isKnownLayer(std::string_view);

// Nothing for an unknown layer or a quadkey out of form.
std::optional<platform::PixelBuffer> drawTile(
    std::string_view layer, platform::TimeInterval frameTime, std::string_view quadKey, Mode = Mode::Weather);
std::optional<std::vector<uint8_t>> tilePNG(
    std::string_view layer, platform::TimeInterval frameTime, std::string_view quadKey, Mode = Mode::Weather);

// The colour of a test-pattern tile.
platform::PixelBuffer::RGBA testPatternColor(platform::TimeInterval frameTime, const TileAddress&);

} // namespace MapTileGenerator
