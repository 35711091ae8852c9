#include "platform/base/Log.h"
#include "platform/base/SingletonRegistry.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageCodec.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <png.h>
// jpeglib.h needs stdio's FILE declared first.
#include <cstdio>
#include <jpeglib.h>
#include <random>
#include <zlib.h>

using namespace platform;

namespace {

// A 4 x 2 picture: red, green, blue, half-transparent white on top; black below.
PixelBuffer samplePixels()
{
    PixelBuffer pixels(4, 2);
    pixels.at(0, 0) = PixelBuffer::premultiplied({ 255, 0, 0, 255 });
    pixels.at(1, 0) = PixelBuffer::premultiplied({ 0, 255, 0, 255 });
    pixels.at(2, 0) = PixelBuffer::premultiplied({ 0, 0, 255, 255 });
    pixels.at(3, 0) = PixelBuffer::premultiplied({ 255, 255, 255, 128 });
    for (int x = 0; x < 4; ++x)
        pixels.at(x, 1) = PixelBuffer::premultiplied({ 0, 0, 0, 255 });
    return pixels;
}

class ImageFolder : public testing::Test {
protected:
    void SetUp() override
    {
        m_folder = std::filesystem::temp_directory_path() / ("images-" + std::to_string(std::random_device {}()));
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }
    void write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        std::ofstream(m_folder / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    std::filesystem::path m_folder;
};

} // namespace

TEST(ImageCodec, PNGRoundTripKeepsEveryPixel)
{
    auto pixels = samplePixels();
    auto encoded = encodePNG(pixels);
    ASSERT_EQ(sniffImageFormat(encoded), ImageFormat::PNG);
    auto decoded = decodeImage(encoded);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, 4);
    EXPECT_EQ(decoded->height, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(decoded->rgbaAt(x, y), pixels.rgbaAt(x, y)) << x << "," << y;
}

// Straight RGBA as another writer leaves it: a clear pixel may keep a colour, which must not show.
TEST(ImageCodec, PNGPixelsArePremultipliedWhateverTheirAlpha)
{
    auto writeRGBA = [](const std::vector<uint8_t>& rows, int width, int height) {
        png_image image {};
        image.version = PNG_IMAGE_VERSION;
        image.width = static_cast<png_uint_32>(width);
        image.height = static_cast<png_uint_32>(height);
        image.format = PNG_FORMAT_RGBA;
        png_alloc_size_t size = 0;
        EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, rows.data(), 0, nullptr));
        std::vector<uint8_t> encoded(size);
        EXPECT_TRUE(png_image_write_to_memory(&image, encoded.data(), &size, 0, rows.data(), 0, nullptr));
        return encoded;
    };
    struct Case {
        uint8_t rgba[4];
        uint32_t word;
    } cases[] = {
        { { 200, 100, 50, 255 }, 0xffc86432u },
        { { 10, 20, 30, 0 }, 0 },
        { { 255, 0, 0, 128 }, 0x80800000u },
        { { 0, 0, 255, 1 }, 0x01000001u },
        { { 255, 255, 255, 254 }, 0xfefefefeu },
    };
    std::vector<uint8_t> rows;
    for (auto& c : cases)
        rows.insert(rows.end(), c.rgba, c.rgba + 4);
    auto decoded = decodePNG(writeRGBA(rows, static_cast<int>(std::size(cases)), 1));
    ASSERT_TRUE(decoded);
    for (size_t x = 0; x < std::size(cases); ++x)
        EXPECT_EQ(decoded->pixels[x], cases[x].word) << x;

    // Every alpha (a row each) with every value of each colour (a column each), whole and by region,
    // rounded as one premultiplied pixel is.
    rows.clear();
    for (int alpha = 0; alpha < 256; ++alpha) {
        for (int value = 0; value < 256; ++value) {
            uint8_t pixel[4] = { static_cast<uint8_t>(value), static_cast<uint8_t>(255 - value),
                static_cast<uint8_t>(value * 7 + alpha), static_cast<uint8_t>(alpha) };
            rows.insert(rows.end(), pixel, pixel + 4);
        }
    }
    auto encoded = writeRGBA(rows, 256, 256);
    decoded = decodePNG(encoded);
    ASSERT_TRUE(decoded);
    PixelBuffer region(256, 256);
    ASSERT_TRUE(decodePNGRegionInto(encoded, 0, 0, 256, 256, region, 0, 0));
    int mismatches = 0;
    for (size_t i = 0; i < decoded->pixels.size(); ++i) {
        const uint8_t* p = &rows[i * 4];
        uint32_t expected = PixelBuffer::premultiplied({ p[0], p[1], p[2], p[3] });
        if (decoded->pixels[i] == expected && region.pixels[i] == expected)
            continue;
        ADD_FAILURE() << "rgba " << int(p[0]) << " " << int(p[1]) << " " << int(p[2]) << " " << int(p[3]) << ": "
                      << std::hex << decoded->pixels[i] << " whole, " << region.pixels[i] << " by region, " << expected
                      << " expected";
        if (++mismatches == 5)
            break;
    }
}

