/*
 * Runs the weather tab: a pager with one page for each place, shown in one of four sections, with
 * page dots, section buttons and tiles. The place list, the records and each section's views share
 * one page index, and rebuildLocationIdList brings all of them to the same length before it fills
 * the pager. Records come from the cache through locationDataChanged, which reloads the matching
 * page in every section. Swipes, GPS changes and section buttons move the current index or
 * section, partly after a delay, so the callbacks hold the tab weakly.
 */
#include "app/screens/weather/WeatherViewController.h"

#include "app/beacons/NRVBeaconService.h"
#include "app/cache/ApplicationCache.h"
#include "app/cache/ApplicationCacheFactory.h"
#include "app/data/ApplicationCacheLocationForwarder.h"
#include "app/data/NRVLocation.h"
#include "app/data/NRVLocationManager.h"
#include "app/screens/weather/BaseWeatherView.h"
#include "app/screens/weather/CurrentConditionsMainView.h"
#include "app/screens/weather/HourlyView.h"
#include "app/screens/weather/NRVPageControl.h"
#include "app/screens/weather/TenDayView.h"
#include "app/screens/weather/ThirtySixHourView.h"
#include "app/screens/weather/WeatherViewControllerDelegate.h"
#include "app/screens/weather/tiles/InSeasonTile.h"
#include "app/screens/weather/tiles/MapTile.h"
#include "app/screens/weather/tiles/VideoTile.h"
#include "app/services/NRVMainBundle.h"
#include "app/services/NRVSettingsService.h"
#include "app/shell/NRVAppDelegate.h"
#include "app/shell/NRVRootScreen.h"
#include "app/shell/NRVView.h"
#include "app/features/severe/SevereAlertViewController.h"
#include "kzcore/foundation/UIDeviceKZ.h"
#include "platform/base/Log.h"
#include "platform/base/Sandbox.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/intl/Device.h"
#include "platform/runloop/ApplicationNotifications.h"
#include "platform/runloop/DispatchQueue.h"
#include "platform/runloop/NotificationCenter.h"
#include "platform/runloop/Timer.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Layer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Window.h"

#include <cmath>

namespace {

// The section views' classes, in section order; each page's view is loaded from the layout of
// that name.
constexpr const char* kSectionViewClasses[]
    = { "CurrentConditionsMainView", "HourlyView", "ThirtySixHourView", "TenDayView" };
// This table and its neighbours are read by section number and must keep the same order: section 2
// gives "weather:36-hour:displayed" and the title key "weather.section.36hour".
constexpr const char* kSectionNames[] = { "now", "hourly", "36-hour", "10-day" };
constexpr const char* kSectionTitleKeys[]
    = { "weather.section.now", "weather.section.hourly", "weather.section.36hour", "weather.section.10day" };

// A null on either side gives false, two nulls included, so callers may pass a missing GPS or
// searched place without checking it first.
bool sameLocation(const std::shared_ptr<NRVLocationIdentity>& a, const std::shared_ptr<NRVLocationIdentity>& b)
{
    return a && b && a->isEqualToLocation(*b);
}

std::shared_ptr<ApplicationCache> locationCache() { return ApplicationCacheFactory::sharedInstance()->cache(); }

void emitBeacon(const std::string& name) { NRVBeaconService::sharedInstance()->emitBeacon(name); }

constexpr const char* kSectionAdSlots[] = { "weather.now", "weather.hourly", "weather.36hour", "weather.10day" };
constexpr const char* kSectionPressedBeacons[] = { "weather:category-now-pressed", "weather:category-hourly-pressed",
    "weather:category-36-hour-pressed", "weather:category-10-day-pressed" };
// Devices strong enough to draw the tab's shadow cheaply.
constexpr int kShadowGPUPower = 5;
constexpr float kShadowOpacity = 0.6F;
constexpr double kSectionFadeDuration = 0.2;
// Force-update notices closer than this to the last accepted one are ignored.
constexpr double kForcedUpdateInterval = 5;
constexpr const char* kSchemeIdKey = "schemeId";
constexpr const char* kCurrentConditionSnapshotFile = "ccSnapshot.png";
constexpr const char* kScreenSnapshotFile = "screenSnapshot.png";
// The tiles overlap the row's top edge a little, so their shadows show.
constexpr double kTileOriginY = -4;
constexpr double kTileExtraHeight = 4;

std::string displayedBeacon(int section) { return std::string("weather:") + kSectionNames[section] + ":displayed"; }

} // namespace

WeatherViewController::WeatherViewController()
    : m_lastRefresh(platform::Date::now())
{
    registerOutlet("scrollView", scrollView);
    registerOutlet("sectionButtons", sectionButtons);
    registerOutlet("cameraButton", cameraButton);
    registerOutlet("tileContainerView", tileContainerView);
    registerAction("sectionButtonPressed:",
        [this](const std::shared_ptr<platform::Object>& sender) { sectionButtonPressed(sender); });
}

// The other constructor runs first, so the outlets and the action are registered by name before
// the layout is set.
WeatherViewController::WeatherViewController(
    std::optional<std::string> nibName, std::optional<std::filesystem::path> bundleFolder)
    : WeatherViewController()
{
    initWithNibNameBundle(std::move(nibName), std::move(bundleFolder));
}

WeatherViewController::~WeatherViewController()
{
    stopObservingNotifications();
    // Reads the member directly: calling listener() here could make a new forwarder for a tab that
    // is being destroyed.
    if (m_listener) {
        if (auto cache = locationCache())
            cache->stopListeningForDelegate(m_listener);
    }
    // The observer is known to the manager by this tab's address, so it has to go before that
    // address ends.
    if (m_gpsLocationObserverAdded && m_locationManager)
        m_locationManager->removeCurrentGPSLocationObserver(this);
    if (m_timer)
        m_timer->invalidate();
}

