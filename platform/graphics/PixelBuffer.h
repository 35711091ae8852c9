#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace platform {

// An allocator whose elements are left as they are when a vector grows without a value: a buffer
// that a decoder or a drawing fills whole is not cleared first, which for a screen-sized picture
// costs as much as copying it.
template <typename T> struct UninitializedAllocator : std::allocator<T> {
    template <typename U> struct rebind {
        using other = UninitializedAllocator<U>;
    };
    UninitializedAllocator() = default;
    template <typename U> UninitializedAllocator(const UninitializedAllocator<U>&) noexcept { }
    template <typename U> void construct(U* place) noexcept { ::new (static_cast<void*>(place)) U; }
    template <typename U, typename... Arguments> void construct(U* place, Arguments&&... arguments)
    {
        ::new (static_cast<void*>(place)) U(std::forward<Arguments>(arguments)...);
    }
};

// Decoded pixels: 32-bit words 0xAARRGGBB with the colour premultiplied by alpha, rows top first and
// no padding. This is the layout the drawing back end works in, so images are drawn without copies.
struct PixelBuffer {
    int width { 0 };
    int height { 0 };
    using Words = std::vector<uint32_t, UninitializedAllocator<uint32_t>>;
    Words pixels;
    // Every pixel is opaque (a JPEG's, or one resampled from such): the drawing copies them instead
    // of blending them over what lies below. Whoever writes other pixels into the words clears it.
    bool opaque { false };

    PixelBuffer() = default;
    // Transparent pixels.
    PixelBuffer(int width, int height)
        : width(width)
        , height(height)
        , pixels(static_cast<size_t>(width) * static_cast<size_t>(height), 0)
    {
    }
    // Pixels whose values are undefined until the caller writes every one of them.
    static PixelBuffer uninitialized(int width, int height)
    {
        PixelBuffer buffer;
        buffer.width = width;
        buffer.height = height;
        buffer.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
        return buffer;
    }

    bool isEmpty() const { return width <= 0 || height <= 0; }
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    uint32_t& at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }

    // Straight (not premultiplied) components of one pixel, each 0..255.
    struct RGBA {
        uint8_t red, green, blue, alpha;
        bool operator==(const RGBA&) const = default;
    };
    RGBA rgbaAt(int x, int y) const;
    static uint32_t premultiplied(RGBA color)
    {
        // Most pixels of a picture are opaque or clear: those need no arithmetic.
        if (color.alpha == 255)
            return 0xff000000u | (uint32_t(color.red) << 16) | (uint32_t(color.green) << 8) | color.blue;
        if (!color.alpha)
            return 0;
        auto multiply = [&](uint32_t component) { return (component * color.alpha + 127) / 255; };
        return (uint32_t(color.alpha) << 24) | (multiply(color.red) << 16) | (multiply(color.green) << 8)
            | multiply(color.blue);
    }
};

} // namespace platform