// Our pictures are written with unfiltered rows, which read back without undoing a filter; each row of
// the inflated image data starts with its filter type.
TEST(ImageCodec, PNGRowsAreWrittenUnfiltered)
{
    PixelBuffer pixels(64, 16);
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
            pixels.at(x, y) = PixelBuffer::premultiplied({ static_cast<uint8_t>(x * 4), static_cast<uint8_t>(y * 16),
                static_cast<uint8_t>(x * y), static_cast<uint8_t>(255 - x) });
    auto encoded = encodePNG(pixels);
    std::vector<uint8_t> compressed;
    for (size_t offset = 8; offset + 12 <= encoded.size();) {
        uint32_t length = (uint32_t(encoded[offset]) << 24) | (uint32_t(encoded[offset + 1]) << 16)
            | (uint32_t(encoded[offset + 2]) << 8) | encoded[offset + 3];
        ASSERT_LE(offset + 12 + length, encoded.size());
        if (std::equal(encoded.begin() + offset + 4, encoded.begin() + offset + 8, "IDAT"))
            compressed.insert(compressed.end(), encoded.begin() + offset + 8, encoded.begin() + offset + 8 + length);
        offset += 12 + length;
    }
    const size_t rowBytes = 1 + static_cast<size_t>(pixels.width) * 4;
    std::vector<uint8_t> image(rowBytes * pixels.height);
    uLongf imageSize = image.size();
    ASSERT_EQ(uncompress(image.data(), &imageSize, compressed.data(), compressed.size()), Z_OK);
    ASSERT_EQ(imageSize, image.size());
    for (int y = 0; y < pixels.height; ++y)
        EXPECT_EQ(image[y * rowBytes], PNG_FILTER_VALUE_NONE) << "row " << y;
}

TEST(ImageCodec, APNGRegionIsDecodedIntoATargetClippedToBothPictures)
{
    auto encoded = encodePNG(samplePixels());
    auto whole = *decodePNG(encoded);
    const uint32_t untouched = 0x12345678;
    struct Case {
        int sourceX, sourceY, width, height, targetX, targetY;
    };
    // Inside; past the picture's right and bottom; a negative source corner; past the target.
    for (auto c : std::vector<Case> { { 1, 0, 2, 2, 0, 0 }, { 2, 1, 9, 9, 1, 1 }, { -1, -1, 3, 3, 0, 0 },
             { 0, 0, 4, 2, 2, 2 } }) {
        PixelBuffer target(3, 3);
        std::fill(target.pixels.begin(), target.pixels.end(), untouched);
        ASSERT_TRUE(
            decodePNGRegionInto(encoded, c.sourceX, c.sourceY, c.width, c.height, target, c.targetX, c.targetY));
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 3; ++x) {
                int sx = c.sourceX + x - c.targetX;
                int sy = c.sourceY + y - c.targetY;
                bool inRegion
                    = x >= c.targetX && y >= c.targetY && x < c.targetX + c.width && y < c.targetY + c.height;
                bool inPicture = sx >= 0 && sy >= 0 && sx < 4 && sy < 2;
                EXPECT_EQ(target.at(x, y), inRegion && inPicture ? whole.at(sx, sy) : untouched)
                    << c.sourceX << "," << c.sourceY << " at " << x << "," << y;
            }
        }
    }
    PixelBuffer target(2, 2);
    std::vector<uint8_t> damaged(encoded.begin(), encoded.begin() + 20);
    EXPECT_FALSE(decodePNGRegionInto(damaged, 0, 0, 2, 2, target, 0, 0));
    EXPECT_EQ(target.pixels, PixelBuffer(2, 2).pixels);
}

TEST(ImageCodec, JPEGRoundTripIsClose)
{
    PixelBuffer pixels(16, 16);
    for (auto& p : pixels.pixels)
        p = PixelBuffer::premultiplied({ 200, 100, 50, 255 });
    auto decoded = decodeImage(encodeJPEG(pixels, 0.9));
    ASSERT_TRUE(decoded);
    auto color = decoded->rgbaAt(8, 8);
    EXPECT_NEAR(color.red, 200, 4);
    EXPECT_NEAR(color.green, 100, 4);
    EXPECT_NEAR(color.blue, 50, 4);
    EXPECT_EQ(color.alpha, 255);
}

