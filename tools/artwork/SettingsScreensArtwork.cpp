/*
 * Fills the list with painters for the settings screens and separately writes a short silent MP3
 * to disk. The pictures are only described here: each entry carries a lambda that paints when it
 * is called, so values taken from loops are captured by copy. Small helpers do the shared drawing,
 * with the browser glyphs and the legal tick built on one polyline stroker and the portraits
 * derived wholly from their index. The sound does not go through the list; it is written at once
 * and reports success through its return value.
 */
#include "SettingsScreensArtwork.h"

#include "ArtPainter.h"

#include <array>
#include <cmath>
#include <fstream>
#include <cstdio>
#include <string>

using namespace platform;

namespace artwork {

namespace {

    const Color kBarGlyph = Color::fromBytes(40, 64, 96);
    const Color kBarGlyphDisabled = Color::fromBytes(160, 170, 184);

    // Strokes one open line through the points in order. The list must hold at least one point,
    // because the first is read without a check. Colour, width and round caps stay set on the
    // context afterwards, so a caller that draws on must set its own.
    void lineGlyph(ArtPainter& p, const std::vector<Point>& points, const Color& color, double width = 2.5)
    {
        auto& c = p.context();
        c.setStrokeColor(color);
        c.setLineWidth(width);
        c.setRoundLineCaps(true);
        c.beginPath();
        c.moveToPoint(points.front());
        for (size_t i = 1; i < points.size(); ++i)
            c.addLineToPoint(points[i]);
        c.strokePath();
    }

    // A chevron pointing left or right in the middle of the button.
    void chevron(ArtPainter& p, Size s, bool left, const Color& color)
    {
        // The outer ends sit at x0 and the tip at x1, on opposite sides of the middle. For a left
        // chevron 44 wide that is 25.52 for the ends and 17.6 for the tip.
        double x0 = s.width * (left ? 0.58 : 0.42);
        double x1 = s.width * (left ? 0.40 : 0.60);
        lineGlyph(p, { { x0, s.height * 0.3 }, { x1, s.height * 0.5 }, { x0, s.height * 0.7 } }, color, 3);
    }

    // Turns hue, saturation and brightness, each as a fraction from 0 to 1, into an opaque colour.
    // The hue picks one of six sectors and f is the position inside it. Hue 0.5 with saturation
    // and brightness 0.6 gives h = 3, sector 3, f = 0, p = 0.24 and q = 0.6, so the result is
    // (0.24, 0.6, 0.6). The hue must not be negative, or the sector would index before the table.
    Color hsb(double hue, double saturation, double brightness)
    {
        double h = hue * 6;
        // The remainder brings hue 1.0, where h is 6, back to sector 0 instead of reading past the
        // sixth row.
        int sector = int(h) % 6;
        double f = h - std::floor(h);
        double p = brightness * (1 - saturation);
        double q = brightness * (1 - saturation * f);
        double t = brightness * (1 - saturation * (1 - f));
        const double rgb[6][3] = { { brightness, t, p }, { q, brightness, p }, { p, brightness, t }, { p, q, brightness },
            { t, p, brightness }, { brightness, p, q } };
        return Color::colorWithRedGreenBlueAlpha(rgb[sector][0], rgb[sector][1], rgb[sector][2], 1);
    }

