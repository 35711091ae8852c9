/*
 * Checks how labels shrink and place their text, and where image content modes put a picture. Most
 * label checks read effectiveStyle and textRectForBounds and compare them with sizeWithFont,
 * because text widths depend on the font; one test renders a view and counts dark pixels to see
 * whether glyphs are cut.
 */
#include "platform/graphics/Image.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayerRenderer.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(Label, ShrinksOneLineToFitAndCentresItVertically)
{
    TestEnvironment env;
    Label label(Rect(0, 0, 120, 40));
    label.setText("Severe Thunderstorm Watch");
    label.setFont(Font::boldSystemFontOfSize(20));
    // Shrinking is off by default, so the size stays 20 although the text is too wide.
    EXPECT_EQ(label.effectiveStyle().font.pointSize(), 20);

    label.setAdjustsFontSizeToFitWidth(true);
    Font shrunk = label.effectiveStyle().font;
    EXPECT_LT(shrunk.pointSize(), 20);
    EXPECT_EQ(shrunk.fontName(), label.font().fontName());
    EXPECT_LE(sizeWithFont(label.text(), shrunk).width, 120);
    // One point more must overflow, which shows the chosen size is close to the largest that fits
    // and not just small enough.
    EXPECT_GT(sizeWithFont(label.text(), shrunk.fontWithSize(shrunk.pointSize() + 1)).width, 120);

    // Never below the minimum scale.
    label.setMinimumScaleFactor(0.9);
    // 20 times 0.9 is 18. The size that would fit is smaller, so the minimum decides.
    EXPECT_EQ(label.effectiveStyle().font.pointSize(), 18);
    // More than one line never shrinks.
    label.setNumberOfLines(2);
    EXPECT_EQ(label.effectiveStyle().font.pointSize(), 20);

    Label single(Rect(0, 0, 300, 40));
    single.setText("72°");
    Rect text = single.textRectForBounds(single.bounds());
    EXPECT_NEAR(text.midY(), 20, 0.01);
    // An empty proposal is fine here, since a single line ignores the proposed size.
    EXPECT_EQ(single.sizeThatFits({}), sizeWithFont("72°", single.font()));
    single.sizeToFit();
    EXPECT_EQ(single.bounds().size, sizeWithFont("72°", single.font()));
}

TEST(ImageView, ContentModesPlaceThePicture)
{
    Rect bounds(0, 0, 100, 50);
    // The picture has the same 2:1 shape as the bounds, so filling and fitting both give 100 by
    // 50. Centring leaves (100 - 20) / 2 = 40 and (50 - 10) / 2 = 20.
    Size picture { 20, 10 };
    struct Case {
        ContentMode mode;
        Rect expected;
    } cases[] = {
        { ContentMode::ScaleToFill, { 0, 0, 100, 50 } },
        { ContentMode::ScaleAspectFit, { 0, 0, 100, 50 } },
        { ContentMode::Center, { 40, 20, 20, 10 } },
        { ContentMode::TopLeft, { 0, 0, 20, 10 } },
        { ContentMode::BottomRight, { 80, 40, 20, 10 } },
        { ContentMode::Left, { 0, 20, 20, 10 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(rectForContentMode(c.mode, picture, bounds), c.expected) << static_cast<int>(c.mode);
    // A square picture tells the two aspect modes apart: fitting scales by 5 and leaves 25 at each
    // side, filling scales by 10 and hangs 25 over the top and bottom.
    EXPECT_EQ(rectForContentMode(ContentMode::ScaleAspectFit, { 10, 10 }, bounds), Rect(25, 0, 50, 50));
    EXPECT_EQ(rectForContentMode(ContentMode::ScaleAspectFill, { 10, 10 }, bounds), Rect(0, -25, 100, 100));

    PixelBuffer pixels(4, 2);
    ImageView view(Image::imageWithPixels(pixels, 2));
    // 4 by 2 pixels at scale 2 make 2 by 1 points.
    EXPECT_EQ(view.frame(), Rect(0, 0, 2, 1));
    EXPECT_FALSE(view.isUserInteractionEnabled());
}

// A level bar's caption: 9.5 points high, shrinking to its width with its baseline kept, its text
// taller than its box.
TEST(Label, ACaptionShorterThanItsLineShowsItsGlyphsWhole)
{
    TestEnvironment env;
    auto screen = std::make_shared<View>(Rect { 0, 0, 60, 30 });
    screen->setBackgroundColor(Color::whiteColor());
    auto caption = std::make_shared<Label>(Rect { 2, 10, 46.45, 9.5 });
    caption->setText("Today");
    caption->setFont(Font::boldSystemFontOfSize(10));
    caption->setAdjustsFontSizeToFitWidth(true);
    caption->setMinimumScaleFactor(0.6);
    caption->setBaselineAdjustment(BaselineAdjustment::AlignBaselines);
    screen->addSubview(caption);
    Rect text = caption->textRectForBounds(caption->bounds());
    EXPECT_GT(text.height(), 9.5);
    // Ink below the box: the tail of the "y".
    auto inkBelowTheBox = [&] {
        auto picture = LayerRenderer::renderView(*screen, 2);
        int ink = 0;
        // The box ends at 10 + 9.5 = 19.5 points, which is pixel row 39 at scale 2. The columns
        // span points 2 to 50, a little past the caption's right edge at 48.45, and a red value
        // under 200 on the white background counts as ink.
        for (int y = 39; y < 2 * 24; ++y)
            for (int x = 2 * 2; x < 2 * 50; ++x)
                ink += picture->pixelBuffer().rgbaAt(x, y).red < 200;
        return ink;
    };
    EXPECT_GT(inkBelowTheBox(), 0);
    // Only a label that clips to its bounds cuts its text.
    caption->setClipsToBounds(true);
    EXPECT_EQ(inkBelowTheBox(), 0);

    // Shrunk to fit a narrower box, the line keeps the baseline of the full size.
    caption->setFrame({ 2, 10, 24, 9.5 });
    Font shrunk = caption->effectiveStyle().font;
    // Stops the test here if nothing shrank, because the baseline checks below would then prove
    // nothing.
    ASSERT_LT(shrunk.pointSize(), 10);
    // Worked out in the caption's own coordinates: the top of a centred full-size line plus its
    // ascender.
    double fullBaseline = (9.5 - sizeWithFont("Today", caption->font()).height) / 2 + caption->font().ascender();
    EXPECT_NEAR(caption->textRectForBounds(caption->bounds()).y() + shrunk.ascender(), fullBaseline, 0.01);
    caption->setBaselineAdjustment(BaselineAdjustment::AlignCenters);
    EXPECT_NEAR(caption->textRectForBounds(caption->bounds()).midY(), 9.5 / 2, 0.01);
}
