#pragma once

#include "platform/map/MapGeometry.h"
#include "platform/map/MapOverlay.h"
#include "platform/ui/PendingContent.h"
#include "platform/ui/View.h"

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace platform {

class MapView;

// Draws one overlay, square by square, when the map view asks. Its drawing coordinates are map
// points measured from the overlay's bounding rectangle's top-left corner: the context handed to
// drawMapRectZoomScaleInContext maps them onto the square's pixels. The map view may call
// canDrawMapRectZoomScale and drawMapRectZoomScaleInContext from several drawing threads at once;
// subclasses lock what they share.
class MapOverlayView : public View {
    PLATFORM_OBJECT(MapOverlayView, View)
public:
    MapOverlayView() = default;
    explicit MapOverlayView(std::shared_ptr<MapOverlay>); // initWithOverlay:
    // For an overlay that owns its view: the view does not keep it alive.
    explicit MapOverlayView(std::weak_ptr<MapOverlay>);

    std::shared_ptr<MapOverlay> overlay() const { return m_overlay ? m_overlay : m_ownerOverlay.lock(); }

    virtual bool canDrawMapRectZoomScale(const MapRect&, MapZoomScale) { return true; } // canDrawMapRect:zoomScale:
    // The base draws nothing.
    virtual void drawMapRectZoomScaleInContext(const MapRect&, MapZoomScale, BitmapContext&) {
    } // drawMapRect:zoomScale:inContext:

    // Asks the map view to draw the squares that meet the rectangle again, at its next turn. Safe
    // from any thread.
    void setNeedsDisplayInMapRect(const MapRect&); // setNeedsDisplayInMapRect:
    void setNeedsDisplayInMapRectZoomScale(const MapRect&, MapZoomScale); // setNeedsDisplayInMapRect:zoomScale:

    // The map view showing the overlay waits for what the token stands for (a square's content on
    // its way) until it ends; nothing when the overlay is on no map. Safe from any thread.
    PendingContent::Token beginPendingContent(std::string what);

    // Map points to this view's drawing coordinates and back.
    Rect rectForMapRect(const MapRect&) const; // rectForMapRect:
    MapRect mapRectForRect(const Rect&) const; // mapRectForRect:

    // Every rectangle marked by setNeedsDisplay, in order, for tests.
    struct NeedsDisplayRequest {
        MapRect mapRect;
        std::optional<MapZoomScale> zoomScale;
        bool operator==(const NeedsDisplayRequest&) const = default;
    };
    std::vector<NeedsDisplayRequest> needsDisplayRequests() const;

private:
    friend class MapView;
    void setMapView(const std::weak_ptr<MapView>&);
    void markNeedsDisplay(const MapRect&, std::optional<MapZoomScale>);

    std::shared_ptr<MapOverlay> m_overlay;
    std::weak_ptr<MapOverlay> m_ownerOverlay;
    mutable std::mutex m_lock;
    std::weak_ptr<MapView> m_mapView;
    std::vector<NeedsDisplayRequest> m_needsDisplayRequests;
};

} // namespace platform
