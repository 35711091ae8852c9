#pragma once

#include <filesystem>
#include <gtest/gtest.h>

namespace platform {

class Image;

// Compares a drawn picture with a reference PNG, pixel by pixel: a pixel counts as different when a
// component differs by more than `tolerance`, and the pictures match while no more than
// `allowedShare` of the pixels differ (text edges may differ by a shade between font library
// versions; shapes may not). With NRV_UPDATE_REFERENCE_IMAGES set in the environment the picture is
// written as the new reference first.
::testing::AssertionResult matchesReferencePicture(
    const Image&, const std::filesystem::path& reference, int tolerance = 24, double allowedShare = 0.01);

} // namespace platform
