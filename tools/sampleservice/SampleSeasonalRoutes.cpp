/*
 * Draws the seasonal maps on request and sends them as JPEG. A request path is looked up in a
 * fixed table, then in a shared set of failing paths, and only a map that isn't failing is drawn.
 * The set is the sole changing state; each access to it takes the same mutex, so maps can be
 * switched while requests are being answered.
 */
#include "tools/sampleservice/SampleSeasonalRoutes.h"

#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"

#include <array>
#include <cmath>
#include <mutex>
#include <set>

namespace SampleSeasonalRoutes {

namespace {

using platform::Color;
using platform::Point;
using platform::Rect;
using platform::Size;

// The path is both the key in answerFor and the name under which a map is set failing.
struct Map {
    const char* path;
    Size size;
    // Colours of the levels, lowest first.
    std::array<Color, 5> levels;
    // Moves the bands so each map looks its own.
    double phase;
};

const std::array<Map, 4>& maps()
{
    static const std::array<Map, 4> all { {
        { "/images/maps/pt_BR/health/tree_pol_440x297.jpg", { 440, 297 },
            { Color::fromBytes(120, 200, 90), Color::fromBytes(200, 220, 80), Color::fromBytes(240, 190, 60),
                Color::fromBytes(230, 120, 50), Color::fromBytes(200, 50, 50) },
            0.0 },
        { "/images/maps/pt_BR/health/rag_pol_440x297.jpg", { 440, 297 },
            { Color::fromBytes(120, 200, 90), Color::fromBytes(200, 220, 80), Color::fromBytes(240, 190, 60),
                Color::fromBytes(230, 120, 50), Color::fromBytes(200, 50, 50) },
            1.7 },
        { "/images/maps/pt_BR/health/grass_pol_440x297.jpg", { 440, 297 },
            { Color::fromBytes(120, 200, 90), Color::fromBytes(200, 220, 80), Color::fromBytes(240, 190, 60),
                Color::fromBytes(230, 120, 50), Color::fromBytes(200, 50, 50) },
            3.1 },
        { "/images/maps/health/map_flu_ltst_4namus_enus_600x405.jpg", { 600, 405 },
            { Color::fromBytes(235, 235, 235), Color::fromBytes(170, 210, 240), Color::fromBytes(90, 160, 220),
                Color::fromBytes(120, 90, 190), Color::fromBytes(150, 40, 120) },
            0.9 },
    } };
    return all;
}

// Must be held for each use of failures(). Being a local static, it is created on first use,
// whatever the start-up order of other files.
std::mutex& failuresLock()
{
    static std::mutex lock;
    return lock;
}

std::set<std::string>& failures()
{
    static std::set<std::string> paths;
    return paths;
}

// A rough outline of the lower 48 states in a 1 x 1 box.
const std::array<Point, 14> kOutline { {
    { 0.04, 0.18 }, { 0.30, 0.10 }, { 0.55, 0.16 }, { 0.70, 0.12 }, { 0.86, 0.06 }, { 0.95, 0.14 },
    { 0.88, 0.40 }, { 0.84, 0.62 }, { 0.90, 0.92 }, { 0.78, 0.74 }, { 0.55, 0.80 }, { 0.42, 0.96 },
    { 0.20, 0.74 }, { 0.06, 0.60 },
} };

// Paints the sea, the coloured bands cut to the country's outline, then the legend, and returns
// the encoded JPEG bytes. All measures are fractions of the map's size, so both sizes share one
// layout.
std::string drawMap(const Map& map)
{
    Size size = map.size;
    platform::BitmapContext context(size);
    context.setFillColor(Color::fromBytes(28, 60, 100));
    context.fillRect(Rect(0, 0, size.width, size.height));
    // On a 440 x 297 map the land box starts at 26.4, 35.64 and measures 387.2 x 213.84.
    Rect land(size.width * 0.06, size.height * 0.12, size.width * 0.88, size.height * 0.72);
    auto at = [&](Point p) { return Point(land.origin.x + p.x * land.size.width, land.origin.y + p.y * land.size.height); };

    // Saved so the clip can be undone; otherwise the legend, which lies below the land box, would
    // be cut away.
    context.saveGState();
    context.beginPath();
    context.moveToPoint(at(kOutline[0]));
    for (size_t i = 1; i < kOutline.size(); ++i)
        context.addLineToPoint(at(kOutline[i]));
    context.closePath();
    context.clip();
    // Level bands running across the country.
    double band = land.size.width / 12;
    for (int i = 0; i < 12; ++i) {
        double wave = std::sin(map.phase + i * 0.9) * 0.5 + 0.5;
        // The wave lies between 0 and 1. With phase 0, band 0 has 0.5, so 2.5 is cut to level 2,
        // and band 1 has about 0.89, giving level 4. The minimum catches a wave of exactly 1,
        // which would give 5.
        size_t level = std::min<size_t>(4, size_t(wave * 5));
        context.setFillColor(map.levels[level]);
        // One unit wider than the step, so neighbouring bands overlap and leave no gap at
        // fractional edges.
        context.fillRect(Rect(land.origin.x + band * i, land.origin.y, band + 1, land.size.height));
    }
    context.restoreGState();

    // The legend, lowest level on the left.
    double swatch = size.width * 0.08;
    for (size_t i = 0; i < map.levels.size(); ++i) {
        context.setFillColor(map.levels[i]);
        // Five swatches of 8% each, starting at 30%, end at 70% of the width and so stand centred.
        context.fillRect(Rect(size.width * 0.3 + swatch * double(i), size.height * 0.9, swatch, size.height * 0.05));
    }
    auto bytes = context.makeImage()->jpegData(0.85);
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

std::vector<std::string> mapPaths()
{
    std::vector<std::string> paths;
    for (auto& map : maps())
        paths.push_back(map.path);
    return paths;
}

// The path isn't checked against the table: an unknown one is stored but changes no answer.
// Setting the same state twice has no further effect.
void setMapFailing(const std::string& path, bool failing)
{
    std::lock_guard lock(failuresLock());
    if (failing)
        failures().insert(path);
    else
        failures().erase(path);
}

void resetMapFailures()
{
    std::lock_guard lock(failuresLock());
    failures().clear();
}

std::optional<platform::LoopbackServer::Answer> answerFor(const platform::LoopbackServer::Request& request)
{
    for (auto& map : maps()) {
        if (request.path != map.path)
            continue;
        {
            // The inner block releases the lock before drawing, so a slow drawing doesn't hold up
            // other requests or switches.
            std::lock_guard lock(failuresLock());
            if (failures().contains(map.path))
                return platform::LoopbackServer::Answer { 503, "Service Unavailable", "text/plain", {}, 0, false };
        }
        return platform::LoopbackServer::Answer { 200, drawMap(map), "image/jpeg", {}, 0, false };
    }
    return std::nullopt;
}

} // namespace SampleSeasonalRoutes
