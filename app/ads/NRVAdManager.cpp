/*
 * Keeps the banner ads of the current screen loaded and the ad targeting up to date. Screen
 * changes come in through refreshAdViews, timer ticks and place changes through
 * autoRefreshAdViews, and both can lead to a request for the master slot. When the master's ad
 * arrives, adViewDidReceiveAd loads the other slots. One AdParametersService object is shared by
 * all slots and rewritten for each in turn, so its values must be complete before a request or the
 * beacon service takes them. Neither refresh route requests anything until a place is known.
 */
#include "app/ads/NRVAdManager.h"

#include "app/ads/AdParametersService.h"
#include "app/ads/NRVAdConfig.h"
#include "app/ads/NRVAdConfigService.h"
#include "app/ads/NRVAdConfigTimers.h"
#include "app/ads/NRVAdSlot.h"
#include "app/beacons/NRVBeaconService.h"
#include "app/cache/ApplicationCache.h"
#include "app/cache/ApplicationCacheFactory.h"
#include "app/data/NRVLocation.h"
#include "platform/base/Log.h"
#include "platform/base/SingletonRegistry.h"
#include "platform/intl/Locale.h"
#include "platform/runloop/DispatchQueue.h"
#include "platform/runloop/Timer.h"
#include "platform/ui/AdBannerView.h"
#include "platform/ui/AdRequest.h"
#include "platform/values/NumberText.h"

#include <cmath>

namespace {

// Looked up at each use rather than kept, so callers work with what the service holds now and must
// check for null.
std::shared_ptr<const NRVAdConfig> currentConfig() { return NRVAdConfigService::sharedInstance()->adConfig(); }

// "weather.now" gives "weather". A name without a dot gives nothing, while one that starts with a
// dot gives an empty group.
std::optional<std::string> groupOf(const std::string& slotName)
{
    auto dot = slotName.find('.');
    if (dot == std::string::npos)
        return std::nullopt;
    return slotName.substr(0, dot);
}

} // namespace

// Registration hands out a shared pointer to the manager, which cannot be had inside the
// constructor, so it is done here. Refresh is still off at that moment: a place delivered during
// registration would be stored without causing a request.
std::shared_ptr<NRVAdManager> NRVAdManager::sharedNRVAdManager()
{
    return platform::singletonMadeOnce<NRVAdManager>([] {
        auto manager = std::make_shared<NRVAdManager>();
        manager->registerForLocationUpdates();
        manager->setAdsRefreshEnabled(true);
        return manager;
    });
}

NRVAdManager::NRVAdManager() = default;

// The timer holds the manager only weakly, so the manager can go away while a timer is still
// pending.
NRVAdManager::~NRVAdManager()
{
    if (m_autoRefreshTimer)
        m_autoRefreshTimer->invalidate();
}

std::shared_ptr<AdParametersService> NRVAdManager::adParameterService() const
{
    if (!m_adParameterService)
        m_adParameterService = std::make_shared<AdParametersService>();
    return m_adParameterService;
}

void NRVAdManager::setAdSlotsWithMasterSlotNameSuccessFailure(
    Slots slots, std::optional<std::string> masterSlotName, SlotCallback success, SlotCallback failure)
{
    // Must come before the new master is stored. refreshAdViews compares the two names, so the
    // hand-over has to precede the refresh of the new screen.
    m_previousMasterSlotName = m_masterSlotName;
    m_slots = std::move(slots);
    m_masterSlotName = std::move(masterSlotName);
    m_adRequestSuccessBlock = std::move(success);
    m_adRequestFailureBlock = std::move(failure);
}

