/*
 * Registers the painters for the header bar and its buttons, the severe-weather marks, the
 * first-run overlay and the launch image. The painters are plain functions with the signature the
 * list expects, so they are stored directly and run later with a painter and a size. The header
 * buttons first lay down a common frame and then draw a white mark on it. The overlay and the
 * launch image are each registered at two heights, so their layouts depend on the size they
 * receive.
 */
#include "ShellArtwork.h"

#include "ArtPainter.h"

#include "platform/graphics/Font.h"

#include <cmath>

using namespace platform;

namespace artwork {

namespace {

    const Color kHeaderTop = Color::fromBytes(38, 58, 84);
    const Color kHeaderBottom = Color::fromBytes(18, 30, 48);

    // The faint white line goes on after the gradient, as a highlight along the top edge.
    void headerBar(ArtPainter& p, Size s)
    {
        p.context().drawLinearGradient({ kHeaderTop, kHeaderBottom }, { 0, 1 }, { 0, 0 }, { 0, s.height });
        p.context().setFillColor(Color::colorWithWhiteAlpha(1, 0.18));
        p.context().fillRect({ 0, 0, s.width, 1 });
    }

    // Strokes with whatever colour and line width the context has at that moment, so callers set
    // both first. It begins its own path, which discards one still being built.
    void strokeRing(BitmapContext& c, const Rect& box)
    {
        c.beginPath();
        c.addEllipseInRect(box);
        c.strokePath();
    }

    // Has to be called before the mark is drawn, as it would cover the mark otherwise.
    void buttonFrame(ArtPainter& p, Size s)
    {
        p.roundedButton({ 4, 4, s.width - 8, s.height - 8 }, Color::colorWithWhiteAlpha(1, 0.12), 6);
    }

    void searchButton(ArtPainter& p, Size s)
    {
        buttonFrame(p, s);
        auto& c = p.context();
        c.setStrokeColor(Color::whiteColor());
        c.setLineWidth(2.5);
        strokeRing(c, { s.width * 0.3, s.height * 0.28, s.width * 0.32, s.height * 0.32 });
        c.setRoundLineCaps(true);
        c.beginPath();
        // The handle starts just off the ring. At size 44 it begins 7.47 from the ring's centre
        // while the radius is 7.04, and the 2.5 wide strokes close that small gap.
        c.moveToPoint({ s.width * 0.58, s.height * 0.56 });
        c.addLineToPoint({ s.width * 0.72, s.height * 0.72 });
        c.strokePath();
    }

    void settingsButton(ArtPainter& p, Size s)
    {
        buttonFrame(p, s);
        auto& c = p.context();
        Point centre { s.width / 2, s.height / 2 };
        c.setStrokeColor(Color::whiteColor());
        c.setLineWidth(3);
        c.setRoundLineCaps(true);
        // Eight short spokes, 45 degrees apart, run from radius 6 to radius 10. The ring drawn
        // afterwards has radius 6 too, so it covers their inner ends and joins them into a gear.
        for (int tooth = 0; tooth < 8; ++tooth) {
            double angle = tooth * M_PI / 4;
            c.beginPath();
            c.moveToPoint({ centre.x + std::cos(angle) * 6, centre.y + std::sin(angle) * 6 });
            c.addLineToPoint({ centre.x + std::cos(angle) * 10, centre.y + std::sin(angle) * 10 });
            c.strokePath();
        }
        c.setLineWidth(2.5);
        strokeRing(c, { centre.x - 6, centre.y - 6, 12, 12 });
    }

    void refreshButton(ArtPainter& p, Size s)
    {
        buttonFrame(p, s);
        p.circularArrow({ s.width / 2, s.height / 2 }, 8, Color::whiteColor());
    }

    void backButton(ArtPainter& p, Size s)
    {
        buttonFrame(p, s);
        p.arrow({ s.width / 2, s.height / 2 }, 14, true, Color::whiteColor());
    }

    void severeBanner(ArtPainter& p, Size s)
    {
        p.context().drawLinearGradient(
            { Color::fromBytes(196, 38, 38), Color::fromBytes(128, 16, 16) }, { 0, 1 }, { 0, 0 }, { 0, s.height });
    }

    void severeDetail(ArtPainter& p, Size s)
    {
        auto& c = p.context();
        c.setFillColor(Color::whiteColor());
        c.fillEllipseInRect({ 3, 3, s.width - 6, s.height - 6 });
        c.setFillColor(Color::fromBytes(160, 24, 24));
        // The bar and the dot below make an exclamation mark. At height 24 the bar spans y 6 to
        // 13.68 and the dot starts at 15.36, which leaves a visible gap.
        c.fillRect({ s.width / 2 - 1.5, s.height * 0.25, 3, s.height * 0.32 });
        c.fillEllipseInRect({ s.width / 2 - 2, s.height * 0.64, 4, 4 });
    }

