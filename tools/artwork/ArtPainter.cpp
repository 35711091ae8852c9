/*
 * Draws simple weather and button shapes into a bitmap context with fills, strokes and gradients.
 * Sizes are fractions of the rectangle or radius passed in, so one shape serves a small icon and a
 * full background; y grows downward. Methods that change the line style or the clip save and
 * restore the graphics state around their work. Those that just fill set the fill colour and leave
 * it set, so code drawing on the same context afterwards must choose its own colour. No method
 * keeps anything between calls, so the order of calls decides merely what covers what.
 */
#include "ArtPainter.h"

#include <cmath>

using namespace platform;

namespace artwork {

static const Color kSunYellow = Color::fromBytes(255, 196, 38);
static const Color kMoonYellow = Color::fromBytes(245, 232, 170);
static const Color kRainBlue = Color::fromBytes(64, 156, 255);
static const Color kBoltYellow = Color::fromBytes(255, 214, 0);

// Eight rays stand 45 degrees apart, each from 1.3 to 1.7 radii, and the disc is filled last. The
// round caps add half the line width, 0.09 radii, so a sun of radius 10 reaches 17.9 from its
// centre; leave that much room around it.
void ArtPainter::sun(Point center, double radius)
{
    m_context.saveGState();
    m_context.setStrokeColor(kSunYellow);
    m_context.setLineWidth(radius * 0.18);
    m_context.setRoundLineCaps(true);
    for (int i = 0; i < 8; ++i) {
        double angle = i * M_PI / 4;
        m_context.beginPath();
        m_context.moveToPoint({ center.x + std::cos(angle) * radius * 1.3, center.y + std::sin(angle) * radius * 1.3 });
        m_context.addLineToPoint(
            { center.x + std::cos(angle) * radius * 1.7, center.y + std::sin(angle) * radius * 1.7 });
        m_context.strokePath();
    }
    m_context.setFillColor(kSunYellow);
    m_context.fillEllipseInRect({ center.x - radius, center.y - radius, 2 * radius, 2 * radius });
    m_context.restoreGState();
}

void ArtPainter::moon(Point center, double radius)
{
    // The crescent is a full disc with a second disc cleared out of it. The layer keeps that
    // clearing to the moon itself; without it the sky already painted behind would be erased too.
    m_context.beginTransparencyLayer();
    m_context.setFillColor(kMoonYellow);
    m_context.fillEllipseInRect({ center.x - radius, center.y - radius, 2 * radius, 2 * radius });
    m_context.beginPath();
    // This disc has the same radius but its centre lies 0.55 radii right and 0.35 radii up, so the
    // bite is taken from the upper right.
    m_context.addEllipseInRect({ center.x - radius * 0.45, center.y - radius * 1.35, 2 * radius, 2 * radius });
    m_context.clearPath();
    m_context.endTransparencyLayer();
}

void ArtPainter::cloud(const Rect& r, double shade)
{
    // Shade 0 gives 1.0 and shade 1 gives 0.45; the 0.6 used for thunder gives 0.67. The blue part
    // is 2 percent stronger, for a faintly cold tint.
    double grey = 1 - 0.55 * shade;
    // The base and the two puffs overlap. Joining them in a layer and fading the whole once to
    // 0.97 keeps the overlaps from showing as denser patches.
    m_context.beginTransparencyLayer();
    m_context.setFillColor(Color(grey, grey, grey * 1.02, 1));
    double h = r.height();
    m_context.beginPath();
    // The corner radius is half the height of the base, so its ends are full half circles.
    m_context.addRoundedRect({ r.x(), r.y() + h * 0.45, r.width(), h * 0.55 }, h * 0.275);
    m_context.fillPath();
    m_context.fillEllipseInRect({ r.x() + r.width() * 0.12, r.y() + h * 0.22, r.width() * 0.42, h * 0.62 });
    m_context.fillEllipseInRect({ r.x() + r.width() * 0.36, r.y(), r.width() * 0.5, h * 0.8 });
    m_context.endTransparencyLayer(0.97);
}

void ArtPainter::raindrops(const Rect& r, int count, bool heavy)
{
    m_context.saveGState();
    m_context.setStrokeColor(kRainBlue);
    m_context.setLineWidth(heavy ? r.width() * 0.06 : r.width() * 0.04);
    m_context.setRoundLineCaps(true);
    for (int i = 0; i < count; ++i) {
        // Each drop starts in the middle of one of `count` equal columns: two drops stand at 0.25
        // and 0.75 of the width. A count of 0 skips the loop, so the division is not reached.
        double x = r.x() + r.width() * (i + 0.5) / count;
        // Odd drops start 0.3 of the height lower; with their length of 0.55 they end at 0.85,
        // still inside the rectangle.
        double y = r.y() + (i % 2) * r.height() * 0.3;
        m_context.beginPath();
        m_context.moveToPoint({ x, y });
        m_context.addLineToPoint({ x - r.width() * 0.06, y + r.height() * 0.55 });
        m_context.strokePath();
    }
    m_context.restoreGState();
}

void ArtPainter::snowflakes(const Rect& r, int count)
{
    m_context.saveGState();
    m_context.setStrokeColor(Color::whiteColor());
    m_context.setLineWidth(std::max(1.0, r.width() * 0.025));
    m_context.setRoundLineCaps(true);
    // The arm is limited by both the height and the column width, so neighbours cannot touch.
    // Three flakes in 35.84 by 17.92 get min(4.48, 4.18) = 4.18.
    double arm = std::min(r.height() * 0.25, r.width() / count * 0.35);
    for (int i = 0; i < count; ++i) {
        // Even flakes touch the top edge and odd ones the bottom edge, because the centre stays
        // one arm away from either.
        Point c { r.x() + r.width() * (i + 0.5) / count, r.y() + arm + (i % 2) * (r.height() - 2 * arm) };
        for (int k = 0; k < 3; ++k) {
            // Three strokes through the centre, at 90, 150 and 210 degrees, make the six arms.
            double angle = k * M_PI / 3 + M_PI / 2;
            m_context.beginPath();
            m_context.moveToPoint({ c.x - std::cos(angle) * arm, c.y - std::sin(angle) * arm });
            m_context.addLineToPoint({ c.x + std::cos(angle) * arm, c.y + std::sin(angle) * arm });
            m_context.strokePath();
        }
    }
    m_context.restoreGState();
}

void ArtPainter::sleet(const Rect& r, int count)
{
    m_context.setFillColor(Color::fromBytes(200, 230, 255));
    double size = r.width() * 0.07;
    for (int i = 0; i < count; ++i) {
        double x = r.x() + r.width() * (i + 0.5) / count;
        // The first dot is low and the second high, the reverse of raindrops(), so the two mix
        // unevenly when drawn over one another.
        double y = r.y() + ((i + 1) % 2) * r.height() * 0.5;
        m_context.fillEllipseInRect({ x - size / 2, y, size, size });
    }
}

void ArtPainter::lightning(const Rect& r)
{
    m_context.setFillColor(kBoltYellow);
    m_context.beginPath();
    m_context.moveToPoint({ r.x() + r.width() * 0.55, r.y() });
    m_context.addLineToPoint({ r.x() + r.width() * 0.1, r.y() + r.height() * 0.55 });
    m_context.addLineToPoint({ r.x() + r.width() * 0.45, r.y() + r.height() * 0.55 });
    m_context.addLineToPoint({ r.x() + r.width() * 0.3, r.maxY() });
    m_context.addLineToPoint({ r.x() + r.width() * 0.9, r.y() + r.height() * 0.4 });
    m_context.addLineToPoint({ r.x() + r.width() * 0.55, r.y() + r.height() * 0.4 });
    m_context.closePath();
    m_context.fillPath();
}

void ArtPainter::fogLines(const Rect& r, const Color& color)
{
    m_context.setFillColor(color);
    // Four bars and the three gaps between them make seven equal parts: a height of 70 gives bars
    // at 0, 20, 40 and 60, each 10 high.
    double line = r.height() / 7;
    for (int i = 0; i < 4; ++i) {
        double inset = (i % 2) * r.width() * 0.12;
        m_context.beginPath();
        m_context.addRoundedRect({ r.x() + inset, r.y() + i * 2 * line, r.width() - inset, line }, line / 2);
        m_context.fillPath();
    }
}

void ArtPainter::windLines(const Rect& r, const Color& color)
{
    m_context.saveGState();
    m_context.setStrokeColor(color);
    m_context.setLineWidth(r.height() * 0.08);
    m_context.setRoundLineCaps(true);
    for (int i = 0; i < 3; ++i) {
        double y = r.y() + r.height() * (0.2 + 0.3 * i);
        double end = r.x() + r.width() * (0.7 + 0.1 * (i % 2));
        m_context.beginPath();
        m_context.moveToPoint({ r.x(), y });
        m_context.addLineToPoint({ end, y });
        // The line ends in a hook that turns up and back by 0.2 of the height. The top line lies
        // at 0.2, so its hook ends exactly on the upper edge.
        m_context.addCurveToPoint({ end + r.width() * 0.2, y }, { end + r.width() * 0.2, y - r.height() * 0.2 },
            { end + r.width() * 0.05, y - r.height() * 0.2 });
        m_context.strokePath();
    }
    m_context.restoreGState();
}

void ArtPainter::stars(const Rect& r, int count, unsigned seed)
{
    m_context.setFillColor(Color::colorWithWhiteAlpha(1, 0.8));
    // The generator is local and starts from the seed, so the same arguments give the same stars
    // on each run. Unsigned arithmetic wraps by definition, which the recurrence relies on.
    unsigned state = seed;
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return ((state >> 8) & 0xffff) / 65535.0;
    };
    for (int i = 0; i < count; ++i) {
        double size = 1 + next() * 1.5;
        // Values in a braced list are evaluated left to right, so x takes its number before y;
        // reordering these calls changes the picture.
        m_context.fillEllipseInRect({ r.x() + next() * r.width(), r.y() + next() * r.height(), size, size });
    }
}