TEST(ImageCodec, AnythingElseFailsCleanly)
{
    auto png = encodePNG(samplePixels());
    auto jpeg = encodeJPEG(samplePixels(), 0.5);
    std::vector<std::vector<uint8_t>> bad = {
        {},
        { 'G', 'I', 'F', '8', '9', 'a' },
        std::vector<uint8_t>(png.begin(), png.begin() + png.size() / 2),
        std::vector<uint8_t>(png.begin(), png.begin() + 8),
        std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + 4),
    };
    for (const auto& bytes : bad) {
        EXPECT_FALSE(decodeImage(bytes));
        EXPECT_EQ(Image::imageWithData(bytes), nullptr);
    }
}

TEST(ImageCodec, AHeaderTellsFormatAndSizeWithoutDecoding)
{
    auto png = encodePNG(PixelBuffer(7, 5));
    auto jpeg = encodeJPEG(PixelBuffer(9, 4), 0.5);
    auto pngHeader = readImageHeader(png);
    ASSERT_TRUE(pngHeader);
    EXPECT_EQ(pngHeader->format, ImageFormat::PNG);
    EXPECT_EQ(pngHeader->width, 7u);
    EXPECT_EQ(pngHeader->height, 5u);
    auto jpegHeader = readImageHeader(jpeg);
    ASSERT_TRUE(jpegHeader);
    EXPECT_EQ(jpegHeader->format, ImageFormat::JPEG);
    EXPECT_EQ(jpegHeader->width, 9u);
    EXPECT_EQ(jpegHeader->height, 4u);

    // The header alone answers: the pixels after it are not read.
    std::vector<uint8_t> headOnly(png.begin(), png.begin() + 33);
    EXPECT_TRUE(readImageHeader(headOnly));
    EXPECT_FALSE(decodeImage(headOnly));

    // A size past what the screens use is refused by the header and by decoding.
    auto setSize = [](std::vector<uint8_t> bytes, uint32_t width, uint32_t height) {
        for (auto [offset, value] : { std::pair { 16, width }, std::pair { 20, height } }) {
            for (int i = 0; i < 4; ++i)
                bytes[offset + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
        }
        return bytes;
    };
    EXPECT_TRUE(readImageHeader(setSize(png, kMaximumImageDimension, kMaximumImageDimension)));
    for (auto [width, height] : { std::pair { 4097u, 1u }, std::pair { 1u, 4097u }, std::pair { 0u, 5u },
             std::pair { 0xffffffffu, 0xffffffffu } }) {
        EXPECT_FALSE(readImageHeader(setSize(png, width, height))) << width << " x " << height;
        EXPECT_FALSE(decodeImage(setSize(png, width, height))) << width << " x " << height;
    }
    EXPECT_FALSE(decodeImage(encodePNG(PixelBuffer(kMaximumImageDimension + 1, 1))));
    for (std::vector<uint8_t> bad : { std::vector<uint8_t> {}, std::vector<uint8_t>(png.begin(), png.begin() + 20),
             std::vector<uint8_t> { 'G', 'I', 'F', '8', '9', 'a' }, std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + 4) })
        EXPECT_FALSE(readImageHeader(bad));
}