void NRVAdManager::refreshAdViews()
{
    // restartTimers replaces the pointer without invalidating the old timer, which would otherwise
    // still fire beside the new one.
    stopTimers();
    if (m_currentLocation && m_adsRefreshEnabled) {
        double now = platform::Date::now().timeIntervalSince1970();
        // No earlier request, or one dated after now (the clock was set back), counts as long ago.
        bool isWithinInterval = m_lastAdRequestDate && now >= *m_lastAdRequestDate
            && now - *m_lastAdRequestDate < static_cast<double>(minimumRefreshIntervalFromConfig());
        // The request is left out only when all three conditions hold. With a minimum of 30
        // seconds, going from "weather.now" to "weather.hourly" 10 seconds after the last request
        // loads nothing unless the slot requires it, while going to "video.mustsee" asks at once.
        bool isSameGroup = compareGroupsOfSlotNameAndSlotName(m_masterSlotName, m_previousMasterSlotName);
        if (!(isSameGroup && !requiresAdRefreshForSlotName(m_masterSlotName.value_or("")) && isWithinInterval))
            requestMasterSlot();
    }
    restartTimers();
}

void NRVAdManager::autoRefreshAdViews()
{
    stopTimers();
    if (m_currentLocation && m_adsRefreshEnabled)
        requestMasterSlot();
    // The timer fires once, so it is armed again even if nothing was requested; otherwise a single
    // idle tick would end the automatic refreshes.
    restartTimers();
}

// The time is noted whether or not a banner was there to load, so the minimum interval counts
// attempts, not ads received. Loads of the other slots do not move it.
void NRVAdManager::requestMasterSlot()
{
    refreshAdViewsWithUpdatingLocationOrdUpdatedSlot(true, true, m_masterSlotName.value_or(""));
    m_lastAdRequestDate = platform::Date::now().timeIntervalSince1970();
}

void NRVAdManager::refreshAdViewsWithUpdatingLocationOrdUpdatedSlot(
    bool updatingLocation, bool ordUpdated, const std::string& slotName)
{
    auto found = m_slots.find(slotName);
    if (found != m_slots.end() && found->second) {
        auto& banner = found->second;
        // The banner's answer comes back through this delegate, and the arrival of the master's ad
        // is what starts the other slots, so it is set before loading.
        banner->setDelegate(sharedAs<NRVAdManager>());
        banner->setAdUnitID(adUnitIDForSlotName(slotName));
        banner->loadRequest(buildAdRequestForSlotNameLocationUpdatedOrdUpdatedSize(
            slotName, updatingLocation, ordUpdated, banner->adSize()));
    } else {
        // No banner to load (always so while ads are off): the targeting is still made ready, so
        // the substitutions that beacons carry describe the current place, launch and view count.
        prepareTargetingForSlotName(slotName, updatingLocation, ordUpdated);
    }
    // Comes last because the substitutions are handed over as they are now; earlier, the beacons
    // would get those of the request before.
    handTargetingToBeacons();
}

void NRVAdManager::handTargetingToBeacons() const
{
    auto targeting = adParameterService();
    auto beacons = NRVBeaconService::sharedInstance();
    beacons->setAdParameters(targeting);
    beacons->setAdSubstitutions(targeting->adSubstitutions());
}

void NRVAdManager::prepareTargetingForSlotName(const std::string& slotName, bool locationUpdated, bool ordUpdated) const
{
    auto config = currentConfig();
    // Without a master (always so while ads are off) there is no slot to look up.
    std::shared_ptr<const NRVAdSlot> slot = config && !slotName.empty() ? config->adSlotForSlotName(slotName) : nullptr;
    auto targeting = adParameterService();
    targeting->setLaunchType(m_launchType);
    // Passing false keeps the order number drawn for the master, which is how the slots loaded
    // after it share one number. The place parameters are kept in the same way.
    if (ordUpdated)
        targeting->resetOrdParameter();
    targeting->setVwCount(m_vwCount);
    if (locationUpdated) {
        targeting->setLocation(m_currentLocation);
        targeting->buildLocationRelatedParameters();
    }
    targeting->buildSlotParameterDictionaryForSlot(slot);
}

