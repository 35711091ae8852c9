/*
 * Shows the part of a flat world given by one visible map rectangle and keeps annotation views,
 * callout and overlays in step with it. Moves by code and by finger go through fittedRect, which
 * gives the rectangle the view's shape and holds it inside the world, then showVisibleMapRect,
 * which places the views and schedules a drawing pass. Overlay marks may come from other threads
 * and gather under m_passLock until drawPendingSquares takes them on the main queue. The lists of
 * overlays and annotations have no lock; changing them belongs to the main thread.
 */
#include "platform/map/MapView.h"

#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Image.h"
#include "platform/location/LocationManager.h"
#include "platform/location/LocationManagerDelegate.h"
#include "platform/map/MapAnnotationView.h"
#include "platform/map/MapOverlayView.h"
#include "platform/map/MapUserLocation.h"
#include "platform/map/MapViewDelegate.h"
#include "platform/runloop/DispatchQueue.h"
#include "platform/ui/LayoutCoder.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <thread>

namespace platform {

// setUp registers the handler under this name and installAnnotationView gives the same name to the
// tap recognizers, so taps reach the handler only while both use it.
static constexpr const char* kAnnotationTappedAction = "annotationViewTapped:";

// Hands the location services' fixes to the map view without keeping it alive.
class MapView::LocationForwarder : public LocationManagerDelegate {
public:
    explicit LocationForwarder(std::weak_ptr<MapView> mapView)
        : m_mapView(std::move(mapView))
    {
    }

