#pragma once

#include "app/maps/NRVAnimationRenderer.h"

// Shows frames as the contents of its own layer. Nothing in the application makes one.
class NRVAnimationRendererCALayer : public NRVAnimationRenderer {
    PLATFORM_OBJECT(NRVAnimationRendererCALayer, NRVAnimationRenderer)
public:
    NRVAnimationRendererCALayer() = default;

    NativeFrame nativeDataFromFrameDataRowsPerFrameZoomScaleOffsetFrameNumber(
        const FrameData&, unsigned rowsPerFrame, float zoomScale, Offset, unsigned frameNumber) override;
    void displayNativeFrame(const NativeFrame&) override;
};
