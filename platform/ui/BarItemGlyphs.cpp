/*
 * Draws the pictures of system bar items from simple paths, one case for each pictured kind, in a
 * bitmap of 20 by 20 points at scale 2, which is 40 by 40 pixels. makeSystemItemGlyph() sets up
 * the context with one colour and a starting line width, then drawGlyph() picks the shapes and
 * says whether there were any. The helpers draw with whatever colour and line width the context
 * has at that moment, so a case sets its width before it strokes. The y axis points down, so
 * smaller y values are nearer the top.
 */
#include "platform/ui/BarItemGlyphs.h"

#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Image.h"
#include "platform/ui/BarButtonItem.h"

#include <cmath>

namespace platform {

namespace {

    // In points. The coordinates in drawGlyph() are written for this side and do not scale with
    // it, so a change here alone would crop the glyphs or leave them in a corner.
    constexpr double kSide = 20;

    void triangle(BitmapContext& context, Point a, Point b, Point c)
    {
        context.beginPath();
        context.moveToPoint(a);
        context.addLineToPoint(b);
        context.addLineToPoint(c);
        context.closePath();
        context.fillPath();
    }

    void line(BitmapContext& context, Point from, Point to)
    {
        context.beginPath();
        context.moveToPoint(from);
        context.addLineToPoint(to);
        context.strokePath();
    }

    // An arrow head pointing along `angle` (radians, clockwise from the x axis) with its tip at `tip`.
    void arrowHead(BitmapContext& context, Point tip, double angle, double length)
    {
        // A back corner lies `length` behind the tip, swung by `turn` to one side. For Reply, with
        // tip (2, 9), angle M_PI and length 7, the corners come to about (8, 12.7) and (8, 5.3).
        auto corner = [&](double turn) {
            return Point { tip.x - length * std::cos(angle + turn), tip.y - length * std::sin(angle + turn) };
        };
        triangle(context, tip, corner(0.55), corner(-0.55));
    }

