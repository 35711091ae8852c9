/*
 * Adds the custom background screen's pictures to a shared list as recipes: a file name, a size in
 * points, a format and a draw function that runs later on the canvas it is given. The glyph
 * helpers work mostly in fractions of the rectangle or size passed in, so one helper can serve
 * several pictures. Within a picture the order of calls is the stacking order, as later shapes
 * paint over earlier ones. Changing a PNG's look also changes what ArtworkGeneratorTests.cpp
 * compares with the kept bundle copies.
 */
#include "BackgroundScreenArtwork.h"

#include "ArtPainter.h"

#include <cmath>
#include <string>

using namespace platform;

namespace artwork {

namespace {

    const Color kIconBlue = Color::fromBytes(38, 96, 164);
    const Color kButtonFace = Color::fromBytes(58, 74, 94);
    const Color kButtonFaceSelected = Color::fromBytes(46, 132, 214);

    // The body takes the lower 80% of the rectangle and the hump the top 25%, so they overlap by
    // 5% and read as one shape. The given colour reaches only these two; the lens has its own.
    void cameraGlyph(BitmapContext& c, const Rect& r, const Color& color)
    {
        c.setFillColor(color);
        c.beginPath();
        c.addRoundedRect({ r.x(), r.y() + r.height() * 0.2, r.width(), r.height() * 0.8 }, r.height() * 0.12);
        c.fillPath();
        c.fillRect({ r.x() + r.width() * 0.32, r.y(), r.width() * 0.36, r.height() * 0.25 });
        // Sized by the height alone, so it stays round in a wide rectangle. It starts at 0.34 and
        // is 0.52 tall, which puts its centre at 0.6, the middle of a body running from 0.2 to 1.
        double lens = r.height() * 0.52;
        c.setFillColor(Color::fromBytes(30, 40, 52));
        c.fillEllipseInRect({ r.midX() - lens / 2, r.y() + r.height() * 0.34, lens, lens });
        c.setFillColor(Color::fromBytes(140, 190, 240));
        c.fillEllipseInRect({ r.midX() - lens / 4, r.y() + r.height() * 0.34 + lens / 4, lens / 2, lens / 2 });
    }

    // A stack of two photos, the top one a small landscape.
    void photoGlyph(ArtPainter& p, const Rect& r, bool stacked)
    {
        auto& c = p.context();
        if (stacked) {
            c.setFillColor(Color::fromBytes(210, 214, 220));
            c.fillRect({ r.x() + r.width() * 0.16, r.y(), r.width() * 0.84, r.height() * 0.8 });
        }
        // When stacked, the front print gives up 20% at the top and 16% on the right, so the back
        // print shows there while the pair still fills the rectangle.
        Rect front { r.x(), r.y() + (stacked ? r.height() * 0.2 : 0), stacked ? r.width() * 0.84 : r.width(),
            stacked ? r.height() * 0.8 : r.height() };
        c.setFillColor(Color::whiteColor());
        c.fillRect(front);
        // The white border is a fixed 2 points a side, so the print must measure more than 4 each
        // way. The album icon's print of 28.56 x 25.6 leaves a picture of 24.56 x 21.6.
        Rect picture { front.x() + 2, front.y() + 2, front.width() - 4, front.height() - 4 };
        p.sky(picture, Color::fromBytes(70, 140, 220), Color::fromBytes(170, 210, 245));
        c.setFillColor(Color::fromBytes(70, 150, 70));
        c.beginPath();
        c.moveToPoint({ picture.x(), picture.maxY() });
        c.addLineToPoint({ picture.x() + picture.width() * 0.35, picture.y() + picture.height() * 0.45 });
        c.addLineToPoint({ picture.x() + picture.width() * 0.6, picture.y() + picture.height() * 0.7 });
        c.addLineToPoint({ picture.x() + picture.width() * 0.8, picture.y() + picture.height() * 0.55 });
        c.addLineToPoint({ picture.maxX(), picture.maxY() });
        c.closePath();
        c.fillPath();
        p.sun({ picture.x() + picture.width() * 0.75, picture.y() + picture.height() * 0.28 }, picture.height() * 0.12);
    }

    // Has to run before the glyph and caption, which it would otherwise cover.
    void buttonFace(ArtPainter& p, Size s, bool selected)
    {
        p.roundedButton({ 1, 1, s.width - 2, s.height - 2 }, selected ? kButtonFaceSelected : kButtonFace, 8);
        if (selected) {
            auto& c = p.context();
            c.setStrokeColor(Color::whiteColor());
            c.setLineWidth(2);
            c.beginPath();
            // A 2-point line is centred on its path, so an inset of 2 paints from 1 to 3 and meets
            // the face's edge at 1. The radius of 7 plus half the line matches the face's 8.
            c.addRoundedRect({ 2, 2, s.width - 4, s.height - 4 }, 7);
            c.strokePath();
        }
    }