    void locationManagerDidUpdateToLocationFromLocation(
        LocationManager&, const Location& newLocation, const std::optional<Location>&) override
    {
        // A fix that arrives after the map view has gone is dropped here.
        if (auto mapView = m_mapView.lock())
            mapView->userLocationChanged(newLocation);
    }

private:
    std::weak_ptr<MapView> m_mapView;
};

static std::weak_ptr<MapView> weakMapView(MapView& mapView)
{
    // weak_from_this is typed for a base class, so the cast goes through a shared pointer. The
    // result is empty while no shared_ptr owns the view, as in its constructor, so setUp cannot
    // use it.
    return std::static_pointer_cast<MapView>(mapView.weak_from_this().lock());
}

MapView::MapView() { setUp(); }

MapView::MapView(const Rect& frame)
    : View(frame)
{
    setUp();
}

MapView::~MapView()
{
    if (m_locationManager)
        m_locationManager->stopUpdatingLocation();
}

void MapView::setUp()
{
    m_visibleMapRect = mapRectWorld();
    m_userLocation = std::make_shared<MapUserLocation>();
    setClipsToBounds(true);
    registerOutlet("delegate", m_delegate);
    // The sender leads to its view and the view to its annotation. A view waiting for reuse has
    // had its annotation cleared, so a late tap on it selects nothing.
    registerAction(kAnnotationTappedAction, [this](const std::shared_ptr<Object>& sender) {
        auto recognizer = std::dynamic_pointer_cast<GestureRecognizer>(sender);
        auto view = recognizer ? std::dynamic_pointer_cast<MapAnnotationView>(recognizer->view()) : nullptr;
        if (view && view->annotation())
            selectAnnotationAnimated(view->annotation(), true);
    });
}

void MapView::setMapType(MapType type)
{
    m_mapType = type;
    setNeedsDisplay();
}

// The visible rectangle --------------------------------------------------------------------------

MapRect MapView::fittedRect(const MapRect& requested) const
{
    // Works in three steps around the requested centre: take on the view's shape, shrink to the
    // world, slide inside it. A view of 320 by 480 asked for 1000 by 1000 gets the scale 0.32, the
    // smaller of 0.32 and 0.48, and so shows 1000 by 1500: the whole request fits, with extra
    // height.
    MapRect rect = requested;
    Size boundsSize = bounds().size;
    if (boundsSize.width > 0 && boundsSize.height > 0) {
        // When only one side of the request has a length, that side sets the scale. When neither
        // has, the current scale is kept, measured against the bounds it was fitted to; failing
        // that, the width shows the whole world.
        double scale = 0;
        if (rect.size.width > 0 && rect.size.height > 0)
            scale = std::min(boundsSize.width / rect.size.width, boundsSize.height / rect.size.height);
        else if (rect.size.width > 0)
            scale = boundsSize.width / rect.size.width;
        else if (rect.size.height > 0)
            scale = boundsSize.height / rect.size.height;
        else if (m_visibleMapRect.size.width > 0)
            scale = m_fittedBoundsSize.width > 0 ? m_fittedBoundsSize.width / m_visibleMapRect.size.width
                                                 : boundsSize.width / m_visibleMapRect.size.width;
        else
            scale = boundsSize.width / kMapWorldSize;
        MapPoint middle = rect.midPoint();
        rect.size = { boundsSize.width / scale, boundsSize.height / scale };
        rect.origin = { middle.x - rect.size.width / 2, middle.y - rect.size.height / 2 };
    }
    // More than the world shows as much of it as the view's shape allows, and nothing beyond it.
    double excess = std::max(rect.size.width, rect.size.height) / kMapWorldSize;
    // A view of 320 by 480 asked for the world reaches 1.5 worlds in height, so both sides are
    // divided by 1.5. It then shows the full height and two thirds of the width.
    if (excess > 1) {
        MapPoint middle = rect.midPoint();
        rect.size = { rect.size.width / excess, rect.size.height / excess };
        rect.origin = { middle.x - rect.size.width / 2, middle.y - rect.size.height / 2 };
    }
    // The step above has brought the size down to the world's at most, so the upper limit is not
    // below 0; std::clamp requires its limits in that order.
    rect.origin.x = std::clamp(rect.origin.x, 0.0, kMapWorldSize - rect.size.width);
    rect.origin.y = std::clamp(rect.origin.y, 0.0, kMapWorldSize - rect.size.height);
    return rect;
}

// A new size keeps the centre and the scale; the first size fits what was shown so far.
void MapView::adjustToBoundsIfNeeded() const
{
    // The getters are const but call this first, so the rectangle catches up with new bounds when
    // it is next read. The size it was last fitted to tells whether there is anything to do.
    Size size = bounds().size;
    if (size == m_fittedBoundsSize)
        return;
    Size old = m_fittedBoundsSize;
    MapRect rect = m_visibleMapRect;
    if (old.width > 0 && old.height > 0 && size.width > 0 && size.height > 0 && rect.size.width > 0) {
        // The scale comes from the old width. A view 300 wide showing 3000 map points has the
        // scale 0.1, and at a width of 400 it shows 4000 around the same centre.
        double scale = old.width / rect.size.width;
        MapPoint middle = rect.midPoint();
        rect.size = { size.width / scale, size.height / scale };
        rect.origin = { middle.x - rect.size.width / 2, middle.y - rect.size.height / 2 };
    }
    m_fittedBoundsSize = size;
    m_visibleMapRect = fittedRect(rect);
}

MapRect MapView::visibleMapRect() const
{
    adjustToBoundsIfNeeded();
    return m_visibleMapRect;
}

MapZoomScale MapView::currentZoomScale() const
{
    // A result of 0 means that the view or its rectangle has no width. Callers test for it before
    // they divide by the scale.
    MapRect rect = visibleMapRect();
    double width = bounds().width();
    if (width <= 0 || rect.size.width <= 0)
        return 0;
    return width / rect.size.width;
}

void MapView::setVisibleMapRect(const MapRect& rect, bool animated) { changeVisibleMapRect(rect, animated); }

CoordinateRegion MapView::region() const { return coordinateRegionForMapRect(visibleMapRect()); }

void MapView::setRegion(const CoordinateRegion& region, bool animated)
{
    changeVisibleMapRect(mapRectForCoordinateRegion(region), animated);
}

LocationCoordinate2D MapView::centerCoordinate() const { return coordinateForMapPoint(visibleMapRect().midPoint()); }

void MapView::setCenterCoordinate(LocationCoordinate2D coordinate, bool animated)
{
    // The size and so the scale stay as they are. Near the edge of the world fittedRect slides the
    // rectangle back inside, and the centre then differs from the one asked for.
    MapRect rect = visibleMapRect();
    MapPoint middle = mapPointForCoordinate(coordinate);
    rect.origin = { middle.x - rect.size.width / 2, middle.y - rect.size.height / 2 };
    changeVisibleMapRect(rect, animated);
}

void MapView::changeVisibleMapRect(const MapRect& requested, bool animated)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    // Catching up with the bounds first makes the comparison below fair: otherwise a mere change
    // of size could pass for a move and be reported.
    adjustToBoundsIfNeeded();
    MapRect fitted = fittedRect(requested);
    if (fitted == m_visibleMapRect)
        return;
    // An animated change is announced while the old rectangle is still in place. The new one is
    // set at once, and only the closing report waits for kMoveDuration.
    if (animated)
        regionWillChange(true);
    showVisibleMapRect(fitted);
    if (animated) {
        reportRegionDidChangeAfterMove();
        return;
    }
    if (m_regionNoticePending)
        return;
    // Changes without animation made before the queued block runs share one pair of reports. By
    // then the rectangle has changed already, so the delegate sees the new one in both calls.
    m_regionNoticePending = true;
    auto weakSelf = weakMapView(*this);
    DispatchQueue::main()->async([weakSelf] {
        auto self = weakSelf.lock();
        if (!self)
            return;
        // Cleared before the delegate is called, so that a change the delegate makes in answer
        // queues a report of its own.
        self->m_regionNoticePending = false;
        self->regionWillChange(false);
        self->regionDidChange(false);
    });
}

void MapView::showVisibleMapRect(const MapRect& rect)
{
    // The rectangle has to be stored first, because placing the views and drawing both read it.
    m_visibleMapRect = rect;
    placeAnnotationViews();
    setNeedsDisplay();
    scheduleDrawingPass();
}

void MapView::reportRegionDidChangeAfterMove()
{
    auto weakSelf = weakMapView(*this);
    dispatchAfter(kMoveDuration, DispatchQueue::main(), [weakSelf] {
        if (auto self = weakSelf.lock())
            self->regionDidChange(true);
    });
}

