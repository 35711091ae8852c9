#include "tools/artwork/ArtworkGenerator.h"

#include "tools/artwork/ArtPainter.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace platform;

namespace {

// Relative luminance of an sRGB colour, 0 for black to 1 for white.
double luminance(const PixelBuffer::RGBA& pixel)
{
    auto linear = [](uint8_t component) {
        double value = component / 255.0;
        return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(pixel.red) + 0.7152 * linear(pixel.green) + 0.0722 * linear(pixel.blue);
}

bool isWeatherBackground(const std::string& name)
{
    return name.ends_with("_day.jpg") || name.ends_with("_night.jpg") || name.ends_with("_nightday.jpg");
}

} // namespace

// White text over a picture is read against the brightest of the pixels it may cover: every day and
// night background keeps the now view's temperature and phrase areas at a contrast of 3:1 or more
// with white, at the scale the phone shows it.
TEST(ArtworkGenerator, EveryWeatherBackgroundKeepsWhiteTextReadableInTheNowViewsTextAreas)
{
    constexpr double kScale = 2;
    int measured = 0;
    for (const auto& artwork : artwork::ArtworkGenerator::catalogue()) {
        if (!isWeatherBackground(artwork.fileName))
            continue;
        SCOPED_TRACE(artwork.fileName);
        ASSERT_EQ(Size(320, 568), artwork.size);
        BitmapContext context(artwork.size, kScale);
        artwork::ArtPainter painter(context);
        artwork.draw(painter, artwork.size);
        for (const Rect& area : artwork::ArtworkGenerator::nowTextAreas()) {
            double brightest = 0;
            for (int y = int(area.minY() * kScale); y < int(area.maxY() * kScale); ++y) {
                for (int x = int(area.minX() * kScale); x < int(area.maxX() * kScale); ++x)
                    brightest = std::max(brightest, luminance(context.pixelAt(x, y)));
            }
            double contrast = 1.05 / (brightest + 0.05);
            EXPECT_GE(contrast, 3.0) << "area at y " << area.y();
        }
        ++measured;
    }
    EXPECT_EQ(23, measured) << "eleven scenes by day and by night, and the storm";
}
