#pragma once

#include "platform/graphics/Image.h"
#include "platform/intl/TimeZone.h"
#include "platform/ui/Application.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>

namespace platform {

// The phone zones a screen that names a place's days or hours is tried in: the test places' own
// zone first, then the earliest zone on Earth (UTC+14) and the latest (UTC-11), so that a day or an
// hour read on the phone's calendar lands on another date in one of them.
inline constexpr const char* kPhoneZones[] = { TimeZone::kTestName, "Pacific/Kiritimati", "Pacific/Pago_Pago" };

// Draws a screen once with the phone in each of `zones` and answers whether every picture
// equals the first in all its rows below the status bar (whose clock shows the phone's own time).
// `draw` makes its own test environment, moves the phone with `TimeZone::setDeviceForTesting`
// (a new environment puts it back in the test zone), then shows the screen and answers its picture
// at `scale`. With NRV_SCREENSHOT_DIR set the pictures are written there as `<name>-<zone>.png`.
template <typename Draw>
::testing::AssertionResult drawsTheSameInEveryPhoneZone(
    const std::string& name, Draw&& draw, std::span<const char* const> zones = kPhoneZones, int scale = 2)
{
    const auto statusBarRows = static_cast<size_t>(Application::kStatusBarHeight * scale);
    PixelBuffer::Words first;
    int firstWidth = 0;
    std::string differences;
    for (const char* zoneName : zones) {
        auto zone = TimeZone::named(zoneName);
        if (!zone)
            return ::testing::AssertionFailure() << "no zone " << zoneName;
        std::shared_ptr<Image> picture = draw(*zone);
        if (!picture)
            return ::testing::AssertionFailure() << name << " drew nothing in " << zoneName;
        if (const char* folder = std::getenv("NRV_SCREENSHOT_DIR")) {
            std::string file = name + "-" + zoneName + ".png";
            std::replace(file.begin(), file.end(), '/', '_');
            auto bytes = picture->pngData();
            std::ofstream(std::filesystem::path(folder) / file, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        const auto& buffer = picture->pixelBuffer();
        auto width = static_cast<size_t>(buffer.width);
        if (buffer.pixels.size() < statusBarRows * width)
            return ::testing::AssertionFailure() << name << " is smaller than the status bar in " << zoneName;
        PixelBuffer::Words below(buffer.pixels.begin() + std::ptrdiff_t(statusBarRows * width), buffer.pixels.end());
        if (first.empty() && !firstWidth) {
            first = std::move(below);
            firstWidth = buffer.width;
            continue;
        }
        if (buffer.width != firstWidth || below.size() != first.size()) {
            differences += std::string(" ") + zoneName + " (another size)";
            continue;
        }
        size_t rows = 0;
        for (size_t row = 0; row * width < below.size(); ++row) {
            if (!std::equal(below.begin() + std::ptrdiff_t(row * width),
                    below.begin() + std::ptrdiff_t((row + 1) * width), first.begin() + std::ptrdiff_t(row * width)))
                ++rows;
        }
        if (rows)
            differences += std::string(" ") + zoneName + " (" + std::to_string(rows) + " rows)";
    }
    if (!differences.empty())
        return ::testing::AssertionFailure()
            << name << " differs from the picture in " << zones.front() << " below the status bar in" << differences;
    return ::testing::AssertionSuccess();
}

} // namespace platform