void MapView::noteDelegateCall(const std::string& call) { m_delegateCalls.push_back(call); }

void MapView::regionWillChange(bool animated)
{
    // The call is noted even when there is no delegate to receive it.
    noteDelegateCall(std::string("mapView:regionWillChangeAnimated: ") + (animated ? "YES" : "NO"));
    if (auto delegate = this->delegate())
        delegate->mapViewRegionWillChangeAnimated(*this, animated);
}

void MapView::regionDidChange(bool animated)
{
    noteDelegateCall(std::string("mapView:regionDidChangeAnimated: ") + (animated ? "YES" : "NO"));
    if (auto delegate = this->delegate())
        delegate->mapViewRegionDidChangeAnimated(*this, animated);
}

void MapView::userPanBy(Point distance)
{
    // Dividing by the scale turns screen points into map points. At a scale of 0.5, a drag of 10
    // points to the right moves the rectangle 20 map points west.
    MapZoomScale scale = currentZoomScale();
    if (scale <= 0)
        return;
    // The map follows the finger: moving it right brings what lies to the west into view.
    userMoveTo(visibleMapRect().offsetBy(-distance.x / scale, -distance.y / scale));
}

void MapView::userZoomBy(double scale)
{
    // Written as a negation so that NaN is turned away along with zero and negative factors. A
    // factor of 2 halves both sides of the rectangle around its middle.
    if (!(scale > 0) || currentZoomScale() <= 0)
        return;
    MapRect rect = visibleMapRect();
    MapPoint middle = rect.midPoint();
    rect.size = { rect.size.width / scale, rect.size.height / scale };
    rect.origin = { middle.x - rect.size.width / 2, middle.y - rect.size.height / 2 };
    userMoveTo(rect);
}

// A finger's move is reported even when the edge of the world stops it.
void MapView::userMoveTo(const MapRect& rect)
{
    // Reported before the rectangle is touched, and matched by the report scheduled at the end
    // whether or not the map moved.
    regionWillChange(true);
    MapRect fitted = fittedRect(rect);
    if (fitted != m_visibleMapRect)
        showVisibleMapRect(fitted);
    reportRegionDidChangeAfterMove();
}

Point MapView::pointForMapPoint(MapPoint point) const
{
    // The distance from the rectangle's origin times the scale, added to the origin of the bounds.
    // At a scale of 0.5, a place 100 map points right of the visible edge lies 50 points into the
    // view.
    MapRect rect = visibleMapRect();
    MapZoomScale scale = currentZoomScale();
    Rect bounds = this->bounds();
    return { bounds.x() + (point.x - rect.origin.x) * scale, bounds.y() + (point.y - rect.origin.y) * scale };
}

Point MapView::convertCoordinateToPointToView(LocationCoordinate2D coordinate, const View* view) const
{
    return convertPointToView(pointForMapPoint(mapPointForCoordinate(coordinate)), view);
}

LocationCoordinate2D MapView::convertPointToCoordinateFromView(Point point, const View* view) const
{
    Point inBounds = convertPointFromView(point, view);
    MapRect rect = visibleMapRect();
    MapZoomScale scale = currentZoomScale();
    // Without a scale there is nothing to divide by, so any point answers with the centre of the
    // map.
    if (scale <= 0)
        return coordinateForMapPoint(rect.midPoint());
    Rect bounds = this->bounds();
    return coordinateForMapPoint(
        { rect.origin.x + (inBounds.x - bounds.x()) / scale, rect.origin.y + (inBounds.y - bounds.y()) / scale });
}

// The user's position ---------------------------------------------------------------------------

void MapView::setShowsUserLocation(bool shows)
{
    // Without this check, switching on twice would start a second location manager while the first
    // had not been stopped.
    if (shows == m_showsUserLocation)
        return;
    m_showsUserLocation = shows;
    if (shows) {
        m_locationForwarder = std::make_shared<LocationForwarder>(weakMapView(*this));
        m_locationManager = LocationManager::create();
        m_locationManager->setDelegate(m_locationForwarder);
        m_locationManager->startUpdatingLocation();
        // The annotation is not added yet. It has no position before the first fix, so
        // userLocationChanged adds it then.
        m_userLocation->setUpdating(true);
        return;
    }
    if (m_locationManager)
        m_locationManager->stopUpdatingLocation();
    m_locationManager = nullptr;
    m_locationForwarder = nullptr;
    m_userLocation->setUpdating(false);
    removeAnnotation(m_userLocation);
}

void MapView::userLocationChanged(const Location& location)
{
    // A fix that comes in after switching off must not put the dot back on the map.
    if (!m_showsUserLocation)
        return;
    m_userLocation->setLocation(location);
    // The first fix adds the annotation and with it the view; later ones only move what is there.
    if (std::find(m_annotations.begin(), m_annotations.end(), m_userLocation) == m_annotations.end())
        addAnnotation(m_userLocation);
    else
        placeAnnotationViews();
}

