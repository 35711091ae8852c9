#pragma once

#include "platform/graphics/PixelBuffer.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace platform {

// Decoding answers nothing for bytes that are not a complete image of the format (see
// isCompleteImage: a picture cut short is refused whole, never shown with its missing rows made up),
// for an image wider or taller than kMaximumImageDimension (what the screens can use), or for a JPEG
// of more than kMaximumJPEGScans scans; it never reads past the bytes given.
inline constexpr uint32_t kMaximumImageDimension = 4096;
// A progressive JPEG's encoders write some ten scans, each refining the whole picture once more; a
// picture of hundreds of scans is made to hold up its reader (at 960 x 1704 each scan costs about
// 1.5 ms) and is refused once it reaches the scan past this many.
inline constexpr int kMaximumJPEGScans = 100;

enum class ImageFormat { Unknown, PNG, JPEG };
ImageFormat sniffImageFormat(std::span<const uint8_t>);

// What a picture's header says, read without decoding its pixels: a downloaded picture is checked
// with this. Nothing for bytes that are no PNG or JPEG header, or a size that decoding refuses.
struct ImageHeader {
    ImageFormat format { ImageFormat::Unknown };
    uint32_t width { 0 };
    uint32_t height { 0 };
};
std::optional<ImageHeader> readImageHeader(std::span<const uint8_t>);

// The largest picture, in pixels, that the place showing a downloaded picture can use (a map tile,
// a list's thumbnail, a storm map). A picture past it is refused by its header, before a single pixel
// is decoded: a valid but huge picture costs four bytes a pixel once decoded, which no screen repays.
struct ImageSizeLimit {
    uint32_t width { kMaximumImageDimension };
    uint32_t height { kMaximumImageDimension };

    bool admits(const ImageHeader& header) const { return header.width <= width && header.height <= height; }
};

// Whether the bytes hold a whole picture rather than one cut short on the way: a PNG whose chunks
// follow each other inside the bytes up to its IEND chunk, or a JPEG whose markers, read in order
// from its start, reach its end-of-image marker (one inside a segment, such as a thumbnail's, does
// not count). Bytes after the end (padding, a trailer some cameras append) are no part of the
// picture and are ignored. A header alone reads the same for a whole and a cut picture; this is
// checked before a downloaded picture is kept, and decoding refuses what it refuses.
bool isCompleteImage(std::span<const uint8_t>);

// Every colour type, depth and interlacing; a picture that states its gamma is brought to sRGB.
std::optional<PixelBuffer> decodePNG(std::span<const uint8_t>);
// Greyscale, YCbCr and RGB pictures; CMYK and YCCK ones too, converted without a colour profile
// (Adobe's inverted inks are told by its marker), as photos in print colours are commonly shown.
// Given a minimum size, the picture is read at the smallest of libjpeg's scales (1/8 to 8/8 of its
// sides) that still covers it, so a picture shown smaller than it is costs a fraction of reading it
// whole; one shown at its size or larger is read whole.
std::optional<PixelBuffer> decodeJPEG(std::span<const uint8_t>, int minimumWidth = 0, int minimumHeight = 0);
// Decodes a PNG and writes the part of it that starts at (sourceX, sourceY) and is width x height
// pixels into `target` at (targetX, targetY), premultiplied, without a picture of its own: the parts
// outside either picture are left out. False, with `target` untouched, when the bytes do not decode.
bool decodePNGRegionInto(std::span<const uint8_t>, int sourceX, int sourceY, int width, int height, PixelBuffer& target,
    int targetX, int targetY);
// PNG or JPEG, by their signatures.
std::optional<PixelBuffer> decodeImage(std::span<const uint8_t>);
// For a picture to be shown at `minimumWidth` x `minimumHeight` pixels: a JPEG at the smallest
// scale that covers that size (above), a PNG, which has no such scales, whole.
std::optional<PixelBuffer> decodeImageForSize(std::span<const uint8_t>, int minimumWidth, int minimumHeight);

// The libdeflate level every PNG is written at. Writing the screenshots was half of what a run of the
// program cost with zlib's default level; libdeflate's fastest level costs a third of that, for files
// some 10% larger, where zlib's own fast levels came out 30% larger.
inline constexpr int kPNGCompressionLevel = 1;
// The row filters every PNG is written with: none. Our pictures are flat colours with smoothed edges,
// whose unfiltered rows repeat and deflate well; on the bundle's art they come out smaller than with
// the library's adaptive choice among all five filters, and reading them skips undoing the filters,
// which was half of the work of decoding (Paeth and Average rows).
inline constexpr int kPNGRowFilters = 0x08; // PNG_FILTER_NONE
// Encodes in one pass, straight from the pixels.
std::vector<uint8_t> encodePNG(const PixelBuffer&);
// The same for rows of premultiplied 0xAARRGGBB pixels `stride` bytes apart.
std::vector<uint8_t> encodePNG(const uint32_t* pixels, int width, int height, size_t stride);
// Quality from 0 (smallest) to 1 (best). Transparent pixels are laid on black, as JPEG has no alpha.
std::vector<uint8_t> encodeJPEG(const PixelBuffer&, double quality);

// The CRC-32 of zip, gzip and PNG over the bytes, going on from the CRC of the bytes before them
// (`previous`): libdeflate's, a tenth of what zlib's costs. Its library is loaded on first use.
uint32_t crc32Checksum(std::span<const uint8_t>, uint32_t previous = 0);

} // namespace platform
