/*
 * Turns a layer name, a frame time and a quadkey into the pixels of one map tile, or into PNG
 * bytes. `tilePNG` passes through `drawTile`, which checks the input, looks up the layer's recipe
 * and fills a bitmap with a flat test colour or with weather. For weather, each pixel centre
 * becomes a position in the world, `fieldColor` is asked about each field of the recipe, and
 * `over` stacks the answers. The fields are built from hashed lattice noise and constant tables,
 * with no state kept between calls, so tiles can be drawn in any order and still join.
 */
#include "tools/maptiles/MapTileGenerator.h"

#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/ImageCodec.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace MapTileGenerator {

namespace {

    using RGBA = platform::PixelBuffer::RGBA;

    // Temperature, FeelsLike and UV colour every place; the other fields leave places clear where
    // their value is under a threshold.
    enum class Field { Rain, Clouds, Temperature, FeelsLike, RainTotal, SnowTotal, UV };

    struct LayerRecipe {
        std::string_view name;
        // Drawn in order, later fields over earlier ones.
        std::array<std::optional<Field>, 2> fields;
    };

    // Only the fields reach the drawing code, not the name, so "radar", "eurorad" and
    // "future_radar_ff" give the same pixels for the same time and tile. In the two-field rows
    // Clouds comes first so that rain lies on top.
    constexpr LayerRecipe kLayers[] = {
        { "radar", { Field::Rain, std::nullopt } },
        { "eurorad", { Field::Rain, std::nullopt } },
        { "sat", { Field::Clouds, std::nullopt } },
        { "satrad", { Field::Clouds, Field::Rain } },
        { "temp", { Field::Temperature, std::nullopt } },
        { "feelslike", { Field::FeelsLike, std::nullopt } },
        { "rain", { Field::RainTotal, std::nullopt } },
        { "snow", { Field::SnowTotal, std::nullopt } },
        { "uv", { Field::UV, std::nullopt } },
        { "future_radar_ff", { Field::Rain, std::nullopt } },
        { "future_satrad_ff", { Field::Clouds, Field::Rain } },
        { "future_rain_ff", { Field::RainTotal, std::nullopt } },
        { "future_snow_ff", { Field::SnowTotal, std::nullopt } },
    };

    // The match is exact, case included. The pointer leads into a constant table, so it stays
    // valid for the whole run.
    const LayerRecipe* recipeFor(std::string_view layer)
    {
        for (auto& recipe : kLayers) {
            if (recipe.name == layer)
                return &recipe;
        }
        return nullptr;
    }

    uint64_t mix(uint64_t value)
    {
        // Without this addition an input of 0 would stay 0 through every shift and multiplication
        // below. The arithmetic is unsigned, so overflow wraps in a defined way.
        value += 0x9e3779b97f4a7c15ULL;
        value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9ULL;
        value = (value ^ (value >> 27)) * 0x94d049bb133111ebULL;
        return value ^ (value >> 31);
    }

    // A value in [0, 1) fixed for each lattice point and seed.
    double latticeValue(int64_t x, int64_t y, uint64_t seed)
    {
        // x is mixed before y joins it; a plain xor of the two would give (3, 5) and (5, 3) the
        // same value. Drift makes coordinates negative, and the casts wrap those to distinct
        // unsigned values.
        uint64_t hash = mix(mix(static_cast<uint64_t>(x) ^ (seed << 32)) ^ static_cast<uint64_t>(y));
        // Keeps the top 53 bits, as many as a double holds exactly, and divides by 2^53, so the
        // largest result is just under 1.
        return static_cast<double>(hash >> 11) / 9007199254740992.0;
    }

    // Maps 0 to 0 and 1 to 1 with a flat slope at both ends, so no crease shows along lattice
    // lines; 0.25 gives 0.15625.
    double smooth(double t) { return t * t * (3 - 2 * t); }