bool MapView::isUserLocationVisible() const
{
    // The last fix stays stored after switching off, so the switch has to be checked as well as
    // the location.
    return m_showsUserLocation && m_userLocation->location()
        && visibleMapRect().contains(mapPointForCoordinate(m_userLocation->coordinate()));
}

// Overlays ------------------------------------------------------------------------------------

void MapView::addOverlay(const std::shared_ptr<MapOverlay>& overlay)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    // An overlay added again is ignored. Views are kept by the overlay's address, so a second
    // entry would share the first one's view and draw it twice.
    if (!overlay || std::find(m_overlays.begin(), m_overlays.end(), overlay) != m_overlays.end())
        return;
    m_overlays.push_back(overlay);
    // Stays null without a delegate or when the delegate offers no view. The overlay is then
    // listed, but drawing passes it over.
    std::shared_ptr<MapOverlayView> view;
    if (auto delegate = this->delegate()) {
        noteDelegateCall("mapView:viewForOverlay:");
        view = delegate->mapViewViewForOverlay(*this, overlay);
    }
    if (view) {
        // From here on the view's redraw requests reach this map. The pointer is weak, so the
        // overlay view does not keep the map alive.
        view->setMapView(weakMapView(*this));
        m_overlayViews[overlay.get()] = view;
    }
    setNeedsDisplay();
    scheduleDrawingPass();
}

void MapView::removeOverlay(const std::shared_ptr<MapOverlay>& overlay)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    auto found = std::find(m_overlays.begin(), m_overlays.end(), overlay);
    if (found == m_overlays.end())
        return;
    m_overlays.erase(found);
    auto view = m_overlayViews.find(overlay.get());
    if (view != m_overlayViews.end()) {
        // The link is cut before the marks are dropped, so that requests made from now on find no
        // map. The marks need m_passLock because overlay views may add them from other threads.
        view->second->setMapView({});
        {
            std::lock_guard lock(m_passLock);
            m_markedRects.erase(view->second.get());
        }
        m_overlayViews.erase(view);
    }
    setNeedsDisplay();
}

void MapView::removeOverlays(const std::vector<std::shared_ptr<MapOverlay>>& overlays)
{
    for (auto overlay : overlays)
        removeOverlay(overlay);
}

// Works on a copy, as removeOverlay erases from m_overlays while the loop is walking its argument.
void MapView::removeAllOverlays() { removeOverlays(std::vector(m_overlays)); }

std::shared_ptr<MapOverlayView> MapView::viewForOverlay(const std::shared_ptr<MapOverlay>& overlay) const
{
    auto found = m_overlayViews.find(overlay.get());
    return found == m_overlayViews.end() ? nullptr : found->second;
}

// Annotations ---------------------------------------------------------------------------------

void MapView::addAnnotation(const std::shared_ptr<MapAnnotation>& annotation)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    if (!annotation || std::find(m_annotations.begin(), m_annotations.end(), annotation) != m_annotations.end())
        return;
    // The list has to hold the annotation before placeAnnotationViews runs, since that walks the
    // list to find what to position.
    m_annotations.push_back(annotation);
    installAnnotationView(annotation);
    placeAnnotationViews();
}

void MapView::addAnnotations(const std::vector<std::shared_ptr<MapAnnotation>>& annotations)
{
    for (auto& annotation : annotations)
        addAnnotation(annotation);
}

void MapView::installAnnotationView(const std::shared_ptr<MapAnnotation>& annotation)
{
    // The view comes from the delegate, or is a standard pin when there is none. For the user's
    // own position the delegate is asked too, but its answer is replaced.
    std::shared_ptr<MapAnnotationView> view;
    if (auto delegate = this->delegate()) {
        noteDelegateCall("mapView:viewForAnnotation:");
        view = delegate->mapViewViewForAnnotation(*this, annotation);
    }
    // The device's own position is always the blue dot.
    if (annotation == m_userLocation)
        view = std::make_shared<MapUserLocationView>(annotation);
    if (!view) {
        auto pin = std::make_shared<MapPinAnnotationView>(annotation, std::string());
        pin->setCanShowCallout(true);
        view = pin;
    }
    // Set here whatever the delegate did: a view taken from the reuse pool had its annotation
    // cleared when it went in.
    view->setAnnotation(annotation);
    view->setSelected(false);
    // The recognizer stays on a view through reuse. Without the flag, each round through the pool
    // would add another one, and a single tap would run the action several times.
    if (!view->m_hasMapTapRecognizer) {
        auto tap = std::make_shared<TapGestureRecognizer>();
        tap->addTargetAction(weak_from_this(), kAnnotationTappedAction);
        view->addGestureRecognizer(tap);
        view->m_hasMapTapRecognizer = true;
    }
    m_annotationViews[annotation.get()] = view;
    // A view added while a callout is open goes beneath it, so the callout is not covered.
    if (m_calloutView)
        insertSubviewBelowSubview(view, m_calloutView);
    else
        addSubview(view);
}