// MARK: Life cycle

void WeatherViewController::viewDidLoad()
{
    NRVContentViewController::viewDidLoad();
    m_pageControl = std::make_shared<NRVPageControl>(kPageControlOriginY);
    m_pageControl->setAutoresizingMask(platform::AutoresizingFlexibleTopMargin);
    m_pageControl->setCurrentPage(0);
    m_pageControl->setGpsArrowEnabled(false);
    view()->addSubview(m_pageControl);
    if (sectionButtons) {
        for (int section = Now; section <= TenDay; ++section)
            sectionButtons->setTitleForSegmentAtIndex(
                NRVMainBundle::localizedStringForKey(kSectionTitleKeys[section]), section);
        if (auto superview = sectionButtons->superview())
            superview->bringSubviewToFront(sectionButtons);
    }
    if (scrollView) {
        scrollView->setPagingEnabled(true);
        scrollView->setDelegate(
            std::static_pointer_cast<platform::ScrollViewDelegate>(sharedAs<WeatherViewController>()));
    }
    // A load starts without pages. The first rebuild then finds no loaded views and makes them
    // all, with this load's pager.
    for (auto& views : m_viewSets)
        views.clear();
    m_locations.clear();
    m_isFirstLoaded = true;
    m_locationManager = NRVLocationManager::sharedInstance();
    // With a home place, the tab opens on it; otherwise the manager's current place stays as it
    // is.
    if (!m_locationManager->homeLocations().empty())
        m_locationManager->setCurrentLocation(m_locationManager->homeLocation());
    m_currentAdSlot = "weather.now";

    // The observations end with the tab: each callback holds the tab weakly.
    std::weak_ptr<WeatherViewController> weakSelf = sharedAs<WeatherViewController>();
    auto center = platform::NotificationCenter::defaultCenter();
    // The view can load again after an unload, and old tokens left here would make each notice run
    // twice.
    stopObservingNotifications();
    m_notificationTokens.push_back(center->addObserverForName(
        kTakeSnapshotNotification, nullptr, [weakSelf](const platform::Notification& notification) {
            if (auto self = weakSelf.lock())
                self->takeSnapshot(&notification);
        }));
    m_notificationTokens.push_back(center->addObserverForName(
        platform::UIApplicationWillEnterForegroundNotification, nullptr, [weakSelf](const platform::Notification&) {
            if (auto self = weakSelf.lock())
                self->updateGPSLocationAndLocationChangeRegistration();
        }));
    m_notificationTokens.push_back(center->addObserverForName(
        BaseWeatherView::kForceUpdateNotification, nullptr, [weakSelf](const platform::Notification&) {
            if (auto self = weakSelf.lock())
                self->forcedUpdate();
        }));
    m_currentWeatherType = Now;
    // No record needs to be there yet: the tiles get whatever the current record is, and
    // reloadTiles hands them each later one.
    setupTiles();
}

void WeatherViewController::viewWillAppear(bool animated)
{
    NRVContentViewController::viewWillAppear(animated);
    // Segment 0 is the now section, the one without dark glass. The shadow below follows the same
    // flag, as it is drawn only on the light look.
    bool darkGlass = sectionButtons && sectionButtons->selectedSegmentIndex() > 0;
    setDarkGlass(darkGlass);
    if (UIDeviceKZ::relativeGPUPower() > kShadowGPUPower) {
        auto& layer = view()->layer();
        layer->setShadowColor(platform::Color::blackColor());
        layer->setShadowOpacity(darkGlass ? 0 : kShadowOpacity);
        layer->setShadowRadius(1.0);
        layer->setShadowOffset({ 0.5, 0.5 });
    }
    // viewWillDisappear leaves this registration in place, so it may still stand from the last
    // appearance; it is taken back here and made again once the list is ready.
    deregisterForCurrentLocationUpdates();
    updateFavoriteLocations();
    // One delivery is expected for each favourite. With three favourites the count goes 3, 2, 1, 0
    // in locationDataChanged, which then stops listening for the list.
    m_initializingLocationCount = static_cast<int8_t>(m_favLocationIds.size());
    m_isInitializing = true;
    // The order matters from here on. The old GPS place is compared before it is replaced, the
    // list is then rebuilt around the new one, and only after that can the list's front become the
    // current place. The registrations come last, because they pass on the finished list.
    updateGPSLocation();
    rebuildLocationIdList();
    updateCurrentLocationAfterGPSLocationChange();
    registerForLocationListUpdates();
    registerForCurrentLocationUpdates();
    emitBeacon("weather:displayed");
    if (m_currentWeatherType >= Now && m_currentWeatherType <= TenDay)
        emitBeacon(displayedBeacon(m_currentWeatherType));
    startObservation();
}

void WeatherViewController::viewDidAppear(bool animated)
{
    NRVContentViewController::viewDidAppear(animated);
    attemptToSetSlotNameRefreshAd(m_currentAdSlot, false);
    // The first appearance jumps to the current page; later ones slide there. The flag is cleared
    // afterwards, so the first call still sees it set.
    setScrollViewOffsetAnimated(!m_isFirstLoaded);
    m_isFirstLoaded = false;
    m_isOnScreen = true;
}

void WeatherViewController::viewWillDisappear(bool animated)
{
    // With the fine grid on, the page left behind closes its open rows, so it is found closed on
    // return.
    if (NRVSettingsService::sharedInstance()->isFineGridEnabled()) {
        if (auto page = pagerSubviewAt(m_currentLocationIndex))
            page->collapseRows();
    }
    stopObservation();
    deregisterForLocationListUpdates();
    m_isOnScreen = false;
    NRVContentViewController::viewWillDisappear(animated);
}

