#pragma once

#include "app/data/ApplicationCacheLocationChangedDelegate.h"
#include "app/screens/weather/CurrentConditionViewDelegate.h"
#include "app/shell/NRVContentViewController.h"
#include "platform/ui/ScrollViewDelegate.h"
#include "platform/values/Date.h"
#include "platform/graphics/Geometry.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ApplicationCacheLocationForwarder;
class BaseWeatherView;
class BaseTile;
class CurrentConditionsMainView;
class InSeasonTile;
class MapTile;
class NRVLocation;
class NRVLocationIdentity;
class NRVLocationManager;
class NRVPageControl;
class NRVRootScreen;
class VideoTile;
class WeatherViewControllerDelegate;

namespace platform {
class Button;
class Layer;
class Notification;
class NotificationObserverToken;
class ScrollView;
class SegmentedControl;
class Timer;
class View;
}

// The weather tab: one page per place in a horizontal pager (the GPS place, a place made current
// without being saved, then the favourites), each page with its now, hourly, 36-hour and 10-day
// views, of which the pager shows one section side by side. The location-data cache delivers the
// records; the tab follows the GPS place and makes a swiped-to page the current place.
class WeatherViewController : public NRVContentViewController,
                              public ApplicationCacheLocationChangedDelegate,
                              public platform::ScrollViewDelegate,
                              public CurrentConditionViewDelegate {
    PLATFORM_OBJECT(WeatherViewController, NRVContentViewController)
public:
    using Identities = std::vector<std::shared_ptr<NRVLocationIdentity>>;
    // A page without a delivered record holds null.
    using Records = std::vector<std::shared_ptr<NRVLocation>>;
    using Views = std::vector<std::shared_ptr<BaseWeatherView>>;

    static constexpr const char* kTabName = "weather";
    static constexpr double kPageWidth = 320;
    static constexpr double kPageControlOriginY = 266;
    static constexpr double kSwipeSettleDelay = 0.6;
    static constexpr const char* kTakeSnapshotNotification = "kTakeSnapshotNotification";
    static constexpr const char* kCurrentConditionSnapshotKey = "CurrentConditionSnapshot";
    static constexpr const char* kScreenSnapshotKey = "ScreenSnapshot";
    static constexpr const char* kCurrentGPSLocationKeyPath = "currentGPSLocation";
    enum Section { Now = 0, Hourly = 1, ThirtySixHour = 2, TenDay = 3 };

    WeatherViewController();
    WeatherViewController(std::optional<std::string> nibName,
        std::optional<std::filesystem::path> bundleFolder); // initWithNibName:bundle:
    ~WeatherViewController() override;

    std::string tabName() const override { return kTabName; }
    std::string pageName() override { return "Weather"; }
    std::string checkpointName() const override { return "Weather Tab"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidUnload() override;

    // The cache's delivery, on the main thread.
    void locationDataChanged(const std::shared_ptr<NRVLocation>&) override;
    // The pager's end of a swipe; other scroll views are ignored.
    void scrollViewDidEndDecelerating(platform::ScrollView&) override;
    // A change of the place manager's GPS place.
    void observeValueForKeyPath(const std::string& keyPath); // observeValueForKeyPath:ofObject:change:context:

    // Registrations with the location-data cache.
    void registerForCurrentLocationUpdates();
    void deregisterForCurrentLocationUpdates();
    void registerForLocationListUpdates();
    void deregisterForLocationListUpdates();
    void deregisterForLocationUpdates();

    // Pages and views.
    void rebuildLocationIdList();
    void updateLocationsAndViews();
    void rebuildScrollViewForViewType(int section); // rebuildScrollViewForViewType:
    void rebuilScrollViewWithViews(const Views&); // rebuilScrollViewWithViews:
    void setScrollViewOffsetAnimated(bool animated); // setScrollViewOffsetAnimated:
    void updateLocationAndViewsAtIndexWithLocationForFavoritateLocation(size_t index,
        const std::shared_ptr<NRVLocation>&,
        bool isFavorite); // updateLocationAndViewsAtIndex:withLocation:forFavoritateLocation:
    void updateViewsWithLocationForFavoritateLocation(
        const std::shared_ptr<NRVLocation>&, bool isFavorite); // updateViewsWithLocation:forFavoritateLocation:
    // Every element equal to the record replaced by it; nothing calls it.
    static Records updateLocationsWithLocation(
        const Records&, const std::shared_ptr<NRVLocation>&); // updateLocations:withLocation:
    void updateFavoriteLocations();
    void updateGPSLocation();
    void updateCurrentLocationAfterGPSLocationChange();
    void updateGPSLocationAndLocationChangeRegistration();
    void startObservation();
    void stopObservation();
    void scrollViewEndedDecelerating();
    void scrollViewResized();

    // Sections, tiles, snapshots and the forced update.
    void sectionButtonPressed(const std::shared_ptr<platform::Object>& sender); // sectionButtonPressed:
    void bringViewsToFrontForViewType(int section); // bringViewsToFrontForViewType:
    void setupTiles();
    void reloadTiles();
    void takeSnapshot(const platform::Notification*); // takeSnapshot:
    void screenSnapshot();
    void forcedUpdate();
    void detailButtonPressed() override;
    void severeBadgePressed() override;
    // The photo-album save's callback: logs the outcome; nothing in the tab starts such a save.
    void imageDidFinishSavingWithError(
        const std::optional<std::string>& error); // image:didFinishSavingWithError:contextInfo:

    // Outlets.
    std::shared_ptr<platform::ScrollView> scrollView;
    std::shared_ptr<platform::SegmentedControl> sectionButtons;
    std::shared_ptr<platform::Button> cameraButton;
    std::shared_ptr<platform::View> tileContainerView;

    std::shared_ptr<WeatherViewControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<WeatherViewControllerDelegate> delegate) { m_delegate = std::move(delegate); }

    const std::shared_ptr<NRVPageControl>& pageControl() const { return m_pageControl; }
    const Identities& favLocationIds() const { return m_favLocationIds; }
    const std::shared_ptr<NRVLocation>& gpsLocationId() const { return m_gpsLocationId; }
    const std::shared_ptr<NRVLocation>& searchedLocation() const { return m_searchedLocation; }
    const Identities& locationIdList() const { return m_locationIdList; }
    const Records& locations() const { return m_locations; }
    const Views& currentViews() const { return m_viewSets[Now]; }
    const Views& hourlyViews() const { return m_viewSets[Hourly]; }
    const Views& thirtySixHourViews() const { return m_viewSets[ThirtySixHour]; }
    const Views& tenDayViews() const { return m_viewSets[TenDay]; }
    const std::array<Views, 4>& viewSets() const { return m_viewSets; }
    const std::shared_ptr<NRVLocation>& currentLocation() const { return m_currentLocation; }
    int32_t currentLocationIndex() const { return m_currentLocationIndex; }
    int32_t currentWeatherType() const { return m_currentWeatherType; }
    const std::string& currentAdSlot() const { return m_currentAdSlot; }
    bool isFirstLoaded() const { return m_isFirstLoaded; }
    bool isOnScreen() const { return m_isOnScreen; }
    bool isInitializing() const { return m_isInitializing; }
    int8_t initializingLocationCount() const { return m_initializingLocationCount; }
    bool gpsLocationObserverAdded() const { return m_gpsLocationObserverAdded; }
    bool needToChangeCurrentLocation() const { return m_needToChangeCurrentLocation; }
    const std::shared_ptr<platform::Timer>& timer() const { return m_timer; }
    platform::Date lastRefresh() const { return m_lastRefresh; }
    // The tile row; null until the view has loaded.
    const std::shared_ptr<VideoTile>& videoTile() const { return m_videoTile; }
    const std::shared_ptr<MapTile>& mapTile() const { return m_mapTile; }
    const std::shared_ptr<InSeasonTile>& inSeasonTile() const { return m_inSeasonTile; }

private:
    // The now view of the current page, or null when there is none.
    std::shared_ptr<CurrentConditionsMainView> currentNowView() const;
    // Renders the layer at the size into "Library/Caches/<fileName>" and stores its path under the
    // key; a failed render or write is logged and leaves the stored path as it was.
    static bool writeSnapshot(platform::Layer&, platform::Size, const char* fileName, const char* defaultsKey);
    // The pager's page at the index in the shown section, or null when there is none.
    std::shared_ptr<BaseWeatherView> pagerSubviewAt(int32_t index) const;
    // Whether the page that the pager shows is the record's place.
    bool isPageOnScreen(const std::shared_ptr<NRVLocation>&) const;
    std::vector<std::shared_ptr<platform::Object>> locationIdListObjects() const;
    // The one listener the cache knows the tab by.
    const std::shared_ptr<ApplicationCacheLocationForwarder>& listener();
    void stopObservingNotifications();
    // The loaded tiles: video, map, in-season.
    std::vector<std::shared_ptr<BaseTile>> tiles() const;
    // The root that opens the tiles' tabs, asked of the application delegate once.
    std::shared_ptr<NRVRootScreen> rootScreen();

    std::weak_ptr<WeatherViewControllerDelegate> m_delegate;
    std::shared_ptr<ApplicationCacheLocationForwarder> m_listener;
    std::shared_ptr<NRVLocationManager> m_locationManager;
    std::shared_ptr<NRVPageControl> m_pageControl;
    Identities m_favLocationIds;
    std::shared_ptr<NRVLocation> m_gpsLocationId;
    std::shared_ptr<NRVLocation> m_searchedLocation;
    Identities m_locationIdList;
    Records m_locations;
    std::array<Views, 4> m_viewSets;
    std::shared_ptr<NRVLocation> m_currentLocation;
    int32_t m_currentLocationIndex { 0 };
    int32_t m_currentWeatherType { Now };
    std::string m_currentAdSlot;
    bool m_isFirstLoaded { true };
    bool m_isOnScreen { false };
    bool m_isInitializing { false };
    int8_t m_initializingLocationCount { 0 };
    bool m_gpsLocationObserverAdded { false };
    bool m_needToChangeCurrentLocation { false };
    std::shared_ptr<platform::Timer> m_timer;
    platform::Date m_lastRefresh;
    std::vector<std::unique_ptr<platform::NotificationObserverToken>> m_notificationTokens;
    std::shared_ptr<VideoTile> m_videoTile;
    std::shared_ptr<MapTile> m_mapTile;
    std::shared_ptr<InSeasonTile> m_inSeasonTile;
    std::weak_ptr<NRVRootScreen> m_rootScreen;
};
