#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/ShapeBlur.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <latch>
#include <random>
#include <thread>
#include <vector>

using namespace platform;

namespace {

std::unique_ptr<uint8_t[]> plane(const std::vector<uint8_t>& values)
{
    auto copy = std::make_unique<uint8_t[]>(values.size());
    std::copy(values.begin(), values.end(), copy.get());
    return copy;
}

std::vector<uint8_t> blurred(const std::vector<uint8_t>& values, int width, int height, int radius)
{
    std::vector<uint8_t> out(values.size());
    blurAlphaPlane(values.data(), width, height, radius, out.data(), width);
    return out;
}

} // namespace

// One opaque pixel spread by three passes of three pixels each way, every pass rounded to the
// nearest step: row by row 9 28 57 66 57 28 9, then each column the same way.
TEST(ShapeBlur, SpreadsOnePixelExactlyInIntegers)
{
    std::vector<uint8_t> dot(49, 0);
    dot[3 * 7 + 3] = 255;
    // clang-format off
    std::vector<uint8_t> expected {
        0, 1,  2,  2,  2, 1, 0,
        1, 3,  6,  7,  6, 3, 1,
        2, 6, 13, 15, 13, 6, 2,
        2, 7, 15, 17, 15, 7, 2,
        2, 6, 13, 15, 13, 6, 2,
        1, 3,  6,  7,  6, 3, 1,
        0, 1,  2,  2,  2, 1, 0,
    };
    // clang-format on
    EXPECT_EQ(blurred(dot, 7, 7, 1), expected);

    // An opaque square stays opaque inside, fades towards its edges (outside counts as clear), and
    // no blur copies it unchanged into rows of any stride.
    std::vector<uint8_t> square(81, 255);
    auto soft = blurred(square, 9, 9, 1);
    EXPECT_EQ(soft[4 * 9 + 4], 255);
    EXPECT_LT(soft[0], soft[9 + 1]);
    EXPECT_LT(soft[9 + 1], 255);
    std::vector<uint8_t> strided(3 * 8, 7);
    std::vector<uint8_t> ramp { 1, 2, 3, 4, 5, 6, 7, 8, 9 };
    blurAlphaPlane(ramp.data(), 3, 3, 0, strided.data(), 8);
    EXPECT_EQ(std::vector<uint8_t>(strided.begin() + 8, strided.begin() + 11), (std::vector<uint8_t> { 4, 5, 6 }));
    EXPECT_EQ(strided[3], 7);
}

namespace {

// The blur as it is defined, one pixel at a time: three box passes along the rows, then three down
// the columns, each summing the box with pixels outside the plane transparent and dividing by the
// box's width through a 22-bit reciprocal, which rounds to the nearest step (and a step high for a
// few sums of boxes wider than 91 pixels).
std::vector<uint8_t> blurredOneByOne(std::vector<uint8_t> plane, int width, int height, int radius)
{
    radius = std::clamp(radius, 0, BlurredShapeCache::kLargestRadius);
    const uint32_t box = 2 * radius + 1;
    const uint32_t reciprocal = ((1u << 22) + box - 1) / box;
    auto pass = [&](bool alongRows) {
        const int length = alongRows ? width : height;
        const int lines = alongRows ? height : width;
        auto at = [&](int line, int i) { return alongRows ? line * width + i : i * width + line; };
        std::vector<uint8_t> out(plane.size());
        // The sums of the line's first n pixels; a box's sum is the difference of two of them.
        std::vector<uint32_t> before(static_cast<size_t>(length) + 1);
        for (int line = 0; line < lines; ++line) {
            for (int i = 0; i < length; ++i)
                before[i + 1] = before[i] + plane[at(line, i)];
            for (int i = 0; i < length; ++i) {
                uint32_t sum = before[std::min(i + radius + 1, length)] - before[std::max(i - radius, 0)];
                out[at(line, i)] = static_cast<uint8_t>((sum * reciprocal + (1u << 21)) >> 22);
            }
        }
        plane = std::move(out);
    };
    for (bool alongRows : { true, true, true, false, false, false })
        pass(alongRows);
    return plane;
}

} // namespace

