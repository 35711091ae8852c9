/*
 * Registers the painters for the weather tiles: the frame, the 16 by 16 title icons, the play
 * mark, the video placeholder and five pollen gauges. All but the gauges are stored as plain
 * functions; the gauges share one painter and differ in the level their lambda captures. The icons
 * are drawn mostly in fixed coordinates that suit only their small size, while the play mark and
 * the placeholder's film frame are laid out as fractions of theirs.
 */
#include "TileArtwork.h"

#include "ArtPainter.h"

#include <cmath>

using namespace platform;

namespace artwork {

namespace {

    // The fills are partly transparent so that whatever lies behind a tile stays faintly visible.
    const Color kTileFill = Color::fromBytes(16, 34, 56, 0.78);
    const Color kTileTitleBar = Color::fromBytes(8, 20, 36, 0.86);
    const Color kTileBorder = Color::colorWithWhiteAlpha(1, 0.35);
    const Color kIconWhite = Color::whiteColor();

    // A rounded panel with a darker title strip and a thin light border.
    void tileFrame(ArtPainter& p, Size s)
    {
        auto& c = p.context();
        // The half-unit inset puts the centre of the 1-wide border at 0.5, so the stroke covers
        // exactly the outermost unit instead of spilling over the edge.
        Rect panel { 0.5, 0.5, s.width - 1, s.height - 1 };
        c.saveGState();
        c.beginPath();
        c.addRoundedRect(panel, 5);
        // The title strip is a plain rectangle; the clip is what rounds its two upper corners.
        c.clip();
        c.setFillColor(kTileFill);
        c.fillRect(panel);
        c.setFillColor(kTileTitleBar);
        c.fillRect({ 0, 0, s.width, 23 });
        // The border follows the clip's own outline, so the clip must be lifted first or the outer
        // half of the line would be lost.
        c.restoreGState();
        c.setStrokeColor(kTileBorder);
        c.setLineWidth(1);
        c.beginPath();
        c.addRoundedRect(panel, 5);
        c.strokePath();
    }

    // A folded map with a pin.
    void mapIcon(ArtPainter& p, Size s)
    {
        auto& c = p.context();
        c.setStrokeColor(kIconWhite);
        c.setLineWidth(1.2);
        c.beginPath();
        // The upper edge zigzags from left to right, then the lower edge comes back along the same
        // x positions, each point 10 below its partner, which gives the folded look.
        c.moveToPoint({ 1.5, 4 });
        c.addLineToPoint({ 5.5, 2 });
        c.addLineToPoint({ 10.5, 4 });
        c.addLineToPoint({ 14.5, 2 });
        c.addLineToPoint({ 14.5, 12 });
        c.addLineToPoint({ 10.5, 14 });
        c.addLineToPoint({ 5.5, 12 });
        c.addLineToPoint({ 1.5, 14 });
        c.closePath();
        c.strokePath();
        c.setFillColor(Color::fromBytes(230, 70, 50));
        // Painted after the outline, centred across the icon: at width 16 it covers x 5 to 11.
        c.fillEllipseInRect({ s.width / 2 - 3, 4.5, 6, 6 });
    }

    // A play triangle in a rounded screen.
    void videoIcon(ArtPainter& p, Size s)
    {
        auto& c = p.context();
        c.setStrokeColor(kIconWhite);
        c.setLineWidth(1.2);
        c.beginPath();
        c.addRoundedRect({ 1.5, 3, s.width - 3, s.height - 6 }, 2);
        c.strokePath();
        c.setFillColor(kIconWhite);
        c.beginPath();
        c.moveToPoint({ 6.5, 5.5 });
        c.addLineToPoint({ 11, 8 });
        c.addLineToPoint({ 6.5, 10.5 });
        c.closePath();
        c.fillPath();
    }

    // A leaf on its stalk.
    void inSeasonIcon(ArtPainter& p, Size s)
    {
        auto& c = p.context();
        c.setFillColor(Color::fromBytes(120, 200, 90));
        c.beginPath();
        c.moveToPoint({ 2.5, s.height - 3 });
        // The first curve runs along the upper side to the leaf's tip at (14, 1.5); the second
        // returns along the lower side and ends on the starting point, so the shape closes without
        // an extra straight edge.
        c.addCurveToPoint({ 2, 5 }, { 8, 1.5 }, { 14, 1.5 });
        c.addCurveToPoint({ 14, 9 }, { 10, 14 }, { 2.5, s.height - 3 });
        c.closePath();
        c.fillPath();
        c.setStrokeColor(Color::fromBytes(40, 90, 40));
        c.setLineWidth(1);
        c.beginPath();
        // The stalk begins outside the leaf at the lower left and is drawn last, so it also shows
        // as the vein across the leaf.
        c.moveToPoint({ 1.5, s.height - 1.5 });
        c.addLineToPoint({ 11, 5 });
        c.strokePath();
    }

    void rainStartStopIcon(ArtPainter& p, Size s)
    {
        p.cloud({ 0, 1, s.width, s.height * 0.6 });
        // The drops start at 0.6 of the height, y = 9.6 of 16, while the cloud reaches down to
        // 10.6, so they appear to come out of it.
        p.raindrops({ 3, s.height * 0.6, s.width - 6, s.height * 0.4 }, 2);
    }