    // A portrait: a coloured ground, a head and shoulders, different for every index.
    void portrait(ArtPainter& p, Size s, int index)
    {
        auto& c = p.context();
        // Steps of 0.137 round the colour circle keep neighbouring portraits apart in hue: index 1
        // gives 0.137, and index 8 gives 1.096, which wraps to 0.096.
        double hue = std::fmod(index * 0.137, 1.0);
        auto ground = hsb(hue, 0.35, 0.85);
        c.setFillColor(ground);
        c.addRoundedRect({ 0, 0, s.width, s.height }, 8);
        c.fillPath();
        // Five skins and four hair colours repeat together only after 20 indexes. Portrait 21 has
        // the skin and hair of portrait 1, but its ground hue is 0.877 instead of 0.137.
        static const std::array<Color, 5> skins { Color::fromBytes(245, 214, 186), Color::fromBytes(224, 172, 130),
            Color::fromBytes(198, 134, 96), Color::fromBytes(141, 85, 54), Color::fromBytes(255, 226, 204) };
        static const std::array<Color, 4> hair { Color::fromBytes(40, 30, 20), Color::fromBytes(120, 72, 30),
            Color::fromBytes(210, 180, 110), Color::fromBytes(150, 150, 150) };
        // Half a turn of the hue puts the shirt opposite the ground, so the shoulders stand out at
        // every index.
        auto shirt = hsb(std::fmod(hue + 0.5, 1.0), 0.6, 0.6);
        c.setFillColor(shirt);
        // The ellipse runs to 1.28 of the height, so the lower edge of the picture cuts it and
        // only the shoulders show.
        c.fillEllipseInRect({ s.width * 0.15, s.height * 0.68, s.width * 0.7, s.height * 0.6 });
        c.setFillColor(hair[size_t(index) % hair.size()]);
        // Hair goes down before the face. The face ellipse is narrower and starts lower, which
        // leaves the hair showing as a cap around the top.
        c.fillEllipseInRect({ s.width * 0.27, s.height * 0.14, s.width * 0.46, s.height * 0.42 });
        c.setFillColor(skins[size_t(index) % skins.size()]);
        c.fillEllipseInRect({ s.width * 0.31, s.height * 0.22, s.width * 0.38, s.height * 0.42 });
        c.setFillColor(Color::fromBytes(30, 30, 30));
        c.fillEllipseInRect({ s.width * 0.4, s.height * 0.38, 3, 3 });
        c.fillEllipseInRect({ s.width * 0.56, s.height * 0.38, 3, 3 });
    }

} // namespace

void appendSettingsScreensArtwork(std::vector<ArtworkGenerator::Artwork>& all)
{
    using Format = ArtworkGenerator::Format;
    // The rows of the severe-alert list: a frosted row with a hairline below, the last one rounded
    // at the bottom. Both are faint white (alpha as a fraction: 46 and 110 of 255) so the white
    // titles over them stay readable on any popup colour.
    for (bool last : { false, true }) {
        // The flag is captured by copy because the lambda is called after the loop variable is
        // gone.
        all.push_back({ last ? "Settings Clear Cell Bottom Background.png" : "Settings Clear Cell Background.png",
            { 300, 60 }, Format::PNG, [last](ArtPainter& p, Size s) {
                auto& c = p.context();
                c.setFillColor(Color::fromBytes(255, 255, 255, 46 / 255.0));
                c.beginPath();
                // The last row's shape starts 10 above the picture and is 10 taller, so at height
                // 60 it spans -10 to 60. Its upper rounded corners fall outside and only the lower
                // two are seen.
                c.addRoundedRect({ 0, last ? -10.0 : 0.0, s.width, last ? s.height + 10 : s.height }, last ? 10.0 : 0.0);
                c.fillPath();
                if (!last) {
                    c.setFillColor(Color::fromBytes(255, 255, 255, 110 / 255.0));
                    c.fillRect({ 0, s.height - 1, s.width, 1 });
                }
            } });
    }
    all.push_back({ "addressbar-background.png", { 320, 44 }, Format::PNG, [](ArtPainter& p, Size s) {
                       p.context().drawLinearGradient({ Color::fromBytes(236, 240, 246), Color::fromBytes(196, 206, 220) },
                           { 0, 1 }, { 0, 0 }, { 0, s.height });
                       p.context().setFillColor(Color::fromBytes(150, 160, 176));
                       p.context().fillRect({ 0, 0, s.width, 1 });
                   } });
    for (bool disabled : { false, true }) {
        // The reference names one of the two constants, and the lambdas below copy the colour
        // itself, so nothing refers back to this loop.
        const Color& color = disabled ? kBarGlyphDisabled : kBarGlyph;
        std::string suffix = disabled ? "-disabled.png" : ".png";
        all.push_back({ "back" + suffix, { 44, 36 }, Format::PNG,
            [color](ArtPainter& p, Size s) { chevron(p, s, true, color); } });
        all.push_back({ "forward" + suffix, { 44, 36 }, Format::PNG,
            [color](ArtPainter& p, Size s) { chevron(p, s, false, color); } });
    }
    all.push_back({ "refresh.png", { 44, 36 }, Format::PNG,
        [](ArtPainter& p, Size s) { p.circularArrow({ s.width / 2, s.height / 2 }, 9, kBarGlyph); } });
    all.push_back({ "close.png", { 44, 36 }, Format::PNG,
        [](ArtPainter& p, Size s) { p.cross({ s.width / 2, s.height / 2 }, 16, kBarGlyph); } });
    all.push_back({ "openbrowser.png", { 44, 36 }, Format::PNG, [](ArtPainter& p, Size s) {
                       // A box with an arrow leaving it at the top right.
                       auto& c = p.context();
                       c.setStrokeColor(kBarGlyph);
                       c.setLineWidth(2);
                       c.strokeRect({ s.width * 0.3, s.height * 0.35, s.width * 0.32, s.height * 0.4 });
                       // The shaft starts inside the box and leaves through its upper right
                       // corner; the box ends at 0.62 of the width and the tip is at 0.72.
                       lineGlyph(p, { { s.width * 0.48, s.height * 0.52 }, { s.width * 0.72, s.height * 0.22 } }, kBarGlyph);
                       // The head is one line with its corner on the shaft's tip, one arm going
                       // left and the other down.
                       lineGlyph(p, { { s.width * 0.58, s.height * 0.22 }, { s.width * 0.72, s.height * 0.22 },
                                        { s.width * 0.72, s.height * 0.4 } },
                           kBarGlyph);
                   } });

    // The legal card: a dark blue panel with a light rim; the icon it turns into once agreed.
    all.push_back({ "legal-card-background.png", { 278, 278 }, Format::PNG, [](ArtPainter& p, Size s) {
                       p.context().drawLinearGradient({ Color::fromBytes(22, 58, 102), Color::fromBytes(8, 28, 56) }, { 0, 1 },
                           { 0, 0 }, { 0, s.height });
                       p.context().setStrokeColor(Color::colorWithWhiteAlpha(1, 0.35));
                       p.context().setLineWidth(2);
                       p.context().strokeRect({ 1, 1, s.width - 2, s.height - 2 });
                   } });
    all.push_back({ "legal-icon.png", { 151, 137 }, Format::PNG, [](ArtPainter& p, Size s) {
                       p.roundedButton({ 4, 4, s.width - 8, s.height - 8 }, Color::fromBytes(22, 86, 160), 24);
                       lineGlyph(p, { { s.width * 0.3, s.height * 0.52 }, { s.width * 0.45, s.height * 0.68 },
                                        { s.width * 0.72, s.height * 0.34 } },
                           Color::whiteColor(), 10);
                   } });

    // The about screen.
    all.push_back({ "about-logo.png", { 200, 120 }, Format::PNG, [](ArtPainter& p, Size s) {
                       p.sky({ 0, 0, s.width, s.height }, Color::fromBytes(30, 90, 170), Color::fromBytes(120, 180, 235));
                       p.sun({ s.width * 0.36, s.height * 0.42 }, s.height * 0.22);
                       // Painted after the sun, so the cloud lies over the sun's lower right part.
                       p.cloud({ s.width * 0.36, s.height * 0.36, s.width * 0.46, s.height * 0.42 });
                   } });
    all.push_back({ "about-music.png", { 44, 44 }, Format::PNG, [](ArtPainter& p, Size s) {
                       auto& c = p.context();
                       p.roundedButton({ 2, 2, s.width - 4, s.height - 4 }, Color::colorWithWhiteAlpha(0, 0.4), 10);
                       c.setFillColor(Color::whiteColor());
                       c.fillEllipseInRect({ s.width * 0.26, s.height * 0.6, 10, 8 });
                       // The stem must meet the right side of the note's head. At width 44 the
                       // head spans x 11.44 to 21.44 and the stem 19.44 to 21.94, so they overlap;
                       // the flag then starts at the stem's top left.
                       c.fillRect({ s.width * 0.26 + 8, s.height * 0.24, 2.5, s.height * 0.42 });
                       c.fillRect({ s.width * 0.26 + 8, s.height * 0.24, 10, 3 });
                   } });
    all.push_back({ "about-link.png", { 44, 44 }, Format::PNG, [](ArtPainter& p, Size s) {
                       p.roundedButton({ 2, 2, s.width - 4, s.height - 4 }, Color::colorWithWhiteAlpha(0, 0.4), 10);
                       p.arrow({ s.width / 2, s.height / 2 }, 18, false, Color::whiteColor());
                   } });
    for (int i = 1; i <= 25; ++i) {
        char name[32];
        // Two digits with a leading zero give credit-01.png to credit-25.png, counted from 1. The
        // longest name needs 14 bytes with its terminator, well inside the buffer.
        std::snprintf(name, sizeof name, "credit-%02d.png", i);
        all.push_back({ name, { 64, 64 }, Format::PNG, [i](ArtPainter& p, Size s) { portrait(p, s, i); } });
    }
}

// Writes the whole sound under a temporary name and then renames it, so a half-written file never
// appears as Credits.mp3. The folder must already exist, since opening a file does not create it;
// if the open fails the answer is false.
bool writeCreditsSound(const std::filesystem::path& folder)
{
    // MPEG-1 layer III, 128 kbit/s, 44.1 kHz, no padding: 417 bytes a frame; all-zero side
    // information and data decode as silence.
    constexpr size_t kFrameLength = 417;
    // Each frame holds 1152 samples, so 38 frames at 44.1 kHz last 38 * 1152 / 44100, about 0.99
    // seconds, in 15846 bytes.
    constexpr int kFrames = 38;
    std::string frame(kFrameLength, '\0');
    // These four bytes are the frame header and must agree with the frame length above: a
    // different bit rate, sample rate or padding bit would put the next header where a decoder
    // does not expect it.
    frame[0] = char(0xFF);
    frame[1] = char(0xFB);
    frame[2] = char(0x90);
    frame[3] = char(0x64);
    auto target = folder / "Credits.mp3";
    auto partial = folder / "Credits.mp3.partial";
    {
        // Binary mode keeps the bytes unchanged on every platform, and truncation drops what an
        // earlier run may have left under the temporary name.
        std::ofstream file(partial, std::ios::binary | std::ios::trunc);
        for (int i = 0; i < kFrames; ++i)
            file.write(frame.data(), std::streamsize(frame.size()));
        // A failed open and a failed write both leave the stream in a failed state, so this one
        // test after the loop covers the two cases.
        if (!file)
            return false;
    }
    std::error_code error;
    // The stream's block has ended, so the file is closed before it is renamed. This overload
    // reports failure through the error code instead of throwing, and an existing Credits.mp3 is
    // replaced.
    std::filesystem::rename(partial, target, error);
    return !error;
}

} // namespace artwork