    // Value noise: smooth between lattice points, in [0, 1).
    double noise(double x, double y, uint64_t seed)
    {
        // A bare cast would round towards zero. For x = -0.3, floor gives cell -1 and fraction
        // 0.7, which keeps the fraction in [0, 1) on both sides of zero.
        double fx = std::floor(x);
        double fy = std::floor(y);
        auto ix = static_cast<int64_t>(fx);
        auto iy = static_cast<int64_t>(fy);
        double tx = smooth(x - fx);
        double ty = smooth(y - fy);
        double top = latticeValue(ix, iy, seed) * (1 - tx) + latticeValue(ix + 1, iy, seed) * tx;
        double bottom = latticeValue(ix, iy + 1, seed) * (1 - tx) + latticeValue(ix + 1, iy + 1, seed) * tx;
        return top * (1 - ty) + bottom * ty;
    }

    // Three octaves, in [0, 1).
    double fractalNoise(double x, double y, uint64_t seed)
    {
        // The weights 4, 2 and 1 add up to the divisor 7, which keeps the sum in the range of a
        // single octave.
        return (noise(x, y, seed) * 4 + noise(x * 2.1, y * 2.1, seed + 1) * 2 + noise(x * 4.3, y * 4.3, seed + 2)) / 7;
    }

    double clamp01(double value) { return std::clamp(value, 0.0, 1.0); }

    // The colour of a value in [0, 1] on a legend of evenly spaced stops, blended between them.
    RGBA legendColor(const std::vector<RGBA>& stops, double value, uint8_t alpha)
    {
        double position = clamp01(value) * static_cast<double>(stops.size() - 1);
        // The cap keeps `index + 1` inside the legend: with 7 stops, value 1 gives position 6,
        // index 5 and t = 1, the last stop. At least two stops are required, because `size() - 2`
        // is unsigned and would wrap for one.
        auto index = std::min(static_cast<size_t>(position), stops.size() - 2);
        double t = position - static_cast<double>(index);
        auto blend = [t](uint8_t a, uint8_t b) { return static_cast<uint8_t>(std::lround(a + (b - a) * t)); };
        const RGBA& a = stops[index];
        const RGBA& b = stops[index + 1];
        // Opacity comes from the parameter alone; the alpha written in the stops is ignored, which
        // is why some legends can hold 0 there.
        return { blend(a.red, b.red), blend(a.green, b.green), blend(a.blue, b.blue), alpha };
    }

    // The radar legend, in steps: light rain green, then yellow, orange and red.
    RGBA rainColor(double intensity)
    {
        static const RGBA kSteps[] = { { 155, 229, 100, 200 }, { 47, 168, 79, 210 }, { 242, 226, 44, 220 },
            { 240, 140, 30, 230 }, { 215, 38, 30, 240 } };
        // Each step covers a fifth of the range: 0.5 gives 2.5 and so step 2, yellow. Intensity 1
        // gives 5, which the cap brings back to the last step.
        auto step = std::min<size_t>(static_cast<size_t>(clamp01(intensity) * 5), 4);
        return kSteps[step];
    }

    struct Sample {
        // World position, each in [0, 1), and the frame's time in hours.
        double u;
        double v;
        double hours;
    };