void WeatherViewController::viewDidUnload()
{
    // Everything that still needs the manager or the listener ends first; the members it works
    // with are released below.
    stopObservingNotifications();
    deregisterForLocationUpdates();
    stopObservation();
    NRVContentViewController::viewDidUnload();
    scrollView = nullptr;
    sectionButtons = nullptr;
    cameraButton = nullptr;
    tileContainerView = nullptr;
    m_videoTile = nullptr;
    m_mapTile = nullptr;
    m_inSeasonTile = nullptr;
    m_pageControl = nullptr;
    for (auto& views : m_viewSets)
        views.clear();
    m_locations.clear();
    m_favLocationIds.clear();
    m_searchedLocation = nullptr;
    m_locationIdList.clear();
    m_gpsLocationId = nullptr;
    m_currentAdSlot.clear();
    m_locationManager = nullptr;
    m_currentLocation = nullptr;
    if (m_timer)
        m_timer->invalidate();
    m_timer = nullptr;
}

void WeatherViewController::stopObservingNotifications() { m_notificationTokens.clear(); }

// MARK: Registrations

std::vector<std::shared_ptr<platform::Object>> WeatherViewController::locationIdListObjects() const
{
    return { m_locationIdList.begin(), m_locationIdList.end() };
}

void WeatherViewController::registerForCurrentLocationUpdates()
{
    if (auto cache = locationCache())
        cache->startListeningForCurrentLocationWithDelegate(listener());
}

void WeatherViewController::deregisterForCurrentLocationUpdates()
{
    if (auto cache = locationCache())
        cache->stopListeningForCurrentLocationWithDelegate(listener());
}

void WeatherViewController::registerForLocationListUpdates()
{
    if (auto cache = locationCache())
        cache->startListeningForLocationsWithDelegate(locationIdListObjects(), listener());
}

// Names the places in the list as it stands now, so it must run before the list is rebuilt, or
// places that dropped out would stay registered.
void WeatherViewController::deregisterForLocationListUpdates()
{
    if (auto cache = locationCache())
        cache->stopListeningForLocationsWithDelegate(locationIdListObjects(), listener());
}

// Names no places, only the listener, and so doesn't depend on the present list.
void WeatherViewController::deregisterForLocationUpdates()
{
    if (auto cache = locationCache())
        cache->stopListeningForDelegate(listener());
}

// Made on first use and then kept, so that every registration and its removal name the same
// object.
const std::shared_ptr<ApplicationCacheLocationForwarder>& WeatherViewController::listener()
{
    // The cache keeps its listeners; it keeps this forwarder, not the tab.
    if (!m_listener)
        m_listener = std::make_shared<ApplicationCacheLocationForwarder>(
            std::static_pointer_cast<ApplicationCacheLocationChangedDelegate>(sharedAs<WeatherViewController>()));
    return m_listener;
}

// MARK: Pages

void WeatherViewController::rebuildLocationIdList()
{
    // The order is fixed: the GPS place, the searched place, then the favourites. With all of them
    // and two favourites the pages are 0, 1, 2 and 3. locationDataChanged relies on the GPS place
    // being page 0.
    Identities list;
    if (m_gpsLocationId)
        list.push_back(m_gpsLocationId);
    if (m_searchedLocation)
        list.push_back(m_searchedLocation);
    list.insert(list.end(), m_favLocationIds.begin(), m_favLocationIds.end());
    m_locationIdList = std::move(list);
    auto count = static_cast<int32_t>(m_locationIdList.size());
    if (m_pageControl) {
        // The dots may run ahead of the index during a swipe, so both are kept below the count.
        if (m_currentLocationIndex >= count || m_pageControl->currentPage() >= count)
            m_pageControl->setCurrentPage(count - 1);
        m_pageControl->setNumberOfPages(count);
    }
    // The views are brought to the new length first, since the pager is filled from them on the
    // next line.
    updateLocationsAndViews();
    rebuildScrollViewForViewType(m_currentWeatherType);
}

void WeatherViewController::updateLocationsAndViews()
{
    // The records are sorted anew to match the list, by identity. A place whose record hasn't
    // arrived gets a null entry, so that record and page keep the same index.
    Records records;
    for (const auto& identity : m_locationIdList) {
        std::shared_ptr<NRVLocation> found;
        for (const auto& record : m_locations) {
            if (sameLocation(record, identity)) {
                found = record;
                break;
            }
        }
        records.push_back(found);
    }
    m_locations = std::move(records);

    size_t pages = m_locationIdList.size();
    // The now section's count speaks for all four, because views are added to and cut from every
    // section together.
    size_t loaded = m_viewSets[Now].size();
    if (loaded > pages) {
        // Going from three pages to one drops the last two views of each section; views are kept
        // by index, not by place.
        for (auto& views : m_viewSets)
            views.resize(pages);
    } else if (loaded < pages) {
        // Only the missing views are made: with two loaded and three pages, each section gains
        // one, at index 2.
        std::weak_ptr<WeatherViewController> weakSelf = sharedAs<WeatherViewController>();
        for (int section = Now; section <= TenDay; ++section) {
            for (size_t index = loaded; index < pages; ++index) {
                auto view = std::dynamic_pointer_cast<BaseWeatherView>(
                    NRVView::viewFromNIBNamed(kSectionViewClasses[section]));
                // A layout that gives no view of the right kind is replaced by a plain one, so the
                // section's views still line up with the pages.
                if (!view)
                    view = std::make_shared<BaseWeatherView>();
                // Only the now pages get the tab as their delegate; the lists get it solely as
                // their controller, below.
                if (section == Now)
                    view->setDelegate(std::weak_ptr<platform::Object>(weakSelf));
                // A page without a record stays unloaded until locationDataChanged brings one.
                if (m_locations[index])
                    view->reloadForLocationForFavoritateLocation(m_locations[index], true);
                view->setWeatherViewController(std::weak_ptr<NRVContentViewController>(weakSelf));
                m_viewSets[section].push_back(view);
            }
        }
    }
}

