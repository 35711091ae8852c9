#include "platform/graphics/ImageCodec.h"

#include "platform/graphics/DrawingLibraries.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <png.h>
// jpeglib.h needs stdio's FILE declared first.
#include <jpeglib.h>

using platform::drawing::jpegLibrary;
using platform::drawing::pngLibrary;

namespace platform {

static_assert(kPNGRowFilters == PNG_FILTER_NONE);

ImageFormat sniffImageFormat(std::span<const uint8_t> bytes)
{
    static const uint8_t pngSignature[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    if (bytes.size() >= 8 && std::equal(pngSignature, pngSignature + 8, bytes.begin()))
        return ImageFormat::PNG;
    if (bytes.size() >= 3 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff)
        return ImageFormat::JPEG;
    return ImageFormat::Unknown;
}

static bool isAcceptableSize(uint64_t width, uint64_t height)
{
    return width > 0 && height > 0 && width <= kMaximumImageDimension && height <= kMaximumImageDimension;
}

// Straight RGBA rows of a whole PNG into the bytes `destination(width, height)` hands back for that
// size (four a pixel, rows without padding); its size on success.
template <typename Destination>
static std::optional<std::pair<int, int>> readPNGRows(std::span<const uint8_t> bytes, Destination&& destination)
{
    if (sniffImageFormat(bytes) != ImageFormat::PNG)
        return std::nullopt;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!pngLibrary().png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return std::nullopt;
    if (!isAcceptableSize(image.width, image.height)) {
        pngLibrary().png_image_free(&image);
        return std::nullopt;
    }
    image.format = PNG_FORMAT_RGBA;
    std::pair size { static_cast<int>(image.width), static_cast<int>(image.height) };
    if (!pngLibrary().png_image_finish_read(&image, nullptr, destination(size.first, size.second), 0, nullptr)) {
        pngLibrary().png_image_free(&image);
        return std::nullopt;
    }
    return size;
}

// Straight RGBA bytes, four to a word, become premultiplied 0xAARRGGBB words where they lie, rounded
// as `PixelBuffer::premultiplied` rounds: (c * a + 127) / 255, which keeps the colour of an opaque
// pixel and clears a clear one. Every word takes the same steps without a branch, so the compiler
// handles several words at once: red and blue are multiplied side by side in the two halves of one
// word, green alone, and x / 255 is (x + 1 + (x >> 8)) >> 8, exact for every x below 65535 (here at
// most 255 * 255 + 127).
static void premultiplyRGBAWords(uint32_t* words, size_t count)
{
    if constexpr (std::endian::native == std::endian::little) {
        for (size_t i = 0; i < count; ++i) {
            uint32_t straight = words[i]; // 0xAABBGGRR
            uint32_t alpha = straight >> 24;
            uint32_t blueRed = (straight & 0x00ff00ffu) * alpha + 0x007f007fu;
            blueRed = ((blueRed + 0x00010001u + ((blueRed >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
            uint32_t green = ((straight >> 8) & 0xffu) * alpha + 127;
            green = (green + 1 + (green >> 8)) >> 8;
            words[i] = (alpha << 24) | ((blueRed & 0xffu) << 16) | (green << 8) | (blueRed >> 16);
        }
    } else {
        for (size_t i = 0; i < count; ++i) {
            uint8_t p[4];
            std::memcpy(p, &words[i], 4);
            words[i] = PixelBuffer::premultiplied({ p[0], p[1], p[2], p[3] });
        }
    }
}

std::optional<PixelBuffer> decodePNG(std::span<const uint8_t> bytes)
{
    // The straight RGBA rows land in the picture's own words and are premultiplied where they lie.
    PixelBuffer buffer;
    auto size = readPNGRows(bytes, [&](int width, int height) {
        buffer = PixelBuffer(width, height);
        return static_cast<void*>(buffer.pixels.data());
    });
    if (!size)
        return std::nullopt;
    premultiplyRGBAWords(buffer.pixels.data(), buffer.pixels.size());
    return buffer;
}

bool decodePNGRegionInto(std::span<const uint8_t> bytes, int sourceX, int sourceY, int width, int height,
    PixelBuffer& target, int targetX, int targetY)
{
    // One row buffer a thread, kept between calls while it stays small: a map's tiles come in runs.
    constexpr size_t kKeptScratchBytes = 4u << 20;
    thread_local std::vector<uint8_t> scratch;
    auto size = readPNGRows(bytes, [](int width, int height) {
        scratch.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
        return static_cast<void*>(scratch.data());
    });
    if (!size) {
        if (scratch.capacity() > kKeptScratchBytes)
            std::vector<uint8_t>().swap(scratch);
        return false;
    }
    // Clip the region to the picture and to the target.
    if (sourceX < 0) {
        width += sourceX;
        targetX -= sourceX;
        sourceX = 0;
    }
    if (sourceY < 0) {
        height += sourceY;
        targetY -= sourceY;
        sourceY = 0;
    }
    if (targetX < 0) {
        width += targetX;
        sourceX -= targetX;
        targetX = 0;
    }
    if (targetY < 0) {
        height += targetY;
        sourceY -= targetY;
        targetY = 0;
    }
    width = std::min({ width, size->first - sourceX, target.width - targetX });
    height = std::min({ height, size->second - sourceY, target.height - targetY });
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = &scratch[(static_cast<size_t>(sourceY + y) * size->first + sourceX) * 4];
        uint32_t* out = &target.pixels[static_cast<size_t>(targetY + y) * target.width + targetX];
        std::memcpy(out, row, static_cast<size_t>(width) * 4);
        premultiplyRGBAWords(out, static_cast<size_t>(width));
    }
    if (scratch.capacity() > kKeptScratchBytes)
        std::vector<uint8_t>().swap(scratch);
    return true;
}

namespace {

    void appendPNGBytes(png_structp png, png_bytep data, png_size_t length)
    {
        auto* out = static_cast<std::vector<uint8_t>*>(pngLibrary().png_get_io_ptr(png));
        out->insert(out->end(), data, data + length);
    }

    void flushPNGBytes(png_structp) { }

    // Straight RGBA of one row of premultiplied pixels; opaque pixels, most of a screen, skip the
    // division.
    void straightenRow(const uint32_t* source, int width, uint8_t* row)
    {
        for (int x = 0; x < width; ++x, row += 4) {
            uint32_t pixel = source[x];
            uint32_t alpha = pixel >> 24;
            uint32_t red = (pixel >> 16) & 0xff, green = (pixel >> 8) & 0xff, blue = pixel & 0xff;
            if (alpha == 0) {
                red = green = blue = 0;
            } else if (alpha != 255) {
                red = (red * 255 + alpha / 2) / alpha;
                green = (green * 255 + alpha / 2) / alpha;
                blue = (blue * 255 + alpha / 2) / alpha;
            }
            row[0] = static_cast<uint8_t>(std::min(red, 255u));
            row[1] = static_cast<uint8_t>(std::min(green, 255u));
            row[2] = static_cast<uint8_t>(std::min(blue, 255u));
            row[3] = static_cast<uint8_t>(alpha);
        }
    }

} // namespace

std::vector<uint8_t> encodePNG(const uint32_t* pixels, int width, int height, size_t stride)
{
    if (!pixels || width <= 0 || height <= 0)
        return {};
    std::vector<uint8_t> encoded;
    // Screens compress to well under a byte a pixel; one buffer of that size is rarely outgrown.
    encoded.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
    png_structp png = pngLibrary().png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return {};
    png_infop info = pngLibrary().png_create_info_struct(png);
    // Rows are straightened one at a time into this buffer; it lives outside the jump.
    std::vector<uint8_t> row(static_cast<size_t>(width) * 4);
    if (!info || setjmp(*pngLibrary().png_set_longjmp_fn(png, longjmp, sizeof(jmp_buf)))) {
        pngLibrary().png_destroy_write_struct(&png, info ? &info : nullptr);
        return {};
    }
    pngLibrary().png_set_write_fn(png, &encoded, appendPNGBytes, flushPNGBytes);
    pngLibrary().png_set_compression_level(png, kPNGCompressionLevel);
    pngLibrary().png_set_filter(png, PNG_FILTER_TYPE_BASE, kPNGRowFilters);
    pngLibrary().png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
        PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    pngLibrary().png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        straightenRow(reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(pixels) + y * stride), width,
            row.data());
        pngLibrary().png_write_row(png, row.data());
    }
    pngLibrary().png_write_end(png, info);
    pngLibrary().png_destroy_write_struct(&png, &info);
    return encoded;
}

std::vector<uint8_t> encodePNG(const PixelBuffer& buffer)
{
    if (buffer.isEmpty())
        return {};
    return encodePNG(buffer.pixels.data(), buffer.width, buffer.height, static_cast<size_t>(buffer.width) * 4);
}

namespace {

    // libjpeg reports fatal errors through error_exit, which must not return: it jumps back to the
    // decoding function, which then answers nothing. No C++ object with a destructor lives between
    // the setjmp and the library calls.
    struct JPEGErrorManager {
        jpeg_error_mgr manager;
        jmp_buf jump;
    };

    void jpegErrorExit(j_common_ptr info)
    {
        auto* errors = reinterpret_cast<JPEGErrorManager*>(info->err);
        std::longjmp(errors->jump, 1);
    }

    void jpegSilence(j_common_ptr, int) { }

    // Decodes into `output`; with `header` given, reads only the markers up to the frame header
    // into it and stops before the scans, which hold the pixels.
    bool decodeJPEGInto(const uint8_t* data, size_t size, PixelBuffer* output, ImageHeader* header = nullptr)
    {
        jpeg_decompress_struct info;
        JPEGErrorManager errors;
        info.err = jpegLibrary().jpeg_std_error(&errors.manager);
        errors.manager.error_exit = jpegErrorExit;
        errors.manager.emit_message = jpegSilence;
        if (setjmp(errors.jump)) {
            jpegLibrary().jpeg_destroy_decompress(&info);
            return false;
        }
        jpegLibrary().jpeg_CreateDecompress(&info, JPEG_LIB_VERSION, sizeof(info));
        jpegLibrary().jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
        if (jpegLibrary().jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK
            || !isAcceptableSize(info.image_width, info.image_height) || info.jpeg_color_space == JCS_CMYK
            || info.jpeg_color_space == JCS_YCCK) {
            jpegLibrary().jpeg_destroy_decompress(&info);
            return false;
        }
        if (header) {
            *header = ImageHeader { ImageFormat::JPEG, info.image_width, info.image_height };
            jpegLibrary().jpeg_destroy_decompress(&info);
            return true;
        }
        info.out_color_space = JCS_RGB;
        jpegLibrary().jpeg_start_decompress(&info);
        output->width = static_cast<int>(info.output_width);
        output->height = static_cast<int>(info.output_height);
        output->pixels.assign(static_cast<size_t>(output->width) * output->height, 0);
        JSAMPARRAY row
            = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE, info.output_width * 3, 1);
        while (info.output_scanline < info.output_height) {
            size_t y = info.output_scanline;
            jpegLibrary().jpeg_read_scanlines(&info, row, 1);
            uint32_t* target = &output->pixels[y * output->width];
            for (size_t x = 0; x < info.output_width; ++x) {
                const JSAMPLE* p = &row[0][x * 3];
                target[x] = 0xff000000u | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
            }
        }
        jpegLibrary().jpeg_finish_decompress(&info);
        jpegLibrary().jpeg_destroy_decompress(&info);
        return true;
    }

    bool encodeJPEGInto(const PixelBuffer& buffer, int quality, unsigned char** out, unsigned long* outSize)
    {
        jpeg_compress_struct info;
        JPEGErrorManager errors;
        info.err = jpegLibrary().jpeg_std_error(&errors.manager);
        errors.manager.error_exit = jpegErrorExit;
        errors.manager.emit_message = jpegSilence;
        if (setjmp(errors.jump)) {
            jpegLibrary().jpeg_destroy_compress(&info);
            return false;
        }
        jpegLibrary().jpeg_CreateCompress(&info, JPEG_LIB_VERSION, sizeof(info));
        jpegLibrary().jpeg_mem_dest(&info, out, outSize);
        info.image_width = buffer.width;
        info.image_height = buffer.height;
        info.input_components = 3;
        info.in_color_space = JCS_RGB;
        jpegLibrary().jpeg_set_defaults(&info);
        jpegLibrary().jpeg_set_quality(&info, quality, TRUE);
        jpegLibrary().jpeg_start_compress(&info, TRUE);
        JSAMPARRAY row
            = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE, buffer.width * 3, 1);
        while (info.next_scanline < info.image_height) {
            const uint32_t* source = &buffer.pixels[static_cast<size_t>(info.next_scanline) * buffer.width];
            for (int x = 0; x < buffer.width; ++x) {
                // Premultiplied colour over black is the colour as it stands.
                row[0][x * 3] = (source[x] >> 16) & 0xff;
                row[0][x * 3 + 1] = (source[x] >> 8) & 0xff;
                row[0][x * 3 + 2] = source[x] & 0xff;
            }
            jpegLibrary().jpeg_write_scanlines(&info, row, 1);
        }
        jpegLibrary().jpeg_finish_compress(&info);
        jpegLibrary().jpeg_destroy_compress(&info);
        return true;
    }

} // namespace

namespace {

