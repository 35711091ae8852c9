/*
 * Ties a map view to the current place, the tile configuration and the radar loop. A new place or
 * configuration ends in updateMapLayerWithName, which looks the layer up and hands it to
 * setMapLayer; that replaces the static overlay and sends the host the time of its series.
 * startAnimations takes the overlays off before the loop plays, and stopAnimations puts a fresh
 * one back. A map view has to be set before mapDidLoad, which makes the loop's renderer and
 * becomes the map's delegate only when there is one. mapDidUnload undoes that work.
 */
#include "app/maps/NRVMapViewController.h"

#include "app/beacons/NRVBeaconService.h"
#include "app/cache/ApplicationCache.h"
#include "app/cache/ApplicationCacheFactory.h"
#include "app/data/NRVCurrentConditions.h"
#include "app/data/NRVLocation.h"
#include "app/data/NRVPOIList.h"
#include "app/data/NRVPointOfInterest.h"
#include "app/maps/NRVAnimationManager.h"
#include "app/maps/NRVAnimationRendererImageView.h"
#include "app/maps/NRVAnnotation.h"
#include "app/maps/NRVMapCache.h"
#include "app/maps/NRVMapLayer.h"
#include "app/maps/NRVMapSeries.h"
#include "app/maps/NRVMapTileConfig.h"
#include "app/maps/NRVMapViewControllerDelegate.h"
#include "app/maps/NRVTileOverlay.h"
#include "app/maps/NRVTileOverlayView.h"
#include "app/maps/NRVWeakListeners.h"
#include "app/screens/MKMapViewNRV.h"
#include "app/services/NRVFormattingService.h"
#include "platform/base/Format.h"
#include "platform/graphics/Image.h"
#include "platform/map/MapAnnotationView.h"
#include "platform/map/MapUserLocation.h"
#include "platform/map/MapView.h"
#include "platform/runloop/ApplicationNotifications.h"
#include "platform/runloop/DispatchQueue.h"
#include "platform/runloop/NotificationCenter.h"

namespace {

const char* const kUSCountryCode = "US";
// Also the layer asked for when a place or a configuration arrives before a layer with a type has
// been chosen.
const char* const kRadarLayer = "radar";
const char* const kEuropeanRadarLayer = "eurorad";

// The static overlay spans the whole world, so panning or zooming needs no new one.
NRVMapRect worldMapRect() { return NRVMapRectMake(0, 0, kNRVMapWorldSize, kNRVMapWorldSize); }

} // namespace

// The weak references are made here and not in the constructor, because they need a shared pointer
// that already owns the object. A controller built without this function has no listeners, so
// mapDidLoad registers it nowhere.
std::shared_ptr<NRVMapViewController> NRVMapViewController::create()
{
    auto controller = std::make_shared<NRVMapViewController>();
    controller->m_animationManager->setDelegate(controller->weakAs<NRVMapViewController>());
    auto weakController = controller->weakAs<NRVMapViewController>();
    controller->m_locationListener = std::make_shared<NRVWeakLocationListener<NRVMapViewController>>(weakController);
    controller->m_configurationListener
        = std::make_shared<NRVWeakMapConfigurationListener<NRVMapViewController>>(weakController);
    return controller;
}

NRVMapViewController::NRVMapViewController()
    : m_animationManager(NRVAnimationManager::create())
{
}

// Covers a host that lets go without calling mapDidUnload; after an unload stopListening does
// nothing more. The manager is stopped directly, since stopAnimations would also put a new overlay
// on the map and report a time to the host.
NRVMapViewController::~NRVMapViewController()
{
    stopListening();
    m_animationManager->setAnimating(false);
    m_animationManager->setRenderer({});
}

// Runs the change between the two notices, so an observer that reads the property sees the old
// value at the first and the new one at the second. Callers test for an unchanged value themselves
// where they want no notice.
void NRVMapViewController::changeProperty(const char* key, const std::function<void()>& change)
{
    m_propertyObservers.notify(key, true);
    change();
    m_propertyObservers.notify(key, false);
}

// Life cycle.