namespace {

// A JPEG written with libjpeg's own options: `samples` holds `components` bytes a pixel in
// `inputSpace`; `fileSpace` is the colour space stored. Progressive pictures take libjpeg's usual
// scans (ten for YCbCr).
std::vector<uint8_t> writeJPEG(int width, int height, const std::vector<uint8_t>& samples, int components,
    J_COLOR_SPACE inputSpace, J_COLOR_SPACE fileSpace, bool isProgressive)
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = components;
    info.in_color_space = inputSpace;
    jpeg_set_defaults(&info);
    jpeg_set_colorspace(&info, fileSpace);
    jpeg_set_quality(&info, 95, TRUE);
    if (isProgressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    for (int y = 0; y < height; ++y) {
        auto* row = const_cast<JSAMPLE*>(&samples[static_cast<size_t>(y) * width * components]);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> bytes(out, out + size);
    free(out);
    return bytes;
}

std::vector<uint8_t> gradientJPEG(int width, int height, bool isProgressive)
{
    std::vector<uint8_t> samples(static_cast<size_t>(width) * height * 3);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<uint8_t>(i * 7 / 3);
    return writeJPEG(width, height, samples, 3, JCS_RGB, JCS_YCbCr, isProgressive);
}

// Where the last start-of-scan marker begins.
size_t lastScan(const std::vector<uint8_t>& jpeg)
{
    for (size_t at = jpeg.size() - 2; at > 0; --at) {
        if (jpeg[at] == 0xff && jpeg[at + 1] == 0xda)
            return at;
    }
    return 0;
}

} // namespace

// A picture cut on the way is refused by decoding just as by the completeness check; what follows a
// whole picture's end is no part of it.
TEST(ImageCodec, OnlyAWholePictureIsCompleteAndDecodes)
{
    auto png = encodePNG(samplePixels());
    auto jpeg = encodeJPEG(samplePixels(), 0.5);
    auto progressive = gradientJPEG(32, 32, true);
    auto cut = [](const std::vector<uint8_t>& bytes, size_t keep) {
        return std::vector<uint8_t>(bytes.begin(), bytes.begin() + keep);
    };
    auto padded = [](std::vector<uint8_t> bytes, size_t count) {
        bytes.insert(bytes.end(), count, 0x5a);
        return bytes;
    };
    // A thumbnail inside an APP1 segment ends in an end-of-image marker of its own: a picture cut
    // right after it ends in one too.
    auto withThumbnail = [&] {
        auto thumbnail = encodeJPEG(PixelBuffer(8, 8), 0.5);
        size_t length = 2 + 6 + thumbnail.size();
        std::vector<uint8_t> segment { 0xff, 0xe1, uint8_t(length >> 8), uint8_t(length), 'E', 'x', 'i', 'f', 0, 0 };
        segment.insert(segment.end(), thumbnail.begin(), thumbnail.end());
        auto bytes = jpeg;
        bytes.insert(bytes.begin() + 2, segment.begin(), segment.end());
        return std::pair { bytes, 2 + segment.size() };
    }();
    auto lying = png;
    lying[33] = 0x7f; // the first chunk after the header claims more bytes than there are
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool isWhole;
    };
    std::vector<Case> cases {
        { "PNG", png, true },
        { "PNG with bytes after its end", padded(png, 100), true },
        { "PNG without its end chunk", cut(png, png.size() - 12), false },
        { "PNG without the last byte", cut(png, png.size() - 1), false },
        { "PNG cut at half", cut(png, png.size() / 2), false },
        { "PNG whose chunk runs past its bytes", lying, false },
        { "JPEG", jpeg, true },
        { "JPEG with a few bytes after its end", padded(jpeg, 4), true },
        { "JPEG with a trailer after its end", padded(jpeg, 5000), true },
        { "JPEG without its end marker", cut(jpeg, jpeg.size() - 2), false },
        { "JPEG cut at half", cut(jpeg, jpeg.size() / 2), false },
        { "progressive JPEG", progressive, true },
        { "progressive JPEG cut in its last scan", cut(progressive, lastScan(progressive) + 20), false },
        { "JPEG with a thumbnail", withThumbnail.first, true },
        { "JPEG cut after its thumbnail", cut(withThumbnail.first, withThumbnail.second), false },
        { "nothing", {}, false },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isCompleteImage(c.bytes), c.isWhole) << c.name;
        EXPECT_EQ(decodeImage(c.bytes).has_value(), c.isWhole) << c.name;
    }
}

