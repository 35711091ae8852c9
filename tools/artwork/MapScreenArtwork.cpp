/*
 * Adds the map screen's pictures to a shared list: the location pin, the command bar, its buttons
 * and the layer legends. Each entry pairs a name and size with a draw function that runs later, on
 * a canvas measured in points. The button recipes paint a translucent face first and their symbol
 * over it, while the legends hand a list of colours to either a blended or a stepped bar. All are
 * PNGs, so a changed shape or colour also shows up in the test that compares them with kept bundle
 * copies.
 */
#include "MapScreenArtwork.h"

#include "ArtPainter.h"

#include <vector>

using namespace platform;

namespace artwork {

namespace {

    // A drop-shaped marker whose tip is the bottom centre, with a light dot in its head.
    void locationPin(ArtPainter& p, Size s)
    {
        auto& c = p.context();
        // One point stays free around the head. At 20 x 30 the radius is 9, the head's centre (10,
        // 10) and the tip (10, 29).
        double radius = s.width / 2 - 1;
        Point head { s.width / 2, radius + 1 };
        c.setFillColor(Color::fromBytes(214, 48, 49));
        c.fillEllipseInRect({ head.x - radius, head.y - radius, radius * 2, radius * 2 });
        c.beginPath();
        // The triangle's upper corners lie about 0.97 of the radius from the head's centre, just
        // inside the circle, so no corner sticks out and the two shapes of one colour merge into a
        // drop.
        c.moveToPoint({ head.x - radius * 0.8, head.y + radius * 0.55 });
        c.addLineToPoint({ head.x + radius * 0.8, head.y + radius * 0.55 });
        c.addLineToPoint({ s.width / 2, s.height - 1 });
        c.closePath();
        c.fillPath();
        c.setFillColor(Color::whiteColor());
        double dot = radius * 0.45;
        c.fillEllipseInRect({ head.x - dot, head.y - dot, dot * 2, dot * 2 });
    }

    // A bar of colour stops blended from left to right, as the sample tiles colour the layer.
    void legendBar(ArtPainter& p, Size s, const std::vector<Color>& stops)
    {
        // Spreads the stops evenly from 0 to 1: five colours land at 0, 0.25, 0.5, 0.75 and 1. A
        // single colour gets 0, as the division would otherwise be zero by zero.
        std::vector<double> locations;
        for (size_t index = 0; index < stops.size(); ++index)
            locations.push_back(
                stops.size() > 1 ? static_cast<double>(index) / static_cast<double>(stops.size() - 1) : 0);
        p.context().drawLinearGradient(stops, locations, { 0, s.height / 2 }, { s.width, s.height / 2 });
    }

    // The radar's colours come in steps.
    void steppedBar(ArtPainter& p, Size s, const std::vector<Color>& steps)
    {
        double width = s.width / static_cast<double>(steps.size());
        for (size_t index = 0; index < steps.size(); ++index) {
            p.context().setFillColor(steps[index]);
            // Each step is drawn half a point too wide so that no seam shows at the joins; the
            // next one paints over the excess, and the last one's runs off the canvas. Five steps
            // on a 250-point bar start 50 apart.
            p.context().fillRect({ width * static_cast<double>(index), 0, width + 0.5, s.height });
        }
    }

    void commandBar(ArtPainter& p, Size s)
    {
        p.context().drawLinearGradient(
            { Color::fromBytes(38, 62, 88), Color::fromBytes(14, 30, 48) }, { 0, 1 }, { 0, 0 }, { 0, s.height });
        p.context().setFillColor(Color::colorWithWhiteAlpha(1, 0.25));
        p.context().fillRect({ 0, 0, s.width, 1 });
    }

    // The face is see-through, 35% black normally and 85% white when selected, so a symbol needs a
    // light colour on the first and a dark one on the second.
    void buttonFace(ArtPainter& p, Size s, bool selected)
    {
        p.roundedButton({ 3, 3, s.width - 6, s.height - 6 },
            selected ? Color::colorWithWhiteAlpha(1, 0.85) : Color::colorWithWhiteAlpha(0, 0.35), 6);
    }

    // A triangle to play, or two bars to stop when selected.
    void playButton(ArtPainter& p, Size s, bool selected)
    {
        buttonFace(p, s, selected);
        auto& c = p.context();
        c.setFillColor(selected ? Color::fromBytes(20, 60, 120) : Color::whiteColor());
        if (selected) {
            // The bars span 0.34 to 0.44 and 0.56 to 0.66 of the width, mirrored about the middle.
            c.fillRect({ s.width * 0.34, s.height * 0.3, s.width * 0.1, s.height * 0.4 });
            c.fillRect({ s.width * 0.56, s.height * 0.3, s.width * 0.1, s.height * 0.4 });
            return;
        }
        c.beginPath();
        // The corners' mean x is (0.38 + 0.38 + 0.72) / 3, about 0.49, so the triangle looks
        // centred although its box sits to the right.
        c.moveToPoint({ s.width * 0.38, s.height * 0.28 });
        c.addLineToPoint({ s.width * 0.72, s.height * 0.5 });
        c.addLineToPoint({ s.width * 0.38, s.height * 0.72 });
        c.closePath();
        c.fillPath();
    }

