/*
 * Builds a list of named pictures, each with a size, a format and a drawing function, and writes
 * them to a folder at two scales. Tables describe the weather icons and backgrounds, and the
 * helpers turn a table row into calls on ArtPainter; buttons, badges and marks are drawn by small
 * lambdas in the list itself. catalogue() just collects the entries, and nothing is painted until
 * writeAll() calls each drawing function with a fresh context. Drawing goes from back to front, so
 * the order of calls inside a helper is part of the picture. Failures are reported and counted,
 * and the remaining files are still attempted.
 */
#include "ArtworkGenerator.h"

#include "ArtPainter.h"
#include "BackgroundScreenArtwork.h"
#include "MapScreenArtwork.h"
#include "SettingsArtwork.h"
#include "SettingsScreensArtwork.h"
#include "ShellArtwork.h"
#include "TileArtwork.h"
#include "WeatherScreenArtwork.h"
#include "platform/graphics/Image.h"

#include <algorithm>
#include <fstream>
#include <iostream>

using namespace platform;

namespace artwork {

namespace {

    // At most one of the two discs is drawn, behind the cloud if there is one.
    enum Sky { None, Sun, Moon };
    enum Fall {
        Dry,
        Rain,
        HeavyRain,
        Drizzle,
        Snow,
        FewFlakes,
        RainAndSnow,
        RainAndSleet,
        SnowAndSleet,
        Thunder,
        Fog,
        Wind,
        Dust
    };

    // One icon as a combination of parts. The name becomes the file name without its extension,
    // and drawCondition() also reads it to tell two otherwise equal rows apart.
    struct Condition {
        const char* name;
        Sky sky;
        bool cloud;
        Fall fall;
    };

    // One icon per name of the condition table; codes that share a picture share a name.
    const Condition kConditions[] = {
        { "00-04_17_35", None, true, Thunder },
        { "05", None, true, RainAndSnow },
        { "06_10_18", None, true, RainAndSleet },
        { "07", None, true, SnowAndSleet },
        { "08", None, true, Drizzle },
        { "09", None, true, Drizzle },
        { "11-12_40", None, true, HeavyRain },
        { "13", None, true, FewFlakes },
        { "14_16", None, true, Snow },
        { "15", None, true, Wind },
        { "19", None, false, Dust },
        { "20-22", None, false, Fog },
        { "23-24", None, false, Wind },
        { "44", None, true, Dry },
        { "26", None, true, Dry },
        { "27_29", Moon, true, Dry },
        { "28_30", Sun, true, Dry },
        { "31", Moon, false, Dry },
        { "32", Sun, false, Dry },
        { "33", Moon, false, Dry },
        { "34", Sun, false, Dry },
        { "37-38", Sun, true, Thunder },
        { "39", Sun, true, Rain },
        { "41", Sun, true, Snow },
        { "42-43", None, true, Snow },
        { "45", Moon, true, Rain },
        { "46", Moon, true, Snow },
        { "47", Moon, true, Thunder },
    };

    // Fills the area with one kind of weather and is shared by the icons and the rows of the
    // backgrounds. There is no default case, so a compiler that checks switches over enums can
    // point out a new Fall value left out here.
    void drawFall(ArtPainter& p, Fall fall, const Rect& area)
    {
        switch (fall) {
        case Dry:
            break;
        case Rain:
            p.raindrops(area, 3);
            break;
        case HeavyRain:
            p.raindrops(area, 4, true);
            break;
        case Drizzle:
            p.sleet(area, 4);
            break;
        case Snow:
            p.snowflakes(area, 3);
            break;
        case FewFlakes:
            p.snowflakes(area, 2);
            break;
        case RainAndSnow:
            // The area is split into halves, rain on the left and snow on the right, so the two
            // kinds do not cross.
            p.raindrops({ area.x(), area.y(), area.width() / 2, area.height() }, 2);
            p.snowflakes({ area.midX(), area.y(), area.width() / 2, area.height() }, 1);
            break;
        case RainAndSleet:
            p.raindrops(area, 2);
            // Here both kinds use the full width. Drops start at 0.25 and 0.75, and the shift puts
            // the dots at 0.40 and 0.90, between and beside them.
            p.sleet(area.offsetBy(area.width() * 0.15, 0), 2);
            break;
        case SnowAndSleet:
            p.snowflakes({ area.x(), area.y(), area.width() / 2, area.height() }, 1);
            p.sleet({ area.midX(), area.y(), area.width() / 2, area.height() }, 2);
            break;
        case Thunder:
            // The bolt gets a centred strip from 0.32 to 0.68 of the width; the whole area would
            // stretch it flat.
            p.lightning({ area.midX() - area.width() * 0.18, area.y(), area.width() * 0.36, area.height() });
            break;
        case Fog:
            p.fogLines(area, Color::fromBytes(210, 215, 225));
            break;
        case Wind:
            p.windLines(area, Color::fromBytes(220, 230, 240));
            break;
        case Dust:
            p.fogLines(area, Color::fromBytes(205, 170, 120));
            break;
        }
    }