// A progressive JPEG whose last scan repeats is valid and costs a whole pass over the picture a scan:
// decoding stops at the scan past the limit.
TEST(ImageCodec, AJPEGOfTooManyScansIsRefused)
{
    auto jpeg = gradientJPEG(64, 64, true);
    size_t last = lastScan(jpeg);
    std::vector<uint8_t> scan(jpeg.begin() + last, jpeg.end() - 2);
    auto withScans = [&](int count) {
        std::vector<uint8_t> bytes(jpeg.begin(), jpeg.end() - 2);
        for (int i = 10; i < count; ++i)
            bytes.insert(bytes.end(), scan.begin(), scan.end());
        bytes.insert(bytes.end(), { 0xff, 0xd9 });
        return bytes;
    };
    EXPECT_TRUE(decodeImage(withScans(kMaximumJPEGScans)));
    EXPECT_FALSE(decodeImage(withScans(kMaximumJPEGScans + 1)));
    auto many = withScans(20'000);
    EXPECT_TRUE(isCompleteImage(many)) << "whole, only too costly to decode";
    EXPECT_FALSE(decodeImage(many));
}

// libjpeg cannot turn CMYK or YCCK into RGB; the inks are laid on white here. Adobe's marker, which
// libjpeg writes with CMYK, says the inks are stored inverted (255 is no ink).
TEST(ImageCodec, CMYKAndYCCKJPEGsDecodeToTheirColours)
{
    const int side = 16;
    std::vector<uint8_t> samples;
    for (int i = 0; i < side * side; ++i)
        samples.insert(samples.end(), { 255, 128, 0, 255 }); // no cyan, half magenta, all yellow, no black
    for (auto space : { JCS_CMYK, JCS_YCCK }) {
        auto jpeg = writeJPEG(side, side, samples, 4, JCS_CMYK, space, false);
        auto header = readImageHeader(jpeg);
        ASSERT_TRUE(header) << space;
        EXPECT_EQ(header->width, unsigned(side));
        auto decoded = decodeImage(jpeg);
        ASSERT_TRUE(decoded) << space;
        auto color = decoded->rgbaAt(8, 8);
        EXPECT_NEAR(color.red, 255, 3) << space;
        EXPECT_NEAR(color.green, 128, 3) << space;
        EXPECT_NEAR(color.blue, 0, 3) << space;
        EXPECT_EQ(color.alpha, 255) << space;
    }
}

namespace {

// A PNG written by libpng itself, from rows of samples of `depth` bits (big-endian when 16).
std::vector<uint8_t> writePNG(
    int width, int height, int colorType, int depth, bool isInterlaced, const std::vector<uint8_t>& samples)
{
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t length) {
            auto* target = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
            target->insert(target->end(), data, data + length);
        },
        nullptr);
    png_set_IHDR(png, info, width, height, depth, colorType, isInterlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
        PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_bytep> rows;
    size_t rowBytes = samples.size() / height;
    for (int y = 0; y < height; ++y)
        rows.push_back(const_cast<png_bytep>(&samples[y * rowBytes]));
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

} // namespace

// Each 16-bit sample v * 257 is the 8-bit sample v: a 16-bit picture, interlaced or not, decodes to
// the pixels of its 8-bit twin.
TEST(ImageCodec, SixteenBitPNGsMatchTheirEightBitTwins)
{
    const int width = 13, height = 11;
    for (auto [colorType, channels] : { std::pair { PNG_COLOR_TYPE_RGBA, 4 }, std::pair { PNG_COLOR_TYPE_RGB, 3 },
             std::pair { PNG_COLOR_TYPE_GRAY_ALPHA, 2 }, std::pair { PNG_COLOR_TYPE_GRAY, 1 } }) {
        std::vector<uint8_t> eight, sixteen;
        for (int i = 0; i < width * height * channels; ++i) {
            auto value = static_cast<uint8_t>(i * 37 + i / 5);
            eight.push_back(value);
            sixteen.insert(sixteen.end(), { value, value });
        }
        auto twin = decodeImage(writePNG(width, height, colorType, 8, false, eight));
        ASSERT_TRUE(twin) << colorType;
        for (bool isInterlaced : { false, true }) {
            auto decoded = decodeImage(writePNG(width, height, colorType, 16, isInterlaced, sixteen));
            ASSERT_TRUE(decoded) << colorType << " " << isInterlaced;
            EXPECT_EQ(decoded->pixels, twin->pixels) << "colour type " << colorType << ", interlaced " << isInterlaced;
        }
        auto interlacedTwin = decodeImage(writePNG(width, height, colorType, 8, true, eight));
        ASSERT_TRUE(interlacedTwin);
        EXPECT_EQ(interlacedTwin->pixels, twin->pixels) << colorType;
    }
}

TEST(Image, ADownloadedPictureLargerThanItsPlaceIsRefusedByItsHeader)
{
    LogCapture log;
    // Valid and small on the wire: one colour deflates to almost nothing.
    auto huge = encodePNG(PixelBuffer(kMaximumImageDimension, kMaximumImageDimension));
    EXPECT_LT(huge.size(), 200'000u);
    ImageSizeLimit tile { 256, 256 };
    EXPECT_EQ(Image::imageWithDataWithinLimit(huge, tile, "http://127.0.0.1/huge.png"), nullptr);
    EXPECT_TRUE(log.contains("http://127.0.0.1/huge.png is 4096 x 4096 pixels, more than the 256 x 256"));
    auto fits = Image::imageWithDataWithinLimit(encodePNG(PixelBuffer(256, 100)), tile, "fits", 2);
    ASSERT_TRUE(fits);
    EXPECT_EQ(fits->size().width, 128);
    EXPECT_EQ(fits->byteCount(), 256u * 100u * 4u);
    EXPECT_EQ(Image::imageWithDataWithinLimit(encodePNG(PixelBuffer(100, 257)), tile, "tall"), nullptr);
    EXPECT_EQ(Image::imageWithDataWithinLimit(std::vector<uint8_t> { 'G', 'I', 'F' }, tile, "gif"), nullptr);
}

TEST(Image, CropIsClampedAndAnswersNothingOutside)
{
    auto image = Image::imageWithPixels(samplePixels());
    auto inside = image->imageByCroppingToRect({ 1, 0, 2, 1 });
    ASSERT_TRUE(inside);
    EXPECT_EQ(inside->size(), (Size { 2, 1 }));
    EXPECT_EQ(inside->pixelBuffer().rgbaAt(0, 0), (PixelBuffer::RGBA { 0, 255, 0, 255 }));

    auto clamped = image->imageByCroppingToRect({ 2, -5, 100, 100 });
    ASSERT_TRUE(clamped);
    EXPECT_EQ(clamped->size(), (Size { 2, 2 }));
    EXPECT_EQ(clamped->pixelBuffer().rgbaAt(0, 0), (PixelBuffer::RGBA { 0, 0, 255, 255 }));

    EXPECT_EQ(image->imageByCroppingToRect({ 10, 10, 5, 5 }), nullptr);
    EXPECT_EQ(image->imageByCroppingToRect({ 0, 0, 0, 2 }), nullptr);

    // Points are pixels times the scale.
    auto retina = Image::imageWithPixels(samplePixels(), 2);
    EXPECT_EQ(retina->size(), (Size { 2, 1 }));
    EXPECT_EQ(retina->imageByCroppingToRect({ 1, 0, 1, 1 })->pixelBuffer().width, 2);
}

TEST(Image, ScalingKeepsTheColours)
{
    PixelBuffer red(2, 2);
    for (auto& p : red.pixels)
        p = PixelBuffer::premultiplied({ 255, 0, 0, 255 });
    auto scaled = Image::imageWithPixels(red)->imageByScalingToSize({ 10, 6 });
    ASSERT_TRUE(scaled);
    EXPECT_EQ(scaled->size(), (Size { 10, 6 }));
    EXPECT_EQ(scaled->pixelBuffer().rgbaAt(9, 5), (PixelBuffer::RGBA { 255, 0, 0, 255 }));
    EXPECT_EQ(Image::imageWithPixels(red)->imageByScalingToSize({ 0, 6 }), nullptr);
}

TEST_F(ImageFolder, NamesResolveWithOrWithoutExtensionAndAreRemembered)
{
    write("badge-severity-2.png", encodePNG(samplePixels()));
    write("1_day.jpg", encodeJPEG(samplePixels(), 0.8));
    write("icon@2x.png", encodePNG(samplePixels()));
    write("broken.png", { 1, 2, 3 });

    auto badge = Image::imageNamedInFolder("badge-severity-2", m_folder);
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge->name(), "badge-severity-2");
    ASSERT_TRUE(Image::imageNamedInFolder("badge-severity-2.png", m_folder));

    auto day = Image::imageNamedInFolder("1_day.jpg", m_folder);
    ASSERT_TRUE(day);
    EXPECT_EQ(day->name(), "1_day.jpg");
    EXPECT_EQ(day->size(), (Size { 4, 2 }));

    auto icon = Image::imageNamedInFolder("icon", m_folder);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->scale(), 2);
    EXPECT_EQ(icon->size(), (Size { 2, 1 }));

    auto byPath = Image::imageWithContentsOfFile(m_folder / "1_day.jpg");
    ASSERT_TRUE(byPath);
    EXPECT_EQ(byPath->name(), (m_folder / "1_day.jpg").string());

    EXPECT_EQ(Image::imageNamedInFolder("1_day", m_folder)->name(), "1_day");
    EXPECT_EQ(Image::imageNamedInFolder("missing", m_folder), nullptr);
    EXPECT_EQ(Image::imageNamedInFolder("broken", m_folder), nullptr);
    EXPECT_EQ(Image::imageNamedInFolder("", m_folder), nullptr);
    EXPECT_EQ(
        Image::imageNamedInFolder("../" + m_folder.filename().string() + "/1_day.jpg", m_folder / "sub"), nullptr);
    EXPECT_EQ(Image::imageWithContentsOfFile(m_folder / "nothing.png"), nullptr);
}

