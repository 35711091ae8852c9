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
    // A view takes no subviews while it is being made: the image view is put in here, or when the
    // renderer first enters a superview or shows a frame.
    static std::shared_ptr<NRVAnimationRendererImageView> create(const platform::Rect& frame);

    NativeFrame nativeDataFromFrameDataRowsPerFrameZoomScaleOffsetFrameNumber(
        const FrameData&, unsigned rowsPerFrame, float zoomScale, Offset, unsigned frameNumber) override;
    void displayNativeFrame(const NativeFrame&) override;
    void setOverlayAlpha(float) override;

    const std::shared_ptr<platform::ImageView>& imageView() const { return m_imageView; }

    void didMoveToSuperview() override;

private:
    void installImageView();

    std::shared_ptr<platform::ImageView> m_imageView;
};