    // The PNG header: the signature, then the IHDR chunk's length (13), type, width and height.
    std::optional<ImageHeader> readPNGHeader(std::span<const uint8_t> bytes)
    {
        static const uint8_t ihdr[8] = { 0, 0, 0, 13, 'I', 'H', 'D', 'R' };
        if (bytes.size() < 24 || !std::equal(ihdr, ihdr + 8, bytes.begin() + 8))
            return std::nullopt;
        auto bigEndian = [&](size_t offset) {
            return (uint32_t(bytes[offset]) << 24) | (uint32_t(bytes[offset + 1]) << 16)
                | (uint32_t(bytes[offset + 2]) << 8) | uint32_t(bytes[offset + 3]);
        };
        return ImageHeader { ImageFormat::PNG, bigEndian(16), bigEndian(20) };
    }

    std::optional<ImageHeader> readJPEGHeader(std::span<const uint8_t> bytes)
    {
        ImageHeader header;
        if (!decodeJPEGInto(bytes.data(), bytes.size(), nullptr, &header))
            return std::nullopt;
        return header;
    }

} // namespace

std::optional<ImageHeader> readImageHeader(std::span<const uint8_t> bytes)
{
    std::optional<ImageHeader> header;
    switch (sniffImageFormat(bytes)) {
    case ImageFormat::PNG:
        header = readPNGHeader(bytes);
        break;
    case ImageFormat::JPEG:
        header = readJPEGHeader(bytes);
        break;
    case ImageFormat::Unknown:
        break;
    }
    if (!header || !isAcceptableSize(header->width, header->height))
        return std::nullopt;
    return header;
}

static bool isCompletePNG(std::span<const uint8_t> bytes)
{
    auto bigEndian = [&](size_t offset) {
        return (uint32_t(bytes[offset]) << 24) | (uint32_t(bytes[offset + 1]) << 16) | (uint32_t(bytes[offset + 2]) << 8)
            | uint32_t(bytes[offset + 3]);
    };
    // Each chunk: its length, its type, its data and a CRC of four bytes.
    size_t offset = 8;
    while (bytes.size() - offset >= 12) {
        uint64_t length = bigEndian(offset);
        bool isEnd = std::equal(bytes.begin() + offset + 4, bytes.begin() + offset + 8, "IEND");
        if (length > bytes.size() - offset - 12)
            return false;
        offset += 12 + length;
        if (isEnd)
            return true;
    }
    return false;
}

static bool isCompleteJPEG(std::span<const uint8_t> bytes)
{
    // Some writers pad after the end-of-image marker; a few bytes of that are allowed.
    constexpr size_t kAllowedPadding = 16;
    size_t last = bytes.size();
    size_t first = last > kAllowedPadding + 2 ? last - kAllowedPadding - 2 : 0;
    for (size_t at = last - 1; at > first; --at) {
        if (bytes[at - 1] == 0xff && bytes[at] == 0xd9)
            return true;
    }
    return false;
}

bool isCompleteImage(std::span<const uint8_t> bytes)
{
    if (!readImageHeader(bytes))
        return false;
    switch (sniffImageFormat(bytes)) {
    case ImageFormat::PNG:
        return isCompletePNG(bytes);
    case ImageFormat::JPEG:
        return isCompleteJPEG(bytes);
    case ImageFormat::Unknown:
        break;
    }
    return false;
}

std::optional<PixelBuffer> decodeJPEG(std::span<const uint8_t> bytes)
{
    if (sniffImageFormat(bytes) != ImageFormat::JPEG)
        return std::nullopt;
    PixelBuffer buffer;
    if (!decodeJPEGInto(bytes.data(), bytes.size(), &buffer))
        return std::nullopt;
    return buffer;
}

std::optional<PixelBuffer> decodeImage(std::span<const uint8_t> bytes)
{
    switch (sniffImageFormat(bytes)) {
    case ImageFormat::PNG:
        return decodePNG(bytes);
    case ImageFormat::JPEG:
        return decodeJPEG(bytes);
    case ImageFormat::Unknown:
        break;
    }
    return std::nullopt;
}

std::vector<uint8_t> encodeJPEG(const PixelBuffer& buffer, double quality)
{
    if (buffer.isEmpty())
        return {};
    int libraryQuality = static_cast<int>(std::lround(std::clamp(quality, 0.0, 1.0) * 100));
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    bool ok = encodeJPEGInto(buffer, std::max(libraryQuality, 1), &out, &outSize);
    std::vector<uint8_t> encoded;
    if (ok && out)
        encoded.assign(out, out + outSize);
    free(out);
    return encoded;
}

} // namespace platform
