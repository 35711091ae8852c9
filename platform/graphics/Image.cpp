/*
 * Makes pictures from pixels, encoded bytes, files or resource names, and gives their pixels back
 * whole, cropped, scaled or encoded. A picture found in a folder by name starts with only its
 * header read and its file's bytes kept; the first call that needs pixels decodes them. The scaled
 * copy and the pending bytes have a lock each, and pixelBufferScaledTo takes the scaled one first,
 * so code holding the pending lock must not ask for the other. Lookup by bare name goes through
 * one provider shared by the whole process.
 */
#include "platform/graphics/Image.h"

#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/base/SafeFileName.h"
#include "platform/base/SingletonRegistry.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/ImageCodec.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <mutex>

namespace platform {

std::shared_ptr<Image> Image::imageWithPixels(PixelBuffer pixels, double scale)
{
    if (pixels.isEmpty())
        return nullptr;
    auto image = std::make_shared<Image>();
    image->m_pixelWidth = pixels.width;
    image->m_pixelHeight = pixels.height;
    image->m_pixels = std::move(pixels);
    // size() divides by the scale, so zero, a negative number or NaN becomes 1 here.
    image->m_scale = scale > 0 ? scale : 1;
    return image;
}

void Image::keepDecodedLocked(PixelBuffer pixels) const
{
    m_pixels = std::move(pixels);
    // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
    std::vector<uint8_t>().swap(m_pending->bytes);
    // Must come last: pixelBuffer() reads this flag without the lock, and the release store paired
    // with its acquire load guarantees that a thread seeing true also sees the finished m_pixels.
    m_pending->isDecoded.store(true, std::memory_order_release);
}

void Image::decodePending() const
{
    std::lock_guard guard(m_pending->lock);
    // Two threads can both find the flag unset in pixelBuffer(); the second gets the lock after
    // the first has decoded and leaves here. The mutex already orders the two, so a relaxed load
    // is enough.
    if (m_pending->isDecoded.load(std::memory_order_relaxed))
        return;
    auto decoded = decodeImage(m_pending->bytes);
    ++m_pending->decodeCount;
    // size() and byteCount() have been answering from the header's numbers, so pixels of another
    // size are refused.
    if (decoded && decoded->width == m_pixelWidth && decoded->height == m_pixelHeight) {
        keepDecodedLocked(std::move(*decoded));
    } else {
        logFormat("Image %@ does not decode; drawn as transparent", m_name);
        // This also sets isDecoded, so damaged bytes are tried and logged once, not at every
        // drawing.
        keepDecodedLocked(PixelBuffer(m_pixelWidth, m_pixelHeight));
    }
}

std::optional<PixelBuffer> Image::decodePendingForSize(int width, int height) const
{
    std::lock_guard guard(m_pending->lock);
    if (m_pending->isDecoded.load(std::memory_order_relaxed))
        return std::nullopt;
    auto decoded = decodeImageForSize(m_pending->bytes, width, height);
    // Failed attempts count too: a damaged JPEG counts once here and again in decodePending.
    ++m_pending->decodeCount;
    // A picture that does not decode is left to the whole decoding, which says so and stands in for it.
    if (!decoded || decoded->width > m_pixelWidth || decoded->height > m_pixelHeight)
        return std::nullopt;
    if (decoded->width == m_pixelWidth && decoded->height == m_pixelHeight) {
        keepDecodedLocked(std::move(*decoded));
        return std::nullopt;
    }
    // The flag stays unset and the bytes stay. An 800 x 600 JPEG asked for at 150 x 100 comes out
    // here as 200 x 150, two eighths, and the caller resamples the rest.
    return decoded;
}

int Image::decodeCount() const
{
    if (!m_pending)
        return 0;
    std::lock_guard guard(m_pending->lock);
    return m_pending->decodeCount;
}

std::shared_ptr<Image> Image::imageWithData(std::span<const uint8_t> bytes, double scale)
{
    auto pixels = decodeImage(bytes);
    if (!pixels)
        return nullptr;
    return imageWithPixels(std::move(*pixels), scale);
}

std::shared_ptr<Image> Image::imageWithDataWithinLimit(
    std::span<const uint8_t> bytes, ImageSizeLimit limit, const std::string& source, double scale)
{
    auto header = readImageHeader(bytes);
    if (!header) {
        logFormat("Picture from %@ is no PNG or JPEG of a usable size; not decoded", source);
        return nullptr;
    }
    if (!limit.admits(*header)) {
        logFormat("Picture from %@ is %u x %u pixels, more than the %u x %u its view can show; not decoded", source,
            header->width, header->height, limit.width, limit.height);
        return nullptr;
    }
    return imageWithData(bytes, scale);
}

static std::optional<std::vector<uint8_t>> readFile(const std::filesystem::path& path)
{
    // A pipe in a picture's place would be waited on for ever.
    std::error_code error;
    // With an error code, a missing or unreadable path answers false instead of throwing.
    if (!std::filesystem::is_regular_file(path, error))
        return std::nullopt;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

static double scaleForFileName(const std::filesystem::path& path)
{
    std::string stem = path.stem().string();
    if (stem.size() > 3 && stem.compare(stem.size() - 3, 3, "@2x") == 0)
        return 2;
    if (stem.size() > 3 && stem.compare(stem.size() - 3, 3, "@3x") == 0)
        return 3;
    return 1;
}

std::shared_ptr<Image> Image::imageWithContentsOfFile(const std::filesystem::path& path)
{
    auto bytes = readFile(path);
    if (!bytes)
        return nullptr;
    auto image = imageWithData(*bytes, scaleForFileName(path));
    if (image)
        image->m_name = path.string();
    return image;
}

std::optional<std::filesystem::path> Image::pathForImageNamed(
    const std::string& name, const std::filesystem::path& folder, double screenScale)
{
    if (name.empty())
        return std::nullopt;
    std::filesystem::path relative(name);
    // Joining an absolute path to the folder would replace the folder altogether.
    if (relative.is_absolute())
        return std::nullopt;
    auto candidate = [&](const std::filesystem::path& fileName) -> std::optional<std::filesystem::path> {
        std::filesystem::path path = folder / fileName;
        std::error_code error;
        if (!isPathInside(folder, path) || !std::filesystem::is_regular_file(path, error))
            return std::nullopt;
        return path;
    };
    // Lowercased for the comparison only; the file is looked for with the spelling given.
    std::string extension = relative.extension().string();
    std::transform(
        extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return std::tolower(c); });
    bool prefersDouble = screenScale >= 2;
    if (extension == ".png" || extension == ".jpg" || extension == ".jpeg") {
        // A name that already carries "@2x" or "@3x" is not marked again.
        if (prefersDouble && scaleForFileName(relative) == 1) {
            auto doubled = relative;
            doubled.replace_filename(relative.stem().string() + "@2x" + relative.extension().string());
            if (auto found = candidate(doubled))
                return found;
        }
        return candidate(relative);
    }
    static const char* const singleFirst[] = { ".png", "@2x.png", ".jpg", "@2x.jpg", ".jpeg" };
    static const char* const doubleFirst[] = { "@2x.png", ".png", "@2x.jpg", ".jpg", ".jpeg" };
    for (const char* suffix : prefersDouble ? doubleFirst : singleFirst) {
        if (auto found = candidate(name + suffix))
            return found;
    }
    return std::nullopt;
}

std::shared_ptr<Image> Image::imageNamedInFolder(
    const std::string& name, const std::filesystem::path& folder, double screenScale)
{
    auto path = pathForImageNamed(name, folder, screenScale);
    if (!path)
        return nullptr;
    auto bytes = readFile(*path);
    if (!bytes)
        return nullptr;
    auto header = readImageHeader(*bytes);
    if (!header)
        return nullptr;
    auto image = std::make_shared<Image>();
    image->m_pixelWidth = static_cast<int>(header->width);
    image->m_pixelHeight = static_cast<int>(header->height);
    image->m_scale = scaleForFileName(*path);
    image->m_name = name;
    image->m_pending = std::make_unique<PendingPixels>();
    image->m_pending->bytes = std::move(*bytes);
    return image;
}

namespace {