void ArtPainter::sky(const Rect& r, const Color& top, const Color& bottom)
{
    m_context.saveGState();
    // The clip holds the gradient to the rectangle and must be undone, or later drawing would be
    // cut off as well.
    m_context.clipToRect(r);
    m_context.drawLinearGradient({ top, bottom }, {}, { r.midX(), r.minY() }, { r.midX(), r.maxY() });
    m_context.restoreGState();
}

void ArtPainter::roundedButton(const Rect& r, const Color& fill, double radius)
{
    m_context.setFillColor(fill);
    m_context.beginPath();
    m_context.addRoundedRect(r, radius);
    m_context.fillPath();
}

void ArtPainter::arrow(Point c, double size, bool pointsLeft, const Color& color)
{
    m_context.saveGState();
    m_context.setStrokeColor(color);
    m_context.setLineWidth(size * 0.16);
    m_context.setRoundLineCaps(true);
    // The sign of dx alone turns the chevron: for size 16 pointing left, the ends lie at +4 and
    // the tip at -4.
    double dx = pointsLeft ? size * 0.25 : -size * 0.25;
    m_context.beginPath();
    m_context.moveToPoint({ c.x + dx, c.y - size * 0.4 });
    m_context.addLineToPoint({ c.x - dx, c.y });
    m_context.addLineToPoint({ c.x + dx, c.y + size * 0.4 });
    m_context.strokePath();
    m_context.restoreGState();
}

