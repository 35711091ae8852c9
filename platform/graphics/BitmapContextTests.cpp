#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageCodec.h"

#include <gtest/gtest.h>

using namespace platform;

using RGBA = PixelBuffer::RGBA;

TEST(BitmapContext, FillsWithTopLeftOriginAtItsScale)
{
    BitmapContext context({ 10, 10 }, 2);
    EXPECT_EQ(context.pixelWidth(), 20);
    context.setFillColor(Color::redColor());
    context.fillRect({ 0, 0, 5, 2 });
    EXPECT_EQ(context.pixelAt(0, 0), (RGBA { 255, 0, 0, 255 }));
    EXPECT_EQ(context.pixelAt(9, 3), (RGBA { 255, 0, 0, 255 }));
    EXPECT_EQ(context.pixelAt(10, 3).alpha, 0);
    EXPECT_EQ(context.pixelAt(0, 4).alpha, 0);
    auto image = context.makeImage();
    EXPECT_EQ(image->size(), (Size { 10, 10 }));
    EXPECT_EQ(image->scale(), 2);
}

TEST(BitmapContext, ClipAlphaAndSavedState)
{
    BitmapContext context({ 10, 10 });
    context.saveGState();
    context.clipToRect({ 0, 0, 5, 10 });
    context.setAlpha(0.5);
    context.setFillColor(Color::blueColor());
    context.fillRect({ 0, 0, 10, 10 });
    context.restoreGState();
    EXPECT_NEAR(context.pixelAt(2, 2).alpha, 128, 1);
    EXPECT_EQ(context.pixelAt(7, 2).alpha, 0);
    // The restored state is opaque black again and unclipped.
    context.fillRect({ 8, 8, 2, 2 });
    EXPECT_EQ(context.pixelAt(9, 9), (RGBA { 0, 0, 0, 255 }));
}

TEST(BitmapContext, GradientRunsFromStartToEnd)
{
    BitmapContext context({ 100, 10 });
    context.drawLinearGradient({ Color::whiteColor(), Color::clearColor() }, {}, { 0, 0 }, { 100, 0 });
    EXPECT_GT(context.pixelAt(1, 5).alpha, 245);
    EXPECT_NEAR(context.pixelAt(50, 5).alpha, 128, 3);
    EXPECT_LT(context.pixelAt(98, 5).alpha, 8);
}

TEST(BitmapContext, LayersComposeWithAlphaMaskAndShadow)
{
    BitmapContext context({ 40, 40 });
    context.beginTransparencyLayer();
    context.setFillColor(Color::redColor());
    context.fillRect({ 0, 0, 20, 20 });
    context.setFillColor(Color::blueColor());
    context.fillRect({ 10, 0, 10, 20 });
    context.endTransparencyLayer(0.5);
    // One picture at half alpha: the overlap is not darker than the rest.
    EXPECT_EQ(context.pixelAt(15, 5), (RGBA { 0, 0, 255, 128 }));

    BitmapContext masked({ 40, 40 });
    masked.beginTransparencyLayer();
    masked.setFillColor(Color::greenColor());
    masked.fillRect({ 0, 0, 40, 40 });
    masked.beginTransparencyLayer();
    masked.fillEllipseInRect({ 0, 0, 40, 40 });
    masked.endTransparencyLayerWithMask();
    EXPECT_EQ(masked.pixelAt(20, 20), (RGBA { 0, 255, 0, 255 }));
    EXPECT_EQ(masked.pixelAt(1, 1).alpha, 0);

    BitmapContext shadowed({ 40, 40 });
    shadowed.beginTransparencyLayer();
    shadowed.setFillColor(Color::whiteColor());
    shadowed.fillRect({ 10, 10, 10, 10 });
    shadowed.endTransparencyLayerWithShadow(Color::blackColor(), { 5, 5 }, 0);
    EXPECT_EQ(shadowed.pixelAt(22, 22), (RGBA { 0, 0, 0, 255 }));
    EXPECT_EQ(shadowed.pixelAt(15, 15), (RGBA { 255, 255, 255, 255 }));
    EXPECT_EQ(shadowed.pixelAt(12, 26).alpha, 0);
}