void MapView::removeAnnotation(const std::shared_ptr<MapAnnotation>& annotation)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    auto found = std::find(m_annotations.begin(), m_annotations.end(), annotation);
    if (found == m_annotations.end())
        return;
    // Deselecting comes first, while the view can still be found by its annotation and marked as
    // unselected.
    if (m_selectedAnnotation == annotation)
        deselectAnnotationAnimated(annotation, false);
    m_annotations.erase(found);
    auto view = m_annotationViews.find(annotation.get());
    if (view == m_annotationViews.end())
        return;
    // This copy keeps the view alive after its entry in the map is erased.
    auto annotationView = view->second;
    m_annotationViews.erase(view);
    annotationView->removeFromSuperview();
    // Only views with an identifier go back to the pool, so the standard pins and the user's dot
    // do not. Clearing the annotation keeps the pool from holding on to it.
    if (!annotationView->reuseIdentifier().empty()) {
        annotationView->setAnnotation(nullptr);
        m_reusableViews[annotationView->reuseIdentifier()].push_back(annotationView);
    }
}

void MapView::removeAnnotations(const std::vector<std::shared_ptr<MapAnnotation>>& annotations)
{
    for (auto annotation : annotations)
        removeAnnotation(annotation);
}

void MapView::removeAllAnnotations() { removeAnnotations(std::vector(m_annotations)); }

std::vector<std::shared_ptr<MapAnnotation>> MapView::annotationsInMapRect(const MapRect& rect) const
{
    std::vector<std::shared_ptr<MapAnnotation>> inside;
    for (auto& annotation : m_annotations) {
        if (rect.contains(mapPointForCoordinate(annotation->coordinate())))
            inside.push_back(annotation);
    }
    return inside;
}

std::shared_ptr<MapAnnotationView> MapView::viewForAnnotation(const std::shared_ptr<MapAnnotation>& annotation) const
{
    auto found = m_annotationViews.find(annotation.get());
    return found == m_annotationViews.end() ? nullptr : found->second;
}

std::shared_ptr<MapAnnotationView> MapView::dequeueReusableAnnotationViewWithIdentifier(const std::string& identifier)
{
    auto found = m_reusableViews.find(identifier);
    // An identifier whose views have all been handed out keeps an empty list, so finding the entry
    // is not enough.
    if (found == m_reusableViews.end() || found->second.empty())
        return nullptr;
    // The view pooled last is taken first and leaves the pool before it is prepared, so it cannot
    // be handed out twice.
    auto view = found->second.back();
    found->second.pop_back();
    view->prepareForReuse();
    return view;
}

void MapView::selectAnnotationAnimated(const std::shared_ptr<MapAnnotation>& annotation, bool)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    if (!annotation || std::find(m_annotations.begin(), m_annotations.end(), annotation) == m_annotations.end())
        return;
    // At most one annotation is selected. Selecting the same one again skips this step, but its
    // callout is rebuilt below with the current texts.
    if (m_selectedAnnotation && m_selectedAnnotation != annotation)
        deselectAnnotationAnimated(m_selectedAnnotation, false);
    m_selectedAnnotation = annotation;
    if (auto view = viewForAnnotation(annotation))
        view->setSelected(true);
    showCalloutFor(annotation);
}

void MapView::deselectAnnotationAnimated(const std::shared_ptr<MapAnnotation>& annotation, bool)
{
    if (!annotation || annotation != m_selectedAnnotation)
        return;
    // `annotation` may refer to m_selectedAnnotation itself, as it does when
    // selectAnnotationAnimated calls this. It must therefore not be read after the reset below.
    if (auto view = viewForAnnotation(annotation))
        view->setSelected(false);
    m_selectedAnnotation = nullptr;
    if (m_calloutView) {
        m_calloutView->removeFromSuperview();
        m_calloutView = nullptr;
    }
}

std::vector<std::shared_ptr<MapAnnotation>> MapView::selectedAnnotations() const
{
    if (!m_selectedAnnotation)
        return {};
    return { m_selectedAnnotation };
}

void MapView::showCalloutFor(const std::shared_ptr<MapAnnotation>& annotation)
{
    if (m_calloutView) {
        m_calloutView->removeFromSuperview();
        m_calloutView = nullptr;
    }
    // An annotation can be selected without a callout: when its view is hidden or does not allow
    // one, or when the title is empty. A subtitle alone does not open the box.
    auto view = viewForAnnotation(annotation);
    if (!view || !view->canShowCallout() || view->isHidden() || annotation->title().empty())
        return;
    m_calloutView = std::make_shared<MapCalloutView>(annotation->title(), annotation->subtitle());
    addSubview(m_calloutView);
    placeCalloutView();
}

void MapView::placeAnnotationViews()
{
    for (auto& annotation : m_annotations) {
        auto view = viewForAnnotation(annotation);
        if (!view)
            continue;
        // A pin on the point (100, 100) has the offset (0, -20), so its centre goes to (100, 80)
        // and its bottom edge to 100. The callout follows after the loop because it hangs on the
        // view's new frame.
        Point point = pointForMapPoint(mapPointForCoordinate(annotation->coordinate()));
        Point offset = view->centerOffset();
        view->setCenter({ point.x + offset.x, point.y + offset.y });
    }
    placeCalloutView();
}

