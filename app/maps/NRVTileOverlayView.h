#pragma once

#include "platform/map/MapOverlayView.h"

#include <mutex>

class NRVTileOverlay;

// Draws its overlay's tile pictures with the overlay's opacity. Its lock makes one drawing at a
// time.
class NRVTileOverlayView : public platform::MapOverlayView {
    PLATFORM_OBJECT(NRVTileOverlayView, platform::MapOverlayView)
public:
    NRVTileOverlayView() = default;
    // The overlay owns its view; the view does not keep it alive.
    explicit NRVTileOverlayView(const std::shared_ptr<NRVTileOverlay>&); // initWithOverlay:

    float tileAlpha() const { return m_tileAlpha; }
    void setTileAlpha(float alpha) { m_tileAlpha = alpha; }

    bool canDrawMapRectZoomScale(const platform::MapRect&, platform::MapZoomScale) override;
    void drawMapRectZoomScaleInContext(
        const platform::MapRect&, platform::MapZoomScale, platform::BitmapContext&) override;

private:
    std::recursive_mutex m_drawLock;
    float m_tileAlpha { 1 };
};
