#include "platform/graphics/Image.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(Label, ShrinksOneLineToFitAndCentresItVertically)
{
    TestEnvironment env;
    Label label(Rect(0, 0, 120, 40));
    label.setText("Severe Thunderstorm Watch");
    label.setFont(Font::boldSystemFontOfSize(20));
    EXPECT_EQ(label.effectiveStyle().font.pointSize(), 20);

    label.setAdjustsFontSizeToFitWidth(true);
    Font shrunk = label.effectiveStyle().font;
    EXPECT_LT(shrunk.pointSize(), 20);
    EXPECT_EQ(shrunk.fontName(), label.font().fontName());
    EXPECT_LE(sizeWithFont(label.text(), shrunk).width, 120);
    EXPECT_GT(sizeWithFont(label.text(), shrunk.fontWithSize(shrunk.pointSize() + 1)).width, 120);

    // Never below the minimum scale.
    label.setMinimumScaleFactor(0.9);
    EXPECT_EQ(label.effectiveStyle().font.pointSize(), 18);
    // More than one line never shrinks.
    label.setNumberOfLines(2);
    EXPECT_EQ(label.effectiveStyle().font.pointSize(), 20);

    Label single(Rect(0, 0, 300, 40));
    single.setText("72°");
    Rect text = single.textRectForBounds(single.bounds());
    EXPECT_NEAR(text.midY(), 20, 0.01);
    EXPECT_EQ(single.sizeThatFits({}), sizeWithFont("72°", single.font()));
    single.sizeToFit();
    EXPECT_EQ(single.bounds().size, sizeWithFont("72°", single.font()));
}

TEST(ImageView, ContentModesPlaceThePicture)
{
    Rect bounds(0, 0, 100, 50);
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
    EXPECT_EQ(rectForContentMode(ContentMode::ScaleAspectFit, { 10, 10 }, bounds), Rect(25, 0, 50, 50));
    EXPECT_EQ(rectForContentMode(ContentMode::ScaleAspectFill, { 10, 10 }, bounds), Rect(0, -25, 100, 100));

    PixelBuffer pixels(4, 2);
    ImageView view(Image::imageWithPixels(pixels, 2));
    EXPECT_EQ(view.frame(), Rect(0, 0, 2, 1));
    EXPECT_FALSE(view.isUserInteractionEnabled());
}
