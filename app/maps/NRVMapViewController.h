#pragma once

#include "app/data/ApplicationCacheLocationChangedDelegate.h"
#include "app/maps/NRVAnimationManagerDelegate.h"
#include "app/maps/NRVMapConfigurationChangedDelegate.h"
#include "app/maps/NRVMapRect.h"
#include "platform/base/Object.h"
#include "platform/graphics/Geometry.h"
#include "platform/location/Location.h"
#include "platform/map/MapViewDelegate.h"
#include "platform/runloop/ObserverList.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class NRVAnimationManager;
class NRVAnimationRenderer;
class NRVAnnotation;
class NRVLocation;
class NRVMapLayer;
class NRVMapSeries;
class NRVMapTileConfig;
class NRVMapViewControllerDelegate;
class NRVPOIList;
class NRVPointOfInterest;
class NRVTileOverlay;

namespace platform {
class MapView;
class NotificationObserverToken;
class View;
}

// Drives one map view for the screen that owns it: follows the current place (centred at zoom
// level 6 under a pin), shows the latest frame of the chosen weather layer over the world, swaps
// "radar" and "eurorad" by the place's country, plots points of interest and plays the radar loop,
// taking the static overlay off the map while the loop runs. The host hears of frames, their times
// and the loading progress through its delegate.
//
// Used on the main thread. The caches hear from it through a forwarder that does not keep it
// alive, so a controller that is let go stops listening by itself.
class NRVMapViewController : public platform::Object,
                             public platform::MapViewDelegate,
                             public ApplicationCacheLocationChangedDelegate,
                             public NRVMapConfigurationChangedDelegate,
                             public NRVAnimationManagerDelegate {
    PLATFORM_OBJECT(NRVMapViewController, platform::Object)
public:
    static constexpr float kDefaultOverlayAlpha = 0.75f;
    static constexpr double kPlaceZoomLevel = 6;
    static constexpr const char* kPinReuseIdentifier = "currentloc";
    static constexpr const char* kPinImageName = "maps-location-pin";
    // Names of the observable properties.
    static constexpr const char* kMapLayerKey = "mapLayer";
    static constexpr const char* kOverlayAlphaKey = "overlayAlpha";
    static constexpr const char* kAnimationRateKey = "animationRate";

    // Makes the controller with its loop.
    static std::shared_ptr<NRVMapViewController> create();
    NRVMapViewController();
    ~NRVMapViewController() override;

    const std::shared_ptr<platform::MapView>& mapView() const { return m_mapView; }
    void setMapView(std::shared_ptr<platform::MapView> mapView) { m_mapView = std::move(mapView); }
    const std::shared_ptr<platform::View>& mapContainerView() const { return m_mapContainerView; }
    void setMapContainerView(std::shared_ptr<platform::View> view) { m_mapContainerView = std::move(view); }
    // Not kept alive.
    void setDelegate(std::weak_ptr<NRVMapViewControllerDelegate> delegate) { m_delegate = std::move(delegate); }

    // Life cycle, called by the host.
    void mapDidLoad();
    void mapWillAppear();
    void mapWillDisappear();
    void mapDidUnload();

    // Commands.
    void updateMapLayerWithName(const std::string&); // updateMapLayerWithName:
    void setMapLayer(std::shared_ptr<NRVMapLayer>); // setMapLayer:
    float overlayAlpha() const { return m_overlayAlpha; }
    void setOverlayAlpha(float);
    float animationSpeed() const { return m_animationSpeed; }
    void setAnimationSpeed(float);
    void requestPOIsForType(int32_t); // requestPOIsForType:
    void startAnimations();
    void stopAnimations();
    bool isAnimating() const;
    // Stores the place without moving the map.
    void setCurrentLocation(std::shared_ptr<NRVLocation> location) { m_currentLocation = std::move(location); }
    void resizeAnimationRenderer(const platform::Rect&); // resizeAnimationRenderer:
    std::string pageName() const { return "Maps"; }

    // Answers to the services.
    void locationDataChanged(const std::shared_ptr<NRVLocation>&) override; // locationDataChanged:
    void mapConfigurationChanged(const std::shared_ptr<NRVMapTileConfig>&) override; // mapConfigurationChanged:
    // One tile's points; handed to the main thread first when it comes from another.
    void plotPOIs(const std::shared_ptr<NRVPOIList>&); // plotPOIs:

    // The loop.
    void animationOverlayDisplayedFrameWithTimeStamp(
        NRVAnimationManager&, unsigned position, const std::string& timeStamp) override;
    void animationStopped(NRVAnimationManager&) override;
    void loadingStarted() override;
    void loadedFrame(unsigned) override;
    void allFramesLoaded() override;

    // The map view.
    void mapViewRegionWillChangeAnimated(platform::MapView&, bool animated) override;
    void mapViewRegionDidChangeAnimated(platform::MapView&, bool animated) override;
    std::shared_ptr<platform::MapOverlayView> mapViewViewForOverlay(
        platform::MapView&, const std::shared_ptr<platform::MapOverlay>&) override;
    std::shared_ptr<platform::MapAnnotationView> mapViewViewForAnnotation(
        platform::MapView&, const std::shared_ptr<platform::MapAnnotation>&) override;

    // The pin title: the place's name, with its temperature when it has current conditions.
    std::string annotationTitleForCurrentLocation() const;
    // The first overlay of the map, if any.
    std::shared_ptr<platform::MapOverlay> currentOverlay() const;

    const std::shared_ptr<NRVMapTileConfig>& mapConfig() const { return m_mapConfig; }
    const std::shared_ptr<NRVMapLayer>& mapLayer() const { return m_mapLayer; }
    const std::shared_ptr<NRVMapSeries>& mapSeries() const { return m_mapSeries; }
    const std::shared_ptr<NRVLocation>& currentLocation() const { return m_currentLocation; }
    int32_t poiType() const { return m_poiType; }
    const std::vector<std::shared_ptr<NRVPointOfInterest>>& POIs() const { return m_POIs; }
    const std::shared_ptr<NRVAnimationRenderer>& animationRenderer() const { return m_animationRenderer; }
    const std::shared_ptr<NRVAnimationManager>& animationManager() const { return m_animationManager; }
    const std::shared_ptr<NRVAnnotation>& currentLocationAnnotation() const { return m_currentLocationAnnotation; }
    bool restartAnimations() const { return m_restartAnimations; }
    float previousZoomScale() const { return m_previousZoomScale; }

    // Property notices: the key, before (true) and after (false) each change.
    using PropertyObservers = platform::ObserverList<const std::string&, bool>;
    PropertyObservers& propertyObservers() { return m_propertyObservers; }

private:
    std::shared_ptr<NRVMapViewControllerDelegate> delegate() const { return m_delegate.lock(); }
    std::shared_ptr<NRVTileOverlay> overlayForMapRectAndMapSeries(
        const NRVMapRect&, const std::shared_ptr<NRVMapSeries>&); // overlayForMapRect:andMapSeries:
    // Puts a new overlay of the latest frame over the world, when one can be made.
    void addWorldOverlay();
    // Takes the overlay off the map. A tile overlay's requests go with it: nothing shows their
    // tiles any more.
    void takeOverlayOffTheMap(const std::shared_ptr<platform::MapOverlay>&);
    void takeOverlaysOffTheMap();
    void addAnnotationAtCoordinateWithTitle(
        platform::LocationCoordinate2D, const std::string& title); // addAnnotationAtCoordinate:withTitle:
    void reportMapSeriesTime();
    void stopListening();
    void changeProperty(const char* key, const std::function<void()>& change);

    std::shared_ptr<platform::View> m_mapContainerView;
    std::shared_ptr<platform::MapView> m_mapView;
    std::weak_ptr<NRVMapViewControllerDelegate> m_delegate;
    std::vector<std::shared_ptr<NRVPointOfInterest>> m_POIs;
    std::shared_ptr<NRVMapTileConfig> m_mapConfig;
    std::shared_ptr<NRVMapLayer> m_mapLayer;
    std::shared_ptr<NRVMapSeries> m_mapSeries;
    std::shared_ptr<NRVLocation> m_currentLocation;
    int32_t m_poiType { 0 };
    std::shared_ptr<NRVAnimationRenderer> m_animationRenderer;
    std::atomic<bool> m_restartAnimations { false };
    std::shared_ptr<NRVAnimationManager> m_animationManager;
    std::shared_ptr<NRVAnnotation> m_currentLocationAnnotation;
    std::atomic<float> m_previousZoomScale { 0 };
    float m_overlayAlpha { kDefaultOverlayAlpha };
    float m_animationSpeed { 0 };

    // The caches hear from the controller through these; see NRVWeakListeners.h.
    std::shared_ptr<ApplicationCacheLocationChangedDelegate> m_locationListener;
    std::shared_ptr<NRVMapConfigurationChangedDelegate> m_configurationListener;
    bool m_isListening { false };
    std::unique_ptr<platform::NotificationObserverToken> m_resignActiveObservation;
    PropertyObservers m_propertyObservers;
    mutable std::recursive_mutex m_lock;
};