TEST_F(ImageFolder, NamedImagesComeFromTheInstalledProviderUntilReset)
{
    write("nothumb.png", encodePNG(samplePixels()));
    EXPECT_EQ(Image::imageNamed("nothumb"), nullptr);
    Image::setNamedImageProvider([this](const std::string& name) { return Image::imageNamedInFolder(name, m_folder); });
    auto image = Image::imageNamed("nothumb");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->name(), "nothumb");
    EXPECT_EQ(Image::imageNamed("missing"), nullptr);
    SingletonRegistry::shared().resetAllForTesting();
    EXPECT_EQ(Image::imageNamed("nothumb"), nullptr);
}

// A picture by name is read for its header at once and decoded when first asked for; a file damaged
// past its header then stays its size and draws as nothing.
TEST_F(ImageFolder, NamedPicturesAreDecodedWhenFirstAskedFor)
{
    LogCapture log;
    auto png = encodePNG(samplePixels());
    write("badge@2x.png", png);
    write("cut.png", std::vector<uint8_t>(png.begin(), png.begin() + 40));
    write("header-only.png", std::vector<uint8_t>(png.begin(), png.begin() + 20));

    auto badge = Image::imageNamedInFolder("badge", m_folder, 2);
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge->size(), (Size { 2, 1 }));
    EXPECT_EQ(badge->pixelBuffer().pixels, samplePixels().pixels);
    EXPECT_EQ(badge->imageByCroppingToRect({ 1, 0, 1, 1 })->pixelBuffer().at(1, 0), samplePixels().at(3, 0));

    auto cut = Image::imageNamedInFolder("cut", m_folder);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->size(), (Size { 4, 2 }));
    EXPECT_FALSE(log.contains("does not decode"));
    EXPECT_EQ(cut->pixelBuffer().width, 4);
    EXPECT_EQ(cut->pixelBuffer().pixels, PixelBuffer(4, 2).pixels);
    EXPECT_TRUE(log.contains("Image cut does not decode"));
    EXPECT_EQ(Image::imageNamedInFolder("header-only", m_folder), nullptr);
}

