#pragma once

// For the tests of the sponsored backgrounds: the weather background's twelve default sets, and
// named pictures drawn on the spot (each name its own colour; masks darken the lower half) so a
// test can tell by name which picture a layer shows.

#include "kzcore/ads/KZSponsoredBackgroundDefaultImage.h"
#include "platform/base/Exception.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace KZSponsoredBackgroundTestSupport {

struct DefaultSet {
    std::vector<int64_t> codes;
    const char* day;
    const char* night;
    const char* mask;
};

inline const std::vector<DefaultSet>& weatherBackgroundSets()
{
    static const std::vector<DefaultSet> sets = {
        { { 31, 32, 33, 34, 36 }, "1_day.jpg", "1_night.jpg", "1_mask.png" },
        { { 25, 26, 45 }, "3_day.jpg", "3_night.jpg", "empty_mask.png" },
        { { 27, 28, 29, 30, 44 }, "4_day.jpg", "4_night.jpg", "4_mask.png" },
        { { 9, 11, 39 }, "6_day.jpg", "6_night.jpg", "6_mask.png" },
        { { 12, 40 }, "7_day.jpg", "7_night.jpg", "empty_mask.png" },
        { { 0, 1, 2, 3, 4, 17, 35, 37, 38, 47 }, "8_nightday.jpg", "8_nightday.jpg", "8_mask.png" },
        { { 5 }, "9_day.jpg", "9_night.jpg", "empty_mask.png" },
        { { 8, 10 }, "11_day.jpg", "11_night.jpg", "empty_mask.png" },
        { { 6, 7, 18 }, "12_day.jpg", "12_night.jpg", "12_mask.png" },
        { { 13, 14, 41, 46 }, "14_day.jpg", "14_night.jpg", "14_mask.png" },
        { { 15, 16, 42, 43 }, "15_day.jpg", "15_night.jpg", "empty_mask.png" },
        { { 19, 20, 21, 22, 23, 24 }, "16_day.jpg", "16_night.jpg", "empty_mask.png" },
    };
    return sets;
}

inline std::vector<std::shared_ptr<KZSponsoredBackgroundDefaultImage>> weatherBackgroundDefaultImages()
{
    std::vector<std::shared_ptr<KZSponsoredBackgroundDefaultImage>> list;
    for (auto& set : weatherBackgroundSets())
        list.push_back(std::make_shared<KZSponsoredBackgroundDefaultImage>(set.codes, set.day, set.night, set.mask));
    return list;
}

inline std::shared_ptr<platform::Image> drawnPicture(const std::string& name, platform::Size size = { 32, 48 })
{
    auto hash = std::hash<std::string> {}(name);
    platform::BitmapContext context(size);
    bool isMask = name.find("mask") != std::string::npos;
    if (isMask) {
        context.setFillColor(platform::Color::colorWithWhiteAlpha(0, 0.5));
        context.fillRect({ { 0, size.height / 2 }, { size.width, size.height / 2 } });
    } else {
        context.setFillColor(platform::Color::colorWithRedGreenBlueAlpha(
            (hash & 0xff) / 255.0, ((hash >> 8) & 0xff) / 255.0, ((hash >> 16) & 0xff) / 255.0, 1));
        context.fillRect({ { 0, 0 }, size });
    }
    auto image = context.makeImage();
    image->setName(name);
    return image;
}

// The description of the assertion the call fails, or "(no failure)".
inline std::string assertionText(const std::function<void()>& call)
{
    try {
        call();
    } catch (const platform::AssertionFailure& failure) {
        return failure.reason();
    }
    return "(no failure)";
}

// Every name answers a drawn picture; with NRV_ARTWORK_DIR set (the artwork generator's output, for
// looking at a screenshot) the generated pictures are used instead.
inline void installDrawnPictures()
{
    if (const char* artwork = std::getenv("NRV_ARTWORK_DIR")) {
        std::filesystem::path folder(artwork);
        platform::Image::setNamedImageProvider(
            [folder](const std::string& name) { return platform::Image::imageNamedInFolder(name, folder, 2); });
        return;
    }
    platform::Image::setNamedImageProvider([](const std::string& name) { return drawnPicture(name); });
}

} // namespace KZSponsoredBackgroundTestSupport