    // A round play button laid over a thumbnail.
    void playMark(ArtPainter& p, Size s)
    {
        auto& c = p.context();
        c.setFillColor(Color::colorWithWhiteAlpha(0, 0.45));
        c.fillEllipseInRect({ 0.5, 0.5, s.width - 1, s.height - 1 });
        c.setStrokeColor(kIconWhite);
        c.setLineWidth(1.5);
        c.beginPath();
        c.addEllipseInRect({ 1, 1, s.width - 2, s.height - 2 });
        c.strokePath();
        c.setFillColor(kIconWhite);
        c.beginPath();
        // The triangle is set right of centre on purpose of balance: the average x of its corners
        // is about 0.507 of the width, so it looks centred in the disc.
        c.moveToPoint({ s.width * 0.4, s.height * 0.3 });
        c.addLineToPoint({ s.width * 0.72, s.height * 0.5 });
        c.addLineToPoint({ s.width * 0.4, s.height * 0.7 });
        c.closePath();
        c.fillPath();
    }

    // The video tile's picture while it has no thumbnail: a dark panel with a film frame.
    void noThumbnail(ArtPainter& p, Size s)
    {
        auto& c = p.context();
        c.drawLinearGradient(
            { Color::fromBytes(52, 62, 76), Color::fromBytes(24, 30, 40) }, { 0, 1 }, { 0, 0 }, { 0, s.height });
        Rect film { s.width * 0.25, s.height * 0.22, s.width * 0.5, s.height * 0.56 };
        c.setStrokeColor(Color::colorWithWhiteAlpha(1, 0.55));
        c.setLineWidth(2);
        c.beginPath();
        c.addRoundedRect(film, 3);
        c.strokePath();
        c.setFillColor(Color::colorWithWhiteAlpha(1, 0.55));
        for (int hole = 0; hole < 4; ++hole) {
            // Dividing by 3.5, not 3, keeps the last hole clear of the lower rim. At height 71 the
            // film is 39.76 high, the holes are about 9.07 apart, and the last ends some 5.5 above
            // the film's lower edge.
            double y = film.y() + 4 + hole * (film.height() - 8) / 3.5;
            c.fillRect({ film.x() + 3, y, 3, 3 });
            c.fillRect({ film.maxX() - 6, y, 3, 3 });
        }
    }

    // Four bars of rising height; `level` of them are lit in the level's colour.
    void pollenLevel(ArtPainter& p, Size s, int level)
    {
        // Indexed by level, so the level must be from 0 to 4. Every lit bar takes the colour of
        // the whole level, not one of its own.
        static const Color kLevelColours[] = { Color::fromBytes(120, 200, 90), Color::fromBytes(120, 200, 90),
            Color::fromBytes(240, 200, 60), Color::fromBytes(245, 140, 50), Color::fromBytes(225, 50, 45) };
        auto& c = p.context();
        constexpr int kBars = 4;
        double gap = 3;
        // Five gaps surround the four bars: at width 40 that leaves (40 - 15) / 4 = 6.25 for each.
        double width = (s.width - gap * (kBars + 1)) / kBars;
        for (int bar = 0; bar < kBars; ++bar) {
            // Heights grow evenly to the full height less 2. At height 32 the first bar is 13.2
            // high and the last 30, and all stand on y = 31.
            double height = s.height * (0.3 + 0.7 * (bar + 1) / kBars) - 2;
            Rect box { gap + bar * (width + gap), s.height - 1 - height, width, height };
            // Level 2 lights bars 0 and 1 and leaves the other two faint; level 4 lights all four.
            c.setFillColor(bar < level ? kLevelColours[level] : Color::colorWithWhiteAlpha(1, 0.25));
            c.beginPath();
            c.addRoundedRect(box, 1.5);
            c.fillPath();
        }
        if (level == 0) {
            // No activity: a flat green line under empty bars.
            c.setFillColor(kLevelColours[0]);
            // The line ends at the bars' foot, y = 31 of 32, and spans from the first bar's left
            // side to the last one's right side.
            c.fillRect({ gap, s.height - 3, s.width - 2 * gap, 2 });
        }
    }

} // namespace

void appendTileArtwork(std::vector<ArtworkGenerator::Artwork>& all)
{
    using Format = ArtworkGenerator::Format;
    const Size icon { 16, 16 };
    all.push_back({ "tile-frame.png", { 100, 100 }, Format::PNG, tileFrame });
    all.push_back({ "tile-icon-map.png", icon, Format::PNG, mapIcon });
    all.push_back({ "tile-icon-video.png", icon, Format::PNG, videoIcon });
    all.push_back({ "tile-icon-inseason.png", icon, Format::PNG, inSeasonIcon });
    all.push_back({ "tile-icon-rainss.png", icon, Format::PNG, rainStartStopIcon });
    all.push_back({ "tile-play.png", { 24, 24 }, Format::PNG, playMark });
    all.push_back({ "nothumb.png", { 90, 71 }, Format::PNG, noThumbnail });
    // The position in this list is the level passed to the painter, so its order must match the
    // colour table in pollenLevel.
    const char* levels[] = { "noactivity.png", "low.png", "moderate.png", "high.png", "veryhigh.png" };
    for (int level = 0; level < 5; ++level) {
        all.push_back(
            { levels[level], { 40, 32 }, Format::PNG, [level](ArtPainter& p, Size s) { pollenLevel(p, s, level); } });
    }
}

} // namespace artwork