    struct ProviderSlot {
        std::mutex lock;
        Image::NamedImageProvider provider;
    };

    ProviderSlot& providerSlot()
    {
        // Made once and never deleted, so it outlives static destruction; a reset empties the
        // provider but leaves the slot and its lock in place.
        static ProviderSlot* slot = [] {
            auto* made = new ProviderSlot;
            SingletonRegistry::shared().addResetHook([made] {
                std::lock_guard guard(made->lock);
                made->provider = nullptr;
            });
            return made;
        }();
        return *slot;
    }

} // namespace

void Image::setNamedImageProvider(NamedImageProvider provider)
{
    auto& slot = providerSlot();
    std::lock_guard guard(slot.lock);
    slot.provider = std::move(provider);
}

std::shared_ptr<Image> Image::imageNamed(const std::string& name)
{
    // Copied under the lock and called after its release, so a provider may itself call imageNamed
    // or setNamedImageProvider without deadlock.
    NamedImageProvider provider;
    {
        auto& slot = providerSlot();
        std::lock_guard guard(slot.lock);
        provider = slot.provider;
    }
    if (!provider || name.empty())
        return nullptr;
    auto image = provider(name);
    if (image)
        image->m_name = name;
    return image;
}

std::vector<uint8_t> Image::pngData() const { return encodePNG(pixelBuffer()); }

std::vector<uint8_t> Image::jpegData(double quality) const { return encodeJPEG(pixelBuffer(), quality); }

std::shared_ptr<Image> Image::imageByCroppingToRect(const Rect& rect) const
{
    const auto& pixels = pixelBuffer();
    Rect pixelRect(rect.x() * m_scale, rect.y() * m_scale, rect.width() * m_scale, rect.height() * m_scale);
    // Rounds outwards before clamping: at scale 2, x 0.3 and width 1 cover pixels 0.6 to 2.6, so
    // columns 0 to 2 are kept.
    Rect inside = pixelRect.integral().intersection(Rect(0, 0, pixels.width, pixels.height));
    if (inside.isEmpty())
        return nullptr;
    int left = static_cast<int>(inside.x());
    int top = static_cast<int>(inside.y());
    PixelBuffer cropped(static_cast<int>(inside.width()), static_cast<int>(inside.height()));
    // Source rows advance by the full picture's width, target rows by the cropped one.
    for (int y = 0; y < cropped.height; ++y)
        std::copy_n(&pixels.pixels[static_cast<size_t>(top + y) * pixels.width + left], cropped.width,
            &cropped.pixels[static_cast<size_t>(y) * cropped.width]);
    return imageWithPixels(std::move(cropped), m_scale);
}

std::shared_ptr<Image> Image::imageByScalingToSize(Size size, double scale) const
{
    if (size.width <= 0 || size.height <= 0)
        return nullptr;
    BitmapContext context(size, scale);
    context.drawImage(*this, Rect({ 0, 0 }, size));
    return context.makeImage();
}

std::shared_ptr<const PixelBuffer> Image::pixelBufferScaledTo(int width, int height) const
{
    // Held through decoding and resampling, so a second thread wanting the same size waits and
    // shares the copy.
    std::lock_guard guard(m_scaledMutex);
    if (m_scaledPixels && m_scaledPixels->width == width && m_scaledPixels->height == height)
        return m_scaledPixels;
    if (width <= 0 || height <= 0)
        return nullptr;
    if (m_pending) {
        // Nothing here means the picture is already whole, has just become so, or failed;
        // pixelBuffer() below handles all three.
        if (auto decoded = decodePendingForSize(width, height)) {
            if (decoded->width != width || decoded->height != height)
                *decoded = resamplePixels(*decoded, width, height);
            m_scaledPixels = std::make_shared<const PixelBuffer>(std::move(*decoded));
            return m_scaledPixels;
        }
    }
    const auto& pixels = pixelBuffer();
    if (pixels.isEmpty())
        return nullptr;
    // Replaces the copy for the previous size; callers still holding that one keep it alive
    // through their shared pointer.
    m_scaledPixels = std::make_shared<const PixelBuffer>(resamplePixels(pixels, width, height));
    return m_scaledPixels;
}

std::string Image::description() const
{
    // A 128 x 128 pixel "badge" at scale 2 reads "<Image: badge {64, 64} @2x>".
    return format("<Image: %@ %@ @%@x>", m_name.empty() ? std::string("(drawn)") : m_name, formatDescription(size()),
        formatRealShortest(m_scale));
}

} // namespace platform