void NRVMapViewController::mapDidLoad()
{
    // Does nothing when the alpha still has its initial value, which is the same default; an alpha
    // the host set before loading is put back to 0.75.
    setOverlayAlpha(kDefaultOverlayAlpha);
    m_poiType = 0;
    if (m_locationListener && m_configurationListener) {
        m_isListening = true;
        NRVMapCache::sharedInstance()->startListeningForMapConfigWithDelegate(m_configurationListener);
        ApplicationCacheFactory::sharedInstance()->cache()->startListeningForCurrentLocationWithDelegate(
            m_locationListener);
    }
    if (m_mapView) {
        // Takes the map's frame as it is now; later changes of size come through
        // resizeAnimationRenderer.
        m_animationRenderer = NRVAnimationRendererImageView::create(m_mapView->frame());
        m_animationManager->setRenderer(m_animationRenderer);
        if (m_mapContainerView)
            m_mapContainerView->addSubview(m_animationRenderer);
        m_mapView->setDelegate(weakAs<NRVMapViewController>());
    }
}

// Makes the pin anew, so that its title shows the conditions the place has now. Without a place
// the pin stands at the default coordinate with an empty title.
void NRVMapViewController::mapWillAppear()
{
    platform::LocationCoordinate2D coordinate;
    if (m_currentLocation)
        coordinate = { m_currentLocation->coordinate().latitude, m_currentLocation->coordinate().longitude };
    addAnnotationAtCoordinateWithTitle(coordinate, annotationTitleForCurrentLocation());
}

// The check matters because stopAnimations reports a time to the host even when nothing was
// playing.
void NRVMapViewController::mapWillDisappear()
{
    if (isAnimating())
        stopAnimations();
}

// The caches and the map are cut off first. The renderer goes last, because stopAnimations still
// hides it.
void NRVMapViewController::mapDidUnload()
{
    stopListening();
    if (m_mapView)
        m_mapView->setDelegate({});
    if (isAnimating())
        stopAnimations();
    // The frames leave the host's map area with the controller, so a host that goes on living (the
    // weather page's map tile) shows only its current controller's drawing.
    if (m_animationRenderer)
        m_animationRenderer->removeFromSuperview();
    m_animationRenderer = nullptr;
    m_animationManager->setRenderer({});
}

// Reached from both mapDidUnload and the destructor; the flag lets the two registrations be
// withdrawn once for each time they were made.
void NRVMapViewController::stopListening()
{
    if (!m_isListening)
        return;
    m_isListening = false;
    ApplicationCacheFactory::sharedInstance()->cache()->stopListeningForCurrentLocationWithDelegate(m_locationListener);
    NRVMapCache::sharedInstance()->stopListeningForMapConfigWithDelegate(m_configurationListener);
}

// Layers and overlays.

void NRVMapViewController::updateMapLayerWithName(const std::string& name)
{
    std::string layerName = name;
    if (m_currentLocation) {
        // A place without a country code compares unequal to "US" and so counts as outside it:
        // "radar" becomes "eurorad" there. Without any place the name is used as requested.
        bool isUS = m_currentLocation->countryCode() == std::optional<std::string>(kUSCountryCode);
        if (layerName == kRadarLayer && !isUS)
            layerName = kEuropeanRadarLayer;
        else if (layerName == kEuropeanRadarLayer && isUS)
            layerName = kRadarLayer;
    }
    // Without a configuration, or for a name it lacks, the layer is null; setMapLayer still runs,
    // so the former layer does not stay on the map.
    setMapLayer(m_mapConfig ? m_mapConfig->tileSeriesForLayer(layerName) : nullptr);
}