// Although const, this rewrites the shared targeting. The map is taken only after the slot's
// parameters, size and ad unit are in, and before another slot is prepared over them.
std::shared_ptr<platform::AdRequest> NRVAdManager::buildAdRequestForSlotNameLocationUpdatedOrdUpdatedSize(
    const std::string& slotName, bool locationUpdated, bool ordUpdated, platform::AdSize size) const
{
    prepareTargetingForSlotName(slotName, locationUpdated, ordUpdated);
    auto targeting = adParameterService();
    auto points = platform::sizeFromAdSize(size);
    targeting->setAdSubstutionsWithSizeAdUnit(points.width, points.height, adUnitIDForSlotName(slotName));
    auto request = platform::AdRequest::request();
    request->setAdditionalParameters(targeting->parametersMap());
    request->setTesting(false);
    return request;
}

std::string NRVAdManager::adUnitIDForSlotName(const std::string& slotName) const
{
    auto config = currentConfig();
    if (!config)
        return {};
    auto locale = platform::Locale::current();
    return config->adUnitIDForLocaleAndSlotName(&locale, slotName);
}

// Requests nothing by itself; the next automatic request comes after a full interval or with a
// change of place.
void NRVAdManager::startAutoRefresh()
{
    restartTimers();
    m_adsRefreshEnabled = true;
}

void NRVAdManager::stopAutoRefresh()
{
    stopTimers();
    m_adsRefreshEnabled = false;
}

double NRVAdManager::autoRefreshSecondsFromConfig() const
{
    auto config = currentConfig();
    auto seconds = config && config->timers() ? config->timers()->autoRefreshSeconds() : std::nullopt;
    // 45.7 becomes 45. A value below one, such as 0.5, is cut to 0 and so takes the default of 60.
    double whole = seconds ? std::trunc(*seconds) : 0;
    // A negative interval would fire at once, over and over.
    return whole > 0 ? whole : kDefaultAutoRefreshSeconds;
}

int64_t NRVAdManager::minimumRefreshIntervalFromConfig() const
{
    auto config = currentConfig();
    auto seconds = config && config->timers() ? config->timers()->mininumRefreshIntervalSeconds() : std::nullopt;
    // With 0 no elapsed time is ever below the minimum, so every screen change may request.
    if (!seconds)
        return 0;
    // A value too large for the count is as good as never; one that is no number is none.
    return platform::int64OfReal(*seconds);
}

void NRVAdManager::restartTimers()
{
    // The manager owns the timer, so a strong pointer in the timer's function would keep both
    // alive.
    std::weak_ptr<NRVAdManager> weakSelf = sharedAs<NRVAdManager>();
    m_autoRefreshTimer
        = platform::Timer::scheduledTimer(autoRefreshSecondsFromConfig(), false, [weakSelf](platform::Timer&) {
              if (auto self = weakSelf.lock())
                  self->autoRefreshAdViews();
          });
}

void NRVAdManager::stopTimers()
{
    if (m_autoRefreshTimer)
        m_autoRefreshTimer->invalidate();
    m_autoRefreshTimer = nullptr;
}

bool NRVAdManager::hasPendingTimer() const { return m_autoRefreshTimer && m_autoRefreshTimer->isValid(); }

bool NRVAdManager::requiresAdRefreshForSlotName(const std::string&) const
{
    auto config = currentConfig();
    if (!config || !m_masterSlotName)
        return false;
    auto slot = config->adSlotForSlotName(*m_masterSlotName);
    // A master that the configuration does not list counts as not requiring a refresh.
    return slot && slot->requiresAdRefresh();
}

bool NRVAdManager::compareGroupsOfSlotNameAndSlotName(
    const std::optional<std::string>& slotName, const std::optional<std::string>& newSlotName)
{
    // A missing name counts as a different group, so refreshAdViews requests without regard to the
    // interval, as on the first hand-over, when there is no previous master.
    if (!slotName || !newSlotName)
        return false;
    auto group = groupOf(*slotName);
    if (!group) {
        platform::logFormat("Group name cannot be recognized from slot name: %@", *slotName);
        return false;
    }
    auto newGroup = groupOf(*newSlotName);
    if (!newGroup) {
        platform::logFormat("New group name cannot be recognized from slot name: %@", *newSlotName);
        return false;
    }
    return *group == *newGroup;
}

