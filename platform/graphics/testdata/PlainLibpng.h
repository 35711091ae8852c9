#pragma once

// The references the picture benchmarks measure our codec against: libpng alone, called as its
// manual describes, with no work of ours in it.

#include "platform/graphics/PixelBuffer.h"

#include <csetjmp>
#include <cstring>
#include <optional>
#include <png.h>
#include <span>
#include <vector>

namespace platform::reference {

// A PNG read into the pixel format of ours (premultiplied 0xAARRGGBB words) by libpng's own
// transforms: every colour type to 8-bit RGBA, blue first in memory, and libpng's premultiplication
// (alpha mode "standard", which with no gamma stated leaves the samples as they are).
inline std::optional<PixelBuffer> decodePNGWithLibpng(std::span<const uint8_t> bytes)
{
    struct Source {
        const uint8_t* data;
        size_t size;
        size_t offset;
    } source { bytes.data(), bytes.size(), 0 };
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    PixelBuffer* volatile pixels = nullptr;
    std::vector<png_bytep>* volatile rows = nullptr;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        delete pixels;
        delete rows;
        return std::nullopt;
    }
    png_set_read_fn(png, &source, [](png_structp png, png_bytep out, png_size_t length) {
        auto* source = static_cast<Source*>(png_get_io_ptr(png));
        if (length > source->size - source->offset)
            png_error(png, "read past the end");
        std::memcpy(out, source->data + source->offset, length);
        source->offset += length;
    });
    png_read_info(png, info);
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    png_set_bgr(png);
    png_set_alpha_mode(png, PNG_ALPHA_STANDARD, PNG_GAMMA_LINEAR);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    int width = static_cast<int>(png_get_image_width(png, info));
    int height = static_cast<int>(png_get_image_height(png, info));
    pixels = new PixelBuffer(width, height);
    rows = new std::vector<png_bytep>(height);
    for (int y = 0; y < height; ++y)
        (*rows)[y] = reinterpret_cast<png_bytep>(&pixels->pixels[static_cast<size_t>(y) * width]);
    png_read_image(png, rows->data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    PixelBuffer result = std::move(*pixels);
    delete pixels;
    delete rows;
    return result;
}

// A PNG written by libpng from straight RGBA rows, at a zlib level and with the row filters given.
inline std::vector<uint8_t> encodePNGWithLibpng(
    const std::vector<uint8_t>& rgba, int width, int height, int zlibLevel, int filters)
{
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(
        png, &out,
        [](png_structp png, png_bytep data, png_size_t length) {
            auto* target = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
            target->insert(target->end(), data, data + length);
        },
        [](png_structp) {});
    png_set_compression_level(png, zlibLevel);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, filters);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGBA,
        PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, &rgba[static_cast<size_t>(y) * width * 4]);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

} // namespace platform::reference