void WeatherViewController::rebuildScrollViewForViewType(int section)
{
    if (section < Now || section > TenDay || !scrollView)
        return;
    // Walks a copy, because each removal changes the pager's own list.
    for (auto& subview : std::vector(scrollView->subviews()))
        subview->removeFromSuperview();
    rebuilScrollViewWithViews(m_viewSets[section]);
}

void WeatherViewController::rebuilScrollViewWithViews(const Views& views)
{
    if (!scrollView)
        return;
    for (auto& subview : std::vector(scrollView->subviews()))
        subview->removeFromSuperview();
    double height = scrollView->frame().height();
    // Three pages make the content three page widths wide; the height equals the pager's, so it
    // moves only sideways.
    scrollView->setContentSize({ kPageWidth * static_cast<double>(views.size()), height });
    for (size_t index = 0; index < views.size(); ++index) {
        if (!views[index])
            continue;
        views[index]->setFrame({ kPageWidth * static_cast<double>(index), 0, kPageWidth, height });
        // The pager's height follows the content area (a shorter phone, the severe banner); its
        // pages follow the pager.
        views[index]->setAutoresizingMask(views[index]->autoresizingMask() | platform::AutoresizingFlexibleHeight);
        // Added in page order after the old ones were removed, which is what lets pagerSubviewAt
        // find a page by its index.
        scrollView->addSubview(views[index]);
    }
}

// Answers the page of the section now in the pager. Null for an index out of range, for a missing
// pager, or for a subview that is no weather view.
std::shared_ptr<BaseWeatherView> WeatherViewController::pagerSubviewAt(int32_t index) const
{
    if (!scrollView || index < 0)
        return nullptr;
    const auto& subviews = scrollView->subviews();
    if (static_cast<size_t>(index) >= subviews.size())
        return nullptr;
    return std::dynamic_pointer_cast<BaseWeatherView>(subviews[static_cast<size_t>(index)]);
}

// Brings the index, the dots and the pager to the manager's current place. If the index already
// points there, nothing moves; the root is told about the current record either way.
void WeatherViewController::setScrollViewOffsetAnimated(bool animated)
{
    auto count = m_locationIdList.size();
    auto current = m_locationManager ? m_locationManager->currentLocation() : nullptr;
    // The index may be left over from a longer list, so its range is checked before the list is
    // read with it.
    bool shown = m_currentLocationIndex >= 0 && static_cast<size_t>(m_currentLocationIndex) < count;
    if (!shown || !sameLocation(current, m_locationIdList[static_cast<size_t>(m_currentLocationIndex)])) {
        // A current place that isn't in the list falls back to page 0.
        m_currentLocationIndex = 0;
        for (size_t index = 0; index < count; ++index) {
            if (sameLocation(m_locationIdList[index], current)) {
                m_currentLocationIndex = static_cast<int32_t>(index);
                break;
            }
        }
        if (m_pageControl && count > 0)
            m_pageControl->setCurrentPage(m_currentLocationIndex);
        // Page 2 lies two page widths from the left.
        if (scrollView)
            scrollView->setContentOffsetAnimated({ kPageWidth * m_currentLocationIndex, 0 }, animated);
    }
    if (m_currentLocation) {
        if (auto root = delegate())
            root->weatherViewControllerWillChangeToLocationAnimation(m_currentLocation, false);
    }
}

void WeatherViewController::updateLocationAndViewsAtIndexWithLocationForFavoritateLocation(
    size_t index, const std::shared_ptr<NRVLocation>& location, bool isFavorite)
{
    // Records and views are stored under the same index, which holds only for the list as last
    // rebuilt; an index beyond it is ignored.
    if (m_locations.empty() || index >= m_locations.size())
        return;
    m_locations[index] = location;
    for (auto& views : m_viewSets) {
        if (index < views.size() && views[index])
            views[index]->reloadForLocationForFavoritateLocation(location, isFavorite);
    }
}

void WeatherViewController::updateViewsWithLocationForFavoritateLocation(
    const std::shared_ptr<NRVLocation>& location, bool isFavorite)
{
    // Reloads the views of every page with this place and goes on after a match, so it needs no
    // page index from its caller.
    for (size_t index = 0; index < m_locationIdList.size(); ++index) {
        if (!sameLocation(m_locationIdList[index], location))
            continue;
        for (auto& views : m_viewSets) {
            if (index < views.size() && views[index])
                views[index]->reloadForLocationForFavoritateLocation(location, isFavorite);
        }
    }
}

// Answers a new list of the same length and order; the records of other places, and null entries,
// are passed on as they are.
WeatherViewController::Records WeatherViewController::updateLocationsWithLocation(
    const Records& records, const std::shared_ptr<NRVLocation>& location)
{
    Records updated;
    for (const auto& record : records)
        updated.push_back(sameLocation(record, location) ? location : record);
    return updated;
}

// MARK: The road of a record