TEST(BitmapContext, ALayerHoldsOnlyItsAreaWhereverTheTransformationPutsIt)
{
    // At scale 2, moved and clipped: a layer of a small area composes at its place, its shadow
    // falls beside it, and what is drawn outside the area does not show.
    BitmapContext context({ 60, 60 }, 2);
    context.translateCTM(20, 10);
    context.clipToRect({ 0, 0, 30, 30 });
    context.beginTransparencyLayer(Rect { 0, 0, 20, 20 });
    context.setFillColor(Color::redColor());
    context.fillRect({ 2, 2, 10, 10 });
    context.fillRect({ 22, 22, 5, 5 });
    context.endTransparencyLayerWithShadow(Color::blackColor(), { 4, 4 }, 0);
    EXPECT_EQ(context.pixelAt(2 * 27, 2 * 17), (RGBA { 255, 0, 0, 255 }));
    EXPECT_EQ(context.pixelAt(2 * 34, 2 * 24), (RGBA { 0, 0, 0, 255 }));
    EXPECT_EQ(context.pixelAt(2 * 44, 2 * 34).alpha, 0);
    EXPECT_EQ(context.pixelAt(2 * 21, 2 * 11).alpha, 0);
    EXPECT_NEAR(context.clipBoundingBox().width(), 30, 1e-9);

    // Nested layers, each with its own area, come back to their places too.
    BitmapContext nested({ 40, 40 });
    nested.beginTransparencyLayer(Rect { 10, 10, 20, 20 });
    nested.beginTransparencyLayer(Rect { 15, 15, 5, 5 });
    nested.setFillColor(Color::blueColor());
    nested.fillRect({ 0, 0, 40, 40 });
    nested.endTransparencyLayer();
    nested.endTransparencyLayer(0.5);
    EXPECT_EQ(nested.pixelAt(17, 17), (RGBA { 0, 0, 255, 128 }));
    EXPECT_EQ(nested.pixelAt(12, 12).alpha, 0);
    EXPECT_EQ(nested.pixelAt(21, 21).alpha, 0);
}

TEST(BitmapContext, DrawsImagesScaledWithAlphaAndText)
{
    PixelBuffer pixels(1, 1);
    pixels.at(0, 0) = PixelBuffer::premultiplied({ 0, 0, 255, 255 });
    auto image = Image::imageWithPixels(pixels);
    BitmapContext context({ 20, 20 });
    context.drawImage(*image, { 5, 5, 10, 10 }, 0.5);
    EXPECT_NEAR(context.pixelAt(10, 10).alpha, 128, 1);
    EXPECT_EQ(context.pixelAt(10, 10).blue, 255);
    EXPECT_EQ(context.pixelAt(2, 2).alpha, 0);

    BitmapContext text({ 100, 30 });
    TextStyle style;
    style.color = Color::blackColor();
    Size used = text.drawText("Hello", { 0, 0, 100, 30 }, style);
    EXPECT_GT(used.width, 20);
    int inked = 0;
    for (int x = 0; x < 100; ++x)
        inked += text.pixelAt(x, 10).alpha > 0;
    EXPECT_GT(inked, 3);
}

// A picture drawn at another size is resampled once for that size and kept: drawing it again finds
// the same copy, and what is drawn matches resampling the picture at every drawing.
TEST(BitmapContext, APictureDrawnAtAnotherSizeIsResampledOnceAndLooksTheSame)
{
    PixelBuffer pixels(64, 48);
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x)
            pixels.at(x, y) = PixelBuffer::premultiplied(
                { uint8_t(x * 4), uint8_t(y * 5), uint8_t((x * y) % 251), uint8_t(x % 7 ? 255 : 120) });
    }
    auto image = Image::imageWithPixels(pixels);

    struct Case {
        Rect rect;
        double alpha;
    };
    const Case cases[] = {
        { { 3, 4, 20, 15 }, 1 }, // 40 x 30 device pixels
        { { 3, 4, 20, 15 }, 0.5 }, { { 0, 0, 40, 30 }, 1 }, // larger than the picture
        { { 3.25, 4, 20, 15 }, 1 }, // between device pixels: resampled as it is drawn
    };
    for (auto& test : cases) {
        BitmapContext drawn({ 50, 40 }, 2);
        drawn.drawImage(*image, test.rect, test.alpha);
        BitmapContext resampled({ 50, 40 }, 2);
        resampled.drawPixels(image->pixelBuffer(), test.rect, test.alpha);
        int worst = 0;
        for (int y = 0; y < 80; ++y) {
            for (int x = 0; x < 100; ++x) {
                auto a = drawn.pixelAt(x, y);
                auto b = resampled.pixelAt(x, y);
                worst = std::max({ worst, std::abs(a.red - b.red), std::abs(a.green - b.green),
                    std::abs(a.blue - b.blue), std::abs(a.alpha - b.alpha) });
            }
        }
        // Faded, the copy is rounded once more before the fading: a few levels, not a visible step.
        EXPECT_LE(worst, test.alpha < 1 ? 3 : 1) << test.rect.x() << " alpha " << test.alpha;
    }
    auto kept = image->pixelBufferScaledTo(80, 60);
    EXPECT_EQ(image->pixelBufferScaledTo(80, 60), kept);
    EXPECT_NE(image->pixelBufferScaledTo(40, 30), kept);
}

