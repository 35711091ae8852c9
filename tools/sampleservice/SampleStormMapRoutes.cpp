/*
 * Draws a storm map for a request whose path names its kind, storm number and basin. The path is
 * first taken apart into a MapName, and the drawing depends on that alone, so equal paths give
 * equal pictures and no state is kept. A path that doesn't fit the pattern exactly gives an empty
 * optional, as does any method but GET and HEAD. The painting goes from back to front: sea, grid,
 * land, the overlay for the kind, the storm's mark, the title.
 */
#include "tools/sampleservice/SampleStormMapRoutes.h"

#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"

#include <array>
#include <cctype>
#include <cmath>
#include <numbers>
#include <string>
#include <string_view>

namespace SampleStormMapRoutes {

namespace {

    using platform::Color;
    using platform::Point;
    using platform::Rect;
    using platform::Size;

    // Must agree with the "600x405" in the suffix that mapName asks for.
    constexpr Size kMapSize { 600, 405 };

    // The storm number is 0 to 99, as mapName reads exactly two digits.
    struct MapName {
        std::string kind;
        int storm { 0 };
        bool pacific { false };
    };

    // For "/images/maps/tropical/map_tropprjpath05_ltst_5nhato_enus_600x405.jpg" the kind is
    // "tropprjpath", the rest starts at "05", and the result is storm 5 with pacific false. Any
    // two digits are accepted; whether such a storm exists is not asked.
    std::optional<MapName> mapName(std::string_view path)
    {
        static constexpr std::string_view kinds[] = { "tropinfo", "tropprjpath", "tropalrt", "huralrt" };
        static constexpr std::string_view suffix = "_enus_600x405.jpg";
        std::string_view rest;
        std::optional<std::string_view> kind;
        // Wind maps lie in another folder, so the kind is part of this prefix and the rest starts
        // at the storm number.
        if (path.starts_with("/images/maps/forecast/map_tropwnd")) {
            kind = "tropwnd";
            rest = path.substr(std::string_view("/images/maps/forecast/map_tropwnd").size());
        } else if (path.starts_with("/images/maps/tropical/map_")) {
            rest = path.substr(std::string_view("/images/maps/tropical/map_").size());
            for (auto candidate : kinds) {
                // A digit must follow the kind, so a longer word that merely begins with one is
                // refused. The size is tested first to keep the index within the text.
                if (rest.starts_with(candidate) && rest.size() > candidate.size()
                    && std::isdigit(static_cast<unsigned char>(rest[candidate.size()]))) {
                    kind = candidate;
                    rest.remove_prefix(candidate.size());
                    break;
                }
            }
        }
        // "<NN>_ltst_5nh<basin>" then the suffix, nothing else.
        if (!kind || rest.size() != 2 + std::string_view("_ltst_5nhato").size() + suffix.size()
            || !rest.ends_with(suffix) || !std::isdigit(static_cast<unsigned char>(rest[0]))
            || !std::isdigit(static_cast<unsigned char>(rest[1])))
            return std::nullopt;
        // Both basin tags are 12 characters long, so one length serves for either. The size test
        // above (2 + 12 + 17 = 31) also makes reading the two digits valid.
        std::string_view basin = rest.substr(2, std::string_view("_ltst_5nhato").size());
        if (basin != "_ltst_5nhato" && basin != "_ltst_5nhpao")
            return std::nullopt;
        return MapName { std::string(*kind), (rest[0] - '0') * 10 + (rest[1] - '0'), basin.ends_with("pao") };
    }

    // A rough coast of the basin's mainland in a 1 x 1 box: the Gulf and the east coast for the
    // Atlantic, Mexico's west coast for the eastern Pacific.
    const std::array<Point, 9>& coast(bool pacific)
    {
        // Points 3 to 5 also carry the warning line in drawMap, so moving them moves that line.
        // Both basins need at least six points for this.
        static const std::array<Point, 9> atlantic { {
            { 0, 0 },
            { 0.42, 0 },
            { 0.40, 0.22 },
            { 0.30, 0.42 },
            { 0.33, 0.58 },
            { 0.24, 0.52 },
            { 0.10, 0.48 },
            { 0.08, 0.80 },
            { 0, 0.86 },
        } };
        static const std::array<Point, 9> eastPacific { {
            { 0.55, 0 },
            { 1, 0 },
            { 1, 0.95 },
            { 0.92, 0.90 },
            { 0.84, 0.74 },
            { 0.74, 0.62 },
            { 0.66, 0.44 },
            { 0.60, 0.24 },
            { 0.55, 0.10 },
        } };
        return pacific ? eastPacific : atlantic;
    }