void WeatherViewController::locationDataChanged(const std::shared_ptr<NRVLocation>& location)
{
    if (!location)
        return;
    // The manager member is empty before the view loads and after it unloads, so the shared one
    // steps in.
    auto manager = m_locationManager ? m_locationManager : NRVLocationManager::sharedInstance();
    if (sameLocation(location, manager->currentLocation()))
        m_currentLocation = location;

    bool gpsMatched = false;
    // The GPS page is page 0 by the list's order and is loaded as no favourite. A favourite for
    // the same place, further down, is handled by the loop below.
    if (NRVSettingsService::sharedInstance()->gpsEnabled() && sameLocation(location, manager->currentGPSLocation())) {
        if (m_pageControl && !m_pageControl->gpsArrowEnabled())
            m_pageControl->setGpsArrowEnabled(true);
        updateLocationAndViewsAtIndexWithLocationForFavoritateLocation(0, location, false);
        gpsMatched = true;
    }

    bool listed = false;
    // Walks a copy, so that nothing a reload sets off can change the list under the loop.
    auto pages = m_locationIdList;
    // Starts after the GPS page if that one has just been loaded, so the same page isn't loaded
    // twice.
    for (size_t index = gpsMatched ? 1 : 0; index < pages.size(); ++index) {
        if (!sameLocation(pages[index], location))
            continue;
        listed = true;
        updateLocationAndViewsAtIndexWithLocationForFavoritateLocation(index, location, true);
        if (m_isInitializing) {
            // Counts down from the number of favourites; at zero the list's registrations end,
            // while the one for the current place goes on.
            m_initializingLocationCount = static_cast<int8_t>(m_initializingLocationCount - 1);
            if (m_initializingLocationCount <= 0) {
                deregisterForLocationListUpdates();
                m_isInitializing = false;
            }
        }
        break;
    }

    if (!gpsMatched && !listed) {
        // A place that has no page becomes the searched page, after the delivery is over.
        std::weak_ptr<WeatherViewController> weakSelf = sharedAs<WeatherViewController>();
        platform::dispatchAsync(platform::DispatchQueue::main(), [weakSelf, location] {
            auto self = weakSelf.lock();
            if (!self)
                return;
            // The list is rebuilt before the views are loaded, because the new page exists only
            // after that.
            self->m_searchedLocation = location;
            self->rebuildLocationIdList();
            self->updateViewsWithLocationForFavoritateLocation(location, true);
            if (self->m_isOnScreen)
                self->setScrollViewOffsetAnimated(false);
        });
    }
    // The root's header shows the alerts of the page on screen. A record that reaches that page
    // after the tab appeared (the network answered late) must bring them at once, not at the next
    // swipe or appearance.
    if (m_isOnScreen && isPageOnScreen(location)) {
        if (auto root = delegate())
            root->weatherViewControllerWillChangeToLocationAnimation(location, false);
    }
    // Runs for every record, also for a place that isn't current; the tiles take the current
    // record, which may have been replaced at the top.
    reloadTiles();
}

bool WeatherViewController::isPageOnScreen(const std::shared_ptr<NRVLocation>& location) const
{
    // The dots follow the pager at once; the index follows only when a swipe has rested.
    int32_t page = m_pageControl ? m_pageControl->currentPage() : m_currentLocationIndex;
    return page >= 0 && static_cast<size_t>(page) < m_locationIdList.size()
        && sameLocation(m_locationIdList[static_cast<size_t>(page)], location);
}

// MARK: Favourites and the GPS place

void WeatherViewController::updateFavoriteLocations()
{
    auto manager = m_locationManager ? m_locationManager : NRVLocationManager::sharedInstance();
    m_favLocationIds = manager->favoriteLocations();
    for (const auto& favorite : m_favLocationIds) {
        // A searched place that has become a favourite loses its own page, or the list would hold
        // it twice.
        if (sameLocation(favorite, m_searchedLocation)) {
            m_searchedLocation = nullptr;
            break;
        }
    }
    // While the first records are still awaited, the number to wait for follows the new list.
    if (m_isInitializing)
        m_initializingLocationCount = static_cast<int8_t>(m_favLocationIds.size());
}

void WeatherViewController::updateGPSLocation()
{
    auto manager = m_locationManager ? m_locationManager : NRVLocationManager::sharedInstance();
    // Compared before the GPS place is replaced below: the flag says that the user was on the GPS
    // page, so the tab should follow when that page changes or goes.
    if (m_currentLocationIndex == 0 && sameLocation(manager->currentLocation(), m_gpsLocationId))
        m_needToChangeCurrentLocation = true;
    if (NRVSettingsService::sharedInstance()->gpsEnabled()) {
        auto gps = manager->currentGPSLocation();
        // A searched place that turns out to be the GPS place is dropped, so it doesn't get two
        // pages.
        if (sameLocation(m_searchedLocation, gps))
            m_searchedLocation = nullptr;
        m_gpsLocationId = gps;
    } else {
        m_gpsLocationId = nullptr;
        if (m_pageControl && m_pageControl->gpsArrowEnabled())
            m_pageControl->setGpsArrowEnabled(false);
    }
}

void WeatherViewController::updateCurrentLocationAfterGPSLocationChange()
{
    // Works only after the list is rebuilt. If the GPS is switched off, pages GPS, A, B become A,
    // B, and A becomes the current place; the flag is then used up.
    if (!m_needToChangeCurrentLocation || m_locationIdList.empty())
        return;
    auto manager = m_locationManager ? m_locationManager : NRVLocationManager::sharedInstance();
    manager->setCurrentLocation(m_locationIdList.front());
    m_needToChangeCurrentLocation = false;
}