    // A pointer from a note to the thing it explains.
    void pointer(BitmapContext& c, Point from, Point to)
    {
        c.setStrokeColor(Color::fromBytes(255, 214, 10));
        c.setLineWidth(2);
        c.setRoundLineCaps(true);
        c.beginPath();
        c.moveToPoint(from);
        c.addLineToPoint(to);
        c.strokePath();
        // The head's two arms run 10 units back from the tip, each turned 0.5 radians from the
        // shaft. For a pointer going straight down they end about 4.8 to either side of the tip
        // and 8.8 above it.
        double angle = std::atan2(to.y - from.y, to.x - from.x);
        for (double side : { -0.5, 0.5 }) {
            c.beginPath();
            c.moveToPoint(to);
            c.addLineToPoint({ to.x - std::cos(angle + side) * 10, to.y - std::sin(angle + side) * 10 });
            c.strokePath();
        }
    }

    void note(BitmapContext& c, const std::string& text, const Rect& box)
    {
        TextStyle style { Font::boldSystemFontOfSize(15), Color::whiteColor(), TextAlignment::Center,
            LineBreakMode::WordWrap, 0 };
        c.drawText(text, box, style);
    }

    // The first-run overlay: the header buttons, the pager and the tiles, each with a short note.
    void tutorial(ArtPainter& p, Size s)
    {
        // Serves both heights. The upper notes keep fixed positions, the swipe note sits at a
        // fraction of the height, and the lower ones are measured from the bottom. The x positions
        // are fixed for a width of 320.
        auto& c = p.context();
        c.setFillColor(Color::colorWithWhiteAlpha(0, 0.72));
        c.fillRect({ 0, 0, s.width, s.height });
        // The line the tile note is placed by: 370 on the 480-high picture and 458 on the 568-high
        // one.
        double tiles = s.height - 110;
        note(c, "Find a place", { 4, 72, 120, 40 });
        // This tip is 22 from the left edge and the settings pointer's tip is 22 from the right
        // edge (298 of 320), half the width of a 44-wide header button.
        pointer(c, { 40, 70 }, { 22, 32 });
        note(c, "Settings and your places", { 170, 72, 146, 40 });
        pointer(c, { 282, 70 }, { 298, 32 });
        note(c, "Swipe for your other places", { 60, s.height * 0.42, 200, 40 });
        pointer(c, { 110, s.height * 0.42 + 44 }, { 70, s.height * 0.42 + 70 });
        pointer(c, { 210, s.height * 0.42 + 44 }, { 250, s.height * 0.42 + 70 });
        note(c, "Tap a tile for maps, video and the season", { 40, tiles - 64, 240, 40 });
        pointer(c, { 160, tiles - 20 }, { 160, tiles + 10 });
        note(c, "Tap anywhere to start", { 60, s.height - 40, 200, 24 });
    }

    // The launch image: a morning sky with our sun mark and the name.
    void launchImage(ArtPainter& p, Size s)
    {
        p.sky({ 0, 0, s.width, s.height }, Color::fromBytes(28, 74, 140), Color::fromBytes(120, 170, 220));
        p.sun({ s.width / 2, s.height * 0.36 }, 34);
        TextStyle style { Font::boldSystemFontOfSize(34), Color::whiteColor(), TextAlignment::Center,
            LineBreakMode::WordWrap, 1 };
        // The text hangs 56 below the sun's y position, so both move together: the sun is at 172.8
        // for height 480 and at 204.48 for height 568.
        p.context().drawText("Norvane", { 0, s.height * 0.36 + 56, s.width, 44 }, style);
    }

} // namespace

void appendShellArtwork(std::vector<ArtworkGenerator::Artwork>& all)
{
    using Format = ArtworkGenerator::Format;
    const Size button { 44, 44 };
    all.push_back({ "header-bar.png", { 320, 44 }, Format::PNG, headerBar });
    all.push_back({ "header-button-search.png", button, Format::PNG, searchButton });
    all.push_back({ "header-button-settings.png", button, Format::PNG, settingsButton });
    all.push_back({ "header-button-refresh.png", button, Format::PNG, refreshButton });
    all.push_back({ "header-button-back.png", button, Format::PNG, backButton });
    all.push_back({ "severe-banner.png", { 320, 24 }, Format::PNG, severeBanner });
    all.push_back({ "severe-button-detail.png", { 24, 24 }, Format::PNG, severeDetail });
    // One painter fills both overlay sizes, and the launch image below does the same, so a layout
    // change has to be checked at 480 and at 568.
    all.push_back({ "tutorial-16x9.png", { 320, 568 }, Format::PNG, tutorial });
    all.push_back({ "tutorial-default.png", { 320, 480 }, Format::PNG, tutorial });
    all.push_back({ "Default.png", { 320, 480 }, Format::PNG, launchImage });
    all.push_back({ "Default-568h.png", { 320, 568 }, Format::PNG, launchImage });
}

} // namespace artwork