void ArtPainter::cross(Point c, double size, const Color& color)
{
    m_context.saveGState();
    m_context.setStrokeColor(color);
    m_context.setLineWidth(size * 0.14);
    m_context.setRoundLineCaps(true);
    double h = size * 0.35;
    m_context.beginPath();
    m_context.moveToPoint({ c.x - h, c.y - h });
    m_context.addLineToPoint({ c.x + h, c.y + h });
    m_context.moveToPoint({ c.x + h, c.y - h });
    m_context.addLineToPoint({ c.x - h, c.y + h });
    m_context.strokePath();
    m_context.restoreGState();
}

void ArtPainter::circularArrow(Point c, double radius, const Color& color)
{
    m_context.saveGState();
    m_context.setStrokeColor(color);
    m_context.setLineWidth(radius * 0.28);
    m_context.setRoundLineCaps(true);
    m_context.beginPath();
    m_context.addArc(c, radius, -M_PI * 0.35, M_PI * 1.45, true);
    m_context.strokePath();
    m_context.setFillColor(color);
    // The head sits at the arc's starting angle of -63 degrees, upper right; with radius 10 that
    // is 4.5 right of and 8.9 above the centre.
    Point tip { c.x + std::cos(-M_PI * 0.35) * radius, c.y + std::sin(-M_PI * 0.35) * radius };
    m_context.beginPath();
    m_context.moveToPoint({ tip.x - radius * 0.45, tip.y - radius * 0.2 });
    m_context.addLineToPoint({ tip.x + radius * 0.35, tip.y - radius * 0.45 });
    m_context.addLineToPoint({ tip.x + radius * 0.15, tip.y + radius * 0.4 });
    m_context.closePath();
    m_context.fillPath();
    m_context.restoreGState();
}

} // namespace artwork
