/*
 * Checks font name lookup, text measurement and single-line shaping against real installed faces.
 * Expectations are mostly relations, such as one width exceeding another or a height being a whole
 * number of lines, with loose ranges where a plain number is needed. The last test also draws a
 * glyph into a bitmap and looks for ink.
 */
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Text.h"
#include "platform/graphics/TextLine.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(Font, NamesMapToInstalledFacesByAFixedTable)
{
    struct Case {
        const char* name;
        const char* family;
        Font::Weight weight;
    } cases[] = {
        { "HelveticaNeue", "Liberation Sans", Font::Weight::Regular },
        { "HelveticaNeue-Bold", "Liberation Sans", Font::Weight::Bold },
        { "Helvetica Neue", "Liberation Sans", Font::Weight::Regular },
        { "HelveticaNeue-Regular", "Liberation Sans", Font::Weight::Regular },
        { "HelveticaNeue-Light", "Liberation Sans", Font::Weight::Light },
        { "NoSuchFace-Whatever", "Liberation Sans", Font::Weight::Regular },
        { "Courier-Bold", "DejaVu Sans Mono", Font::Weight::Bold },
        { "Georgia", "DejaVu Serif", Font::Weight::Regular },
    };
    // The requested name is kept as given while the family and weight come from the lookup. An
    // unknown name still yields a usable font: "NoSuchFace-Whatever" becomes regular Liberation
    // Sans, its suffix changing nothing.
    for (const auto& c : cases) {
        Font font(c.name, 15);
        EXPECT_EQ(font.fontName(), c.name);
        EXPECT_EQ(font.familyName(), c.family) << c.name;
        EXPECT_EQ(font.weight(), c.weight) << c.name;
    }
    EXPECT_EQ(Font::boldSystemFontOfSize(12).weight(), Font::Weight::Bold);
    EXPECT_EQ(Font::systemFontOfSize(12).pointSize(), 12);
    // A size of 0 stands for the system size rather than for invisible text.
    EXPECT_EQ(Font("HelveticaNeue", 0).pointSize(), Font::systemFontSize());
    EXPECT_NE(Font("HelveticaNeue", 15).faceDescription().find("DejaVu Sans"), std::string::npos)
        << "DejaVu draws what the main face lacks";
}

TEST(TextMeasurement, TitlesFitTheFramesDrawnForThePhonesFaces)
{
    // Frames of the layouts, measured on the phone's Helvetica; a wider face cuts these titles.
    struct Case {
        const char* text;
        Font font;
        // The most the title may measure, in points; for "Development" it is 280 / 3 - 8, about
        // 85.3.
        double frameWidth;
    } cases[] = {
        { "Miami Beach, FL", Font::boldSystemFontOfSize(17), 144 },
        { "Atlantic Satellite", Font::boldSystemFontOfSize(17), 144 },
        { "Development", Font("HelveticaNeue", 13), 280.0 / 3 - 8 },
        { "Celsius, kilometres, millimetres and km/h", Font("HelveticaNeue", 14), 270 },
    };
    for (const auto& c : cases)
        EXPECT_LE(sizeWithFont(c.text, c.font).width, c.frameWidth) << c.text;
}

TEST(TextMeasurement, IsDeterministicAndGrowsWithTextAndSize)
{
    Font font = Font::systemFontOfSize(15);
    Size first = sizeWithFont("Partly Cloudy", font);
    // Compared exactly, without a tolerance, because the same text and font must give the same
    // size each time.
    EXPECT_EQ(first, sizeWithFont("Partly Cloudy", font));
    EXPECT_GT(first.width, 50);
    EXPECT_LT(first.width, 150);
    EXPECT_GT(sizeWithFont("Partly Cloudy and Windy", font).width, first.width);
    // Twice the point size gives twice the width only while glyph positions are neither hinted nor
    // rounded; rounding each advance would add up to more than the half point allowed here.
    EXPECT_NEAR(sizeWithFont("Partly Cloudy", Font::systemFontOfSize(30)).width, 2 * first.width, 0.5);
    EXPECT_GT(sizeWithFont("Partly Cloudy", Font::boldSystemFontOfSize(15)).width, first.width);
    EXPECT_EQ(sizeWithFont("", font), Size {});
    // A real face was found: 15-point text is about 15 to 20 points tall.
    EXPECT_GT(first.height, 14);
    EXPECT_LT(first.height, 22);
}

TEST(TextMeasurement, WrapsIntoABoxInWholeLines)
{
    Font font("Helvetica Neue", 14);
    std::string narrative = "Mostly sunny in the morning, then clouds building in the afternoon with a chance of "
                            "thunderstorms late. High near 84. Winds southwest at 10 to 15 mph.";
    // One unwrapped line gives the unit in which the wrapped heights below are counted.
    double lineHeight = sizeWithFont("X", font).height;
    // The box is far taller than the text needs, so the height returned comes from the wrapped
    // lines and not from the box's limit.
    Size wrapped = sizeWithFontConstrainedToSize(narrative, font, { 285, 600 }, LineBreakMode::WordWrap);
    EXPECT_LE(wrapped.width, 285);
    EXPECT_GE(wrapped.height, 3 * lineHeight - 0.01);
    // A whole quotient shows that no part of a line is counted; a height of two and a half lines
    // would give 2.5 and fail.
    double lines = wrapped.height / lineHeight;
    EXPECT_NEAR(lines, std::round(lines), 0.01);
    EXPECT_EQ(wrapped, sizeWithFontConstrainedToSize(narrative, font, { 285, 600 }, LineBreakMode::WordWrap));
    // A short box holds the lines that fit whole: one line here, not the box's height.
    EXPECT_NEAR(sizeWithFontConstrainedToSize(narrative, font, { 285, 20 }).height, lineHeight, 0.01);
}

TEST(TextLine, GlyphAdvancesAddUpToTheLine)
{
    TextLine line("Curved", Font::systemFontOfSize(17));
    // Fixes one glyph for each of the six letters. The size is asserted so that the test stops
    // here if shaping gives another count, before glyph 0 is drawn below.
    ASSERT_EQ(line.glyphs().size(), 6u);
    double sum = 0;
    for (const auto& glyph : line.glyphs()) {
        EXPECT_GT(glyph.width, 0);
        EXPECT_FALSE(glyph.isSubstituted);
        sum += glyph.width;
    }
    // The advances come from the glyphs and the total from the line's logical extents, so this
    // compares two separate readings. If they drifted apart, text placed glyph by glyph would not
    // end where the line's width says.
    EXPECT_NEAR(sum, line.typographicWidth(), 0.01);
    EXPECT_GT(line.ascent(), 0);
    EXPECT_TRUE(TextLine("", Font()).glyphs().empty());

    BitmapContext context({ 40, 40 });
    // Turning the context first makes the glyph pass through its transform, as text along a curve
    // does.
    context.rotateCTM(0.3);
    line.drawGlyph(context, 0, { 10, 30 }, Color::blackColor());
    int inked = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            inked += context.pixelAt(x, y).alpha > 0;
    // Any alpha above 0 counts, so softened edge pixels are included. The test asks only that more
    // than 10 of the 1600 pixels are inked, not where they fall.
    EXPECT_GT(inked, 10);
}