void WeatherViewController::updateGPSLocationAndLocationChangeRegistration()
{
    // Taken back at once, while the list still holds the places that were registered; the block
    // below changes it.
    deregisterForLocationListUpdates();
    deregisterForCurrentLocationUpdates();
    std::weak_ptr<WeatherViewController> weakSelf = sharedAs<WeatherViewController>();
    platform::dispatchAsync(platform::DispatchQueue::main(), [weakSelf] {
        auto self = weakSelf.lock();
        if (!self)
            return;
        // The same order as in viewWillAppear: GPS place, list, current place, then the pager's
        // position. Registering comes last, for the new list.
        self->updateGPSLocation();
        self->rebuildLocationIdList();
        self->updateCurrentLocationAfterGPSLocationChange();
        self->setScrollViewOffsetAnimated(false);
        self->registerForCurrentLocationUpdates();
        self->registerForLocationListUpdates();
    });
}

void WeatherViewController::startObservation()
{
    // The flag keeps the observer from being added twice when appearances follow each other
    // without a disappearance.
    if (m_gpsLocationObserverAdded || !m_locationManager)
        return;
    std::weak_ptr<WeatherViewController> weakSelf = sharedAs<WeatherViewController>();
    m_locationManager->addCurrentGPSLocationObserver(this, [weakSelf] {
        if (auto self = weakSelf.lock())
            self->observeValueForKeyPath(kCurrentGPSLocationKeyPath);
    });
    m_gpsLocationObserverAdded = true;
}

void WeatherViewController::stopObservation()
{
    if (!m_gpsLocationObserverAdded)
        return;
    // The flag is cleared even if the manager is gone, so that a later appearance can add the
    // observer again.
    if (m_locationManager)
        m_locationManager->removeCurrentGPSLocationObserver(this);
    m_gpsLocationObserverAdded = false;
}

void WeatherViewController::observeValueForKeyPath(const std::string& keyPath)
{
    if (keyPath == kCurrentGPSLocationKeyPath)
        updateGPSLocationAndLocationChangeRegistration();
}

// MARK: Swipes

void WeatherViewController::scrollViewDidEndDecelerating(platform::ScrollView& pager)
{
    // Other scroll views may report here too; only the pager's movement means a change of place.
    if (&pager != scrollView.get())
        return;
    // A new swipe cancels the wait of the one before, so after several quick swipes only the last
    // page becomes the current place.
    if (m_timer)
        m_timer->invalidate();
    m_timer = nullptr;
    // An offset of 1.5 page widths gives page 1, and a pull past the left edge gives -1, which the
    // range check below drops.
    auto page = static_cast<int32_t>(std::floor(pager.contentOffset().x / kPageWidth));
    if (page >= 0 && static_cast<size_t>(page) < m_locationIdList.size()) {
        if (m_pageControl)
            m_pageControl->setCurrentPage(page);
        if (auto root = delegate()) {
            // The header and dots change at once, before the delay. The record may be null if this
            // page is still waiting for its data.
            auto record
                = static_cast<size_t>(page) < m_locations.size() ? m_locations[static_cast<size_t>(page)] : nullptr;
            root->weatherViewControllerWillChangeToLocationAnimation(record, true);
        }
    }
    std::weak_ptr<WeatherViewController> weakSelf = sharedAs<WeatherViewController>();
    m_timer = platform::Timer::scheduledTimer(kSwipeSettleDelay, false, [weakSelf](platform::Timer&) {
        if (auto self = weakSelf.lock()) {
            // The timer has fired, so the member is emptied before the work starts.
            self->m_timer = nullptr;
            self->scrollViewEndedDecelerating();
        }
    });
}

void WeatherViewController::scrollViewEndedDecelerating()
{
    if (!scrollView)
        return;
    // Read again after the delay, since the pager may have moved since the swipe ended.
    double x = scrollView->contentOffset().x;
    auto page = static_cast<int32_t>(x / kPageWidth);
    if (m_currentWeatherType >= Now && m_currentWeatherType <= TenDay) {
        // The now section reports every swipe; the lists only one that changed the page.
        if (m_currentWeatherType == Now || static_cast<double>(m_currentLocationIndex) != x / kPageWidth) {
            emitBeacon(std::string("weather:") + kSectionNames[m_currentWeatherType] + ":swipe-to-location");
            emitBeacon(displayedBeacon(m_currentWeatherType));
        }
    }
    // Must run before the index changes below: it still names the page that was left, whose rows
    // are to close.
    if (m_pageControl && m_pageControl->currentPage() != m_currentLocationIndex
        && NRVSettingsService::sharedInstance()->isFineGridEnabled()) {
        if (auto left = pagerSubviewAt(m_currentLocationIndex))
            left->collapseRows();
    }
    auto count = static_cast<int32_t>(m_locationIdList.size());
    // Keeps the index within the list: with three pages, -1 becomes 0 and 5 becomes 2; an empty
    // list gives 0.
    m_currentLocationIndex = std::max(0, std::min(page, count - 1));
    auto manager = m_locationManager ? m_locationManager : NRVLocationManager::sharedInstance();
    if (count > 0)
        manager->setCurrentLocation(m_locationIdList[static_cast<size_t>(m_currentLocationIndex)]);
    // Page 0 alone isn't enough, since without a GPS page it is an ordinary place; the current
    // place must also be the GPS place.
    bool onGPSPage
        = m_currentLocationIndex == 0 && sameLocation(manager->currentLocation(), manager->currentGPSLocation());
    emitBeacon(onGPSPage ? "weather:show-gps-location" : "weather:show-normal-location");
    scrollViewResized();
}