// The blur works many pixels at once and in blocks; whatever the plane's size against the blocks,
// the radius against the plane and the sums against the division's range, it answers what the
// definition does, and leaves the target's bytes past each row alone.
TEST(ShapeBlur, MatchesTheBlurWorkedOutOnePixelAtATime)
{
    // At 93 by 20, the column of 115 in a striped plane makes its box of radius 46 sum to 23575, one
    // of the two sums of that box that the division rounds a step up.
    std::vector<std::pair<int, int>> sizes { { 1, 1 }, { 1, 70 }, { 70, 1 }, { 16, 16 }, { 130, 45 }, { 93, 20 } };
    for (int width = 1; width <= 70; ++width)
        sizes.emplace_back(width, 1 + width * 29 % 23);
    std::mt19937 random(7);
    for (auto [width, height] : sizes) {
        std::vector<uint8_t> noise(static_cast<size_t>(width) * height);
        for (auto& value : noise)
            value = static_cast<uint8_t>(random());
        std::vector<uint8_t> opaque(noise.size(), 255);
        std::vector<uint8_t> striped = opaque;
        for (int y = 0; y < height; ++y)
            striped[static_cast<size_t>(y) * width + width / 2] = 115;
        const int stride = width + 3;
        for (auto [name, plane] :
            { std::pair { "noise", &noise }, std::pair { "opaque", &opaque }, std::pair { "striped", &striped } }) {
            for (int radius : { 0, 1, 2, 3, 7, 40, 46, 127, 300 }) {
                SCOPED_TRACE(testing::Message() << width << "x" << height << " radius " << radius << " " << name);
                std::vector<uint8_t> target(static_cast<size_t>(stride) * height, 0xa5);
                blurAlphaPlane(plane->data(), width, height, radius, target.data(), stride);
                auto expected = blurredOneByOne(*plane, width, height, radius);
                bool same = true;
                for (int y = 0; y < height && same; ++y) {
                    same = std::equal(expected.begin() + y * width, expected.begin() + (y + 1) * width,
                               target.begin() + y * stride)
                        && std::all_of(target.begin() + y * stride + width, target.begin() + (y + 1) * stride,
                            [](uint8_t byte) { return byte == 0xa5; });
                }
                ASSERT_TRUE(same);
            }
        }
    }
}

TEST(ShapeBlur, TheCacheBlursEachShapeOnceAndStaysWithinItsBounds)
{
    std::vector<uint8_t> first(16, 0);
    first[5] = 255;
    std::vector<uint8_t> second = first;
    second[10] = 255;

    BlurredShapeCache cache(1 << 20, 2);
    auto a = cache.blurredShape(plane(first), 4, 4, 1);
    auto again = cache.blurredShape(plane(first), 4, 4, 1);
    EXPECT_EQ(a, again);
    EXPECT_EQ(cache.blurCount(), 1u);
    EXPECT_EQ(a->stride, 4);
    // Another radius, another shape or another size is another blur.
    cache.blurredShape(plane(first), 4, 4, 2);
    cache.blurredShape(plane(second), 4, 4, 1);
    cache.blurredShape(plane(first), 8, 2, 1);
    EXPECT_EQ(cache.blurCount(), 4u);
    // Only the two most recent are kept.
    EXPECT_EQ(cache.count(), 2u);
    EXPECT_EQ(cache.byteCount(), 2 * (16u + 16u));
    cache.blurredShape(plane(first), 4, 4, 1);
    EXPECT_EQ(cache.blurCount(), 5u);

    // A shape larger than the whole budget is blurred but not kept.
    BlurredShapeCache small(40, 8);
    small.blurredShape(plane(std::vector<uint8_t>(64, 255)), 8, 8, 1);
    EXPECT_EQ(small.count(), 0u);
    small.blurredShape(plane(first), 4, 4, 1);
    small.blurredShape(plane(second), 4, 4, 1);
    EXPECT_EQ(small.count(), 1u);
    EXPECT_LE(small.byteCount(), 40u);
    small.removeAll();
    EXPECT_EQ(small.count(), 0u);
    EXPECT_EQ(small.byteCount(), 0u);
}

