#pragma once

#include "app/maps/NRVAnimationRenderer.h"

namespace platform {
class Label;
}

// For looking at the loop: shows the number of each frame in large red digits. Nothing in the
// application makes one.
class NRVAnimationRendererCounter : public NRVAnimationRenderer {
    PLATFORM_OBJECT(NRVAnimationRendererCounter, NRVAnimationRenderer)
public:
    NRVAnimationRendererCounter();
    explicit NRVAnimationRendererCounter(const platform::Rect& frame); // initWithFrame:
    // The label is put in here, or when the renderer first enters a superview or shows a frame.
    static std::shared_ptr<NRVAnimationRendererCounter> create(const platform::Rect& frame);

    NativeFrame nativeDataFromFrameDataRowsPerFrameZoomScaleOffsetFrameNumber(
        const FrameData&, unsigned rowsPerFrame, float zoomScale, Offset, unsigned frameNumber) override;
    void displayNativeFrame(const NativeFrame&) override;

    const std::shared_ptr<platform::Label>& label() const { return m_label; }

    void didMoveToSuperview() override;

private:
    void installLabel();

    std::shared_ptr<platform::Label> m_label;
};
