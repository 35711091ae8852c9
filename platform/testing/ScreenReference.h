#pragma once

#include "platform/graphics/Image.h"
#include "platform/testing/ReferencePicture.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/ScreenRenderer.h"
#include "platform/ui/Window.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace platform {

// The screen a driver shows, drawn at scale 2 as the phone shows it (the status bar and any alert
// included), compared with its reference picture as `matchesReferencePicture` does. With
// NRV_SCREENSHOT_DIR set the picture is also written there under the reference's file name, for
// looking at. Kept in this header so that test programs need no further library for it.
inline ::testing::AssertionResult screenMatchesReference(
    const ScreenDriver& driver, const std::filesystem::path& reference, int tolerance = 24, double allowedShare = 0.01)
{
    auto window = driver.window();
    if (!window)
        return ::testing::AssertionFailure() << "no window to draw for " << reference;
    auto picture = ScreenRenderer::renderWindowImage(*window, 2);
    if (!picture)
        return ::testing::AssertionFailure() << "the window has no size for " << reference;
    if (const char* folder = std::getenv("NRV_SCREENSHOT_DIR")) {
        auto bytes = picture->pngData();
        std::ofstream(std::filesystem::path(folder) / reference.filename(), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    return matchesReferencePicture(*picture, reference, tolerance, allowedShare);
}

} // namespace platform