    // What one field shows at one place and time; nothing where it is clear.
    std::optional<RGBA> fieldColor(Field field, const Sample& s)
    {
        // Latitude-like height above the equator: 0 at the equator, 1 at the edges of the map.
        double fromEquator = std::fabs(s.v - 0.5) * 2;
        switch (field) {
        case Field::Rain: {
            // Cells about 1/220 of the world wide, drifting east and a little north, changing as they go.
            double x = s.u * 220 - s.hours * 0.55;
            double y = s.v * 220 + s.hours * 0.2;
            // Halving x leaves a drift of -0.275 an hour, and the added 0.3 nearly cancels it.
            // This coarse noise therefore almost stands still from west to east while the cells
            // cross it, which reshapes them on the way.
            double value = fractalNoise(x, y, 11) * 0.8 + noise(x * 0.5 + s.hours * 0.3, y * 0.5, 12) * 0.2;
            if (value < 0.5)
                return std::nullopt;
            // Values from 0.5 to 0.8 spread over the whole legend: 0.65 gives intensity 0.5, and
            // anything above 0.8 stays red.
            return rainColor((value - 0.5) / 0.3);
        }
        case Field::Clouds: {
            // The drift of 0.25 / 90 of the world an hour is close to the rain's 0.55 / 220, so
            // the two move nearly together in the combined layers.
            double x = s.u * 90 - s.hours * 0.25;
            double y = s.v * 90 + s.hours * 0.08;
            double value = fractalNoise(x, y, 21);
            if (value < 0.38)
                return std::nullopt;
            double cover = clamp01((value - 0.38) / 0.3);
            auto grey = static_cast<uint8_t>(std::lround(190 + 65 * cover));
            // The thinnest cloud is grey 190 at alpha 60 and the thickest is white at alpha 230,
            // so the map below is never fully hidden.
            return RGBA { grey, grey, grey, static_cast<uint8_t>(std::lround(60 + 170 * cover)) };
        }
        case Field::Temperature:
        case Field::FeelsLike: {
            static const std::vector<RGBA> kLegend
                = { { 120, 60, 170, 255 }, { 40, 80, 220, 255 }, { 40, 190, 230, 255 }, { 60, 190, 90, 255 },
                      { 240, 225, 60, 255 }, { 245, 140, 40, 255 }, { 210, 40, 40, 255 } };
            uint64_t seed = field == Field::Temperature ? 31 : 32;
            double wander = fractalNoise(s.u * 40 - s.hours * 0.1, s.v * 40, seed);
            // One wave a day, shifted by longitude, so the warm side travels west as the hours
            // pass.
            double daily = std::sin((s.hours / 24 + s.u) * 2 * M_PI) * 0.06;
            // The sum can run from about -0.11 at the map's edges to 1.06 at the equator;
            // `legendColor` clamps it.
            return legendColor(kLegend, (1 - fromEquator) * 0.75 + wander * 0.3 - 0.05 + daily, 150);
        }
        case Field::RainTotal: {
            static const std::vector<RGBA> kLegend
                = { { 190, 235, 180, 0 }, { 120, 200, 110, 0 }, { 30, 140, 60, 0 }, { 20, 90, 150, 0 } };
            double value = fractalNoise(s.u * 120 - s.hours * 0.3, s.v * 120, 41);
            if (value < 0.45)
                return std::nullopt;
            return legendColor(kLegend, (value - 0.45) / 0.35, 180);
        }
        case Field::SnowTotal: {
            static const std::vector<RGBA> kLegend
                = { { 210, 230, 255, 0 }, { 120, 160, 240, 0 }, { 60, 80, 200, 0 }, { 130, 60, 190, 0 } };
            // The factor runs from 0.4 at the equator to 1.2 at the edges. Where `fromEquator` is
            // below 0.0625 it is under 0.45, so no noise value can bring snow there.
            double value = fractalNoise(s.u * 120 - s.hours * 0.3, s.v * 120, 51) * (0.4 + 0.8 * fromEquator);
            if (value < 0.45)
                return std::nullopt;
            return legendColor(kLegend, (value - 0.45) / 0.35, 190);
        }
        case Field::UV: {
            static const std::vector<RGBA> kLegend = { { 70, 170, 70, 0 }, { 240, 220, 50, 0 }, { 245, 140, 40, 0 },
                { 210, 40, 40, 0 }, { 140, 60, 170, 0 } };
            double value = (1 - fromEquator) * 0.8 + fractalNoise(s.u * 30, s.v * 30 - s.hours * 0.05, 61) * 0.25;
            return legendColor(kLegend, value, 150);
        }
        }
        return std::nullopt;
    }

    // Straight colour over straight colour.
    RGBA over(RGBA top, RGBA bottom)
    {
        // Colours are weighted by their alpha and divided by the combined alpha. A channel of 200
        // at alpha 51 over 100 at alpha 255 gives 200 * 0.2 + 100 * 0.8 = 120.
        double a = top.alpha / 255.0;
        double b = bottom.alpha / 255.0;
        double alpha = a + b * (1 - a);
        // Two fully transparent colours would otherwise divide by zero.
        if (alpha <= 0)
            return { 0, 0, 0, 0 };
        auto channel = [&](uint8_t t, uint8_t u) {
            return static_cast<uint8_t>(std::lround((t * a + u * b * (1 - a)) / alpha));
        };
        return { channel(top.red, bottom.red), channel(top.green, bottom.green), channel(top.blue, bottom.blue),
            static_cast<uint8_t>(std::lround(alpha * 255)) };
    }

