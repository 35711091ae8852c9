#include "app/maps/NRVAnimationRenderer.h"

#include "app/maps/NRVMapCache.h"
#include "kzcore/foundation/NSExceptionKZ.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Image.h"

#include <cmath>

NRVAnimationRenderer::NRVAnimationRenderer()
    : NRVAnimationRenderer(platform::Rect())
{
}

NRVAnimationRenderer::NRVAnimationRenderer(const platform::Rect& frame)
    : platform::View(frame)
{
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
    double mapPointsPerPixel = std::exp2(20 - zoomScaleToZoomLevel(zoomScale));
    return static_cast<float>((1 / mapPointsPerPixel) / zoomScale);
}

NRVAnimationRenderer::Offset NRVAnimationRenderer::adjustOffsetForZoomsale(Offset offset, float zoomScale)
{
    double mapPointsPerPixel = std::exp2(20 - zoomScaleToZoomLevel(zoomScale));
    return { static_cast<float>(offset.x / mapPointsPerPixel), static_cast<float>(offset.y / mapPointsPerPixel) };
}

std::shared_ptr<platform::Image> NRVAnimationRenderer::imageFromFrameDataRowsPerFrameZoomScaleOffset(
    const FrameData& tiles, unsigned rowsPerFrame, float zoomScale, Offset offset) const
{
    if (rowsPerFrame == 0 || tiles.empty())
        return nullptr;
    size_t columns = tiles.size() / rowsPerFrame;
    if (columns == 0)
        return nullptr;
    Offset pixelOffset = adjustOffsetForZoomsale(offset, zoomScale);
    float scale = imageScaleforZoomScale(zoomScale);
    constexpr double kTile = NRVMapCache::kTileSize;
    platform::BitmapContext context({ columns * kTile, rowsPerFrame * kTile }, 1);
    for (size_t row = 0; row < rowsPerFrame; ++row) {
        for (size_t column = 0; column < columns; ++column) {
            const auto& bytes = tiles[row * columns + column];
            if (!bytes)
                continue;
            // Only PNG and JPEG bytes decode; anything else leaves its square transparent.
            auto image = platform::Image::imageWithData(*bytes);
            if (image)
                context.drawImage(
                    *image, platform::Rect(platform::Point { column * kTile, row * kTile }, image->size()));
        }
    }
    auto stitched = context.makeImage();
    platform::Rect crop(-pixelOffset.x, -pixelOffset.y, scale * bounds().width(), scale * bounds().height());
    return stitched->imageByCroppingToRect(crop);
}
