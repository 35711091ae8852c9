/*
 * Links an overlay to the map view that shows it and passes redraw requests on to that map. The
 * link is a weak pointer set by the map view and guarded by m_lock, together with the list of
 * requests. Calls into the map view or PendingContent are made after m_lock is released.
 */
#include "platform/map/MapOverlayView.h"

#include "platform/map/MapView.h"

namespace platform {

MapOverlayView::MapOverlayView(std::shared_ptr<MapOverlay> overlay)
    : m_overlay(std::move(overlay))
{
}

// Here m_overlay stays null, so overlay() locks the weak pointer and may return null once the
// owner is gone.
MapOverlayView::MapOverlayView(std::weak_ptr<MapOverlay> overlay)
    : m_ownerOverlay(std::move(overlay))
{
}

void MapOverlayView::setMapView(const std::weak_ptr<MapView>& mapView)
{
    std::lock_guard lock(m_lock);
    m_mapView = mapView;
}

PendingContent::Token MapOverlayView::beginPendingContent(std::string what)
{
    std::weak_ptr<MapView> mapView;
    {
        std::lock_guard lock(m_lock);
        mapView = m_mapView;
    }
    return PendingContent::begin(mapView, std::move(what));
}

void MapOverlayView::setNeedsDisplayInMapRect(const MapRect& rect) { markNeedsDisplay(rect, std::nullopt); }

void MapOverlayView::setNeedsDisplayInMapRectZoomScale(const MapRect& rect, MapZoomScale scale)
{
    markNeedsDisplay(rect, scale);
}

void MapOverlayView::markNeedsDisplay(const MapRect& rect, std::optional<MapZoomScale> scale)
{
    std::shared_ptr<MapView> mapView;
    {
        std::lock_guard lock(m_lock);
        // The request is recorded even when the overlay is on no map; only the forwarding below
        // needs one.
        m_needsDisplayRequests.push_back({ rect, scale });
        mapView = m_mapView.lock();
    }
    // The map view takes its own m_passLock in this call, so m_lock must not still be held.
    if (mapView)
        mapView->markNeedsDisplay(this, rect, scale);
}

std::vector<MapOverlayView::NeedsDisplayRequest> MapOverlayView::needsDisplayRequests() const
{
    std::lock_guard lock(m_lock);
    return m_needsDisplayRequests;
}

Rect MapOverlayView::rectForMapRect(const MapRect& rect) const
{
    auto overlay = this->overlay();
    // With a bounding origin of (1000, 2000), a rectangle at (1100, 2050) lands at (100, 50).
    // Without an overlay nothing is subtracted.
    MapPoint origin = overlay ? overlay->boundingMapRect().origin : MapPoint {};
    return Rect(rect.origin.x - origin.x, rect.origin.y - origin.y, rect.size.width, rect.size.height);
}

MapRect MapOverlayView::mapRectForRect(const Rect& rect) const
{
    auto overlay = this->overlay();
    MapPoint origin = overlay ? overlay->boundingMapRect().origin : MapPoint {};
    return mapRectMake(rect.x() + origin.x, rect.y() + origin.y, rect.width(), rect.height());
}

} // namespace platform