void MapView::placeCalloutView()
{
    if (!m_calloutView || !m_selectedAnnotation)
        return;
    auto view = viewForAnnotation(m_selectedAnnotation);
    if (!view)
        return;
    Rect anchor = view->frame();
    Size size = m_calloutView->bounds().size;
    // The tip sits at the top middle of the marker, and the callout's bottom middle goes there.
    // For a pin whose frame begins at (91, 60) and is 18 wide, the tip is (100, 60); a callout of
    // 120 by 38 then starts at (40, 22).
    Point tip { anchor.midX() + view->calloutOffset().x, anchor.minY() + view->calloutOffset().y };
    m_calloutView->setFrame(Rect(tip.x - size.width / 2, tip.y - size.height, size.width, size.height));
}

void MapView::layoutSubviews()
{
    adjustToBoundsIfNeeded();
    placeAnnotationViews();
}

// Drawing -------------------------------------------------------------------------------------

int MapView::zoomLevelForZoomScale(MapZoomScale scale)
{
    if (!(scale > 0))
        return 0;
    // The scale's logarithm in single precision, as the tile grid of the map cache counts it.
    double level = std::trunc(std::log2(kMapWorldSize / kSquareSize))
        + std::floor(static_cast<double>(std::log2(static_cast<float>(scale))) + 0.5);
    // Adding 0.5 before rounding down picks the nearest level. A scale of 0.75 has the logarithm
    // -0.42 and stays on the level of scale 1, while 0.7 has -0.51 and drops one. The result is
    // kept from 0 to 28.
    return level > 0 ? static_cast<int>(std::min(level, 28.0)) : 0;
}

std::vector<MapRect> MapView::visibleSquares() const
{
    MapZoomScale scale = currentZoomScale();
    if (scale <= 0)
        return {};
    // Each level doubles the squares along a side: level 2 cuts the world into 4 by 4, each a
    // quarter of the world wide.
    double count = std::exp2(zoomLevelForZoomScale(scale));
    double side = kMapWorldSize / count;
    MapRect rect = visibleMapRect();
    // A far edge exactly on the grid does not reach into the next square.
    constexpr double kSlack = 1e-9;
    double firstColumn = std::clamp(std::floor(rect.minX() / side), 0.0, count - 1);
    // If the rectangle ends exactly at 2 sides, rounding up gives 2 and the last column is 1, the
    // one that ends there. The lower limit keeps at least one column even for a very thin
    // rectangle.
    double lastColumn = std::clamp(std::ceil(rect.maxX() / side - kSlack) - 1, firstColumn, count - 1);
    double firstRow = std::clamp(std::floor(rect.minY() / side), 0.0, count - 1);
    double lastRow = std::clamp(std::ceil(rect.maxY() / side - kSlack) - 1, firstRow, count - 1);
    std::vector<MapRect> squares;
    for (double row = firstRow; row <= lastRow; ++row) {
        for (double column = firstColumn; column <= lastColumn; ++column)
            squares.push_back(mapRectMake(column * side, row * side, side, side));
    }
    return squares;
}

void MapView::scheduleDrawingPass()
{
    std::lock_guard lock(m_passLock);
    // A full pass draws the visible squares of every overlay that has a view, whether or not they
    // were marked.
    m_needsFullPass = true;
    schedulePassLocked();
}

void MapView::schedulePassLocked()
{
    // The caller holds m_passLock. One block on the main queue serves all the marks made until it
    // runs.
    if (m_passScheduled)
        return;
    m_passScheduled = true;
    // The token is held in a member so that the wait covers the time until the pass has run, not
    // just this call.
    m_pendingPass = PendingContent::begin(weakMapView(*this), "a drawing pass of the map");
    auto weakSelf = weakMapView(*this);
    DispatchQueue::main()->async([weakSelf] {
        if (auto self = weakSelf.lock())
            self->drawPendingSquares();
    });
}

void MapView::markNeedsDisplay(const MapOverlayView* view, const MapRect& rect, std::optional<MapZoomScale> scale)
{
    std::lock_guard lock(m_passLock);
    // A scale of 0 stands for a mark at any zoom level, and drawPendingSquares reads it that way.
    // The view's address serves only as a key.
    m_markedRects[view].push_back({ rect, scale.value_or(0) });
    schedulePassLocked();
}

void MapView::drawSquare(MapOverlayView& view, const MapRect& square, MapZoomScale scale, BitmapContext& context) const
{
    auto overlay = view.overlay();
    MapRect bounding = overlay ? overlay->boundingMapRect() : MapRect {};
    context.saveGState();
    // The clip is set before scaling and is thus in screen points, while the shift after scaling
    // is in map points. At a scale of 0.5, with the square 96 map points right of the overlay's
    // origin, drawing x 96 lands at 0 and 116 at 10.
    context.clipToRect(Rect(0, 0, square.size.width * scale, square.size.height * scale));
    context.scaleCTM(scale, scale);
    context.translateCTM(-(square.origin.x - bounding.origin.x), -(square.origin.y - bounding.origin.y));
    view.drawMapRectZoomScaleInContext(square, scale, context);
    context.restoreGState();
}

