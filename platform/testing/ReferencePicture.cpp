/*
 * Checks a drawn image against a PNG on disk, first writing that PNG from the image when the
 * environment asks for it. Missing files and unequal sizes fail before any pixel is read; after
 * that, differing pixels are counted and weighed against the allowed share.
 */
#include "platform/testing/ReferencePicture.h"

#include "platform/graphics/Image.h"

#include <cstdlib>
#include <fstream>

namespace platform {

::testing::AssertionResult matchesReferencePicture(
    const Image& image, const std::filesystem::path& reference, int tolerance, double allowedShare)
{
    if (std::getenv("NRV_UPDATE_REFERENCE_IMAGES")) {
        // A screen's first reference may be the first file of its test data folder.
        std::error_code ignored;
        std::filesystem::create_directories(reference.parent_path(), ignored);
        auto bytes = image.pngData();
        std::ofstream(reference, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // Read back from disk even when just written, so an update that could not be saved to a new
    // path fails here.
    auto expected = Image::imageWithContentsOfFile(reference);
    if (!expected)
        return ::testing::AssertionFailure() << "no reference picture at " << reference;
    const auto& a = image.pixelBuffer();
    const auto& b = expected->pixelBuffer();
    // The loop below reads both buffers at the same coordinates, so the sizes must agree first.
    if (a.width != b.width || a.height != b.height) {
        return ::testing::AssertionFailure() << "sizes differ: " << a.width << "x" << a.height << " drawn, " << b.width
                                             << "x" << b.height << " in " << reference;
    }
    size_t off = 0;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            auto p = a.rgbaAt(x, y);
            auto q = b.rgbaAt(x, y);
            // At tolerance 24 a component off by 24 still passes and one off by 25 counts. A pixel
            // counts once, however many components are off.
            if (std::abs(p.red - q.red) > tolerance || std::abs(p.green - q.green) > tolerance
                || std::abs(p.blue - q.blue) > tolerance || std::abs(p.alpha - q.alpha) > tolerance)
                ++off;
        }
    }
    // With a share of 0.01, a 100 by 100 picture may have 100 differing pixels; 101 fail.
    if (off > allowedShare * static_cast<double>(a.pixels.size()))
        return ::testing::AssertionFailure() << off << " pixels differ from " << reference;
    return ::testing::AssertionSuccess();
}

} // namespace platform
