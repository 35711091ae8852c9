/*
 * Appends three entries to the caller's list, each holding a file name, a size, a format and a
 * lambda that paints the picture. Appending draws nothing; the painting happens when a lambda is
 * called with a painter and a size. The three lambdas share no state, and each relies on painting
 * order, since later shapes cover earlier ones and a clip lasts until the saved state is restored.
 */
#include "SettingsArtwork.h"

#include "ArtPainter.h"

using namespace platform;

namespace artwork {

void appendSettingsArtwork(std::vector<ArtworkGenerator::Artwork>& all)
{
    using Format = ArtworkGenerator::Format;

    // The weather background row: a strip of weather pages from day to night behind the title.
    all.push_back(
        { "Set Weather Background.png", { 300, 50 }, Format::PNG, [](ArtPainter& p, Size s) {
             auto& c = p.context();
             c.saveGState();
             c.beginPath();
             // The rounded path becomes the clip, so the square sky and the night gradient below
             // are both cut to the corners.
             c.addRoundedRect({ 0, 0, s.width, s.height }, 8);
             c.clip();
             p.sky({ 0, 0, s.width, s.height }, Color::fromBytes(120, 180, 235), Color::fromBytes(226, 238, 250));
             // The night side fades in from clear at 0.55 of the width to full at the right edge;
             // at width 300 it starts at x = 165. It goes over the sky but before the stars, which
             // would otherwise be dimmed by it.
             c.drawLinearGradient({ Color::colorWithWhiteAlpha(1, 0), Color::fromBytes(28, 44, 92) }, { 0.55, 1 },
                 { 0, 0 }, { s.width, 0 });
             p.sun({ s.width * 0.72, s.height * 0.42 }, 9);
             p.cloud({ s.width * 0.74, s.height * 0.3, 46, 22 }, 0.1);
             p.stars({ s.width * 0.86, 4, s.width * 0.14, s.height - 8 }, 6, 11);
             c.restoreGState();
         } });

    // The add-place row's ground: light, with a map pin towards its end (the row is indented
    // while the table edits).
    all.push_back({ "Settings Add Place.png", { 300, 50 }, Format::PNG, [](ArtPainter& p, Size s) {
                       auto& c = p.context();
                       c.drawLinearGradient({ Color::whiteColor(), Color::fromBytes(234, 240, 247) }, { 0, 1 },
                           { 0, 0 }, { 0, s.height });
                       c.setFillColor(Color::fromBytes(206, 214, 224));
                       c.fillRect({ 0, s.height - 1, s.width, 1 });
                       // The pin has fixed coordinates, so it does not move or grow with the size.
                       // Its tip lies at y = 19 + 20 = 39.
                       Point pin { 214, 19 };
                       c.setFillColor(Color::fromBytes(52, 160, 82));
                       c.beginPath();
                       c.moveToPoint({ pin.x - 9, pin.y + 2 });
                       c.addLineToPoint({ pin.x, pin.y + 20 });
                       c.addLineToPoint({ pin.x + 9, pin.y + 2 });
                       c.closePath();
                       c.fillPath();
                       // The disc has the triangle's colour and covers its 18-wide flat top, so
                       // the two read as one pin.
                       c.fillEllipseInRect({ pin.x - 10, pin.y - 10, 20, 20 });
                       c.setFillColor(Color::whiteColor());
                       c.fillEllipseInRect({ pin.x - 4, pin.y - 4, 8, 8 });
                   } });

    // The round ground behind a saved place's weather icon.
    all.push_back(
        { "Settings Weather Image Background.png", { 40, 40 }, Format::PNG, [](ArtPainter& p, Size s) {
             auto& c = p.context();
             c.saveGState();
             c.beginPath();
             c.addEllipseInRect({ 1, 1, s.width - 2, s.height - 2 });
             c.clip();
             p.sky({ 0, 0, s.width, s.height }, Color::fromBytes(70, 130, 200), Color::fromBytes(150, 196, 240));
             // The clip has to go before the rim is drawn: the rim follows the same ellipse, and
             // its outer half would be cut away.
             c.restoreGState();
             c.setStrokeColor(Color::colorWithWhiteAlpha(1, 0.8));
             c.setLineWidth(1.5);
             c.beginPath();
             c.addEllipseInRect({ 1, 1, s.width - 2, s.height - 2 });
             c.strokePath();
         } });
}

} // namespace artwork