namespace {

// A smooth picture whose sides are no multiples of 8, so that scaled JPEG sizes round up.
PixelBuffer gradientPixels(int width, int height)
{
    PixelBuffer pixels(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            pixels.at(x, y) = PixelBuffer::premultiplied(
                { uint8_t(x * 255 / width), uint8_t(y * 255 / height), uint8_t(255 - x * 255 / width), 255 });
    }
    return pixels;
}

int largestDifference(const PixelBuffer& a, const PixelBuffer& b)
{
    int worst = 0;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            auto p = a.rgbaAt(x, y);
            auto q = b.rgbaAt(x, y);
            worst = std::max({ worst, std::abs(p.red - q.red), std::abs(p.green - q.green), std::abs(p.blue - q.blue),
                std::abs(p.alpha - q.alpha) });
        }
    }
    return worst;
}

} // namespace

// A JPEG is read at the smallest eighth of its size that still covers the size asked for; one asked
// for at its size or larger is read whole, and a PNG has no such scales.
TEST(ImageCodec, AJPEGIsDecodedAtTheSmallestScaleThatCoversASize)
{
    auto jpeg = encodeJPEG(gradientPixels(203, 117), 0.9);
    struct Case {
        int minimumWidth, minimumHeight;
        int width, height;
    };
    const Case cases[] = {
        { 0, 0, 203, 117 }, // no minimum: whole
        { 0, 30, 203, 117 }, // nor with a side of none
        { 1, 1, 26, 15 }, // 1/8, rounded up
        { 51, 30, 51, 30 }, // 2/8 covers it exactly
        { 52, 30, 77, 44 }, // one pixel wider needs 3/8
        { 51, 31, 77, 44 }, // or one taller
        { 200, 60, 203, 117 }, // 7/8 would be 178 wide
        { 203, 117, 203, 117 }, // its own size
        { 500, 400, 203, 117 }, // shown larger: read whole, resampled afterwards
    };
    for (const auto& test : cases) {
        auto decoded = decodeImageForSize(jpeg, test.minimumWidth, test.minimumHeight);
        ASSERT_TRUE(decoded) << test.minimumWidth << " x " << test.minimumHeight;
        EXPECT_EQ(decoded->width, test.width) << test.minimumWidth << " x " << test.minimumHeight;
        EXPECT_EQ(decoded->height, test.height) << test.minimumWidth << " x " << test.minimumHeight;
        EXPECT_EQ(decoded->pixels.size(), size_t(test.width) * test.height);
        EXPECT_EQ(decoded->rgbaAt(decoded->width - 1, decoded->height - 1).alpha, 255);
    }
    auto png = decodeImageForSize(encodePNG(gradientPixels(203, 117)), 26, 15);
    ASSERT_TRUE(png);
    EXPECT_EQ(png->pixels, gradientPixels(203, 117).pixels);
    EXPECT_FALSE(decodeImageForSize(std::vector<uint8_t>(jpeg.begin(), jpeg.end() - 40), 26, 15));
}