    // On a button 50 high the text box covers y 36 to 48, so glyphs have to end above 36: the
    // camera ends at 29, the "Aa" box at 32.
    void caption(BitmapContext& c, Size s, const std::string& text, const Color& color)
    {
        TextStyle style { Font::boldSystemFontOfSize(9), color, TextAlignment::Center };
        c.drawText(text, { 0, s.height - 14, s.width, 12 }, style);
    }

    // A made-up landscape photograph: sky, hills, a lake and a tree, in one of two moods.
    void samplePhoto(ArtPainter& p, Size s, bool evening)
    {
        auto& c = p.context();
        // Sky, hills and lake must cover the whole canvas between them, as a JPEG holds no
        // transparency. The far ridge dips to 0.55 of the height at most, so it hides the sky's
        // lower edge at 0.62.
        p.sky({ 0, 0, s.width, s.height * 0.62 },
            evening ? Color::fromBytes(250, 140, 70) : Color::fromBytes(60, 130, 210),
            evening ? Color::fromBytes(250, 210, 150) : Color::fromBytes(175, 215, 245));
        if (evening)
            p.sun({ s.width * 0.3, s.height * 0.5 }, s.width * 0.08);
        else
            p.cloud({ s.width * 0.52, s.height * 0.1, s.width * 0.36, s.height * 0.16 });
        // The farthest ridge is painted first and each nearer one overlaps it, with bases at 0.5,
        // 0.57 and 0.64 of the height. By day the green rises from 110 through 140 to 170.
        for (int layer = 0; layer < 3; ++layer) {
            double base = s.height * (0.5 + 0.07 * layer);
            int shade = 60 + 30 * layer;
            c.setFillColor(evening ? Color::fromBytes(90 + layer * 20, 60 + layer * 10, 70)
                                   : Color::fromBytes(40, shade + 50, 60));
            c.beginPath();
            c.moveToPoint({ 0, s.height });
            for (int i = 0; i <= 16; ++i) {
                double x = s.width * i / 16.0;
                // y grows downwards, so a positive sine lifts the ridge, by 5% of the height at
                // most. The 1.7 per layer shifts the wave to keep the ridges from running
                // parallel.
                c.addLineToPoint({ x, base - std::sin(i * 0.9 + layer * 1.7) * s.height * 0.05 });
            }
            c.addLineToPoint({ s.width, s.height });
            c.closePath();
            c.fillPath();
        }
        c.setFillColor(evening ? Color::fromBytes(200, 120, 90) : Color::fromBytes(70, 140, 200));
        // The nearest ridge reaches down to 0.69 at most, so the shore at 0.78 has hill colour
        // behind it along its whole length.
        c.fillRect({ 0, s.height * 0.78, s.width, s.height * 0.22 });
        c.setFillColor(Color::fromBytes(90, 60, 40));
        c.fillRect({ s.width * 0.78, s.height * 0.56, s.width * 0.03, s.height * 0.2 });
        c.setFillColor(evening ? Color::fromBytes(60, 70, 40) : Color::fromBytes(30, 110, 50));
        // Painted after the trunk to hide its top: the crown ends at 0.60 of the height, the trunk
        // starts at 0.56. Both are centred at 0.795 of the width.
        c.fillEllipseInRect({ s.width * 0.71, s.height * 0.42, s.width * 0.17, s.height * 0.18 });
    }

} // namespace

// Only appends, leaving earlier entries as they are. The draw functions outlive this call, so none
// may refer to its locals.
void appendBackgroundScreenArtwork(std::vector<ArtworkGenerator::Artwork>& all)
{
    using Format = ArtworkGenerator::Format;

    // The photo sources' icons.
    all.push_back({ "Initial Take Photo.png", { 44, 44 }, Format::PNG, [](ArtPainter& p, Size s) {
                       cameraGlyph(p.context(), { 6, 9, s.width - 12, s.height - 18 }, kIconBlue);
                   } });
    all.push_back({ "Initial Camera Roll.png", { 44, 44 }, Format::PNG, [](ArtPainter& p, Size s) {
                       photoGlyph(p, { 6, 8, s.width - 12, s.height - 16 }, false);
                   } });
    all.push_back({ "Initial Photo Album.png", { 44, 44 }, Format::PNG, [](ArtPainter& p, Size s) {
                       photoGlyph(p, { 5, 6, s.width - 10, s.height - 12 }, true);
                   } });

    // The application's tab bar as it shows at the bottom of the weather pages.
    all.push_back({ "Background Tab Bar.png", { 320, 49 }, Format::PNG, [](ArtPainter& p, Size s) {
                       auto& c = p.context();
                       c.drawLinearGradient({ Color::fromBytes(52, 56, 62), Color::fromBytes(12, 14, 18) }, { 0, 1 },
                           { 0, 0 }, { 0, s.height });
                       for (int i = 0; i < 4; ++i) {
                           // The half step centres each item in its quarter: 40, 120, 200 and 280
                           // on a bar 320 wide.
                           double x = s.width * (i + 0.5) / 4;
                           c.setFillColor(i == 0 ? Color::fromBytes(90, 170, 250) : Color::fromBytes(150, 156, 166));
                           c.fillEllipseInRect({ x - 10, 8, 20, 20 });
                           c.fillRect({ x - 14, 34, 28, 4 });
                       }
                   } });

    // The effect buttons, normal and selected.
    struct EffectButton {
        const char* name;
        Size size;
        // A plain function pointer, which a lambda converts to only if it captures nothing.
        void (*glyph)(ArtPainter&, Size);
    };
    const EffectButton buttons[] = {
        { "Background Camera Button", { 64, 50 },
            [](ArtPainter& p, Size s) {
                cameraGlyph(p.context(), { s.width * 0.3, 8, s.width * 0.4, s.height * 0.42 }, Color::whiteColor());
                caption(p.context(), s, "CAMERA", Color::whiteColor());
            } },
        { "Background Overlay On Button", { 64, 50 },
            [](ArtPainter& p, Size s) {
                p.sun({ s.width * 0.42, s.height * 0.36 }, 8);
                p.cloud({ s.width * 0.4, s.height * 0.26, s.width * 0.34, s.height * 0.24 });
                caption(p.context(), s, "WEATHER", Color::whiteColor());
            } },
        { "Background Overlay Off Button", { 64, 50 },
            [](ArtPainter& p, Size s) {
                p.cloud({ s.width * 0.3, s.height * 0.2, s.width * 0.4, s.height * 0.3 });
                // Shares the cloud's centre, 0.5 across and 0.3 / 2 + 0.2 = 0.35 down, and comes
                // last to lie on top.
                p.cross({ s.width * 0.5, s.height * 0.35 }, 18, Color::fromBytes(230, 80, 70));
                caption(p.context(), s, "NONE", Color::whiteColor());
            } },
        { "Background Light Text Button", { 64, 50 },
            [](ArtPainter& p, Size s) {
                TextStyle style { Font::boldSystemFontOfSize(20), Color::whiteColor(), TextAlignment::Center };
                p.context().drawText("Aa", { 0, 6, s.width, 26 }, style);
                caption(p.context(), s, "LIGHT", Color::whiteColor());
            } },
        { "Background Dark Text Button", { 64, 50 },
            [](ArtPainter& p, Size s) {
                // Dark letters need this light plate against the dark face. It has the same top
                // and height as the text box, so move both together.
                p.roundedButton({ s.width * 0.22, 6, s.width * 0.56, 26 }, Color::fromBytes(235, 238, 242), 5);
                TextStyle style { Font::boldSystemFontOfSize(20), Color::fromBytes(20, 24, 30), TextAlignment::Center };
                p.context().drawText("Aa", { 0, 6, s.width, 26 }, style);
                caption(p.context(), s, "DARK", Color::whiteColor());
            } },
        { "Background Expand Button", { 40, 36 },
            [](ArtPainter& p, Size s) {
                // Two corner marks: the preview grows to the whole screen and back.
                auto& c = p.context();
                c.setStrokeColor(Color::whiteColor());
                c.setLineWidth(2.5);
                c.setRoundLineCaps(true);
                c.beginPath();
                c.moveToPoint({ s.width * 0.3, s.height * 0.5 });
                c.addLineToPoint({ s.width * 0.3, s.height * 0.28 });
                c.addLineToPoint({ s.width * 0.5, s.height * 0.28 });
                // Starts a second, separate mark in the same path: the first one turned half round
                // the centre, 0.3 and 0.28 becoming 0.7 and 0.72.
                c.moveToPoint({ s.width * 0.7, s.height * 0.5 });
                c.addLineToPoint({ s.width * 0.7, s.height * 0.72 });
                c.addLineToPoint({ s.width * 0.5, s.height * 0.72 });
                c.strokePath();
            } },
    };
    for (const auto& button : buttons) {
        for (bool selected : { false, true }) {
            // The pointer and the flag are captured by value because the buttons array is gone
            // when the picture is drawn.
            auto glyph = button.glyph;
            all.push_back({ std::string(button.name) + (selected ? " Selected.png" : ".png"), button.size, Format::PNG,
                [glyph, selected](ArtPainter& p, Size s) {
                    buttonFace(p, s, selected);
                    glyph(p, s);
                } });
        }
    }

    // What the photo picker offers: a portrait daytime landscape and a wide evening one.
    all.push_back(
        { "Sample Photo 1.jpg", { 320, 480 }, Format::JPEG, [](ArtPainter& p, Size s) { samplePhoto(p, s, false); } });
    all.push_back(
        { "Sample Photo 2.jpg", { 480, 320 }, Format::JPEG, [](ArtPainter& p, Size s) { samplePhoto(p, s, true); } });
}

} // namespace artwork
