/*
 * Shows stitched frames through the view's own layer, leaving the stitching to the base.
 */
#include "app/maps/NRVAnimationRendererCALayer.h"

#include "platform/graphics/Image.h"

NRVAnimationRenderer::NativeFrame
NRVAnimationRendererCALayer::nativeDataFromFrameDataRowsPerFrameZoomScaleOffsetFrameNumber(
    const FrameData& tiles, unsigned rowsPerFrame, float zoomScale, Offset offset, unsigned)
{
    return pictureFrame(imageFromFrameDataRowsPerFrameZoomScaleOffset(tiles, rowsPerFrame, zoomScale, offset));
}

void NRVAnimationRendererCALayer::displayNativeFrame(const NativeFrame& frame)
{
    setHidden(false);
    // A frame holding no picture yields null here, which clears the previous contents.
    auto image = std::get_if<std::shared_ptr<platform::Image>>(&frame);
    layer()->setContents(image ? *image : nullptr);
}
