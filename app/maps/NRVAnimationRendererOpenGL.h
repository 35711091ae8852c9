#pragma once

#include "app/maps/NRVAnimationRenderer.h"

// A renderer with no form of its own: both operations are the base's abstract ones. Nothing in the
// application makes one.
class NRVAnimationRendererOpenGL : public NRVAnimationRenderer {
    PLATFORM_OBJECT(NRVAnimationRendererOpenGL, NRVAnimationRenderer)
public:
    NRVAnimationRendererOpenGL() = default;
};
