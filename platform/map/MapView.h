#pragma once

#include "platform/base/Clock.h"
#include "platform/location/Location.h"
#include "platform/map/MapGeometry.h"
#include "platform/ui/PendingContent.h"
#include "platform/ui/View.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

class Image;
class LocationManager;
class MapAnnotation;
class MapAnnotationView;
class MapCalloutView;
class MapOverlay;
class MapOverlayView;
class MapUserLocation;
class MapViewDelegate;

enum class MapType : int { Standard = 0, Satellite = 1, Hybrid = 2 };

// The map: a window onto the Mercator world (the visible map rectangle, always inside the world and
// of the view's shape), a plain base map of our own, overlays drawn by their views square by square
// on the zoom level's tile grid, and annotations marked by their views with a callout over the
// selected one.
//
// Region changes: a programmatic change without animation tells the delegate will-change and
// did-change (animated NO) at the next turn; an animated change or a user's move tells will-change
// at once and did-change (animated YES) when the move ends on the clock.
//
// Drawing passes: at the next turn after an overlay is added, after the region changes and after an
// overlay view marks an area, each overlay view is asked, square by square, whether it can draw and
// then to draw. The renderer paints the map view the same way.
class MapView : public View {
    PLATFORM_OBJECT(MapView, View)
public:
    // How long an animated move or a user's move lasts.
    static constexpr TimeInterval kMoveDuration = 0.3;
    // The size of a drawing square on screen at a whole zoom level.
    static constexpr double kSquareSize = 256;

    MapView();
    explicit MapView(const Rect& frame);
    ~MapView() override;

    MapType mapType() const { return m_mapType; }
    void setMapType(MapType);

    // Not kept alive.
    std::shared_ptr<MapViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<MapViewDelegate> delegate) { m_delegate = std::move(delegate); }

    // The region shown. Setters fit the request to the view's shape (showing at least what was
    // asked), then keep it inside the world.
    MapRect visibleMapRect() const;
    void setVisibleMapRect(const MapRect&, bool animated = false); // setVisibleMapRect:animated:
    CoordinateRegion region() const;
    void setRegion(const CoordinateRegion&, bool animated = false); // setRegion:animated:
    LocationCoordinate2D centerCoordinate() const;
    void setCenterCoordinate(LocationCoordinate2D, bool animated = false); // setCenterCoordinate:animated:
    // Screen points per map point now; 0 while the view has no width.
    MapZoomScale currentZoomScale() const;

    // Between map coordinates and a view's coordinates (nullptr: the window's).
    Point convertCoordinateToPointToView(LocationCoordinate2D, const View*) const; // convertCoordinate:toPointToView:
    LocationCoordinate2D convertPointToCoordinateFromView(
        Point, const View*) const; // convertPoint:toCoordinateFromView:
    // Where a map point lies in this view's bounds.
    Point pointForMapPoint(MapPoint) const;

    // The device's own position, following the location services' fixes while shown.
    bool showsUserLocation() const { return m_showsUserLocation; }
    void setShowsUserLocation(bool);
    const std::shared_ptr<MapUserLocation>& userLocation() const { return m_userLocation; }
    bool isUserLocationVisible() const; // userLocationVisible

    // Overlays, bottom first. Adding asks the delegate for the overlay's view at once.
    const std::vector<std::shared_ptr<MapOverlay>>& overlays() const { return m_overlays; }
    std::shared_ptr<MapOverlay> firstOverlay() const { return m_overlays.empty() ? nullptr : m_overlays.front(); }
    void addOverlay(const std::shared_ptr<MapOverlay>&); // addOverlay:
    void removeOverlay(const std::shared_ptr<MapOverlay>&); // removeOverlay:
    void removeOverlays(const std::vector<std::shared_ptr<MapOverlay>>&); // removeOverlays:
    void removeAllOverlays();
    std::shared_ptr<MapOverlayView> viewForOverlay(const std::shared_ptr<MapOverlay>&) const; // viewForOverlay:

    // Annotations, in the order added. Adding asks the delegate for the annotation's view at once.
    const std::vector<std::shared_ptr<MapAnnotation>>& annotations() const { return m_annotations; }
    void addAnnotation(const std::shared_ptr<MapAnnotation>&); // addAnnotation:
    void addAnnotations(const std::vector<std::shared_ptr<MapAnnotation>>&); // addAnnotations:
    void removeAnnotation(const std::shared_ptr<MapAnnotation>&); // removeAnnotation:
    void removeAnnotations(const std::vector<std::shared_ptr<MapAnnotation>>&); // removeAnnotations:
    void removeAllAnnotations();
    // The annotations whose point lies in the rectangle.
    std::vector<std::shared_ptr<MapAnnotation>> annotationsInMapRect(const MapRect&) const; // annotationsInMapRect:
    std::shared_ptr<MapAnnotationView> viewForAnnotation(
        const std::shared_ptr<MapAnnotation>&) const; // viewForAnnotation:
    std::shared_ptr<MapAnnotationView> dequeueReusableAnnotationViewWithIdentifier(
        const std::string&); // dequeueReusableAnnotationViewWithIdentifier:

    // One annotation at a time is selected; its view shows the callout when it may and the
    // annotation has a title.
    void selectAnnotationAnimated(const std::shared_ptr<MapAnnotation>&, bool animated); // selectAnnotation:animated:
    void deselectAnnotationAnimated(
        const std::shared_ptr<MapAnnotation>&, bool animated); // deselectAnnotation:animated:
    std::vector<std::shared_ptr<MapAnnotation>> selectedAnnotations() const;
    const std::shared_ptr<MapCalloutView>& calloutView() const { return m_calloutView; }

    // What a finger does (the screen driver's verbs for maps): drag the map by a distance in
    // points, or pinch it by a scale about the centre. Each is a user's move.
    void userPanBy(Point distance);
    void userZoomBy(double scale);

    // Drawing passes, for tests and the renderer.
    struct DrawingPass {
        std::shared_ptr<MapOverlay> overlay;
        int zoomLevel { 0 };
        MapZoomScale zoomScale { 0 };
        // The squares drawn (those the view could draw), row by row, and what each drew.
        std::vector<MapRect> squares;
        std::vector<std::shared_ptr<Image>> images;
    };
    // The squares that cover the visible rectangle at the zoom level of the present scale.
    std::vector<MapRect> visibleSquares() const;
    static int zoomLevelForZoomScale(MapZoomScale);
    // Squares of one pass are drawn by this many threads at once (1: the main thread alone).
    void setDrawingThreadCount(int count) { m_drawingThreadCount = std::max(count, 1); }
    // Runs every pending pass now.
    void drawPendingSquares();
    const std::vector<DrawingPass>& lastDrawingPass() const { return m_lastDrawingPass; }
    size_t drawingPassCount() const { return m_drawingPassCount; }

    // The delegate calls made, in order ("mapView:regionDidChangeAnimated: YES"), for tests.
    const std::vector<std::string>& delegateCalls() const { return m_delegateCalls; }

    void layoutSubviews() override;
    void drawRect(BitmapContext&, const Rect&) override;
    // mapType (0, 1, 2), showsUserLocation; the "delegate" outlet.
    bool setLayoutProperty(const std::string& key, const Value&, const LayoutCoder&) override;