// Compares addresses against the current table only. A late answer from a banner that is no longer
// in the table finds no name, and the delegate methods then drop it.
std::optional<std::string> NRVAdManager::slotNameForBannerView(const platform::AdBannerView& banner) const
{
    for (auto& [slotName, view] : m_slots) {
        if (view.get() == &banner)
            return slotName;
    }
    platform::logFormat("the bannerview [%@] has no matching key('slotName')", banner.description());
    return std::nullopt;
}

// From the initial 1, calls give 2, 3 and then -1, where the count stays until setVwCount gives it
// a new value.
void NRVAdManager::handleVWCount()
{
    if (m_vwCount < 0 || m_vwCount > 2)
        m_vwCount = -1;
    else
        ++m_vwCount;
}

void NRVAdManager::setAdParameterServiceMapLayer(std::optional<std::string> layer)
{
    adParameterService()->setMapLayer(std::move(layer));
}

void NRVAdManager::registerForLocationUpdates()
{
    ApplicationCacheFactory::sharedInstance()->cache()->startListeningForCurrentLocationWithDelegate(
        sharedAs<NRVAdManager>());
}

void NRVAdManager::deregisterForLocationUpdates()
{
    ApplicationCacheFactory::sharedInstance()->cache()->stopListeningForDelegate(sharedAs<NRVAdManager>());
}

void NRVAdManager::locationDataChanged(const std::shared_ptr<NRVLocation>& location)
{
    // A null place is ignored, so the last known one stays in use.
    if (!location)
        return;
    m_currentLocation = location;
    // The place is stored even while refresh is off, ready for the next request.
    if (m_adsRefreshEnabled)
        autoRefreshAdViews();
}

void NRVAdManager::queueCallback(
    const SlotCallback& callback, platform::AdBannerView& banner, const std::string& slotName) const
{
    if (!callback)
        return;
    // The queued function owns a copy of the callback and a share of the banner, so both outlast a
    // hand-over that replaces them. It runs after the current delegate method has returned.
    auto view = banner.sharedAs<platform::AdBannerView>();
    platform::DispatchQueue::main()->async([callback, view, slotName] { callback(view, slotName); });
}

void NRVAdManager::adViewDidReceiveAd(platform::AdBannerView& banner)
{
    auto slotName = slotNameForBannerView(banner);
    if (!slotName)
        return;
    queueCallback(m_adRequestSuccessBlock, banner, *slotName);
    // Only the master goes further. If every arriving ad loaded the other slots, their arrivals
    // would load more, without end.
    if (slotName != m_masterSlotName)
        return;
    // The page's other slots share the master's order number and targeting.
    auto slots = m_slots;
    // Walks a copy, so a change to the table during a load cannot disturb the loop. Both flags are
    // false to keep the master's order number and place.
    for (auto& [otherSlotName, view] : slots) {
        if (otherSlotName != *slotName)
            refreshAdViewsWithUpdatingLocationOrdUpdatedSlot(false, false, otherSlotName);
    }
}

// When the master fails, the other slots are not loaded. Nothing is retried here; the next tick,
// place change or screen change asks again.
void NRVAdManager::adViewDidFailToReceiveAdWithError(platform::AdBannerView& banner, const platform::Error& error)
{
    platform::logFormat("ad failure error: %@", platform::adErrorDescription(error));
    auto slotName = slotNameForBannerView(banner);
    if (!slotName)
        return;
    queueCallback(m_adRequestFailureBlock, banner, *slotName);
}

// While the ad covers the screen neither the timer nor a change of place requests anything, until
// the dismissal starts refreshing again.
void NRVAdManager::adViewWillPresentScreen(platform::AdBannerView&) { stopAutoRefresh(); }

void NRVAdManager::adViewDidDismissScreen(platform::AdBannerView&) { startAutoRefresh(); }