// Has no shortcut for an unchanged layer: a layer of the same name from a newer configuration has
// newer frames, and this is how they reach the map.
void NRVMapViewController::setMapLayer(std::shared_ptr<NRVMapLayer> layer)
{
    changeProperty(kMapLayerKey, [&] {
        // Taken inside the change, so this function does not hold it while observers are told. The
        // mutex is recursive because a map that asks for a view during addOverlay comes back
        // through mapViewViewForOverlay, which locks again.
        std::lock_guard lock(m_lock);
        // currentOverlay is null without a map view, which is why takeOverlayOffTheMap may use
        // m_mapView unchecked.
        if (auto overlay = currentOverlay())
            takeOverlayOffTheMap(overlay);
        m_mapLayer = std::move(layer);
        // Cleared before the lookup, so that a null layer or one without a type does not keep the
        // former layer's frame.
        m_mapSeries = nullptr;
        if (m_mapLayer && m_mapConfig && m_mapLayer->layerType())
            m_mapSeries = m_mapConfig->latestSeriesForLayer(*m_mapLayer->layerType());
        // Comes after the series is set, because the overlay is built from it. A null series still
        // gives an overlay, and the host is then told that there is no time.
        addWorldOverlay();
        reportMapSeriesTime();
    });
}

// The alpha is handed over when the overlay is made, so a later change of alpha needs a new
// overlay. The configuration must exist, but the series may be null.
std::shared_ptr<NRVTileOverlay> NRVMapViewController::overlayForMapRectAndMapSeries(
    const NRVMapRect& rect, const std::shared_ptr<NRVMapSeries>& series)
{
    if (!m_mapConfig)
        return nullptr;
    return NRVTileOverlay::createWithMapRectAndSeriesAlpha(rect, series, m_overlayAlpha);
}

void NRVMapViewController::addWorldOverlay()
{
    if (!m_mapView)
        return;
    if (auto overlay = overlayForMapRectAndMapSeries(worldMapRect(), m_mapSeries))
        m_mapView->addOverlay(overlay);
}

// Needs a map view; the callers check for one. Overlays of another type are just removed, as they
// have no tile requests to withdraw.
void NRVMapViewController::takeOverlayOffTheMap(const std::shared_ptr<platform::MapOverlay>& overlay)
{
    if (auto tiles = std::dynamic_pointer_cast<NRVTileOverlay>(overlay)) {
        NRVMapCache::sharedInstance()->stopListeningForTileDataWithDelegate(tiles);
        tiles->tileRequestsCancelled();
    }
    m_mapView->removeOverlay(overlay);
}

void NRVMapViewController::takeOverlaysOffTheMap()
{
    // Walks a copy, because each step removes an overlay from the map's own list.
    for (auto& overlay : std::vector(m_mapView->overlays()))
        takeOverlayOffTheMap(overlay);
}

std::shared_ptr<platform::MapOverlay> NRVMapViewController::currentOverlay() const
{
    return m_mapView ? m_mapView->firstOverlay() : nullptr;
}

// The time is written in the place's time zone, when there is one. Without a series the host gets
// an empty value and so learns that no frame is shown.
void NRVMapViewController::reportMapSeriesTime()
{
    std::optional<std::string> time;
    if (m_mapSeries)
        time = m_mapSeries->displayDateWithTimeZone(m_currentLocation ? m_currentLocation->timeZone() : std::nullopt);
    if (auto delegate = this->delegate())
        delegate->updateTimeStamp(time);
}

// The renderer takes the new alpha while it plays, but a static overlay has to be made again.
void NRVMapViewController::setOverlayAlpha(float alpha)
{
    if (alpha == m_overlayAlpha)
        return;
    changeProperty(kOverlayAlphaKey, [&] { m_overlayAlpha = alpha; });
    if (m_animationRenderer)
        m_animationRenderer->setOverlayAlpha(alpha);
    // startAnimations has emptied this list, so a change during the loop reaches the renderer
    // without putting a static overlay back.
    if (m_mapView && !m_mapView->overlays().empty()) {
        takeOverlaysOffTheMap();
        addWorldOverlay();
    }
}

void NRVMapViewController::setAnimationSpeed(float speed)
{
    // The speed starts at 0, so a first call with 0 returns without reaching the manager.
    if (speed == m_animationSpeed)
        return;
    changeProperty(kAnimationRateKey, [&] {
        m_animationSpeed = speed;
        m_animationManager->setAnimationSpeed(speed);
    });
}

// The loop.

bool NRVMapViewController::isAnimating() const { return m_animationManager && m_animationManager->isAnimating(); }

