/*
 * Builds a single picture from one frame's map tiles and holds the scale arithmetic that this
 * needs. The stitching method turns the map-point offset into tile pixels, finds the rectangle of
 * the tile grid that the view covers, and fills a buffer of that size from the tiles that touch
 * it. Picture subclasses call it from their conversion override and show the result later, in a
 * separate call.
 */
#include "app/maps/NRVAnimationRenderer.h"

#include "app/images/PictureLimits.h"
#include "app/maps/NRVMapCache.h"
#include "kzcore/foundation/NSExceptionKZ.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageCodec.h"

#include <algorithm>
#include <cmath>

NRVAnimationRenderer::NRVAnimationRenderer()
    : NRVAnimationRenderer(platform::Rect())
{
}

NRVAnimationRenderer::NRVAnimationRenderer(const platform::Rect& frame)
    : platform::View(frame)
{
    // Stays hidden until a subclass's displayNativeFrame calls setHidden(false), so an empty view
    // is not shown before the first frame.
    setHidden(true);
    setUserInteractionEnabled(false);
}

NRVAnimationRenderer::NativeFrame NRVAnimationRenderer::nativeDataFromFrameDataRowsPerFrameZoomScaleOffsetFrameNumber(
    const FrameData&, unsigned, float, Offset, unsigned)
{
    NSExceptionKZ::raiseAbstractClassMissingMethod(
        *this, "nativeDataFromFrameData:rowsPerFrame:zoomScale:offset:frameNumber:");
}

void NRVAnimationRenderer::displayNativeFrame(const NativeFrame&)
{
    NSExceptionKZ::raiseAbstractClassMissingMethod(*this, "displayNativeFrame:");
}

int NRVAnimationRenderer::zoomScaleToZoomLevel(float zoomScale)
{
    return NRVMapCache::zoomLevelForZoomScale(zoomScale);
}

float NRVAnimationRenderer::imageScaleforZoomScale(float zoomScale)
{
    // Level 20 has one map point per tile pixel, and each level below doubles that: level 18 gives
    // 4, level 10 gives 1024. The zoom scale is a divisor below, so it must not be zero. At level
    // 10 a zoom scale of 1/1024 gives exactly 1.
    double mapPointsPerPixel = std::exp2(20 - zoomScaleToZoomLevel(zoomScale));
    return static_cast<float>((1 / mapPointsPerPixel) / zoomScale);
}

NRVAnimationRenderer::Offset NRVAnimationRenderer::adjustOffsetForZoomsale(Offset offset, float zoomScale)
{
    // At level 10 an offset of (-2048, 512) map points becomes (-2, 0.5) tile pixels. Fractions
    // are kept here; the crop is made whole later.
    double mapPointsPerPixel = std::exp2(20 - zoomScaleToZoomLevel(zoomScale));
    return { static_cast<float>(offset.x / mapPointsPerPixel), static_cast<float>(offset.y / mapPointsPerPixel) };
}

// The stitched picture is never made whole: only the part the crop keeps is put together, each PNG
// tile's visible rows decoded straight into the frame (tiles are squares of 256 pixels at scale 1). A
// picture larger than a tile leaves its square transparent undecoded: a tile cache of a hostile
// server's huge pictures would otherwise cost their full size in memory for every frame.
std::shared_ptr<platform::Image> NRVAnimationRenderer::imageFromFrameDataRowsPerFrameZoomScaleOffset(
    const FrameData& tiles, unsigned rowsPerFrame, float zoomScale, Offset offset) const
{
    if (rowsPerFrame == 0 || tiles.empty())
        return nullptr;
    // Must follow the zero check above, as it divides by the row count. Fewer tiles than rows
    // gives zero columns and so no picture.
    size_t columns = tiles.size() / rowsPerFrame;
    if (columns == 0)
        return nullptr;
    Offset pixelOffset = adjustOffsetForZoomsale(offset, zoomScale);
    float scale = imageScaleforZoomScale(zoomScale);
    constexpr int kTile = static_cast<int>(NRVMapCache::kTileSize);
    platform::Rect stitched(0, 0, static_cast<double>(columns) * kTile, static_cast<double>(rowsPerFrame) * kTile);
    // The offset is negated because it places the grid relative to the view: (-100, -50) starts
    // the crop at (100, 50). With scale 1, a 320 by 480 view over a 512 by 512 grid then keeps 320
    // by 462, since the intersection cuts off what lies below the grid.
    platform::Rect crop
        = platform::Rect(-pixelOffset.x, -pixelOffset.y, scale * bounds().width(), scale * bounds().height())
              .integral()
              .intersection(stitched);
    if (crop.isEmpty())
        return nullptr;
    int left = static_cast<int>(crop.x());
    int top = static_cast<int>(crop.y());
    platform::PixelBuffer pixels(static_cast<int>(crop.width()), static_cast<int>(crop.height()));
    for (size_t row = 0; row < rowsPerFrame; ++row) {
        for (size_t column = 0; column < columns; ++column) {
            const auto& bytes = tiles[row * columns + column];
            platform::Rect square(static_cast<double>(column) * kTile, static_cast<double>(row) * kTile, kTile, kTile);
            platform::Rect visible = square.intersection(crop);
            if (!bytes || visible.isEmpty())
                continue;
            auto header = platform::readImageHeader(*bytes);
            if (!header || !PictureLimits::kMapTile.admits(*header))
                continue;
            // Where the visible part begins inside its own tile. With the crop starting at x 100,
            // the first column is read from pixel 100 and lands at 0 in the buffer; the second is
            // read from 0 and lands at 156.
            int tileLeft = static_cast<int>(visible.x() - square.x());
            int tileTop = static_cast<int>(visible.y() - square.y());
            // A PNG tile is decoded straight into the frame; a JPEG through a picture of its own;
            // anything else leaves its square transparent.
            if (platform::sniffImageFormat(*bytes) == platform::ImageFormat::PNG) {
                platform::decodePNGRegionInto(*bytes, tileLeft, tileTop, static_cast<int>(visible.width()),
                    static_cast<int>(visible.height()), pixels, static_cast<int>(visible.x()) - left,
                    static_cast<int>(visible.y()) - top);
                continue;
            }
            auto tile = platform::decodeImage(*bytes);
            if (!tile)
                continue;
            // A picture may be smaller than its square, so the copy stops at the picture's own
            // edge: 256 visible pixels of a 200-pixel-wide tile copy only 200.
            int width = std::min(static_cast<int>(visible.width()), tile->width - tileLeft);
            int height = std::min(static_cast<int>(visible.height()), tile->height - tileTop);
            // Copied row by row because the tile and the buffer differ in row length.
            for (int y = 0; y < height; ++y) {
                std::copy_n(&tile->pixels[static_cast<size_t>(tileTop + y) * tile->width + tileLeft],
                    std::max(width, 0),
                    &pixels.pixels[static_cast<size_t>(visible.y() - top + y) * pixels.width + (visible.x() - left)]);
            }
        }
    }
    return platform::Image::imageWithPixels(std::move(pixels), 1);
}
