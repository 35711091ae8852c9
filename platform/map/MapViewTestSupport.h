/*
 * Test doubles for map view tests: an overlay, a view that draws it, a plain annotation and a
 * delegate that supplies views. Adding an overlay to a map leads to the delegate, which builds a
 * tile view and keeps it; the map then asks that view about squares and has it draw them, possibly
 * from several threads. Tests read the recorded requests and delegate calls afterwards.
 */
#pragma once

#include "platform/graphics/BitmapContext.h"
#include "platform/map/MapAnnotation.h"
#include "platform/map/MapAnnotationView.h"
#include "platform/map/MapOverlay.h"
#include "platform/map/MapOverlayView.h"
#include "platform/map/MapView.h"
#include "platform/map/MapViewDelegate.h"

#include <mutex>
#include <string>
#include <vector>

namespace platform::testing {

// An overlay over the whole world.
class WorldOverlay : public Object, public MapOverlay {
public:
    MapRect boundingMapRect() const override { return mapRectWorld(); }
    // The middle of the world's square, which is latitude 0, longitude 0.
    LocationCoordinate2D coordinate() const override { return coordinateForMapPoint(mapRectWorld().midPoint()); }
};

// Fills every square it draws with a checkerboard colour and a dark frame, and records what it was
// asked, from any thread. With `lockDuringDraw` it holds its lock while drawing, as the tile
// overlay's view does.
class TileTestOverlayView : public MapOverlayView {
public:
    explicit TileTestOverlayView(std::shared_ptr<MapOverlay> overlay)
        : MapOverlayView(std::move(overlay))
    {
    }

    bool canDrawMapRectZoomScale(const MapRect& rect, MapZoomScale) override
    {
        // Guards the record and also the read of `refused`, since squares may be asked about from
        // several threads at once.
        std::lock_guard lock(m_recordLock);
        canDrawRequests.push_back(rect);
        return !refused.intersects(rect);
    }

    void drawMapRectZoomScaleInContext(const MapRect& rect, MapZoomScale scale, BitmapContext& context) override
    {
        // Deferred, so the mutex stays untouched unless the flag is set. Once taken it is held
        // until return, which makes concurrent draws of this view take turns.
        std::unique_lock drawing(m_drawLock, std::defer_lock);
        if (lockDuringDraw)
            drawing.lock();
        Rect square = rectForMapRect(rect);
        double side = rect.size.width;
        // Origin over side gives column and row, and an even sum is blue: square (1, 1) sums to 2,
        // square (2, 1) to 3 and is orange.
        bool isEven = static_cast<long long>(rect.origin.x / side + rect.origin.y / side) % 2 == 0;
        context.setFillColor(isEven ? Color(0.2, 0.5, 0.9, 0.6) : Color(0.9, 0.4, 0.1, 0.6));
        context.fillRect(square);
        context.setStrokeColor(Color(0.1, 0.1, 0.1, 0.8));
        // Dividing by the scale keeps the frame 2 points wide at each zoom: at level 2 the scale
        // is 2^-18, so the width is 2^19 map units.
        context.setLineWidth(2 / scale);
        context.strokeRect(square);
        std::lock_guard lock(m_recordLock);
        // Recorded after drawing, so with several threads the order is that of finishing, not of
        // the grid.
        drawRequests.push_back(rect);
    }

    std::vector<MapRect> draws() const
    {
        std::lock_guard lock(m_recordLock);
        return drawRequests;
    }

    // Squares that intersect this area are turned down; neighbours that merely share an edge with
    // it are still drawn.
    MapRect refused;
    bool lockDuringDraw { false };
    std::vector<MapRect> canDrawRequests;
    std::vector<MapRect> drawRequests;

private:
    mutable std::mutex m_recordLock;
    std::mutex m_drawLock;
};

class PointAnnotation : public Object, public MapAnnotation {
public:
    PointAnnotation(LocationCoordinate2D coordinate, std::string title = {}, std::string subtitle = {})
        : m_coordinate(coordinate)
        , m_title(std::move(title))
        , m_subtitle(std::move(subtitle))
    {
    }
    LocationCoordinate2D coordinate() const override { return m_coordinate; }
    std::string title() const override { return m_title; }
    std::string subtitle() const override { return m_subtitle; }

private:
    LocationCoordinate2D m_coordinate;
    std::string m_title;
    std::string m_subtitle;
};

// Answers the given views and records the region changes it hears.
class RecordingMapDelegate : public MapViewDelegate {
public:
    void mapViewRegionWillChangeAnimated(MapView&, bool animated) override
    {
        calls.push_back(std::string("will ") + (animated ? "YES" : "NO"));
    }
    void mapViewRegionDidChangeAnimated(MapView&, bool animated) override
    {
        calls.push_back(std::string("did ") + (animated ? "YES" : "NO"));
    }
    std::shared_ptr<MapOverlayView> mapViewViewForOverlay(MapView&, const std::shared_ptr<MapOverlay>& overlay) override
    {
        ++overlayViewRequests;
        auto view = std::make_shared<TileTestOverlayView>(overlay);
        overlayViews.push_back(view);
        return view;
    }
    std::shared_ptr<MapAnnotationView> mapViewViewForAnnotation(
        MapView&, const std::shared_ptr<MapAnnotation>& annotation) override
    {
        // Keyed by address without owning the annotation, so the test must keep it alive. An
        // unlisted annotation gets null, hence the map's default view.
        auto found = annotationViews.find(annotation.get());
        return found == annotationViews.end() ? nullptr : found->second;
    }

    std::vector<std::string> calls;
    int overlayViewRequests { 0 };
    std::vector<std::shared_ptr<TileTestOverlayView>> overlayViews;
    std::map<const MapAnnotation*, std::shared_ptr<MapAnnotationView>> annotationViews;
};

} // namespace platform::testing