    // Paints the sun or moon, then the cloud, then what falls. With a cloud the disc is smaller
    // and moves up and right, so it looks out from behind; alone it is centred.
    void drawCondition(ArtPainter& p, const Condition& c, Size s)
    {
        double w = s.width;
        double h = s.height;
        if (c.sky == Sun)
            p.sun({ w * (c.cloud ? 0.62 : 0.5), h * (c.cloud ? 0.33 : 0.5) }, w * (c.cloud ? 0.16 : 0.22));
        if (c.sky == Moon)
            p.moon({ w * (c.cloud ? 0.62 : 0.5), h * (c.cloud ? 0.33 : 0.5) }, w * (c.cloud ? 0.2 : 0.3));
        // True when something is drawn under the cloud, which then moves up to make room. On a 64
        // point icon the cloud spans 11.5 to 40.3 and the fall area begins at 42.2.
        bool falls = c.fall != Dry && c.fall != Fog && c.fall != Dust && !(c.fall == Wind && !c.cloud);
        // Thunder and heavy rain get a dark cloud. The rows \"44\" and \"26\" hold the same
        // values, so the name is tested to give \"44\" a middle grey; renaming that row would
        // change its picture.
        if (c.cloud)
            p.cloud({ w * 0.1, h * (falls ? 0.18 : 0.3), w * 0.8, h * 0.45 },
                c.fall == Thunder || c.fall == HeavyRain ? 0.6 : (c.name[0] == '4' && c.name[1] == '4' ? 0.4 : 0));
        // Fog, dust and wind without a cloud are the whole subject of the icon, so they take the
        // middle half of its height instead of the strip below a cloud.
        if (c.fall == Fog || c.fall == Dust || (c.fall == Wind && !c.cloud))
            drawFall(p, c.fall, { w * 0.15, h * 0.25, w * 0.7, h * 0.5 });
        else if (c.fall == Wind)
            drawFall(p, c.fall, { w * 0.2, h * 0.66, w * 0.6, h * 0.25 });
        else
            drawFall(p, c.fall, { w * 0.22, h * 0.66, w * 0.56, h * 0.28 });
    }

    // One background, drawn once for day and once for night. The prefix starts both file names.
    // With `cloudy` and `clear` both set, clouds share the sky with the sun or moon; with neither,
    // as for fog, the sky keeps its clear colours but has no disc.
    struct Scene {
        const char* prefix;
        Fall fall;
        bool cloudy;
        bool clear;
    };

    // The backgrounds by picture set: what the sky shows in each.
    const Scene kScenes[] = {
        { "1", Dry, false, true },
        { "3", Dry, true, false },
        { "4", Dry, true, true },
        { "6", Rain, true, false },
        { "7", HeavyRain, true, false },
        { "9", RainAndSnow, true, false },
        { "11", Drizzle, true, false },
        { "12", RainAndSleet, true, false },
        { "14", Snow, true, false },
        { "15", Snow, true, false },
        { "16", Fog, false, false },
    };

    // Deepens the sky over the band where the now view writes its white temperature and phrase, as
    // the upper sky of a real photograph is darker than its horizon; the band fades out below the
    // texts so the rest of the picture keeps its colours.
    void deepenTextBand(ArtPainter& p, Size s)
    {
        Color deep = Color::colorWithWhiteAlpha(0, 0.46);
        // The band ends at the lowest text edge. The areas are given for a screen 568 high, so
        // they are scaled to the height being drawn; at 568 the result is 230.
        double bandEnd = 0;
        for (const Rect& area : ArtworkGenerator::nowTextAreas())
            bandEnd = std::max(bandEnd, area.maxY() / 568 * s.height);
        // The black stays even down to bandEnd and then fades over 0.18 of the height. At 568 that
        // is 230 and 332.2, so the middle stop lies at 230 / 332.2 = 0.69.
        p.context().drawLinearGradient({ deep, deep, Color::clearColor() }, { 0, bandEnd / (bandEnd + s.height * 0.18), 1 },
            { 0, 0 }, { 0, bandEnd + s.height * 0.18 });
    }

