#include "platform/graphics/ImageCodec.h"

#include "platform/graphics/DrawingLibraries.h"
#include "platform/graphics/WideVectors.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <png.h>
// jpeglib.h needs stdio's FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

using platform::drawing::deflateLibrary;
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

static uint32_t readBigEndian32(const uint8_t* bytes)
{
    return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | uint32_t(bytes[3]);
}

// Whether the chunks follow each other inside the bytes up to the IEND chunk: each chunk is its
// length, its type, its data and a CRC of four bytes. Bytes after IEND are no part of the picture.
static bool isCompletePNG(std::span<const uint8_t> bytes)
{
    size_t offset = 8;
    while (bytes.size() - offset >= 12) {
        uint64_t length = readBigEndian32(&bytes[offset]);
        bool isEnd = std::equal(bytes.begin() + offset + 4, bytes.begin() + offset + 8, "IEND");
        if (length > bytes.size() - offset - 12)
            return false;
        offset += 12 + length;
        if (isEnd)
            return true;
    }
    return false;
}

namespace {

    // The bytes libpng reads a picture from, a piece at a time.
    struct PNGSource {
        const uint8_t* data;
        size_t size;
        size_t offset;
    };

    void readPNGBytes(png_structp png, png_bytep out, png_size_t length)
    {
        auto* source = static_cast<PNGSource*>(pngLibrary().png_get_io_ptr(png));
        if (length > source->size - source->offset)
            pngLibrary().png_error(png, "the picture ends early");
        std::memcpy(out, source->data + source->offset, length);
        source->offset += length;
    }

    // An error ends the read by jumping back into it. A warning (a damaged ancillary chunk, a colour
    // profile libpng does not trust) is no reason to refuse a picture, nor to write to stderr.
    void failPNGRead(png_structp png, png_const_charp) { pngLibrary().png_longjmp(png, 1); }
    void ignorePNGWarning(png_structp, png_const_charp) { }

} // namespace

// Straight RGBA rows of a whole PNG into the bytes `destination(width, height)` hands back for that
// size (four a pixel, rows without padding); its size on success. Every colour type and depth comes
// out as 8-bit RGBA, and a picture that states its gamma is brought to sRGB. The read goes on to the
// IEND chunk, so a picture whose end is missing or damaged is refused, not shown in part. No C++
// object with a destructor lives between the setjmp and the library calls.
template <typename Destination>
static std::optional<std::pair<int, int>> readPNGRows(std::span<const uint8_t> bytes, Destination&& destination)
{
    if (sniffImageFormat(bytes) != ImageFormat::PNG || !isCompletePNG(bytes))
        return std::nullopt;
    const auto& library = pngLibrary();
    PNGSource source { bytes.data(), bytes.size(), 0 };
    png_structp png = library.png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, failPNGRead, ignorePNGWarning);
    if (!png)
        return std::nullopt;
    png_infop info = library.png_create_info_struct(png);
    if (!info || setjmp(*library.png_set_longjmp_fn(png, longjmp, sizeof(jmp_buf)))) {
        library.png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        return std::nullopt;
    }
    library.png_set_read_fn(png, &source, readPNGBytes);
    // Every chunk's CRC, the image data's included, is checked as it is read, which already tells a
    // damaged picture; zlib's second sum over the inflated rows costs a fifth of reading them.
    library.png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
    library.png_read_info(png, info);
    uint32_t width = library.png_get_image_width(png, info);
    uint32_t height = library.png_get_image_height(png, info);
    if (!isAcceptableSize(width, height)) {
        library.png_destroy_read_struct(&png, &info, nullptr);
        return std::nullopt;
    }
    library.png_set_expand(png);
    library.png_set_scale_16(png);
    library.png_set_gray_to_rgb(png);
    library.png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    library.png_set_alpha_mode(png, PNG_ALPHA_PNG, PNG_DEFAULT_sRGB);
    int passes = library.png_set_interlace_handling(png);
    library.png_read_update_info(png, info);
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    if (library.png_get_rowbytes(png, info) != rowBytes) {
        library.png_destroy_read_struct(&png, &info, nullptr);
        return std::nullopt;
    }
    auto* rows = static_cast<uint8_t*>(destination(static_cast<int>(width), static_cast<int>(height)));
    // An interlaced picture's passes each fill their own pixels of the same rows.
    for (int pass = 0; pass < passes; ++pass) {
        for (uint32_t y = 0; y < height; ++y)
            library.png_read_row(png, rows + y * rowBytes, nullptr);
    }
    library.png_read_end(png, nullptr);
    library.png_destroy_read_struct(&png, &info, nullptr);
    return std::pair { static_cast<int>(width), static_cast<int>(height) };
}

