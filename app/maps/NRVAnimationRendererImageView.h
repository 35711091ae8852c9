#pragma once

#include "app/maps/NRVAnimationRenderer.h"

namespace platform {
class ImageView;
}

// The renderer of the map: frames are stitched pictures shown in an image view that fills it.
class NRVAnimationRendererImageView : public NRVAnimationRenderer {
    PLATFORM_OBJECT(NRVAnimationRendererImageView, NRVAnimationRenderer)
public:
    NRVAnimationRendererImageView();
    explicit NRVAnimationRendererImageView(const platform::Rect& frame); // initWithFrame:

    NativeFrame nativeDataFromFrameDataRowsPerFrameZoomScaleOffsetFrameNumber(
        const FrameData&, unsigned rowsPerFrame, float zoomScale, Offset, unsigned frameNumber) override;
    void displayNativeFrame(const NativeFrame&) override;
    void setOverlayAlpha(float) override;

    const std::shared_ptr<platform::ImageView>& imageView() const { return m_imageView; }

private:
    std::shared_ptr<platform::ImageView> m_imageView;
};