void MapView::drawPendingSquares()
{
    PLATFORM_ASSERT_MAIN_THREAD();
    bool isFull = false;
    std::map<const MapOverlayView*, std::vector<MarkedRect>> marked;
    // Ends once this pass has drawn, outside the lock.
    PendingContent::Token pass;
    {
        std::lock_guard lock(m_passLock);
        // The state is taken over and reset under the lock in one go. A mark made while this pass
        // is drawing finds no pass scheduled and queues the next one.
        isFull = m_needsFullPass;
        marked.swap(m_markedRects);
        m_needsFullPass = false;
        m_passScheduled = false;
        pass = std::move(m_pendingPass);
    }
    if (!isFull && marked.empty())
        return;
    MapZoomScale scale = currentZoomScale();
    if (scale <= 0)
        return;
    int level = zoomLevelForZoomScale(scale);
    auto squares = visibleSquares();

    // `pass` is an index because the vector of passes may move its elements as it grows. A job is
    // worked on by one thread, which alone writes its image and flag, so these need no lock.
    struct Job {
        size_t pass;
        MapRect square;
        std::shared_ptr<MapOverlayView> view;
        bool isDrawn { false };
        std::shared_ptr<Image> image;
    };
    std::vector<DrawingPass> passes;
    std::vector<Job> jobs;
    for (auto& overlay : m_overlays) {
        auto view = viewForOverlay(overlay);
        if (!view)
            continue;
        // Creates an empty list when the view has no marks; in a full pass that makes no
        // difference.
        auto& rects = marked[view.get()];
        std::vector<MapRect> wanted;
        for (auto& square : squares) {
            if (!overlay->intersectsMapRect(square))
                continue;
            bool isMarked = isFull;
            // A mark made for another zoom level than the one shown has nothing to redraw.
            for (size_t i = 0; !isMarked && i < rects.size(); ++i) {
                bool sameLevel = rects[i].zoomScale <= 0 || zoomLevelForZoomScale(rects[i].zoomScale) == level;
                isMarked = sameLevel && rects[i].mapRect.intersects(square);
            }
            if (isMarked)
                wanted.push_back(square);
        }
        // A full pass keeps an entry even for an overlay with no square in sight, while a partial
        // one lists only overlays with something to redraw.
        if (wanted.empty() && !isFull)
            continue;
        passes.push_back({ overlay, level, scale, {}, {} });
        for (auto& square : wanted)
            jobs.push_back({ passes.size() - 1, square, view, false, nullptr });
    }
    if (passes.empty())
        return;

    // May run on several threads at once, so it writes only to its own job. A square the view
    // declines stays undrawn and is left out of the result.
    auto drawJob = [this, scale](Job& job) {
        if (!job.view->canDrawMapRectZoomScale(job.square, scale))
            return;
        BitmapContext context({ job.square.size.width * scale, job.square.size.height * scale });
        drawSquare(*job.view, job.square, scale, context);
        job.image = context.makeImage();
        job.isDrawn = true;
    };
    // No more threads than squares are started. With one or none, the squares are drawn right here
    // and an exception leaves directly.
    size_t threadCount = std::min<size_t>(m_drawingThreadCount, jobs.size());
    if (threadCount <= 1) {
        for (auto& job : jobs)
            drawJob(job);
    } else {
        // The drawing threads take squares in turn; an exception is kept and raised here once all
        // of them have stopped.
        std::atomic<size_t> next { 0 };
        std::mutex failureLock;
        std::exception_ptr failure;
        std::vector<std::thread> threads;
        for (size_t i = 0; i < threadCount; ++i) {
            threads.emplace_back([&] {
                // The atomic counter gives each index to one thread. A thread that draws an index
                // past the end stops.
                for (size_t index = next++; index < jobs.size(); index = next++) {
                    try {
                        drawJob(jobs[index]);
                    } catch (...) {
                        // Only the first exception is kept. The thread goes on with the remaining
                        // squares after it.
                        std::lock_guard lock(failureLock);
                        if (!failure)
                            failure = std::current_exception();
                    }
                }
            });
        }
        // The threads use locals of this function by reference, so all must have ended before it
        // returns or throws.
        for (auto& thread : threads)
            thread.join();
        // Leaving here keeps the former m_lastDrawingPass and does not count the pass.
        if (failure)
            std::rethrow_exception(failure);
    }
    // Collected in the order of the jobs, so the result does not depend on which thread finished
    // first.
    for (auto& job : jobs) {
        if (!job.isDrawn)
            continue;
        passes[job.pass].squares.push_back(job.square);
        passes[job.pass].images.push_back(job.image);
    }
    m_lastDrawingPass = std::move(passes);
    ++m_drawingPassCount;
    setNeedsDisplay();
}