void WeatherViewController::scrollViewResized()
{
    if (!scrollView || !scrollView->superview())
        return;
    // The content takes the pager's present height, so a pager that became shorter doesn't start
    // to scroll up and down.
    scrollView->setContentSize({ scrollView->contentSize().width, scrollView->frame().height() });
}

// MARK: Sections, tiles, snapshots and the forced update

void WeatherViewController::sectionButtonPressed(const std::shared_ptr<platform::Object>&)
{
    if (!sectionButtons)
        return;
    // The looks, the ad slot and the pressed beacon change right away; the section itself changes
    // only after the pager has faded out.
    int section = static_cast<int>(sectionButtons->selectedSegmentIndex());
    if (section == Now) {
        // Choosing now only ever hides the camera button, never shows it.
        if (cameraButton && !platform::Device::isCameraAvailable())
            cameraButton->setHidden(true);
        if (UIDeviceKZ::relativeGPUPower() > kShadowGPUPower)
            view()->layer()->setShadowOpacity(kShadowOpacity);
        m_currentAdSlot = kSectionAdSlots[Now];
        attemptToSetSlotNameRefreshAd(m_currentAdSlot, false);
        setDarkGlass(false);
        emitBeacon(kSectionPressedBeacons[Now]);
    } else if (section > Now && section <= TenDay) {
        if (cameraButton)
            cameraButton->setHidden(true);
        // No shadow under dark glass. This needs no check of the drawing power, as setting it to 0
        // draws nothing.
        view()->layer()->setShadowOpacity(0);
        m_currentAdSlot = kSectionAdSlots[section];
        attemptToSetSlotNameRefreshAd(m_currentAdSlot, false);
        emitBeacon(kSectionPressedBeacons[section]);
        setDarkGlass(true);
    }

    // Fade the pager out, switch its section, fade it back in; the views and the tab may be gone
    // by the time each step runs.
    std::weak_ptr<WeatherViewController> weakSelf = sharedAs<WeatherViewController>();
    auto pager = scrollView;
    if (!pager)
        return;
    std::weak_ptr<platform::ScrollView> weakPager = pager;
    // Three steps: 0.2 s down to 0, a step of no length that swaps the pages unseen, and 0.2 s
    // back to 1.
    platform::View::animateWithDurationAnimationsCompletion(
        kSectionFadeDuration, [weakPager] {
            if (auto pager = weakPager.lock())
                pager->setAlpha(0);
        },
        [weakSelf, weakPager](bool) {
            platform::View::animateWithDurationAnimationsCompletion(
                0, [weakSelf] {
                    auto self = weakSelf.lock();
                    if (!self)
                        return;
                    // The rows close before the swap, while the pager still holds the section
                    // being left; afterwards the same index would name a page of the new one.
                    if (NRVSettingsService::sharedInstance()->isFineGridEnabled()) {
                        if (auto page = self->pagerSubviewAt(self->m_currentLocationIndex))
                            page->collapseRows();
                    }
                    // The selection is read again here rather than kept from the tap, so a second
                    // tap during the fade leads to the section chosen last.
                    if (self->sectionButtons)
                        self->bringViewsToFrontForViewType(
                            static_cast<int>(self->sectionButtons->selectedSegmentIndex()));
                },
                [weakPager](bool) {
                    platform::View::animateWithDurationAnimations(kSectionFadeDuration, [weakPager] {
                        if (auto pager = weakPager.lock())
                            pager->setAlpha(1);
                    });
                });
        });
}

void WeatherViewController::bringViewsToFrontForViewType(int section)
{
    // The pager is filled first and the section recorded after it, so the displayed beacon goes
    // out with the pages already in place.
    rebuildScrollViewForViewType(section);
    m_currentWeatherType = section;
    if (section >= Now && section <= TenDay)
        emitBeacon(displayedBeacon(section));
}

void WeatherViewController::setupTiles()
{
    m_videoTile = NRVView::viewFromNIB<VideoTile>();
    m_inSeasonTile = NRVView::viewFromNIB<InSeasonTile>();
    m_mapTile = NRVView::viewFromNIB<MapTile>();
    struct Placement {
        std::shared_ptr<BaseTile> tile;
        double x;
        const char* tabName;
    };
    // The tiles stand 105 points apart: 5, 110 and 215.
    const Placement placements[] = { { m_inSeasonTile, 5, "inseason" }, { m_videoTile, 110, "video" },
        { m_mapTile, 215, "maps" } };
    std::weak_ptr<WeatherViewController> weakSelf = sharedAs<WeatherViewController>();
    for (const auto& [tile, x, tabName] : placements) {
        if (!tile)
            continue;
        auto size = tile->frame().size;
        // Starting 4 higher and growing by 4 keeps the lower edge where it was: a tile 100 high
        // now runs from -4 to 100.
        tile->setFrame({ x, kTileOriginY, size.width, size.height + kTileExtraHeight });
        tile->setupForLocation(m_currentLocation);
        // Holds the tab weakly, because the tab owns the tile and the tile owns this block; a
        // strong hold would keep both alive for good.
        tile->setCustomBlock([weakSelf, tab = std::string(tabName)] {
            auto self = weakSelf.lock();
            if (auto root = self ? self->rootScreen() : nullptr)
                root->displayViewControllerByName(tab);
        });
    }
    if (!tileContainerView)
        return;
    for (const auto& tile : tiles())
        tileContainerView->addSubview(tile);
}

void WeatherViewController::reloadTiles()
{
    for (const auto& tile : tiles())
        tile->setupForLocation(m_currentLocation);
}