// A picture by name drawn at another size is decoded once, for that size: smaller than itself, a JPEG
// is read at a reduced scale and only the copy it is drawn at is kept; the whole picture is read
// should anything ask for it later. What is drawn looks as the whole picture resampled does.
TEST_F(ImageFolder, ANamedPictureIsDecodedOnceForTheSizeItIsDrawnAt)
{
    auto pixels = gradientPixels(203, 117);
    auto jpeg = encodeJPEG(pixels, 0.9);
    write("photo.jpg", jpeg);
    write("art.png", encodePNG(pixels));
    auto wholeJPEG = decodeImage(jpeg);
    ASSERT_TRUE(wholeJPEG);

    struct Case {
        const char* name;
        int width, height;
        bool isReadWhole;
    };
    const Case cases[] = {
        { "photo.jpg", 50, 29, false }, // read at 2/8 (51 x 30), then resampled
        { "photo.jpg", 51, 30, false }, // read at 2/8, just the size drawn
        { "photo.jpg", 25, 14, false }, // 1/8
        { "photo.jpg", 180, 100, true }, // 7/8 would be 178 wide: read whole
        { "photo.jpg", 406, 234, true }, // shown larger than it is
        { "art.png", 50, 29, true }, // no reduced scales
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(
            std::string(test.name) + " at " + std::to_string(test.width) + " x " + std::to_string(test.height));
        auto image = Image::imageNamedInFolder(test.name, m_folder);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->decodeCount(), 0);
        auto scaled = image->pixelBufferScaledTo(test.width, test.height);
        ASSERT_TRUE(scaled);
        EXPECT_EQ(scaled->width, test.width);
        EXPECT_EQ(scaled->height, test.height);
        const auto& whole = std::string(test.name).ends_with(".jpg") ? *wholeJPEG : pixels;
        EXPECT_LE(largestDifference(*scaled, resamplePixels(whole, test.width, test.height)), 12);

        // Drawn again at that size, through a context too, it is neither decoded nor resampled again.
        BitmapContext context({ double(test.width), double(test.height) }, 1);
        context.drawImage(*image, { 0, 0, double(test.width), double(test.height) });
        EXPECT_EQ(image->pixelBufferScaledTo(test.width, test.height), scaled);
        EXPECT_EQ(image->decodeCount(), 1);

        EXPECT_EQ(image->pixelBuffer().width, 203);
        EXPECT_EQ(image->pixelBuffer().height, 117);
        EXPECT_EQ(image->decodeCount(), test.isReadWhole ? 1 : 2);
        EXPECT_EQ(image->pixelBufferScaledTo(test.width, test.height), scaled);
    }
}

// A named picture that does not decode is drawn at any size as transparent pixels, said once.
TEST_F(ImageFolder, ANamedJPEGDamagedPastItsHeaderDrawsAsNothingAtAnySize)
{
    LogCapture log;
    auto jpeg = encodeJPEG(gradientPixels(203, 117), 0.9);
    write("cut.jpg", std::vector<uint8_t>(jpeg.begin(), jpeg.end() - 40));
    auto image = Image::imageNamedInFolder("cut.jpg", m_folder);
    ASSERT_TRUE(image);
    auto scaled = image->pixelBufferScaledTo(50, 29);
    ASSERT_TRUE(scaled);
    EXPECT_EQ(scaled->pixels, PixelBuffer(50, 29).pixels);
    EXPECT_EQ(image->pixelBuffer().pixels, PixelBuffer(203, 117).pixels);
    EXPECT_EQ(log.count("Image cut.jpg does not decode"), 1u);
}

TEST(PixelBuffer, PremultipliedKeepsOpaqueAndClearPixelsAndRoundsTheRest)
{
    struct Case {
        PixelBuffer::RGBA color;
        uint32_t word;
    };
    const Case cases[] = {
        { { 255, 128, 1, 255 }, 0xffff8001u },
        { { 255, 255, 255, 0 }, 0 },
        { { 255, 128, 1, 128 }, 0x80804001u },
        { { 200, 100, 3, 1 }, 0x01010000u },
        { { 255, 255, 255, 254 }, 0xfefefefeu },
    };
    for (const auto& c : cases)
        EXPECT_EQ(PixelBuffer::premultiplied(c.color), c.word) << int(c.color.alpha);
}

TEST(Image, PNGDataDecodesToTheSamePicture)
{
    auto image = Image::imageWithPixels(samplePixels());
    auto again = Image::imageWithData(image->pngData());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->pixelBuffer().pixels, image->pixelBuffer().pixels);
}