static Color baseMapColor(MapType type)
{
    switch (type) {
    case MapType::Satellite:
    case MapType::Hybrid:
        return Color(0.13, 0.24, 0.30);
    case MapType::Standard:
        break;
    }
    return Color(0.93, 0.91, 0.86);
}

static Color graticuleColor(MapType type)
{
    switch (type) {
    case MapType::Satellite:
        return Color(0.30, 0.42, 0.48);
    case MapType::Hybrid:
        return Color(0.85, 0.78, 0.35);
    case MapType::Standard:
        break;
    }
    return Color(0.76, 0.74, 0.70);
}

void MapView::drawBaseMap(BitmapContext& context) const
{
    Rect bounds = this->bounds();
    context.setFillColor(baseMapColor(m_mapType));
    context.fillRect(bounds);
    // Without a scale, lines cannot be placed and the plain background is all there is.
    if (currentZoomScale() <= 0)
        return;
    context.setStrokeColor(graticuleColor(m_mapType));
    context.setLineWidth(1);
    context.beginPath();
    for (int longitude = -180; longitude <= 180; longitude += 10) {
        double x = pointForMapPoint(mapPointForCoordinate({ 0, static_cast<double>(longitude) })).x;
        if (x >= bounds.minX() && x <= bounds.maxX()) {
            context.moveToPoint({ x, bounds.minY() });
            context.addLineToPoint({ x, bounds.maxY() });
        }
    }
    // The lines stop at 80 degrees because the next step, 90, lies beyond the 85.05 degrees where
    // the world ends.
    for (int latitude = -80; latitude <= 80; latitude += 10) {
        double y = pointForMapPoint(mapPointForCoordinate({ static_cast<double>(latitude), 0 })).y;
        if (y >= bounds.minY() && y <= bounds.maxY()) {
            context.moveToPoint({ bounds.minX(), y });
            context.addLineToPoint({ bounds.maxX(), y });
        }
    }
    context.strokePath();
}

void MapView::drawRect(BitmapContext& context, const Rect&)
{
    adjustToBoundsIfNeeded();
    drawBaseMap(context);
    MapZoomScale scale = currentZoomScale();
    if (scale <= 0)
        return;
    auto squares = visibleSquares();
    for (auto& overlay : m_overlays) {
        auto view = viewForOverlay(overlay);
        if (!view)
            continue;
        for (auto& square : squares) {
            // The view is asked again here, since this draws the squares directly into the view's
            // context.
            if (!overlay->intersectsMapRect(square) || !view->canDrawMapRectZoomScale(square, scale))
                continue;
            // Squares meet on whole device pixels: two squares each covering part of the pixel on
            // their common edge would let the map show through there, a lighter seam between them.
            auto toDevice = context.currentTransform();
            auto toUser = toDevice.inverted();
            auto snapped = [&](MapPoint mapPoint) {
                Point device = toDevice.apply(pointForMapPoint(mapPoint));
                return toUser.apply({ std::round(device.x), std::round(device.y) });
            };
            // Neighbouring squares compute their common edge from the same map coordinate and so
            // round it to the same pixel: an edge at 100.4 becomes 100 for both.
            Point origin = snapped(square.origin);
            Point end = snapped({ square.origin.x + square.size.width, square.origin.y + square.size.height });
            context.saveGState();
            context.translateCTM(origin.x, origin.y);
            // Stretches the square to its rounded size. One that is 256 points wide and snapped to
            // 257 is drawn about 0.4 percent wider, too little to notice but enough to close the
            // seam.
            context.scaleCTM(
                (end.x - origin.x) / (square.size.width * scale), (end.y - origin.y) / (square.size.height * scale));
            drawSquare(*view, square, scale, context);
            context.restoreGState();
        }
    }
}

bool MapView::setLayoutProperty(const std::string& key, const Value& value, const LayoutCoder& coder)
{
    // The number is limited before the cast, so a 7 in the layout becomes 2 and not a value
    // outside the range. Keys not handled here go on to View.
    if (key == "mapType")
        setMapType(static_cast<MapType>(std::clamp<int64_t>(coder.integerValue(value), 0, 2)));
    else if (key == "showsUserLocation")
        setShowsUserLocation(coder.boolValue(value));
    else
        return View::setLayoutProperty(key, value, coder);
    return true;
}

namespace MapViewZoomLevel {

    void setCenterCoordinateZoomLevelAnimated(
        MapView& mapView, LocationCoordinate2D coordinate, double zoomLevel, bool animated)
    {
        Size size = mapView.bounds().size;
        // At level 20 one screen point covers one map point, and each level below doubles that. At
        // level 18 it covers 4, so a view 320 wide asks for 1280 map points around the coordinate.
        double mapPointsPerPoint = std::exp2(20 - zoomLevel);
        MapPoint middle = mapPointForCoordinate(coordinate);
        MapSize mapSize { size.width * mapPointsPerPoint, size.height * mapPointsPerPoint };
        mapView.setVisibleMapRect(
            { { middle.x - mapSize.width / 2, middle.y - mapSize.height / 2 }, mapSize }, animated);
    }

} // namespace MapViewZoomLevel

} // namespace platform