// Leaves out tiles whose layout gave none and all of them after an unload, so the callers need no
// null checks.
std::vector<std::shared_ptr<BaseTile>> WeatherViewController::tiles() const
{
    std::vector<std::shared_ptr<BaseTile>> row;
    for (std::shared_ptr<BaseTile> tile : { std::shared_ptr<BaseTile>(m_videoTile),
             std::shared_ptr<BaseTile>(m_mapTile), std::shared_ptr<BaseTile>(m_inSeasonTile) }) {
        if (tile)
            row.push_back(std::move(tile));
    }
    return row;
}

// Remembers the root without keeping it alive, and asks the application delegate again once it is
// gone. Null while there is no delegate or no root.
std::shared_ptr<NRVRootScreen> WeatherViewController::rootScreen()
{
    if (auto root = m_rootScreen.lock())
        return root;
    auto application = NRVAppDelegate::currentAppDelegate();
    auto root = application ? application->masterViewController() : nullptr;
    m_rootScreen = root;
    return root;
}

std::shared_ptr<CurrentConditionsMainView> WeatherViewController::currentNowView() const
{
    if (m_currentLocationIndex < 0 || static_cast<size_t>(m_currentLocationIndex) >= currentViews().size())
        return nullptr;
    // Takes the page from the now section's views, not from the pager, so it works while another
    // section is shown.
    return std::dynamic_pointer_cast<CurrentConditionsMainView>(currentViews()[m_currentLocationIndex]);
}

void WeatherViewController::takeSnapshot(const platform::Notification* notification)
{
    // Nothing to draw while no page exists at the current index.
    auto nowView = currentNowView();
    if (!nowView || !scrollView)
        return;
    // A notice may name a theme for the picture; a value that is no number counts as 0. Without a
    // notice the page is drawn as it stands.
    if (notification && !notification->userInfo.isNull()) {
        if (auto* scheme = notification->userInfo.find(kSchemeIdKey))
            nowView->setTheme(scheme->int32Value().value_or(0));
    }
    // The picture takes the pager's size, which the page is given whenever the pager is filled.
    auto size = scrollView->frame().size;
    writeSnapshot(*nowView->layer(), size, kCurrentConditionSnapshotFile, kCurrentConditionSnapshotKey);
    // Undoes the theme set above, and does so after drawing, or the picture would show the page's
    // usual look.
    if (notification && static_cast<size_t>(m_currentLocationIndex) < m_locations.size())
        nowView->restoreThemeForLocation(m_locations[m_currentLocationIndex]);
}

void WeatherViewController::screenSnapshot()
{
    auto window = platform::Application::sharedApplication()->keyWindow();
    if (!window)
        return;
    writeSnapshot(*window->layer(), window->bounds().size, kScreenSnapshotFile, kScreenSnapshotKey);
}

// Draws a layer at scale 1, writes it as PNG into the caches folder and stores its path under the
// given key. True only if the file was written.
bool WeatherViewController::writeSnapshot(
    platform::Layer& layer, platform::Size size, const char* fileName, const char* defaultsKey)
{
    platform::BitmapContext context(size, 1);
    layer.renderInContext(context);
    auto png = context.pngData();
    auto path = platform::Sandbox::caches() / fileName;
    auto files = platform::FileManager::defaultManager();
    files->createDirectoryAtPathWithIntermediateDirectories(path.parent_path(), true);
    if (png.empty() || !files->writeDataToPathAtomically(png, path, true)) {
        // The stored path keeps naming the previous picture.
        platform::logFormat("snapshot not written: %@", path.string());
        return false;
    }
    // Stored only after the write succeeded, so the key doesn't point to a picture that was never
    // made.
    platform::UserDefaults::standardUserDefaults()->setObjectForKey(platform::Value(path.string()), defaultsKey);
    return true;
}

void WeatherViewController::imageDidFinishSavingWithError(const std::optional<std::string>& error)
{
    if (error)
        platform::logFormat("error save photo taken by camera: %@", *error);
    else
        platform::log("image saved in camera roll");
}

// The wait is counted from the last accepted notice, at first from the tab's construction. After
// one accepted at 10 s, those at 12 s and 15 s are dropped and one at 15.1 s goes through.
void WeatherViewController::forcedUpdate()
{
    auto now = platform::Date::now();
    if (now.timeIntervalSinceDate(m_lastRefresh) <= kForcedUpdateInterval)
        return;
    // Moved before the record is checked, so a notice with no current record also starts the wait
    // again.
    m_lastRefresh = now;
    if (m_currentLocation)
        locationCache()->forceUpdateForLocationIdentity(m_currentLocation);
}

// Brings the now pages in line with the stored setting, which must therefore be changed before
// this is called. All pages are treated, not just the one in sight, so a swipe shows the same
// state.
void WeatherViewController::detailButtonPressed()
{
    if (m_currentWeatherType != Now)
        return;
    bool visible = NRVSettingsService::sharedInstance()->isWeatherDetailsViewVisible();
    for (const auto& view : currentViews()) {
        auto nowView = std::dynamic_pointer_cast<CurrentConditionsMainView>(view);
        // Pages already in the wanted state are skipped, so their panels don't run the change a
        // second time.
        if (!nowView || nowView->detailsVisible() == visible)
            continue;
        if (visible)
            nowView->detailScreenState();
        else
            nowView->defaultScreenState();
        nowView->setDetailsVisible(visible);
    }
}

void WeatherViewController::severeBadgePressed()
{
    setDarkGlass(true);
    auto popup = NRVBaseViewController::viewControllerFromNib<SevereAlertViewController>();
    if (!popup)
        return;
    // The popup gets its place before it is shown, so it has the alerts' record from the start.
    popup->setCurrentLocation(m_currentLocation);
    showPopupViewWithAds(popup, true);
}