    // Layers the picture from back to front: sky, stars, clouds, weather, text band, sun or moon,
    // ground. The disc comes after the darkening so that it keeps its full brightness, and the
    // ground comes last to cover the lower rows of rain or snow.
    void drawBackground(ArtPainter& p, const Scene& scene, bool night, Size s)
    {
        Rect all({ 0, 0 }, s);
        // Grey means clouds without any clear sky. It selects the dull colours and the darker
        // clouds, and it hides the stars at night.
        bool grey = scene.cloudy && !scene.clear;
        if (night)
            p.sky(
                all, Color::fromBytes(10, 16, 48), grey ? Color::fromBytes(60, 64, 84) : Color::fromBytes(48, 40, 96));
        else
            p.sky(all, grey ? Color::fromBytes(110, 124, 142) : Color::fromBytes(32, 112, 220),
                grey ? Color::fromBytes(190, 198, 208) : Color::fromBytes(150, 205, 250));
        // The fixed seed gives each starry background the same 60 stars, and the same file on each
        // run.
        if (night && !grey)
            p.stars({ 0, 0, s.width, s.height * 0.6 }, 60, 7);
        if (scene.cloudy) {
            double shade = grey ? 0.35 : 0.05;
            // The two clouds run past the left and right edges by a tenth of the width, so they
            // look cut off by the frame.
            p.cloud({ -s.width * 0.1, s.height * 0.12, s.width * 0.7, s.height * 0.16 }, shade);
            p.cloud({ s.width * 0.45, s.height * 0.26, s.width * 0.65, s.height * 0.14 }, shade);
        }
        if (scene.fall == Fog) {
            p.fogLines({ 0, s.height * 0.35, s.width, s.height * 0.3 }, Color::colorWithWhiteAlpha(1, 0.35));
        } else if (scene.fall != Dry) {
            // Six rows start at 0.35 of the height and follow every 0.1. Each is 0.08 high, which
            // leaves a small gap before the next.
            for (int row = 0; row < 6; ++row)
                drawFall(p, scene.fall, { 0, s.height * (0.35 + row * 0.1), s.width, s.height * 0.08 });
        }
        deepenTextBand(p, s);
        // The sun or moon stands low on the right, below the now view's texts and clear of the
        // header and the details button above them.
        if (scene.clear) {
            // At 320 by 568 the centre is at y 295.4 and the radius is 22.4. The sun's rays reach
            // 40.1 from the centre, so their top at 255.3 stays below the text edge at 230.
            Point place { s.width * 0.8, s.height * 0.52 };
            if (night)
                p.moon(place, s.width * 0.07);
            else
                p.sun(place, s.width * 0.07);
        }
        // Ground, so every background reads as a landscape.
        p.context().setFillColor(night ? Color::fromBytes(12, 20, 24) : Color::fromBytes(40, 80, 60));
        p.context().beginPath();
        // The outline follows an uneven horizon from 0.86 to 0.84 of the height, then closes along
        // the right, bottom and left edges.
        p.context().moveToPoint({ 0, s.height * 0.86 });
        p.context().addCurveToPoint(
            { s.width * 0.3, s.height * 0.8 }, { s.width * 0.6, s.height * 0.9 }, { s.width, s.height * 0.84 });
        p.context().addLineToPoint({ s.width, s.height });
        p.context().addLineToPoint({ 0, s.height });
        p.context().closePath();
        p.context().fillPath();
    }