    platform::PixelBuffer weatherPixels(
        const LayerRecipe& recipe, platform::TimeInterval frameTime, const TileAddress& tile)
    {
        platform::PixelBuffer pixels(kTileSize, kTileSize);
        double worldPixels = kTileSize * std::ldexp(1.0, tile.level);
        double hours = frameTime / 3600;
        for (int py = 0; py < kTileSize; ++py) {
            // Counting pixels across the whole world makes tiles join: the last row of tile 0 is
            // at 255.5 and the first of tile 1 at 256.5. The half picks the pixel's centre.
            double v = (static_cast<double>(tile.y) * kTileSize + py + 0.5) / worldPixels;
            for (int px = 0; px < kTileSize; ++px) {
                double u = (static_cast<double>(tile.x) * kTileSize + px + 0.5) / worldPixels;
                RGBA color { 0, 0, 0, 0 };
                for (auto& field : recipe.fields) {
                    if (!field)
                        continue;
                    if (auto shown = fieldColor(*field, { u, v, hours }))
                        color = over(*shown, color);
                }
                // `over` works on straight colour, so premultiplying has to wait until all fields
                // are stacked.
                pixels.at(px, py) = platform::PixelBuffer::premultiplied(color);
            }
        }
        return pixels;
    }

} // namespace

std::optional<TileAddress> tileAddressForQuadKey(std::string_view quadKey)
{
    if (quadKey.size() > static_cast<size_t>(kMaximumLevel))
        return std::nullopt;
    TileAddress tile;
    tile.level = static_cast<int>(quadKey.size());
    for (char digit : quadKey) {
        if (digit < '0' || digit > '3')
            return std::nullopt;
        // Each digit adds one bit to the column and one to the row. "213" goes through (0, 1) and
        // (1, 2) to x = 3, y = 5 at level 3.
        int value = digit - '0';
        tile.x = tile.x * 2 + (value & 1);
        tile.y = tile.y * 2 + (value >> 1);
    }
    return tile;
}

bool isKnownLayer(std::string_view layer) { return recipeFor(layer) != nullptr; }

RGBA testPatternColor(platform::TimeInterval frameTime, const TileAddress& tile)
{
    // Rounds down to whole minutes, so 15420 seconds is minute 257 and red is 1. Times before 1970
    // also land in 0 to 255.
    auto minutes = static_cast<int64_t>(std::floor(frameTime / 60));
    return { static_cast<uint8_t>(minutes & 0xFF), static_cast<uint8_t>(tile.x & 0xFF),
        static_cast<uint8_t>(tile.y & 0xFF), 255 };
}

std::optional<platform::PixelBuffer> drawTile(
    std::string_view layer, platform::TimeInterval frameTime, std::string_view quadKey, Mode mode)
{
    auto* recipe = recipeFor(layer);
    auto tile = tileAddressForQuadKey(quadKey);
    // The layer must be known in test-pattern mode too. NaN and infinite times stop here because
    // the code below converts values made from the time to integers, which is undefined for them.
    if (!recipe || !tile || !std::isfinite(frameTime))
        return std::nullopt;
    platform::BitmapContext context({ kTileSize, kTileSize });
    platform::Rect bounds { { 0, 0 }, { kTileSize, kTileSize } };
    if (mode == Mode::TestPattern) {
        auto color = testPatternColor(frameTime, *tile);
        context.setFillColor(platform::Color(color.red / 255.0, color.green / 255.0, color.blue / 255.0, 1));
        context.fillRect(bounds);
    } else {
        context.drawPixels(weatherPixels(*recipe, frameTime, *tile), bounds);
    }
    return context.pixelBuffer();
}

std::optional<std::vector<uint8_t>> tilePNG(
    std::string_view layer, platform::TimeInterval frameTime, std::string_view quadKey, Mode mode)
{
    auto pixels = drawTile(layer, frameTime, quadKey, mode);
    if (!pixels)
        return std::nullopt;
    return platform::encodePNG(*pixels);
}

} // namespace MapTileGenerator