    // Three stacked sheets: the layers.
    void optionsButton(ArtPainter& p, Size s)
    {
        buttonFace(p, s, false);
        auto& c = p.context();
        for (int sheet = 0; sheet < 3; ++sheet) {
            // Lower sheets fade, with alphas of 1, 0.75 and 0.5. Tops are 0.15 of the height apart
            // and sheets 0.08 tall, which leaves gaps of 0.07.
            c.setFillColor(Color::colorWithWhiteAlpha(1, 1 - sheet * 0.25));
            c.fillRect({ s.width * 0.28, s.height * (0.3 + sheet * 0.15), s.width * 0.44, s.height * 0.08 });
        }
    }

    // Four corner marks pointing out (expand) or in (collapse).
    void cornersButton(ArtPainter& p, Size s, bool outward)
    {
        buttonFace(p, s, false);
        auto& c = p.context();
        c.setStrokeColor(Color::whiteColor());
        c.setLineWidth(2);
        double inset = s.width * 0.3;
        double arm = s.width * 0.14;
        for (int corner = 0; corner < 4; ++corner) {
            // The low bit of the corner number picks right over left and the high bit bottom over
            // top, so 0 is top left and 3 bottom right.
            double x = corner % 2 ? s.width - inset : inset;
            double y = corner / 2 ? s.height - inset : inset;
            double dx = (corner % 2 ? 1 : -1) * (outward ? 1 : -1);
            double dy = (corner / 2 ? 1 : -1) * (outward ? 1 : -1);
            // The tip moves half an arm from the corner point, along the way it points. At 36
            // points the top left mark fills 8.28 to 13.32 on both axes in either mode; only the
            // bend changes, to 8.28 when outward and 13.32 when inward.
            Point tip { x + dx * arm / 2, y + dy * arm / 2 };
            c.beginPath();
            c.moveToPoint({ tip.x - dx * arm, tip.y });
            c.addLineToPoint(tip);
            c.addLineToPoint({ tip.x, tip.y - dy * arm });
            c.strokePath();
        }
    }

} // namespace

// Helpers that take just a painter and a size go into the list directly; those with a further flag
// or colour list are wrapped in a lambda that fixes it.
void appendMapScreenArtwork(std::vector<ArtworkGenerator::Artwork>& all)
{
    using Format = ArtworkGenerator::Format;
    all.push_back({ "maps-location-pin.png", { 20, 30 }, Format::PNG, locationPin });
    all.push_back({ "Maps Command Bar.png", { 320, 44 }, Format::PNG, commandBar });
    all.push_back(
        { "Maps Play Button.png", { 36, 36 }, Format::PNG, [](ArtPainter& p, Size s) { playButton(p, s, false); } });
    all.push_back({ "Maps Play Button Selected.png", { 36, 36 }, Format::PNG,
        [](ArtPainter& p, Size s) { playButton(p, s, true); } });
    all.push_back({ "Maps Options Button.png", { 36, 36 }, Format::PNG, optionsButton });
    all.push_back({ "Maps Expand Button.png", { 36, 36 }, Format::PNG,
        [](ArtPainter& p, Size s) { cornersButton(p, s, true); } });
    all.push_back({ "Maps Collapse Button.png", { 36, 36 }, Format::PNG,
        [](ArtPainter& p, Size s) { cornersButton(p, s, false); } });

    // The legends, in the colours the sample tile server draws each layer in.
    const Size legendSize { 250, 10 };
    all.push_back(
        { "Maps Legend Radar.png", legendSize, Format::PNG, [](ArtPainter& p, Size s) {
             // The only legend in hard steps; the others blend their colours.
             steppedBar(p, s,
                 { Color::fromBytes(155, 229, 100), Color::fromBytes(47, 168, 79), Color::fromBytes(242, 226, 44),
                     Color::fromBytes(240, 140, 30), Color::fromBytes(215, 38, 30) });
         } });
    all.push_back({ "Maps Legend Clouds.png", legendSize, Format::PNG, [](ArtPainter& p, Size s) {
                       legendBar(p, s, { Color::fromBytes(120, 130, 140), Color::fromBytes(255, 255, 255) });
                   } });
    all.push_back(
        { "Maps Legend Temperature.png", legendSize, Format::PNG, [](ArtPainter& p, Size s) {
             // Seven stops lie a sixth of the bar apart, so adding or removing a colour shifts the
             // ones between the ends.
             legendBar(p, s,
                 { Color::fromBytes(120, 60, 170), Color::fromBytes(40, 80, 220), Color::fromBytes(40, 190, 230),
                     Color::fromBytes(60, 190, 90), Color::fromBytes(240, 225, 60), Color::fromBytes(245, 140, 40),
                     Color::fromBytes(210, 40, 40) });
         } });
    all.push_back({ "Maps Legend Rain.png", legendSize, Format::PNG, [](ArtPainter& p, Size s) {
                       legendBar(p, s,
                           { Color::fromBytes(190, 235, 180), Color::fromBytes(120, 200, 110),
                               Color::fromBytes(30, 140, 60), Color::fromBytes(20, 90, 150) });
                   } });
    all.push_back({ "Maps Legend Snow.png", legendSize, Format::PNG, [](ArtPainter& p, Size s) {
                       legendBar(p, s,
                           { Color::fromBytes(210, 230, 255), Color::fromBytes(120, 160, 240),
                               Color::fromBytes(60, 80, 200), Color::fromBytes(130, 60, 190) });
                   } });
    all.push_back(
        { "Maps Legend UV.png", legendSize, Format::PNG, [](ArtPainter& p, Size s) {
             legendBar(p, s,
                 { Color::fromBytes(70, 170, 70), Color::fromBytes(240, 220, 50), Color::fromBytes(245, 140, 40),
                     Color::fromBytes(210, 40, 40), Color::fromBytes(140, 60, 170) });
         } });
}

} // namespace artwork