    // Returns the encoded JPEG bytes. Settings such as colour and line width stay in force until
    // changed, so each step sets those it needs.
    std::string drawMap(const MapName& name)
    {
        Size size = kMapSize;
        platform::BitmapContext context(size);
        context.drawLinearGradient(
            { Color::fromBytes(24, 66, 120), Color::fromBytes(16, 44, 88) }, {}, { 0, 0 }, { 0, size.height });
        // Lines of latitude and longitude every five degrees.
        context.setStrokeColor(Color::colorWithWhiteAlpha(1, 0.15));
        context.setLineWidth(1);
        // Gives lines at x = 50, 150 and so on to 550; the loop below gives y = 40 to 360 in steps
        // of 80.
        for (double x = 50; x < size.width; x += 100) {
            context.beginPath();
            context.moveToPoint({ x, 0 });
            context.addLineToPoint({ x, size.height });
            context.strokePath();
        }
        for (double y = 40; y < size.height; y += 80) {
            context.beginPath();
            context.moveToPoint({ 0, y });
            context.addLineToPoint({ size.width, y });
            context.strokePath();
        }
        auto& land = coast(name.pacific);
        context.setFillColor(Color::fromBytes(92, 120, 72));
        context.beginPath();
        context.moveToPoint({ land[0].x * size.width, land[0].y * size.height });
        for (size_t i = 1; i < land.size(); ++i)
            context.addLineToPoint({ land[i].x * size.width, land[i].y * size.height });
        context.closePath();
        context.fillPath();

        // The storm, placed by its number so that each storm's maps agree with each other.
        Point storm { size.width * (name.pacific ? 0.38 : 0.62) + (name.storm % 5) * 12.0,
            size.height * 0.58 - (name.storm % 3) * 14.0 };
        // Atlantic storm 5 lies at x = 372 + 0 and y = 234.9 - 28 = 206.9, so the point ahead is
        // 202, 56.9. Numbers that differ by 15 share a place, because the offsets repeat after 5
        // and 3.
        Point ahead { storm.x + (name.pacific ? -150 : -170), storm.y - 150 };
        if (name.kind == "tropprjpath") {
            context.setFillColor(Color::colorWithWhiteAlpha(1, 0.28));
            context.beginPath();
            // The corners go round the shape in order, so its sides don't cross. It is about 28
            // wide at the storm and about 141 at the point ahead, spreading like a forecast cone.
            context.moveToPoint({ storm.x - 10, storm.y + 10 });
            context.addLineToPoint({ ahead.x - 60, ahead.y + 40 });
            context.addLineToPoint({ ahead.x + 40, ahead.y - 60 });
            context.addLineToPoint({ storm.x + 10, storm.y - 10 });
            context.closePath();
            context.fillPath();
            context.setStrokeColor(Color::whiteColor());
            context.setLineWidth(3);
            context.beginPath();
            context.moveToPoint(storm);
            context.addLineToPoint(ahead);
            context.strokePath();
        } else if (name.kind == "tropwnd") {
            const Color rings[] = { Color::fromBytes(250, 220, 70, 0.5), Color::fromBytes(245, 140, 40, 0.6),
                Color::fromBytes(220, 50, 40, 0.7) };
            for (int i = 0; i < 3; ++i) {
                // The radii are 110, 75 and 40. The largest is painted first, as the other order
                // would lay the wide rings over the small ones.
                double radius = 110 - i * 35;
                context.setFillColor(rings[i]);
                context.fillEllipseInRect({ storm.x - radius * 1.2, storm.y - radius, radius * 2.4, radius * 2 });
            }
        } else if (name.kind == "tropalrt" || name.kind == "huralrt") {
            // Watches and warnings along the nearest coast.
            context.setStrokeColor(
                name.kind == "huralrt" ? Color::fromBytes(230, 40, 40) : Color::fromBytes(60, 120, 250));
            context.setLineWidth(7);
            // Not turned off again, so the arms of the storm's mark also get round ends on these
            // maps.
            context.setRoundLineCaps(true);
            context.beginPath();
            context.moveToPoint({ land[3].x * size.width, land[3].y * size.height });
            context.addLineToPoint({ land[4].x * size.width, land[4].y * size.height });
            context.addLineToPoint({ land[5].x * size.width, land[5].y * size.height });
            context.strokePath();
        }
        // The storm's mark: a disc with two curved arms.
        context.setStrokeColor(Color::fromBytes(240, 60, 50));
        context.setLineWidth(5);
        context.beginPath();
        // The two arcs are half circles, their centres 10 to either side of the storm and their
        // angles half a turn apart, so one is the other turned about the storm.
        context.addArc({ storm.x, storm.y - 10 }, 18, std::numbers::pi * 0.9, std::numbers::pi * 1.9, false);
        context.strokePath();
        context.beginPath();
        context.addArc({ storm.x, storm.y + 10 }, 18, -std::numbers::pi * 0.1, std::numbers::pi * 0.9, false);
        context.strokePath();
        context.setFillColor(Color::fromBytes(240, 60, 50));
        // Painted after the arms, so the disc covers the parts of them that run through the
        // middle.
        context.fillEllipseInRect({ storm.x - 9, storm.y - 9, 18, 18 });

        // The map's title band.
        context.setFillColor(Color::colorWithWhiteAlpha(0, 0.55));
        // Comes after the map so nothing covers it. The text box runs from y = 6 to 30, inside the
        // band's 34.
        context.fillRect({ 0, 0, size.width, 34 });
        // The last title is for "tropinfo", the one kind without an overlay of its own.
        std::string title = name.kind == "tropprjpath" ? "Projected Path"
            : name.kind == "tropwnd"                   ? "Wind Field"
            : name.kind == "huralrt"                   ? "Hurricane Watches and Warnings"
            : name.kind == "tropalrt"                  ? "Tropical Storm Watches and Warnings"
                                                       : "Storm Position";
        platform::TextStyle style { platform::Font::boldSystemFontOfSize(18), Color::whiteColor() };
        context.drawText(title, { 14, 6, size.width - 28, 24 }, style);
        auto bytes = context.makeImage()->jpegData(0.85);
        return std::string(bytes.begin(), bytes.end());
    }

} // namespace

std::optional<platform::LoopbackServer::Answer> answerFor(const platform::LoopbackServer::Request& request)
{
    if (request.method != "GET" && request.method != "HEAD")
        return std::nullopt;
    auto name = mapName(request.path);
    if (!name)
        return std::nullopt;
    return platform::LoopbackServer::Answer { 200, drawMap(*name), "image/jpeg", {}, 0, false };
}

} // namespace SampleStormMapRoutes