// A picture stretched or squeezed in height alone, or doubled each way, is resampled without the
// drawing library, to the same bits as the library draws it; other sizes are left to the library.
TEST(BitmapContext, APictureResampledInHeightAloneOrDoubledMatchesItsDrawingToTheBit)
{
    struct Case {
        int width, height, targetWidth, targetHeight;
    };
    const Case cases[] = {
        { 37, 1136, 37, 1096 }, // the background of a page under a bar
        { 37, 1096, 37, 1136 },
        { 9, 100, 9, 76 }, // just above three quarters
        { 9, 100, 9, 75 }, // three quarters: the library averages boxes
        { 9, 3, 9, 200 },
        { 9, 1, 9, 7 },
        { 9, 57, 9, 101 },
        { 256, 64, 512, 128 }, // doubled each way: a map tile on a screen of two pixels a point
        { 37, 11, 74, 22 },
        { 1, 1, 2, 2 },
        { 1, 9, 2, 18 },
        { 9, 1, 18, 2 },
        { 33, 40, 20, 40 }, // in width: the library's
        { 33, 40, 50, 61 },
    };
    for (const auto& test : cases) {
        PixelBuffer pixels(test.width, test.height);
        uint32_t seed = 12345;
        for (auto& pixel : pixels.pixels) {
            seed = seed * 1103515245 + 12345;
            uint8_t alpha = (seed >> 24) % 3 ? 255 : uint8_t(seed >> 16);
            pixel = PixelBuffer::premultiplied({ uint8_t(seed >> 8), uint8_t(seed >> 13), uint8_t(seed >> 19), alpha });
        }
        BitmapContext drawn({ double(test.targetWidth), double(test.targetHeight) }, 1);
        drawn.drawPixels(pixels, { 0, 0, double(test.targetWidth), double(test.targetHeight) });
        auto resampled = resamplePixels(pixels, test.targetWidth, test.targetHeight);
        ASSERT_EQ(resampled.width, test.targetWidth);
        ASSERT_EQ(resampled.height, test.targetHeight);
        EXPECT_EQ(resampled.pixels, drawn.pixelBuffer().pixels)
            << test.width << " x " << test.height << " to " << test.targetWidth << " x " << test.targetHeight;
    }
    EXPECT_TRUE(resamplePixels(PixelBuffer(4, 4), 0, 4).isEmpty());
    EXPECT_TRUE(resamplePixels(PixelBuffer(), 4, 4).isEmpty());
}

// A JPEG's pixels, and what is resampled from them, are known to be opaque and copied rather than
// blended: they look exactly as the same pixels drawn without that knowledge, faded or not.
TEST(BitmapContext, OpaquePicturesDrawAsTheSamePixelsBlended)
{
    PixelBuffer photo(24, 16);
    for (int y = 0; y < photo.height; ++y) {
        for (int x = 0; x < photo.width; ++x)
            photo.at(x, y) = PixelBuffer::premultiplied({ uint8_t(x * 10), uint8_t(y * 15), uint8_t(x * y), 255 });
    }
    auto decoded = decodeJPEG(encodeJPEG(photo, 0.9));
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(decoded->opaque);
    EXPECT_FALSE(decodeImage(encodePNG(photo))->opaque);
    EXPECT_TRUE(resamplePixels(*decoded, 24, 13).opaque);
    EXPECT_TRUE(resamplePixels(*decoded, 48, 32).opaque);
    EXPECT_FALSE(resamplePixels(*decoded, 11, 7).opaque); // the library's box filter: not vouched for

    PixelBuffer unknown = *decoded;
    unknown.opaque = false;
    for (double alpha : { 1.0, 0.4 }) {
        for (Rect rect : { Rect { 2, 3, 12, 8 }, Rect { 2.5, 3, 17, 9 } }) {
            BitmapContext copied({ 20, 14 }, 2);
            copied.setFillColor(Color(0.2, 0.4, 0.6, 0.5));
            copied.fillRect({ 0, 0, 20, 14 });
            BitmapContext blended({ 20, 14 }, 2);
            blended.setFillColor(Color(0.2, 0.4, 0.6, 0.5));
            blended.fillRect({ 0, 0, 20, 14 });
            copied.drawPixels(*decoded, rect, alpha);
            blended.drawPixels(unknown, rect, alpha);
            EXPECT_EQ(copied.pixelBuffer().pixels, blended.pixelBuffer().pixels) << alpha << " " << rect.x();
        }
    }
}