// Does nothing when the loop already plays, so a second call makes no second observation.
void NRVMapViewController::startAnimations()
{
    std::lock_guard lock(m_lock);
    if (isAnimating())
        return;
    std::weak_ptr<NRVMapViewController> weakThis = weakAs<NRVMapViewController>();
    // The block holds the controller weakly, so waiting for the notice does not keep it alive. The
    // token is kept until stopAnimations drops it.
    m_resignActiveObservation = platform::NotificationCenter::defaultCenter()->addObserverForName(
        platform::UIApplicationWillResignActiveNotification, nullptr, [weakThis](const platform::Notification&) {
            if (auto self = weakThis.lock())
                self->stopAnimations();
        });
    if (m_mapView)
        takeOverlaysOffTheMap();
    // A renderer made in mapDidLoad has not yet been given the default alpha: setOverlayAlpha ran
    // before it existed, and returns early for the same value later.
    if (m_animationRenderer)
        m_animationRenderer->setOverlayAlpha(m_overlayAlpha);
    // The manager needs the map and the layer before it starts. The total is read after the start,
    // so a load reported during setAnimating reaches the host ahead of it.
    m_animationManager->setMapView(m_mapView);
    m_animationManager->setMapLayer(m_mapLayer);
    m_animationManager->setAnimating(true);
    if (auto delegate = this->delegate())
        delegate->updateTotalFrames(m_animationManager->totalFrames());
}

// May be called while nothing plays; it then hides the renderer and reports the static frame's
// time, leaving the overlays alone.
void NRVMapViewController::stopAnimations()
{
    std::lock_guard lock(m_lock);
    if (m_animationRenderer)
        m_animationRenderer->setHidden(true);
    if (isAnimating()) {
        m_animationManager->setAnimating(false);
        m_resignActiveObservation = nullptr;
        if (m_mapView) {
            // setMapLayer may have added an overlay while the loop played, for a new place say;
            // clearing first keeps the map from ending up with two.
            takeOverlaysOffTheMap();
            addWorldOverlay();
        }
    }
    // Replaces the time of the loop's last frame, which the host may still be showing.
    reportMapSeriesTime();
}

void NRVMapViewController::resizeAnimationRenderer(const platform::Rect& frame)
{
    if (m_animationRenderer)
        m_animationRenderer->setFrame(frame);
}

void NRVMapViewController::animationOverlayDisplayedFrameWithTimeStamp(
    NRVAnimationManager&, unsigned position, const std::string& timeStamp)
{
    if (auto delegate = this->delegate()) {
        delegate->updateFrameNumber(position);
        delegate->updateTimeStamp(timeStamp);
    }
}

// Only hides the drawing; putting the static overlay back is left to stopAnimations.
void NRVMapViewController::animationStopped(NRVAnimationManager&)
{
    if (m_animationRenderer)
        m_animationRenderer->setHidden(true);
}

void NRVMapViewController::loadingStarted()
{
    if (auto delegate = this->delegate())
        delegate->animationLoadStarted();
}

void NRVMapViewController::loadedFrame(unsigned framesProcessed)
{
    // Held in a local, so the host stays alive through both calls.
    auto delegate = this->delegate();
    if (!delegate)
        return;
    delegate->animationLoaded(framesProcessed);
    // Loading counts as finished from the sixth frame on: 5 sends only animationLoaded, while 6
    // and 7 each send animationLoadFinished too. The host must therefore accept the finish more
    // than once.
    if (framesProcessed >= 6)
        delegate->animationLoadFinished();
}

void NRVMapViewController::allFramesLoaded()
{
    // A loop of fewer than six frames reports its finish only here; a longer one reports it again.
    if (auto delegate = this->delegate())
        delegate->animationLoadFinished();
}

// The place and the configuration.

