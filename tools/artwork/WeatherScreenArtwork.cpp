/*
 * Registers the painters for the weather page's small marks: page dots, location arrows, the
 * details button and the open-row arrow. Three helpers draw the shapes, and thin lambdas fix the
 * parameter that separates the variants, an opacity for on and off or a flag for selected. The
 * painters keep no state between calls, so the pictures can be painted in any order.
 */
#include "WeatherScreenArtwork.h"

#include "ArtPainter.h"

#include <cmath>

using namespace platform;

namespace artwork {

namespace {

    // The dot is always 7 across and centred; on the 16 by 18 picture it covers x 4.5 to 11.5 and
    // y 5.5 to 12.5. Only the opacity tells on from off.
    void dot(ArtPainter& p, Size s, double alpha)
    {
        p.context().setFillColor(Color::colorWithWhiteAlpha(1, alpha));
        p.context().fillEllipseInRect({ s.width / 2 - 3.5, s.height / 2 - 3.5, 7, 7 });
    }

    // The location arrow: a paper-plane head pointing up and to the right.
    void gpsArrow(ArtPainter& p, Size s, double alpha)
    {
        auto& c = p.context();
        c.setFillColor(Color::colorWithWhiteAlpha(1, alpha));
        c.beginPath();
        c.moveToPoint({ s.width * 0.85, s.height * 0.2 });
        c.addLineToPoint({ s.width * 0.15, s.height * 0.5 });
        // This inner corner is the notch between the two wings. All corners are fractions of the
        // size, so the 12-wide pin mark gets the same shape, only narrower.
        c.addLineToPoint({ s.width * 0.48, s.height * 0.55 });
        c.addLineToPoint({ s.width * 0.55, s.height * 0.85 });
        c.closePath();
        c.fillPath();
    }

    // Selection swaps light and dark: a nearly white panel with dark blue lines instead of a dark,
    // see-through panel with white ones. The outline is the same in both.
    void detailsButton(ArtPainter& p, Size s, bool selected)
    {
        auto& c = p.context();
        Rect box { 3, 3, s.width - 6, s.height - 6 };
        p.roundedButton(box, selected ? Color::colorWithWhiteAlpha(1, 0.85) : Color::colorWithWhiteAlpha(0, 0.35), 6);
        c.setStrokeColor(Color::colorWithWhiteAlpha(1, 0.9));
        c.setLineWidth(1.5);
        c.strokeRect(box);
        // Three lines of text, as a list of details.
        c.setFillColor(selected ? Color::fromBytes(20, 60, 120) : Color::whiteColor());
        // At size 32 the box is 26 high, so the lines are 14 / 2.5 = 5.6 apart with tops at 9,
        // 14.6 and 20.2. The last ends at 22.7, just inside the margin of 6.
        for (int line = 0; line < 3; ++line)
            c.fillRect({ box.x() + 6, box.y() + 6 + line * (box.height() - 12) / 2.5, box.width() - 12, 2.5 });
    }

} // namespace

void appendWeatherScreenArtwork(std::vector<ArtworkGenerator::Artwork>& all)
{
    using Format = ArtworkGenerator::Format;
    // Dots and location arrows share one size, so one can stand in for another without shifting
    // its neighbours.
    const Size dotSize { 16, 18 };
    all.push_back({ "Pagination Dot On.png", dotSize, Format::PNG, [](ArtPainter& p, Size s) { dot(p, s, 1); } });
    all.push_back({ "Pagination Dot Off.png", dotSize, Format::PNG, [](ArtPainter& p, Size s) { dot(p, s, 0.4); } });
    all.push_back({ "GPS Arrow On.png", dotSize, Format::PNG, [](ArtPainter& p, Size s) { gpsArrow(p, s, 1); } });
    all.push_back({ "GPS Arrow Off.png", dotSize, Format::PNG, [](ArtPainter& p, Size s) { gpsArrow(p, s, 0.4); } });
    all.push_back({ "PinMark.png", { 12, 18 }, Format::PNG, [](ArtPainter& p, Size s) { gpsArrow(p, s, 1); } });
    all.push_back({ "weather-button-details.png", { 32, 32 }, Format::PNG,
        [](ArtPainter& p, Size s) { detailsButton(p, s, false); } });
    all.push_back({ "weather-button-details-selected.png", { 32, 32 }, Format::PNG,
        [](ArtPainter& p, Size s) { detailsButton(p, s, true); } });
    // The mark under an open hour row, pointing at its quarter-hours.
    all.push_back({ "weather-row-open-arrow.png", { 20, 8 }, Format::PNG, [](ArtPainter& p, Size s) {
                       auto& c = p.context();
                       c.setFillColor(Color::colorWithWhiteAlpha(1, 0.8));
                       c.beginPath();
                       // The flat side is on top and the tip below: at 20 by 8 the corners are (2,
                       // 1), (18, 1) and (10, 7).
                       c.moveToPoint({ 2, 1 });
                       c.addLineToPoint({ s.width - 2, 1 });
                       c.addLineToPoint({ s.width / 2, s.height - 1 });
                       c.closePath();
                       c.fillPath();
                   } });
}

} // namespace artwork
