#pragma once

#include "platform/base/Object.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/PixelBuffer.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform {

// A picture with its scale (pixels per point). It remembers the name or the path it was loaded by,
// so a caller can tell which picture a view shows.
class Image : public Object {
    PLATFORM_OBJECT(Image, Object)
public:
    Image() = default;

    static std::shared_ptr<Image> imageWithPixels(PixelBuffer, double scale = 1);
    // PNG or JPEG bytes; nothing for anything else.
    static std::shared_ptr<Image> imageWithData(std::span<const uint8_t>, double scale = 1); // imageWithData:scale:
    // Downloaded PNG or JPEG bytes for a place that shows at most `limit`: a picture whose header
    // names a larger size is refused before decoding, with a log line naming `source` (its address
    // or file, which must hold no secret).
    static std::shared_ptr<Image> imageWithDataWithinLimit(
        std::span<const uint8_t>, ImageSizeLimit, const std::string& source, double scale = 1);
    // A PNG or JPEG file; a name ending in "@2x" before the extension is read at scale 2. The image
    // remembers the path.
    static std::shared_ptr<Image> imageWithContentsOfFile(const std::filesystem::path&); // imageWithContentsOfFile:
    // A picture in a folder by resource name: "1_day.jpg" as written, "badge" as "badge.png",
    // "badge@2x.png" or "badge.jpg". Names that leave the folder find nothing. The image remembers
    // the name as asked.
    // Only the header is read here: a screen loads many pictures that it never shows (other states,
    // other sizes, a splash nobody draws), so the pixels are decoded the first time they are asked
    // for. A file that is damaged past its header then gives transparent pixels of its size, logged.
    // With a screen scale of 2 or more the "@2x" file comes first: "badge" as "badge@2x.png", then
    // "badge.png"; "badge.png" as "badge@2x.png", then itself.
    static std::shared_ptr<Image> imageNamedInFolder(
        const std::string& name, const std::filesystem::path& folder, double screenScale = 1);
    // A picture by resource name from the program's resources, through the provider the resource
    // layer installs (the main bundle); nothing when none is installed or none answers. Tests that
    // install one get the default back when the singletons are reset.
    using NamedImageProvider = std::function<std::shared_ptr<Image>(const std::string& name)>;
    static std::shared_ptr<Image> imageNamed(const std::string& name); // imageNamed:
    static void setNamedImageProvider(NamedImageProvider);
    // The file a resource name resolves to in a folder, by the rule above.
    static std::optional<std::filesystem::path> pathForImageNamed(
        const std::string& name, const std::filesystem::path& folder, double screenScale = 1);

    // The name or path this image was loaded by; empty for a drawn image.
    const std::string& name() const { return m_name; }
    void setName(std::string name) { m_name = std::move(name); }

    Size size() const { return { m_pixelWidth / m_scale, m_pixelHeight / m_scale }; }
    double scale() const { return m_scale; }
    // What the decoded pixels take in memory: four bytes a pixel.
    size_t byteCount() const { return static_cast<size_t>(m_pixelWidth) * static_cast<size_t>(m_pixelHeight) * 4; }
    // Decodes the picture first when it was loaded by name and has not been asked for yet.
    const PixelBuffer& pixelBuffer() const
    {
        if (m_pending && !m_pending->isDecoded.load(std::memory_order_acquire))
            decodePending();
        return m_pixels;
    }

    // The pixels resampled to `width` by `height` device pixels. The copy for the size last asked
    // for is kept, so a picture drawn again at the size it shows is resampled once, not at every
    // drawing. A JPEG loaded by name that has not been decoded yet is decoded for that size (see
    // decodeImageForSize): shown smaller than itself, only the smaller copy is made and kept, and its
    // bytes stay for the whole picture should anything ask for it later.
    std::shared_ptr<const PixelBuffer> pixelBufferScaledTo(int width, int height) const;
    // How many times the bytes of a picture loaded by name were decoded: once, unless it was first
    // decoded smaller than itself and then asked for whole or at another size.
    int decodeCount() const;
    std::vector<uint8_t> pngData() const; // UIImagePNGRepresentation
    std::vector<uint8_t> jpegData(double quality) const; // UIImageJPEGRepresentation

    // The part inside a rectangle in points, clamped to the picture; nothing when they do not overlap.
    std::shared_ptr<Image> imageByCroppingToRect(const Rect&) const;
    // Drawn anew at a size in points, at the given scale.
    std::shared_ptr<Image> imageByScalingToSize(Size, double scale = 1) const;

    std::string description() const override;

private:
    // The file's bytes until the whole picture is decoded; set when the image is made and never
    // replaced, so any thread may look at it. `lock` guards the bytes, the count and the decoding
    // into `m_pixels`, which `isDecoded` then publishes.
    struct PendingPixels {
        std::mutex lock;
        std::atomic<bool> isDecoded { false };
        std::vector<uint8_t> bytes;
        int decodeCount { 0 };
    };
    void decodePending() const;
    // Called with `m_pending->lock` held: keeps a whole decoded picture as its pixels and lets the
    // bytes go.
    void keepDecodedLocked(PixelBuffer) const;
    // The picture decoded for a size from its bytes, while it is not decoded whole; nothing when it
    // came out whole (then kept as the picture's pixels) or does not decode.
    std::optional<PixelBuffer> decodePendingForSize(int width, int height) const;

    mutable PixelBuffer m_pixels;
    mutable std::mutex m_scaledMutex;
    mutable std::shared_ptr<const PixelBuffer> m_scaledPixels;
    int m_pixelWidth { 0 };
    int m_pixelHeight { 0 };
    double m_scale { 1 };
    std::string m_name;
    std::unique_ptr<PendingPixels> m_pending;
};

} // namespace platform