void NRVMapViewController::locationDataChanged(const std::shared_ptr<NRVLocation>& location)
{
    // News of the same place is dropped, since handling it would pull a map the user has panned
    // back to the centre.
    if (!location || (m_currentLocation && m_currentLocation->isEqualToLocation(*location)))
        return;
    // Stored first, because the pin title and the choice of layer below read it.
    m_currentLocation = location;
    platform::LocationCoordinate2D coordinate { location->coordinate().latitude, location->coordinate().longitude };
    if (m_mapView) {
        platform::MapViewZoomLevel::setCenterCoordinateZoomLevelAnimated(
            *m_mapView, coordinate, kPlaceZoomLevel, false);
        m_mapView->removeAllAnnotations();
    }
    addAnnotationAtCoordinateWithTitle(coordinate, annotationTitleForCurrentLocation());
    // Asks again for the layer already chosen, because the country may have changed: going from
    // the US to Germany turns "radar" into "eurorad", and going back reverses it.
    updateMapLayerWithName(m_mapLayer && m_mapLayer->layerType() ? *m_mapLayer->layerType() : kRadarLayer);
    m_animationManager->setTimeZone(location->timeZone());
}

void NRVMapViewController::mapConfigurationChanged(const std::shared_ptr<NRVMapTileConfig>& config)
{
    // The manager was given its layer when the loop started, so the loop is stopped, the layer
    // taken from the new configuration, and the loop started again with it.
    bool wasAnimating = isAnimating();
    if (wasAnimating)
        stopAnimations();
    m_mapConfig = config;
    updateMapLayerWithName(m_mapLayer && m_mapLayer->layerType() ? *m_mapLayer->layerType() : kRadarLayer);
    requestPOIsForType(m_poiType);
    if (wasAnimating)
        startAnimations();
}

// The pin.

void NRVMapViewController::addAnnotationAtCoordinateWithTitle(
    platform::LocationCoordinate2D coordinate, const std::string& title)
{
    if (!m_mapView)
        return;
    // A first pin, or an old one that has no view, counts as shown, so the new pin opens its
    // callout. Only an old pin whose view was hidden leaves the new one unselected.
    bool oldPinWasHidden = false;
    if (m_currentLocationAnnotation) {
        if (auto view = m_mapView->viewForAnnotation(m_currentLocationAnnotation))
            oldPinWasHidden = view->isHidden();
        m_mapView->removeAnnotation(m_currentLocationAnnotation);
    }
    m_currentLocationAnnotation = std::make_shared<NRVAnnotation>(coordinate, title);
    m_mapView->addAnnotation(m_currentLocationAnnotation);
    if (!oldPinWasHidden)
        m_mapView->selectAnnotationAnimated(m_currentLocationAnnotation, false);
}

std::string NRVMapViewController::annotationTitleForCurrentLocation() const
{
    if (!m_currentLocation)
        return {};
    auto name = m_currentLocation->displayName();
    // For example "berlin (72°F)"; without conditions just "berlin".
    if (auto conditions = m_currentLocation->currentConditions())
        return platform::format("%@ (%@)", name, NRVFormattingService::formatTemperature(conditions->temperature()));
    return name;
}

// Points of interest.

void NRVMapViewController::requestPOIsForType(int32_t type)
{
    // Remembered even when no request goes out, so that a later move of the map or a new
    // configuration can ask for it. Type 0 asks for nothing and leaves the points already shown.
    m_poiType = type;
    if (type == 0 || !m_currentLocation || !m_mapView)
        return;
    std::weak_ptr<NRVMapViewController> weakThis = weakAs<NRVMapViewController>();
    // The answer may come after the controller has gone, so the callback holds it weakly.
    NRVMapCache::sharedInstance()->cachedPOITypeForMapRectZoomScaleCallbackObjCallbackSelector(type,
        m_mapView->visibleMapRect(), MKMapViewNRV::zoomScale(*m_mapView),
        [weakThis](const std::shared_ptr<NRVPOIList>& list) {
            if (auto self = weakThis.lock())
                self->plotPOIs(list);
        });
}

