#include "tools/artwork/ArtworkGenerator.h"

#include "tools/artwork/ArtPainter.h"

#include <gtest/gtest.h>

#include "platform/graphics/Image.h"
#include "platform/testing/Contrast.h"

#include <cmath>
#include <filesystem>
#include <set>

using namespace platform;

namespace {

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
                    brightest = std::max(brightest, relativeLuminance(context.pixelAt(x, y)));
            }
            double contrast = 1.05 / (brightest + 0.05);
            EXPECT_GE(contrast, 3.0) << "area at y " << area.y();
        }
        ++measured;
    }
    EXPECT_EQ(23, measured) << "eleven scenes by day and by night, and the storm";
}

// A picture kept in a bundle wins over the build's drawing of its name, so a kept copy drawn before a
// change of looks (a new text face, say) goes on showing the old look. Every kept picture that the
// generator draws holds what it draws now, at both scales; a text edge may differ by a shade between
// font library versions, a face or a shape may not. tools/artwork/update-condition-icons.sh draws
// them again.
TEST(ArtworkGenerator, EveryKeptBundlePictureIsWhatTheGeneratorDrawsNow)
{
    const std::filesystem::path bundles[] = { NRV_APP_RESOURCES_DIR, NRV_KZCORE_RESOURCES_DIR };
    int compared = 0;
    std::set<std::string> names;
    for (const auto& artwork : artwork::ArtworkGenerator::catalogue()) {
        // One file a name: a second picture of a name would silently replace the first.
        EXPECT_TRUE(names.insert(artwork.fileName).second) << artwork.fileName << " is drawn twice";
        if (artwork.format != artwork::ArtworkGenerator::Format::PNG)
            continue;
        for (double scale : { 1.0, 2.0 }) {
            auto name = artwork::ArtworkGenerator::fileNameAtScale(artwork.fileName, scale);
            for (const auto& bundle : bundles) {
                if (!std::filesystem::exists(bundle / name))
                    continue;
                SCOPED_TRACE(bundle / name);
                auto kept = Image::imageWithContentsOfFile(bundle / name);
                if (!kept) {
                    ADD_FAILURE() << "unreadable";
                    continue;
                }
                BitmapContext context(artwork.size, scale);
                artwork::ArtPainter painter(context);
                artwork.draw(painter, artwork.size);
                auto drawn = context.pixelBuffer();
                const auto& keptPixels = kept->pixelBuffer();
                if (drawn.width != keptPixels.width || drawn.height != keptPixels.height) {
                    ADD_FAILURE() << "drawn " << drawn.width << "x" << drawn.height << ", kept " << keptPixels.width
                                  << "x" << keptPixels.height;
                    continue;
                }
                int differing = 0;
                for (int y = 0; y < drawn.height; ++y) {
                    for (int x = 0; x < drawn.width; ++x) {
                        auto a = drawn.rgbaAt(x, y);
                        auto b = keptPixels.rgbaAt(x, y);
                        if (std::abs(a.red - b.red) > 24 || std::abs(a.green - b.green) > 24
                            || std::abs(a.blue - b.blue) > 24 || std::abs(a.alpha - b.alpha) > 24)
                            ++differing;
                    }
                }
                EXPECT_LE(differing, drawn.width * drawn.height / 1000);
                ++compared;
            }
        }
    }
    EXPECT_GT(compared, 300) << "the main bundle keeps most of what the generator draws";
}