// Straight RGBA bytes, four to a word, become premultiplied 0xAARRGGBB words where they lie, rounded
// as `PixelBuffer::premultiplied` rounds: (c * a + 127) / 255, which keeps the colour of an opaque
// pixel and clears a clear one. Every word takes the same steps without a branch: red and blue are
// multiplied side by side in the two halves of one word, green alone, and x / 255 is
// (x + 1 + (x >> 8)) >> 8, exact for every x below 65535 (here at most 255 * 255 + 127).
static inline uint32_t premultiplyRGBAWord(uint32_t straight) // 0xAABBGGRR
{
    uint32_t alpha = straight >> 24;
    uint32_t blueRed = (straight & 0x00ff00ffu) * alpha + 0x007f007fu;
    blueRed = ((blueRed + 0x00010001u + ((blueRed >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
    uint32_t green = ((straight >> 8) & 0xffu) * alpha + 127;
    green = (green + 1 + (green >> 8)) >> 8;
    return (alpha << 24) | ((blueRed & 0xffu) << 16) | (green << 8) | (blueRed >> 16);
}

PLATFORM_WIDE_VECTORS static void premultiplyRGBAWords(uint32_t* words, size_t count)
{
    if constexpr (std::endian::native == std::endian::little) {
        // Several words at once, which halves the work of a picture.
        forEachInBlocks<8>(count, [words](size_t i) { words[i] = premultiplyRGBAWord(words[i]); });
    } else {
        for (size_t i = 0; i < count; ++i) {
            uint8_t p[4];
            std::memcpy(p, &words[i], 4);
            words[i] = PixelBuffer::premultiplied({ p[0], p[1], p[2], p[3] });
        }
    }
}

namespace {

    // Buffers a thread keeps between pictures while they stay small. A run of pictures (a map's
    // tiles, a run's screenshots) then reuses the same memory rather than mapping fresh pages for
    // each picture, whose faults cost more than deflating a screen.
    enum class Scratch { DecodedRows, ImageData, Compressed };

    std::vector<uint8_t>& scratch(Scratch which)
    {
        thread_local std::vector<uint8_t> buffers[3];
        return buffers[static_cast<int>(which)];
    }

    void releaseLargeScratch(Scratch which)
    {
        constexpr size_t kKeptScratchBytes = 8u << 20;
        auto& buffer = scratch(which);
        if (buffer.capacity() > kKeptScratchBytes)
            std::vector<uint8_t>().swap(buffer);
    }

} // namespace

std::optional<PixelBuffer> decodePNG(std::span<const uint8_t> bytes)
{
    // The straight RGBA rows land in the picture's own words and are premultiplied where they lie.
    PixelBuffer buffer;
    auto size = readPNGRows(bytes, [&](int width, int height) {
        buffer = PixelBuffer::uninitialized(width, height);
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
    auto& rows = scratch(Scratch::DecodedRows);
    auto size = readPNGRows(bytes, [&rows](int width, int height) {
        rows.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
        return static_cast<void*>(rows.data());
    });
    if (!size) {
        releaseLargeScratch(Scratch::DecodedRows);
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
        const uint8_t* row = &rows[(static_cast<size_t>(sourceY + y) * size->first + sourceX) * 4];
        uint32_t* out = &target.pixels[static_cast<size_t>(targetY + y) * target.width + targetX];
        std::memcpy(out, row, static_cast<size_t>(width) * 4);
        premultiplyRGBAWords(out, static_cast<size_t>(width));
    }
    releaseLargeScratch(Scratch::DecodedRows);
    return true;
}

namespace {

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

    void appendBigEndian32(std::vector<uint8_t>& out, uint32_t value)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<uint8_t>(value >> shift));
    }

    // A chunk: the length of its data, its type, the data, and the CRC of type and data.
    void appendPNGChunk(std::vector<uint8_t>& out, const char* type, const uint8_t* data, size_t length)
    {
        appendBigEndian32(out, static_cast<uint32_t>(length));
        size_t typeOffset = out.size();
        out.insert(out.end(), type, type + 4);
        if (length)
            out.insert(out.end(), data, data + length);
        appendBigEndian32(out, crc32Checksum(std::span(out).subspan(typeOffset, 4 + length)));
    }

} // namespace

uint32_t crc32Checksum(std::span<const uint8_t> bytes, uint32_t previous)
{
    return static_cast<uint32_t>(deflateLibrary().libdeflate_crc32(previous, bytes.data(), bytes.size()));
}

std::vector<uint8_t> encodePNG(const uint32_t* pixels, int width, int height, size_t stride)
{
    if (!pixels || width <= 0 || height <= 0 || static_cast<uint64_t>(width) > 0x7fffffff / 4)
        return {};
    // The image data: each row its filter type, then its straight RGBA pixels. libdeflate compresses
    // it in one call, so it is laid out whole first.
    const size_t rowBytes = 1 + static_cast<size_t>(width) * 4;
    auto& image = scratch(Scratch::ImageData);
    image.resize(rowBytes * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        uint8_t* row = &image[static_cast<size_t>(y) * rowBytes];
        row[0] = PNG_FILTER_VALUE_NONE;
        straightenRow(
            reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(pixels) + y * stride), width, row + 1);
    }
    const auto& deflate = deflateLibrary();
    // The compressor is a few hundred kilobytes; each thread keeps its own.
    struct FreeCompressor {
        void operator()(libdeflate_compressor* compressor) const
        {
            deflateLibrary().libdeflate_free_compressor(compressor);
        }
    };
    thread_local std::unique_ptr<libdeflate_compressor, FreeCompressor> compressor(
        deflate.libdeflate_alloc_compressor(kPNGCompressionLevel));
    if (!compressor) {
        releaseLargeScratch(Scratch::ImageData);
        return {};
    }
    auto& compressed = scratch(Scratch::Compressed);
    compressed.resize(deflate.libdeflate_zlib_compress_bound(compressor.get(), image.size()));
    size_t compressedSize = deflate.libdeflate_zlib_compress(
        compressor.get(), image.data(), image.size(), compressed.data(), compressed.size());
    releaseLargeScratch(Scratch::ImageData);
    if (!compressedSize) {
        releaseLargeScratch(Scratch::Compressed);
        return {};
    }

    // No chunk may be longer than 2^31 - 1 bytes; a picture's data rarely comes near one.
    constexpr size_t kLargestChunk = size_t(1) << 30;
    size_t chunks = (compressedSize + kLargestChunk - 1) / kLargestChunk;
    std::vector<uint8_t> encoded;
    encoded.reserve(8 + 25 + compressedSize + 12 * chunks + 12);
    static const uint8_t signature[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    encoded.insert(encoded.end(), signature, signature + 8);
    std::vector<uint8_t> header;
    appendBigEndian32(header, static_cast<uint32_t>(width));
    appendBigEndian32(header, static_cast<uint32_t>(height));
    // 8 bits a sample, RGBA, deflate, adaptive filtering (each row names its own), no interlace.
    header.insert(header.end(), { 8, PNG_COLOR_TYPE_RGBA, 0, 0, PNG_INTERLACE_NONE });
    appendPNGChunk(encoded, "IHDR", header.data(), header.size());
    for (size_t offset = 0; offset < compressedSize; offset += kLargestChunk)
        appendPNGChunk(encoded, "IDAT", &compressed[offset], std::min(kLargestChunk, compressedSize - offset));
    appendPNGChunk(encoded, "IEND", nullptr, 0);
    releaseLargeScratch(Scratch::Compressed);
    return encoded;
}

std::vector<uint8_t> encodePNG(const PixelBuffer& buffer)
{
    if (buffer.isEmpty())
        return {};
    return encodePNG(buffer.pixels.data(), buffer.width, buffer.height, static_cast<size_t>(buffer.width) * 4);
}

// Where a JPEG's end-of-image marker ends, read from its start marker by marker, as libjpeg reads
// it: each segment is passed over by its stated length, so the end marker of a thumbnail inside one
// does not end the picture, and the entropy-coded data after a start-of-scan is passed over to its
// next marker (inside it a 0xff byte is followed by 0 or a restart marker). Bytes between segments
// that are no marker are passed over too, as libjpeg does. Nothing when the bytes end first.
static std::optional<size_t> jpegEnd(std::span<const uint8_t> bytes)
{
    const size_t size = bytes.size();
    size_t at = 2;
    while (at < size) {
        const void* found = std::memchr(bytes.data() + at, 0xff, size - at);
        if (!found)
            return std::nullopt;
        at = static_cast<size_t>(static_cast<const uint8_t*>(found) - bytes.data());
        while (at < size && bytes[at] == 0xff)
            ++at;
        if (at == size)
            return std::nullopt;
        uint8_t marker = bytes[at++];
        if (marker == 0xd9)
            return at;
        // A stuffed zero, TEM, the restart markers and SOI stand alone.
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xd0 && marker <= 0xd8))
            continue;
        if (size - at < 2)
            return std::nullopt;
        size_t length = (size_t(bytes[at]) << 8) | bytes[at + 1];
        if (length < 2 || length > size - at)
            return std::nullopt;
        at += length;
    }
    return std::nullopt;
}

namespace {

    // libjpeg reports fatal errors through error_exit, which must not return: it jumps back to the
    // decoding function, which then answers nothing. No C++ object with a destructor lives between
    // the setjmp and the library calls.
    struct JPEGErrorManager {
        jpeg_error_mgr manager;
        jmp_buf jump;
        bool ranOut { false };
    };

    void jpegErrorExit(j_common_ptr info)
    {
        auto* errors = reinterpret_cast<JPEGErrorManager*>(info->err);
        std::longjmp(errors->jump, 1);
    }

    // Warnings are not printed. The one that says the data ended before the picture did (libjpeg
    // then makes up the rest, grey) refuses the picture once decoding is over.
    void jpegMessage(j_common_ptr info, int level)
    {
        if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF)
            reinterpret_cast<JPEGErrorManager*>(info->err)->ranOut = true;
    }

    void jpegSilence(j_common_ptr, int) { }

    // Called between pieces of the decoding work: a picture past the scans it may have stops here.
    void limitJPEGScans(j_common_ptr info)
    {
        if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMaximumJPEGScans)
            jpegErrorExit(info);
    }

    // One row of CMYK samples as RGB words, without a colour profile: each ink takes its share of
    // the light off every channel. Adobe's writers store the inks inverted, and say so in their marker.
    void convertCMYKRow(const JSAMPLE* row, size_t width, bool isInverted, uint32_t* target)
    {
        for (size_t x = 0; x < width; ++x, row += 4) {
            uint32_t cyan = row[0], magenta = row[1], yellow = row[2], black = row[3];
            if (!isInverted) {
                cyan = 255 - cyan;
                magenta = 255 - magenta;
                yellow = 255 - yellow;
                black = 255 - black;
            }
            auto channel = [black](uint32_t ink) { return (ink * black + 127) / 255; };
            target[x] = 0xff000000u | (channel(cyan) << 16) | (channel(magenta) << 8) | channel(yellow);
        }
    }

    // The words of the pixel layout, 0xAARRGGBB, as the bytes libjpeg writes in a pixel's order.
    constexpr J_COLOR_SPACE kPixelWordColorSpace
        = std::endian::native == std::endian::little ? JCS_EXT_BGRA : JCS_EXT_ARGB;

    // The eighths (1 to 8) at which libjpeg's scaled DCT gives the smallest picture that still
    // covers `minimumWidth` x `minimumHeight`; with no minimum, or one the picture does not cover
    // at its size, it is read whole.
    unsigned jpegScaleEighths(unsigned width, unsigned height, int minimumWidth, int minimumHeight)
    {
        if (minimumWidth <= 0 || minimumHeight <= 0)
            return 8;
        auto scaled = [](unsigned side, unsigned eighths) { return (uint64_t(side) * eighths + 7) / 8; };
        for (unsigned eighths = 1; eighths < 8; ++eighths) {
            if (scaled(width, eighths) >= uint64_t(minimumWidth) && scaled(height, eighths) >= uint64_t(minimumHeight))
                return eighths;
        }
        return 8;
    }

    // Decodes into `output`, at the smallest scale that covers the minimum size; with `header`
    // given, reads only the markers up to the frame header into it and stops before the scans,
    // which hold the pixels.
    bool decodeJPEGInto(const uint8_t* data, size_t size, PixelBuffer* output, ImageHeader* header = nullptr,
        int minimumWidth = 0, int minimumHeight = 0)
    {
        jpeg_decompress_struct info;
        JPEGErrorManager errors;
        jpeg_progress_mgr progress {};
        info.err = jpegLibrary().jpeg_std_error(&errors.manager);
        errors.manager.error_exit = jpegErrorExit;
        errors.manager.emit_message = jpegMessage;
        if (setjmp(errors.jump)) {
            jpegLibrary().jpeg_destroy_decompress(&info);
            return false;
        }
        jpegLibrary().jpeg_CreateDecompress(&info, JPEG_LIB_VERSION, sizeof(info));
        progress.progress_monitor = limitJPEGScans;
        info.progress = &progress;
        jpegLibrary().jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
        if (jpegLibrary().jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK
            || !isAcceptableSize(info.image_width, info.image_height)) {
            jpegLibrary().jpeg_destroy_decompress(&info);
            return false;
        }
        if (header) {
            *header = ImageHeader { ImageFormat::JPEG, info.image_width, info.image_height };
            jpegLibrary().jpeg_destroy_decompress(&info);
            return true;
        }
        info.scale_num = jpegScaleEighths(info.image_width, info.image_height, minimumWidth, minimumHeight);
        info.scale_denom = 8;
        // libjpeg turns YCCK into CMYK, but neither into RGB. Every other picture comes out in the
        // pixel layout itself, opaque, straight into the rows of the buffer.
        bool isCMYK = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
        info.out_color_space = isCMYK ? JCS_CMYK : kPixelWordColorSpace;
        jpegLibrary().jpeg_start_decompress(&info);
        *output = PixelBuffer::uninitialized(static_cast<int>(info.output_width), static_cast<int>(info.output_height));
        if (isCMYK) {
            JSAMPARRAY row = (*info.mem->alloc_sarray)(
                reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE, info.output_width * info.output_components, 1);
            while (info.output_scanline < info.output_height) {
                size_t y = info.output_scanline;
                jpegLibrary().jpeg_read_scanlines(&info, row, 1);
                convertCMYKRow(row[0], info.output_width, info.saw_Adobe_marker, &output->pixels[y * output->width]);
            }
        } else {
            constexpr JDIMENSION kRowsAtOnce = 16;
            JSAMPROW rows[kRowsAtOnce];
            while (info.output_scanline < info.output_height) {
                JDIMENSION first = info.output_scanline;
                JDIMENSION count = std::min(kRowsAtOnce, info.output_height - first);
                for (JDIMENSION i = 0; i < count; ++i)
                    rows[i] = reinterpret_cast<JSAMPROW>(&output->pixels[size_t(first + i) * output->width]);
                if (!jpegLibrary().jpeg_read_scanlines(&info, rows, count))
                    break;
            }
        }
        bool isWhole = info.output_scanline == info.output_height;
        output->opaque = true;
        jpegLibrary().jpeg_finish_decompress(&info);
        jpegLibrary().jpeg_destroy_decompress(&info);
        return isWhole && !errors.ranOut;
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
        return ImageHeader { ImageFormat::PNG, readBigEndian32(&bytes[16]), readBigEndian32(&bytes[20]) };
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

bool isCompleteImage(std::span<const uint8_t> bytes)
{
    if (!readImageHeader(bytes))
        return false;
    switch (sniffImageFormat(bytes)) {
    case ImageFormat::PNG:
        return isCompletePNG(bytes);
    case ImageFormat::JPEG:
        return jpegEnd(bytes).has_value();
    case ImageFormat::Unknown:
        break;
    }
    return false;
}

std::optional<PixelBuffer> decodeJPEG(std::span<const uint8_t> bytes, int minimumWidth, int minimumHeight)
{
    if (sniffImageFormat(bytes) != ImageFormat::JPEG)
        return std::nullopt;
    // The picture ends at its end marker; what follows it is not handed to the decoder.
    auto end = jpegEnd(bytes);
    if (!end)
        return std::nullopt;
    PixelBuffer buffer;
    if (!decodeJPEGInto(bytes.data(), *end, &buffer, nullptr, minimumWidth, minimumHeight))
        return std::nullopt;
    return buffer;
}

std::optional<PixelBuffer> decodeImage(std::span<const uint8_t> bytes) { return decodeImageForSize(bytes, 0, 0); }

std::optional<PixelBuffer> decodeImageForSize(std::span<const uint8_t> bytes, int minimumWidth, int minimumHeight)
{
    switch (sniffImageFormat(bytes)) {
    case ImageFormat::PNG:
        return decodePNG(bytes);
    case ImageFormat::JPEG:
        return decodeJPEG(bytes, minimumWidth, minimumHeight);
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
