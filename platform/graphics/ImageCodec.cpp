#include "platform/graphics/ImageCodec.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <png.h>
// jpeglib.h needs stdio's FILE declared first.
#include <jpeglib.h>

namespace platform {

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

std::optional<PixelBuffer> decodePNG(std::span<const uint8_t> bytes)
{
    if (sniffImageFormat(bytes) != ImageFormat::PNG)
        return std::nullopt;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return std::nullopt;
    if (!isAcceptableSize(image.width, image.height)) {
        png_image_free(&image);
        return std::nullopt;
    }
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    PixelBuffer buffer(static_cast<int>(image.width), static_cast<int>(image.height));
    for (size_t i = 0; i < buffer.pixels.size(); ++i) {
        const uint8_t* p = &rgba[i * 4];
        buffer.pixels[i] = PixelBuffer::premultiplied({ p[0], p[1], p[2], p[3] });
    }
    return buffer;
}

std::vector<uint8_t> encodePNG(const PixelBuffer& buffer)
{
    if (buffer.isEmpty())
        return {};
    std::vector<uint8_t> rgba(buffer.pixels.size() * 4);
    for (int y = 0; y < buffer.height; ++y) {
        for (int x = 0; x < buffer.width; ++x) {
            auto color = buffer.rgbaAt(x, y);
            uint8_t* p = &rgba[(static_cast<size_t>(y) * buffer.width + x) * 4];
            p[0] = color.red;
            p[1] = color.green;
            p[2] = color.blue;
            p[3] = color.alpha;
        }
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = buffer.width;
    image.height = buffer.height;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr))
        return {};
    std::vector<uint8_t> encoded(size);
    if (!png_image_write_to_memory(&image, encoded.data(), &size, 0, rgba.data(), 0, nullptr))
        return {};
    encoded.resize(size);
    return encoded;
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
        info.err = jpeg_std_error(&errors.manager);
        errors.manager.error_exit = jpegErrorExit;
        errors.manager.emit_message = jpegSilence;
        if (setjmp(errors.jump)) {
            jpeg_destroy_decompress(&info);
            return false;
        }
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
        if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || !isAcceptableSize(info.image_width, info.image_height)
            || info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) {
            jpeg_destroy_decompress(&info);
            return false;
        }
        if (header) {
            *header = ImageHeader { ImageFormat::JPEG, info.image_width, info.image_height };
            jpeg_destroy_decompress(&info);
            return true;
        }
        info.out_color_space = JCS_RGB;
        jpeg_start_decompress(&info);
        output->width = static_cast<int>(info.output_width);
        output->height = static_cast<int>(info.output_height);
        output->pixels.assign(static_cast<size_t>(output->width) * output->height, 0);
        JSAMPARRAY row
            = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE, info.output_width * 3, 1);
        while (info.output_scanline < info.output_height) {
            size_t y = info.output_scanline;
            jpeg_read_scanlines(&info, row, 1);
            uint32_t* target = &output->pixels[y * output->width];
            for (size_t x = 0; x < info.output_width; ++x) {
                const JSAMPLE* p = &row[0][x * 3];
                target[x] = 0xff000000u | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
            }
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        return true;
    }

    bool encodeJPEGInto(const PixelBuffer& buffer, int quality, unsigned char** out, unsigned long* outSize)
    {
        jpeg_compress_struct info;
        JPEGErrorManager errors;
        info.err = jpeg_std_error(&errors.manager);
        errors.manager.error_exit = jpegErrorExit;
        errors.manager.emit_message = jpegSilence;
        if (setjmp(errors.jump)) {
            jpeg_destroy_compress(&info);
            return false;
        }
        jpeg_create_compress(&info);
        jpeg_mem_dest(&info, out, outSize);
        info.image_width = buffer.width;
        info.image_height = buffer.height;
        info.input_components = 3;
        info.in_color_space = JCS_RGB;
        jpeg_set_defaults(&info);
        jpeg_set_quality(&info, quality, TRUE);
        jpeg_start_compress(&info, TRUE);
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
            jpeg_write_scanlines(&info, row, 1);
        }
        jpeg_finish_compress(&info);
        jpeg_destroy_compress(&info);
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