    // A scene of its own, outside the table: dark sky, two heavy clouds that run off the sides,
    // five rows of rain and a bolt, with no ground and no separate night version.
    void drawStorm(ArtPainter& p, Size s)
    {
        Rect all({ 0, 0 }, s);
        p.sky(all, Color::fromBytes(28, 30, 44), Color::fromBytes(84, 86, 104));
        p.cloud({ -s.width * 0.2, s.height * 0.08, s.width * 0.9, s.height * 0.2 }, 0.8);
        p.cloud({ s.width * 0.3, s.height * 0.18, s.width * 0.9, s.height * 0.18 }, 0.7);
        for (int row = 0; row < 5; ++row)
            p.raindrops({ 0, s.height * (0.4 + row * 0.1), s.width, s.height * 0.08 }, 14);
        // The band must be darkened before the bolt is drawn. Its fade reaches to about 0.58 of
        // the height while the bolt starts at 0.44, so the other order would dull the upper part
        // of the bolt.
        deepenTextBand(p, s);
        // The bolt strikes below the texts, where it lights the picture without crossing them.
        p.lightning({ s.width * 0.62, s.height * 0.44, s.width * 0.22, s.height * 0.3 });
    }

    // Masks darken the top and bottom of a photograph so labels stay readable over it.
    void drawMask(ArtPainter& p, Size s, double strength)
    {
        // Strength 0 draws nothing at all, which is how the empty mask is made.
        if (strength <= 0)
            return;
        Color dark = Color::colorWithWhiteAlpha(0, strength);
        p.context().saveGState();
        // The top band covers 0 to 0.3 of the height and the bottom band 0.6 to 1, leaving the
        // middle as it is. Each has its own saved state, because the bands do not overlap and the
        // first clip would hide the second gradient.
        p.context().clipToRect({ 0, 0, s.width, s.height * 0.3 });
        p.context().drawLinearGradient({ dark, Color::clearColor() }, {}, { 0, 0 }, { 0, s.height * 0.3 });
        p.context().restoreGState();
        p.context().saveGState();
        p.context().clipToRect({ 0, s.height * 0.6, s.width, s.height * 0.4 });
        p.context().drawLinearGradient({ Color::clearColor(), dark }, {}, { 0, s.height * 0.6 }, { 0, s.height });
        p.context().restoreGState();
    }