    // Each glyph is drawn in a 20-point square.
    bool drawGlyph(BitmapContext& context, BarButtonSystemItem item)
    {
        // The context is new for each glyph, so a line width changed in one case needs no
        // resetting.
        switch (item) {
        case BarButtonSystemItem::Add:
            // Two bars 2 points thick and 14 long, both centred on (10, 10).
            context.fillRect({ 9, 3, 2, 14 });
            context.fillRect({ 3, 9, 14, 2 });
            return true;
        case BarButtonSystemItem::Compose:
            // A page with a pencil across its corner.
            context.strokeRect({ 2.5, 5.5, 12, 12 });
            // Set after the page is stroked, so the page keeps the thinner starting width.
            context.setLineWidth(3);
            line(context, { 9, 12 }, { 17, 3 });
            return true;
        case BarButtonSystemItem::Reply:
            // The head's back edge is near x = 8 and the curve starts at x = 7, inside it, so no
            // gap shows between them.
            arrowHead(context, { 2, 9 }, M_PI, 7);
            context.setLineWidth(2.5);
            context.beginPath();
            context.moveToPoint({ 7, 9 });
            context.addCurveToPoint({ 13, 9 }, { 18, 11 }, { 18, 17 });
            context.strokePath();
            return true;
        case BarButtonSystemItem::Action:
            // A box open at the top with an arrow rising out of it.
            context.beginPath();
            // The path runs from (7, 8.5) round to (13, 8.5) and is left open, which leaves room
            // for the shaft between x = 9 and 11.
            context.moveToPoint({ 7, 8.5 });
            context.addLineToPoint({ 3.5, 8.5 });
            context.addLineToPoint({ 3.5, 18.5 });
            context.addLineToPoint({ 16.5, 18.5 });
            context.addLineToPoint({ 16.5, 8.5 });
            context.addLineToPoint({ 13, 8.5 });
            context.strokePath();
            context.fillRect({ 9, 5, 2, 9 });
            // -M_PI / 2 points up. The head reaches down to about y = 5.3 and the shaft starts at
            // y = 5, so they join.
            arrowHead(context, { 10, 1 }, -M_PI / 2, 5);
            return true;
        case BarButtonSystemItem::Organize:
            // A tray with a folder tab.
            context.fillRect({ 2, 5, 7, 3 });
            context.fillRect({ 2, 7, 16, 11 });
            return true;
        case BarButtonSystemItem::Bookmarks:
            context.strokeRect({ 4.5, 2.5, 11, 15 });
            triangle(context, { 8, 2 }, { 12, 2 }, { 10, 9 });
            return true;
        case BarButtonSystemItem::Search:
            context.setLineWidth(2);
            context.beginPath();
            // The circle has centre (7.5, 7.5) and radius 5.5, with its stroke reaching out to
            // 6.5. The handle starts at (12, 12), about 6.4 from the centre, so it touches the
            // ring.
            context.addEllipseInRect({ 2, 2, 11, 11 });
            context.strokePath();
            context.setLineWidth(3);
            line(context, { 12, 12 }, { 18, 18 });
            return true;
        case BarButtonSystemItem::Refresh:
            // Most of a circle with an arrow head at its open end.
            context.setLineWidth(2.5);
            context.beginPath();
            // Runs clockwise from -30 to 270 degrees, 300 in all, and ends at the top of the
            // circle at (10, 4.5). The arrow head lies on that same height, with its back edge
            // near x = 9.4, and so covers the end of the stroke.
            context.addArc({ 10, 11 }, 6.5, -M_PI / 6, 1.5 * M_PI, true);
            context.strokePath();
            arrowHead(context, { 14.5, 4.5 }, 0, 6);
            return true;
        case BarButtonSystemItem::Stop:
            context.setLineWidth(2.5);
            line(context, { 4, 4 }, { 16, 16 });
            line(context, { 16, 4 }, { 4, 16 });
            return true;
        case BarButtonSystemItem::Camera:
            context.fillRect({ 7, 4, 6, 3 });
            context.beginPath();
            context.addRoundedRect({ 1, 6, 18, 12 }, 2);
            context.fillPath();
            context.beginPath();
            context.addEllipseInRect({ 6, 8, 8, 8 });
            // A lens filled in the body's own colour would not show, so its circle is cleared out
            // of the body instead.
            context.clearPath();
            return true;
        case BarButtonSystemItem::Trash:
            context.fillRect({ 3, 4, 14, 2 });
            context.fillRect({ 8, 2, 4, 2 });
            context.fillRect({ 5, 7, 10, 11 });
            return true;
        case BarButtonSystemItem::Play:
            triangle(context, { 5, 3 }, { 17, 10 }, { 5, 17 });
            return true;
        case BarButtonSystemItem::Pause:
            context.fillRect({ 4, 3, 4, 14 });
            context.fillRect({ 12, 3, 4, 14 });
            return true;
        case BarButtonSystemItem::Rewind:
            triangle(context, { 10, 4 }, { 10, 16 }, { 1, 10 });
            triangle(context, { 19, 4 }, { 19, 16 }, { 10, 10 });
            return true;
        case BarButtonSystemItem::FastForward:
            // Rewind mirrored about x = 10: each x becomes 20 - x.
            triangle(context, { 1, 4 }, { 1, 16 }, { 10, 10 });
            triangle(context, { 10, 4 }, { 10, 16 }, { 19, 10 });
            return true;
        case BarButtonSystemItem::PageCurl:
            triangle(context, { 4, 18 }, { 18, 4 }, { 18, 18 });
            return true;
        // The six kinds shown as words and the two spaces come here. So would a kind newly added
        // to the enum without a case of its own.
        default:
            return false;
        }
    }

} // namespace

std::shared_ptr<Image> makeSystemItemGlyph(BarButtonSystemItem item, const Color& color)
{
    BitmapContext context({ kSide, kSide }, 2);
    // Both colours are set because glyphs mix fills and strokes. The width of 1.5 serves the
    // outlines that set none: the Compose page, the Action box and the Bookmarks frame.
    context.setFillColor(color);
    context.setStrokeColor(color);
    context.setLineWidth(1.5);
    // Null tells makeViewForBarButtonItem() that there is no picture to put on the button.
    if (!drawGlyph(context, item))
        return nullptr;
    return context.makeImage();
}

} // namespace platform