private:
    friend class MapOverlayView;
    class LocationForwarder;

    void setUp();
    MapRect fittedRect(const MapRect&) const;
    void adjustToBoundsIfNeeded() const;
    void changeVisibleMapRect(const MapRect&, bool animated);
    void showVisibleMapRect(const MapRect&);
    void userMoveTo(const MapRect&);
    void reportRegionDidChangeAfterMove();
    void regionWillChange(bool animated);
    void regionDidChange(bool animated);
    void noteDelegateCall(const std::string&);

    void installAnnotationView(const std::shared_ptr<MapAnnotation>&);
    void placeAnnotationViews();
    void placeCalloutView();
    void showCalloutFor(const std::shared_ptr<MapAnnotation>&);
    void userLocationChanged(const Location&);

    void scheduleDrawingPass();
    void schedulePassLocked();
    void markNeedsDisplay(const MapOverlayView*, const MapRect&, std::optional<MapZoomScale>);
    void drawSquare(MapOverlayView&, const MapRect& square, MapZoomScale, BitmapContext&) const;
    void drawBaseMap(BitmapContext&) const;

    std::weak_ptr<MapViewDelegate> m_delegate;
    MapType m_mapType { MapType::Standard };
    mutable MapRect m_visibleMapRect;
    mutable Size m_fittedBoundsSize;

    std::vector<std::shared_ptr<MapOverlay>> m_overlays;
    std::map<const MapOverlay*, std::shared_ptr<MapOverlayView>> m_overlayViews;

    std::vector<std::shared_ptr<MapAnnotation>> m_annotations;
    std::map<const MapAnnotation*, std::shared_ptr<MapAnnotationView>> m_annotationViews;
    std::map<std::string, std::vector<std::shared_ptr<MapAnnotationView>>> m_reusableViews;
    std::shared_ptr<MapAnnotation> m_selectedAnnotation;
    std::shared_ptr<MapCalloutView> m_calloutView;

    bool m_showsUserLocation { false };
    std::shared_ptr<MapUserLocation> m_userLocation;
    std::shared_ptr<LocationManager> m_locationManager;
    std::shared_ptr<LocationForwarder> m_locationForwarder;

    bool m_regionNoticePending { false };
    std::vector<std::string> m_delegateCalls;

    // Marked areas come from any thread.
    mutable std::mutex m_passLock;
    bool m_passScheduled { false };
    // The map waits for a scheduled pass until it has drawn.
    PendingContent::Token m_pendingPass;
    bool m_needsFullPass { false };
    // A zoom scale of 0: the mark holds at every level.
    struct MarkedRect {
        MapRect mapRect;
        MapZoomScale zoomScale { 0 };
    };
    std::map<const MapOverlayView*, std::vector<MarkedRect>> m_markedRects;
    int m_drawingThreadCount { 1 };
    std::vector<DrawingPass> m_lastDrawingPass;
    size_t m_drawingPassCount { 0 };
};

// The zoom-level kit: zoom levels as the tile grid counts them, where level L shows
// 2^(L − 20) screen points per map point.
namespace MapViewZoomLevel {
    // Centres on the coordinate with the visible width of the bounds width × 2^(20 − L) map points.
    void setCenterCoordinateZoomLevelAnimated(
        MapView&, LocationCoordinate2D, double zoomLevel, bool animated); // setCenterCoordinate:zoomLevel:animated:
}

} // namespace platform
