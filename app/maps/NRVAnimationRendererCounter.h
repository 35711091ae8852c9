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

    NativeFrame nativeDataFromFrameDataRowsPerFrameZoomScaleOffsetFrameNumber(
        const FrameData&, unsigned rowsPerFrame, float zoomScale, Offset, unsigned frameNumber) override;
    void displayNativeFrame(const NativeFrame&) override;

    const std::shared_ptr<platform::Label>& label() const { return m_label; }

private:
    std::shared_ptr<platform::Label> m_label;
};