// Threads that miss the same shape at once all get the one blur that is kept, not a copy each.
TEST(ShapeBlur, ThreadsMissingTheSameShapeShareOneKeptBlur)
{
    constexpr int side = 192;
    constexpr int threadCount = 6;
    std::vector<uint8_t> shape(side * side, 0);
    for (int y = 40; y < 150; ++y)
        std::fill_n(shape.begin() + y * side + 30, 120, uint8_t { 255 });

    BlurredShapeCache cache(16 << 20, 16);
    std::latch start(threadCount);
    std::vector<std::shared_ptr<const BlurredShape>> results(threadCount);
    std::vector<std::thread> threads;
    for (int i = 0; i < threadCount; ++i) {
        threads.emplace_back([&, i] {
            auto copy = plane(shape);
            start.arrive_and_wait();
            results[i] = cache.blurredShape(std::move(copy), side, side, 24);
        });
    }
    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ(cache.count(), 1u);
    EXPECT_EQ(cache.byteCount(), 2u * side * side);
    auto kept = cache.blurredShape(plane(shape), side, side, 24);
    for (auto& result : results)
        EXPECT_EQ(result, kept);
}

namespace {

struct ShadowedCard {
    Rect rect { 10, 10, 30, 20 };
    double corner { 4 };
    double blur { 6 };
    Color color { Color::blackColor().colorWithAlphaComponent(0.6) };
};

PixelBuffer drawShadowedCard(const ShadowedCard& card)
{
    BitmapContext context({ 60, 50 }, 2);
    context.setFillColor(Color::whiteColor());
    context.fillRect({ 0, 0, 60, 50 });
    context.beginTransparencyLayer(card.rect.insetBy(-12, -12).offsetBy(2, 3));
    context.setFillColor(Color::fromBytes(90, 120, 220));
    context.beginPath();
    context.addRoundedRect(card.rect, card.corner);
    context.fillPath();
    context.endTransparencyLayerWithShadow(card.color, { 2, 3 }, card.blur);
    return context.pixelBuffer();
}

// What the card looks like with nothing kept from earlier drawings.
PixelBuffer drawnAfresh(const ShadowedCard& card)
{
    BlurredShapeCache::shared().removeAll();
    return drawShadowedCard(card);
}

} // namespace

// A kept shadow is used only for the very same shape and radius; whatever changes, the picture is
// the one drawn without the cache.
TEST(ShapeBlur, AKeptShadowIsDrawnAgainWhenItsShapeRadiusOrColourChanges)
{
    ShadowedCard card;
    auto fresh = drawnAfresh(card);
    auto& cache = BlurredShapeCache::shared();
    size_t blurs = cache.blurCount();
    EXPECT_EQ(drawShadowedCard(card).pixels, fresh.pixels);
    EXPECT_EQ(cache.blurCount(), blurs);
    // The shadow is soft: below the card it fades out away from the edge.
    EXPECT_LT(fresh.rgbaAt(50, 66).red, fresh.rgbaAt(50, 80).red);

    ShadowedCard recoloured = card;
    recoloured.color = Color::redColor();
    auto red = drawShadowedCard(recoloured);
    EXPECT_EQ(cache.blurCount(), blurs);
    EXPECT_EQ(red.pixels, drawnAfresh(recoloured).pixels);
    EXPECT_NE(red.pixels, fresh.pixels);

    // Another blur radius, another path, another size.
    for (const auto& changed :
        { ShadowedCard { .blur = 10 }, ShadowedCard { .corner = 10 }, ShadowedCard { .rect = { 10, 10, 30, 22 } } }) {
        drawShadowedCard(card);
        blurs = cache.blurCount();
        auto drawn = drawShadowedCard(changed);
        EXPECT_EQ(cache.blurCount(), blurs + 1);
        EXPECT_NE(drawn.pixels, fresh.pixels);
        EXPECT_EQ(drawn.pixels, drawnAfresh(changed).pixels);
    }
}
