/*
 * Builds a small half-red picture and checks that a copy keeps its pixels, scale and name, and
 * that both resizing calls give a bitmap of the asked size at scale 1.
 */
#include "app/screens/UIImageINResizeImageAllocator.h"

#include "platform/graphics/Image.h"
#include "platform/graphics/PixelBuffer.h"

#include <gtest/gtest.h>

namespace {

// A 4 x 2 pixel picture at scale 2, opaque red on the left half and clear on the right.
std::shared_ptr<platform::Image> halfRed()
{
    platform::PixelBuffer pixels(4, 2);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 2; ++x)
            pixels.at(x, y) = 0xffff0000;
    }
    // Scale 2 differs from the 1 that resizing gives, so the test can tell a kept scale from a
    // reset one.
    auto image = platform::Image::imageWithPixels(pixels, 2);
    image->setName("half red");
    return image;
}

TEST(UIImageINResizeImageAllocator, ACopyKeepsThePictureAndScalingDrawsAtScaleOne)
{
    auto image = halfRed();
    auto copy = UIImageINResizeImageAllocator::copyWithZone(*image);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, image);
    EXPECT_EQ(copy->pixelBuffer().pixels, image->pixelBuffer().pixels);
    EXPECT_EQ(copy->scale(), 2);
    EXPECT_EQ(copy->name(), "half red");

    const std::shared_ptr<platform::Image> both[] = { UIImageINResizeImageAllocator::imageWithImageScaledToSize(*image, { 8, 4 }),
        UIImageINResizeImageAllocator::scaleImageToSize(*image, { 8, 4 }) };
    for (const auto& scaled : both) {
        ASSERT_TRUE(scaled);
        EXPECT_EQ(scaled->scale(), 1);
        EXPECT_EQ(scaled->pixelBuffer().width, 8);
        EXPECT_EQ(scaled->pixelBuffer().height, 4);
        // Doubling 4 x 2 to 8 x 4 puts the red half at x 0 to 3. Column 1 lies inside it and
        // column 6 in the clear half, both away from the blended edge; the shift leaves only
        // alpha.
        EXPECT_EQ(scaled->pixelBuffer().at(1, 1) >> 24, 0xffu);
        EXPECT_EQ(scaled->pixelBuffer().at(6, 2) >> 24, 0u);
    }
}

} // namespace