void NRVMapViewController::plotPOIs(const std::shared_ptr<NRVPOIList>& list)
{
    // The whole function runs again on the main thread, so the checks below see the map as it is
    // then. The captured pointer keeps the list alive until that run.
    if (!platform::isMainThread()) {
        std::weak_ptr<NRVMapViewController> weakThis = weakAs<NRVMapViewController>();
        platform::DispatchQueue::main()->async([weakThis, list] {
            if (auto self = weakThis.lock())
                self->plotPOIs(list);
        });
        return;
    }
    if (!m_mapView)
        return;
    // Annotations inside the visible area stay, so the points of one tile add to those of another.
    // Those outside go, the place's pin included if it has been panned out of sight.
    auto inside = m_mapView->annotationsInMapRect(m_mapView->visibleMapRect());
    std::vector<std::shared_ptr<platform::MapAnnotation>> outside;
    for (auto& annotation : m_mapView->annotations()) {
        if (std::find(inside.begin(), inside.end(), annotation) == inside.end())
            outside.push_back(annotation);
    }
    m_mapView->removeAnnotations(outside);
    // Holds the latest list only, not every point on the map; a null list empties it.
    m_POIs = list ? list->poiLocations() : std::vector<std::shared_ptr<NRVPointOfInterest>> {};
    for (auto& point : m_POIs)
        m_mapView->addAnnotation(point);
}

// The map view.

void NRVMapViewController::mapViewRegionWillChangeAnimated(platform::MapView&, bool)
{
    // stopAnimations also puts a static overlay back, and mapViewRegionDidChangeAnimated needs one
    // to get as far as the restart.
    if (isAnimating()) {
        m_restartAnimations = true;
        stopAnimations();
    }
}

void NRVMapViewController::mapViewRegionDidChangeAnimated(platform::MapView& mapView, bool)
{
    // Without an overlay a move sends no beacon, asks for no points and restarts nothing.
    if (!currentOverlay())
        return;
    requestPOIsForType(m_poiType);
    auto beacons = NRVBeaconService::sharedInstance();
    beacons->emitBeacon("map:panned");
    float scale = MKMapViewNRV::zoomScale(mapView);
    // Zero means that no move has been seen yet; the first one only sets the scale to compare with
    // and sends no zoom beacon.
    if (m_previousZoomScale == 0)
        m_previousZoomScale = scale;
    // A larger scale is closer in: from 2^-14 to 2^-13 sends "map:zoom-in".
    if (scale != m_previousZoomScale) {
        beacons->emitBeacon(scale > m_previousZoomScale ? "map:zoom-in" : "map:zoom-out");
        m_previousZoomScale = scale;
    }
    // Reads and clears the flag in one step, so one interrupted loop is restarted once. Starting
    // after the move lets the loop cover the new area.
    if (m_restartAnimations.exchange(false))
        startAnimations();
}

std::shared_ptr<platform::MapOverlayView> NRVMapViewController::mapViewViewForOverlay(
    platform::MapView&, const std::shared_ptr<platform::MapOverlay>& overlay)
{
    std::lock_guard lock(m_lock);
    if (auto tileOverlay = std::dynamic_pointer_cast<NRVTileOverlay>(overlay))
        return tileOverlay->view();
    return nullptr;
}

std::shared_ptr<platform::MapAnnotationView> NRVMapViewController::mapViewViewForAnnotation(
    platform::MapView&, const std::shared_ptr<platform::MapAnnotation>& annotation)
{
    // Tested first, so that the user's own position does not get the place's pin.
    if (std::dynamic_pointer_cast<platform::MapUserLocation>(annotation))
        return nullptr;
    if (std::dynamic_pointer_cast<NRVPointOfInterest>(annotation)) {
        auto pin = std::make_shared<platform::MapPinAnnotationView>(annotation, kPinReuseIdentifier);
        pin->setPinColor(platform::MapPinColor::Purple);
        pin->setCanShowCallout(true);
        return pin;
    }
    // Whatever is neither the user's position nor a point of interest gets the place's pin image.
    auto view = std::make_shared<platform::MapAnnotationView>(annotation, kPinReuseIdentifier);
    view->setImage(platform::Image::imageNamed(kPinImageName));
    // Moves the image 5 points right of the coordinate and 14 up; the callout offset then shifts
    // the callout 7 points left.
    view->setCenterOffset({ 5, -14 });
    view->setCalloutOffset({ -7, 0 });
    view->setCanShowCallout(true);
    return view;
}