    const Color kButtonGrey = Color::colorWithWhiteAlpha(0.15, 0.75);
    const Color kGlyphWhite = Color::whiteColor();

} // namespace

// The rectangles are in points of a 320 by 568 screen. deepenTextBand() uses their lowest edge, so
// moving a text area down also moves the darkened band in the backgrounds.
std::vector<Rect> ArtworkGenerator::nowTextAreas()
{
    return { { 10, 40, 230, 140 }, { 12, 160, 260, 70 } };
}

// Each entry holds a file name, a size in points, a format and a function that draws it. The
// functions run after this method has returned, so they may refer to file-level tables but must
// copy local values.
std::vector<ArtworkGenerator::Artwork> ArtworkGenerator::catalogue()
{
    std::vector<Artwork> all;
    // Capturing the row by reference is fine here because kConditions lives as long as the
    // program.
    for (const auto& condition : kConditions)
        all.push_back({ std::string(condition.name) + ".png", { 64, 64 }, Format::PNG,
            [&condition](ArtPainter& p, Size s) { drawCondition(p, condition, s); } });

    const Size screen { 320, 568 };
    for (const auto& scene : kScenes) {
        // The scene row is captured by reference, but `night` is a loop variable that ends with
        // its pass and has to be copied.
        for (bool night : { false, true }) {
            all.push_back({ std::string(scene.prefix) + (night ? "_night.jpg" : "_day.jpg"), screen, Format::JPEG,
                [&scene, night](ArtPainter& p, Size s) { drawBackground(p, scene, night, s); } });
        }
    }
    all.push_back({ "8_nightday.jpg", screen, Format::JPEG, [](ArtPainter& p, Size s) { drawStorm(p, s); } });
    // The six masks are the same drawing under different names, so a change to the strength
    // affects them all.
    for (const char* mask : { "1_mask.png", "4_mask.png", "6_mask.png", "8_mask.png", "12_mask.png", "14_mask.png" })
        all.push_back({ mask, screen, Format::PNG, [](ArtPainter& p, Size s) { drawMask(p, s, 0.45); } });
    all.push_back({ "empty_mask.png", screen, Format::PNG, [](ArtPainter& p, Size s) { drawMask(p, s, 0); } });

    // Buttons and bars.
    all.push_back({ "nav-topbar.png", { 320, 44 }, Format::PNG, [](ArtPainter& p, Size s) {
                       p.sky({ { 0, 0 }, s }, Color::fromBytes(24, 70, 140), Color::fromBytes(12, 40, 90));
                   } });
    all.push_back({ "nav-topbar-button-regular.png", { 60, 30 }, Format::PNG, [](ArtPainter& p, Size s) {
                       p.roundedButton({ { 0, 0 }, s }, kButtonGrey, 6);
                   } });
    all.push_back({ "nav-topbar-button-back.png", { 60, 30 }, Format::PNG, [](ArtPainter& p, Size s) {
                       // The body starts at x 8 and the point on the left reaches x 9, so the two
                       // overlap by one point and no gap opens between them.
                       p.roundedButton({ 8, 0, s.width - 8, s.height }, kButtonGrey, 6);
                       p.context().setFillColor(kButtonGrey);
                       p.context().beginPath();
                       p.context().moveToPoint({ 0, s.height / 2 });
                       p.context().addLineToPoint({ 9, 3 });
                       p.context().addLineToPoint({ 9, s.height - 3 });
                       p.context().closePath();
                       p.context().fillPath();
                   } });
    all.push_back({ "subnav-selected.png", { 80, 30 }, Format::PNG, [](ArtPainter& p, Size s) {
                       p.roundedButton({ { 0, 0 }, s }, Color::colorWithWhiteAlpha(1, 0.3), 4);
                   } });
    all.push_back({ "subnav-unselected.png", { 80, 30 }, Format::PNG, [](ArtPainter& p, Size s) {
                       p.roundedButton({ { 0, 0 }, s }, Color::colorWithWhiteAlpha(0, 0.3), 4);
                   } });
    // Dividers between segments: brighter on the side of a selected segment.
    struct Divider {
        const char* name;
        double left;
        double right;
    };
    // The list of dividers is temporary and ends with the loop, hence the capture by value below.
    for (const auto& divider : { Divider { "divider-left-selected.png", 0.8, 0.3 },
             Divider { "divider-both-unselected.png", 0.3, 0.3 }, Divider { "divider-right-selected.png", 0.3, 0.8 } }) {
        all.push_back({ divider.name, { 2, 30 }, Format::PNG, [divider](ArtPainter& p, Size s) {
                           // Each half is one point wide, and its opacity tells the state of the
                           // segment on that side: 0.8 beside a selected one, 0.3 otherwise.
                           p.context().setFillColor(Color::colorWithWhiteAlpha(1, divider.left));
                           p.context().fillRect({ 0, 0, s.width / 2, s.height });
                           p.context().setFillColor(Color::colorWithWhiteAlpha(1, divider.right));
                           p.context().fillRect({ s.width / 2, 0, s.width / 2, s.height });
                       } });
    }

    // Severity badges: yellow to red by level.
    const Color severity[] = { Color::fromBytes(250, 210, 40), Color::fromBytes(250, 150, 30),
        Color::fromBytes(235, 80, 30), Color::fromBytes(200, 20, 30) };
    for (int level = 1; level <= 4; ++level) {
        // Copied out of the array because `severity` is gone by the time the badge is drawn.
        // Levels count from 1 and the array from 0.
        Color fill = severity[level - 1];
        all.push_back({ "badge-severity-" + std::to_string(level) + ".png", { 28, 28 }, Format::PNG,
            [fill](ArtPainter& p, Size s) {
                p.context().setFillColor(fill);
                p.context().beginPath();
                p.context().moveToPoint({ s.width / 2, 2 });
                p.context().addLineToPoint({ s.width - 2, s.height - 3 });
                p.context().addLineToPoint({ 2, s.height - 3 });
                p.context().closePath();
                p.context().fillPath();
                p.context().setFillColor(Color::blackColor());
                // The bar and the dot form an exclamation mark. On 28 points the bar runs from 9.8
                // to 18.2 and the dot from 20.2 to 23.2, above the triangle's base at 25.
                p.context().fillRect({ s.width / 2 - 1.5, s.height * 0.35, 3, s.height * 0.3 });
                p.context().fillEllipseInRect({ s.width / 2 - 1.5, s.height * 0.72, 3, 3 });
            } });
    }

    // Marks of the next-precipitation strip and the lists.
    all.push_back({ "rain-start-stop-raindrop.png", { 24, 24 }, Format::PNG, [](ArtPainter& p, Size s) {
                       p.raindrops({ s.width * 0.2, s.height * 0.15, s.width * 0.6, s.height * 0.8 }, 2, true);
                   } });
    all.push_back({ "rain-start-stop-snowflake.png", { 24, 24 }, Format::PNG, [](ArtPainter& p, Size s) {
                       p.snowflakes({ 0, 0, s.width, s.height }, 1);
                   } });
    all.push_back({ "rain-start-stop-lightning.png", { 24, 24 }, Format::PNG, [](ArtPainter& p, Size s) {
                       p.lightning({ s.width * 0.2, 0, s.width * 0.6, s.height });
                   } });
    // This mark and the next differ just in the flag that turns the chevron left or right.
    all.push_back({ "rain-start-stop-arrow.png", { 24, 24 }, Format::PNG, [](ArtPainter& p, Size s) {
                       p.arrow({ s.width / 2, s.height / 2 }, s.width * 0.7, true, kGlyphWhite);
                   } });
    all.push_back({ "rain-start-stop-arrow-close.png", { 24, 24 }, Format::PNG, [](ArtPainter& p, Size s) {
                       p.arrow({ s.width / 2, s.height / 2 }, s.width * 0.7, false, kGlyphWhite);
                   } });
    all.push_back({ "raindrop.png", { 16, 16 }, Format::PNG, [](ArtPainter& p, Size s) {
                       p.raindrops({ s.width * 0.3, 0, s.width * 0.5, s.height }, 1, true);
                   } });
    all.push_back({ "snowflake.png", { 16, 16 }, Format::PNG, [](ArtPainter& p, Size s) {
                       p.snowflakes({ 0, 0, s.width, s.height }, 1);
                   } });
    all.push_back({ "weather-button-finegrid-open.png", { 20, 20 }, Format::PNG, [](ArtPainter& p, Size s) {
                       p.arrow({ s.width / 2, s.height / 2 }, s.width * 0.6, false, kGlyphWhite);
                   } });
    all.push_back({ "weather-button-finegrid-close.png", { 20, 20 }, Format::PNG, [](ArtPainter& p, Size s) {
                       p.cross({ s.width / 2, s.height / 2 }, s.width * 0.6, kGlyphWhite);
                   } });

    // The movie player's control strip (the core library's bundle).
    all.push_back({ "video-play.png", { 30, 30 }, Format::PNG, [](ArtPainter& p, Size s) {
                       p.context().setFillColor(kGlyphWhite);
                       p.context().beginPath();
                       p.context().moveToPoint({ s.width * 0.34, s.height * 0.25 });
                       p.context().addLineToPoint({ s.width * 0.74, s.height * 0.5 });
                       p.context().addLineToPoint({ s.width * 0.34, s.height * 0.75 });
                       p.context().closePath();
                       p.context().fillPath();
                   } });
    all.push_back({ "video-pause.png", { 30, 30 }, Format::PNG, [](ArtPainter& p, Size s) {
                       p.context().setFillColor(kGlyphWhite);
                       // The bars cover 0.32 to 0.45 and 0.55 to 0.68 of the width, so they are
                       // symmetric about the middle.
                       p.context().fillRect({ s.width * 0.32, s.height * 0.26, s.width * 0.13, s.height * 0.48 });
                       p.context().fillRect({ s.width * 0.55, s.height * 0.26, s.width * 0.13, s.height * 0.48 });
                   } });
    all.push_back({ "video-stop.png", { 30, 30 }, Format::PNG, [](ArtPainter& p, Size s) {
                       p.context().setFillColor(kGlyphWhite);
                       p.context().fillRect({ s.width * 0.3, s.height * 0.3, s.width * 0.4, s.height * 0.4 });
                   } });
    // One drawing serves both files; the flag is copied into the function and flips the direction
    // of the corner arms.
    for (bool expand : { true, false }) {
        all.push_back({ expand ? "video-expand.png" : "video-contract.png", { 30, 30 }, Format::PNG,
            [expand](ArtPainter& p, Size s) {
                // Four corner marks pointing out of the frame (expand) or into it (contract).
                auto& c = p.context();
                c.setStrokeColor(kGlyphWhite);
                c.setLineWidth(2);
                double near = s.width * 0.25;
                double far = s.width * 0.75;
                double arm = s.width * 0.16;
                for (int corner = 0; corner < 4; ++corner) {
                    // The corner number is read as two bits: the remainder picks left or right,
                    // the quotient top or bottom. Corner 3 is the lower right one, at 22.5, 22.5
                    // on a 30 point icon.
                    double x = corner % 2 ? far : near;
                    double y = corner / 2 ? far : near;
                    // For expand the arms run from the corner towards the middle, so the elbow
                    // points outward. At corner 3 the arm ends at 22.5 - 4.8 = 17.7 for expand and
                    // at 27.3 for contract.
                    double dx = (corner % 2 ? -arm : arm) * (expand ? 1 : -1);
                    double dy = (corner / 2 ? -arm : arm) * (expand ? 1 : -1);
                    c.beginPath();
                    c.moveToPoint({ x + dx, y });
                    c.addLineToPoint({ x, y });
                    c.addLineToPoint({ x, y + dy });
                    c.strokePath();
                }
            } });
    }
    all.push_back({ "video-sponsor.png", { 90, 24 }, Format::PNG, [](ArtPainter& p, Size s) {
                       // The half-point inset on all sides keeps the button's edge off the border
                       // of the bitmap.
                       p.roundedButton({ { 0.5, 0.5 }, { s.width - 1, s.height - 1 } }, Color::fromBytes(52, 120, 246), 5);
                       p.arrow({ s.width - 12, s.height / 2 }, 10, false, kGlyphWhite);
                   } });
    // The other artwork groups receive the same list. File names must stay unique across all of
    // them, since writeAll() would replace an earlier picture with a later one of the same name.
    appendWeatherScreenArtwork(all);
    appendSettingsScreensArtwork(all);
    appendMapScreenArtwork(all);
    appendShellArtwork(all);
    appendTileArtwork(all);
    appendBackgroundScreenArtwork(all);
    appendSettingsArtwork(all);
    return all;
}

std::string ArtworkGenerator::fileNameAtScale(const std::string& fileName, double scale)
{
    if (scale == 1)
        return fileName;
    std::filesystem::path path(fileName);
    // The cast drops fractions, so the names are right for whole scales; 1.5 would read \"@1x\".
    // The extension already contains its dot.
    return path.stem().string() + "@" + std::to_string(static_cast<int>(scale)) + "x" + path.extension().string();
}

// Returns the number of failures, 0 when all went well. A failed file does not stop the rest.
int ArtworkGenerator::writeAll(const std::filesystem::path& folder)
{
    std::error_code error;
    // The error is not tested here: if the folder cannot be created, the files below fail to open
    // and are counted one by one.
    std::filesystem::create_directories(folder, error);
    int failures = 0;
    for (const auto& artwork : catalogue()) {
        for (double scale : { 1.0, 2.0 }) {
            // Each scale gets a new context, so no colour or clip carries over. The drawing
            // function receives the size in points both times, and the same coordinates serve both
            // scales.
            BitmapContext context(artwork.size, scale);
            ArtPainter painter(context);
            artwork.draw(painter, artwork.size);
            auto image = context.makeImage();
            auto bytes = artwork.format == Format::PNG ? image->pngData() : image->jpegData(0.85);
            // Written beside and renamed, so a build never sees half a picture.
            std::filesystem::path target = folder / fileNameAtScale(artwork.fileName, scale);
            std::filesystem::path partial = target;
            // The suffix is appended to the full name, giving \"snowflake.png.partial\" in the
            // same folder, so the rename does not have to cross file systems.
            partial += ".partial";
            std::ofstream file(partial, std::ios::binary | std::ios::trunc);
            file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            // Closing comes before the test because it flushes the buffer; a write that fails just
            // then, as on a full disk, still shows in the stream's state.
            file.close();
            // An empty encoding counts as a failure too. Skipping the rename leaves a target from
            // an earlier run as it was.
            if (bytes.empty() || !file) {
                std::cerr << "artwork: could not write " << target << "\n";
                ++failures;
                continue;
            }
            // Replaces an existing target. This overload clears `error` on success, so a failure
            // of an earlier file is not reported again.
            std::filesystem::rename(partial, target, error);
            if (error) {
                std::cerr << "artwork: could not write " << target << ": " << error.message() << "\n";
                ++failures;
            }
        }
    }
    // The sound is written once, after the pictures, and adds at most one to the count.
    if (!writeCreditsSound(folder)) {
        std::cerr << "artwork: could not write the credits sound\n";
        ++failures;
    }
    return failures;
}

} // namespace artwork
