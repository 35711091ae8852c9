#pragma once

#include "app/data/ApplicationCacheLocationChangedDelegate.h"
#include "platform/base/Object.h"
#include "platform/ui/AdBannerViewDelegate.h"
#include "platform/ui/AdSize.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

class AdParametersService;
class NRVLocation;

namespace platform {
class AdBannerView;
class AdRequest;
class Timer;
}

// The application's one banner-ad manager. The root screen hands it a table of slot name to banner
// view with the master slot, whose ad is asked for first; the other slots follow once the master's
// ad has arrived, with the same targeting. A one-shot timer refreshes the master, and so does every
// change of the current place; moving between screens of one slot group ("weather.now",
// "weather.hourly") asks again only after the configured minimum interval unless the slot requires
// a refresh.
//
// After every refresh attempt, with or without a banner to load, the beacon service gets the
// targeting service and a snapshot of its substitutions: while ads are off (no banner is ever
// handed over) beacons still carry the targeting values of the current place.
//
// Everything runs on the main thread: the timer, the place listener, the hand-over and the kit's
// callbacks; the success and failure callbacks are always queued to the main queue.
class NRVAdManager : public platform::Object,
                     public ApplicationCacheLocationChangedDelegate,
                     public platform::AdBannerViewDelegate {
    PLATFORM_OBJECT(NRVAdManager, platform::Object)
public:
    static constexpr double kDefaultAutoRefreshSeconds = 60;

    using Slots = std::map<std::string, std::shared_ptr<platform::AdBannerView>>;
    using SlotCallback
        = std::function<void(const std::shared_ptr<platform::AdBannerView>&, const std::string& slotName)>;

    // Made once: registered for the current place with the location-data cache, refresh enabled.
    static std::shared_ptr<NRVAdManager> sharedNRVAdManager();

    NRVAdManager();
    ~NRVAdManager() override;

    // Keeps a copy of the table, the new master (the old one becomes the previous master) and the
    // callbacks. Requests nothing by itself.
    void setAdSlotsWithMasterSlotNameSuccessFailure(Slots, std::optional<std::string> masterSlotName,
        SlotCallback success, SlotCallback failure); // setAdSlots:withMasterSlotName:success:failure:

    // The refresh of a screen change: nothing within the slot group's minimum interval unless the
    // slot requires a refresh. The timer is armed again on every path.
    void refreshAdViews();
    // The refresh of the timer and of a place change: the master slot, with no group rule.
    void autoRefreshAdViews();
    // Loads a new request into the slot's banner when the table has one, then hands the targeting
    // to the beacon service.
    void refreshAdViewsWithUpdatingLocationOrdUpdatedSlot(bool updatingLocation, bool ordUpdated,
        const std::string& slotName); // refreshAdViewsWithUpdatingLocation:ordUpdated:slot:
    // The request for a slot: launch type, order number, view count, place and slot parameters go
    // into the targeting, whose map (not its additional parameters) is the request's targeting.
    std::shared_ptr<platform::AdRequest> buildAdRequestForSlotNameLocationUpdatedOrdUpdatedSize(
        const std::string& slotName, bool locationUpdated, bool ordUpdated,
        platform::AdSize) const; // buildAdRequestForSlotName:locationUpdated:ordUpdated:size:
    // The empty text without a configuration, a prefix for the locale or the slot.
    std::string adUnitIDForSlotName(const std::string& slotName) const; // adUnitIDForSlotName:

    void startAutoRefresh();
    void stopAutoRefresh();
    // Arms a new one-shot timer (a pending one is not stopped) after the configuration's interval.
    void restartTimers();
    void stopTimers();
    // Whole seconds: the automatic refresh (60 when the configuration gives none) and the least
    // time between two requests of one slot group (0 when it gives none).
    double autoRefreshSecondsFromConfig() const;
    int64_t minimumRefreshIntervalFromConfig() const;
    // Whether the configuration's slot of the current master asks for a refresh every time; the
    // argument is not looked at.
    bool requiresAdRefreshForSlotName(const std::string&) const; // requiresAdRefreshForSlotName:
    // Both names are given, both have a group (the text before the first ".") and the groups are
    // equal.
    static bool compareGroupsOfSlotNameAndSlotName(const std::optional<std::string>&,
        const std::optional<std::string>&); // compareGroupsOfSlotName:andSlotName:
    std::optional<std::string> slotNameForBannerView(const platform::AdBannerView&) const; // slotNameForBannerView:
    // 1, 2, 3, then -1 for the rest of the time in the foreground.
    void handleVWCount();

    int32_t vwCount() const { return m_vwCount; }
    void setVwCount(int32_t count) { m_vwCount = count; } // setVwCount:
    int32_t launchType() const { return m_launchType; }
    void setLaunchType(int32_t type) { m_launchType = type; } // setLaunchType:
    const std::optional<std::string>& getpreviousMasterSlotName() const { return m_previousMasterSlotName; }
    const std::optional<std::string>& masterSlotName() const { return m_masterSlotName; }
    bool adsRefreshEnabled() const { return m_adsRefreshEnabled; }
    void setAdsRefreshEnabled(bool enabled) { m_adsRefreshEnabled = enabled; }
    const std::shared_ptr<NRVLocation>& currentLocation() const { return m_currentLocation; }
    std::optional<double> lastAdRequestDate() const { return m_lastAdRequestDate; }
    bool hasPendingTimer() const;
    // Made on first use, kept for the manager's life.
    std::shared_ptr<AdParametersService> adParameterService() const;

    // The maps screen's layer code ("nl" when it leaves the screen).
    void setAdParameterServiceMapLayer(std::optional<std::string>); // setAdParameterServiceMapLayer:

    void registerForLocationUpdates();
    void deregisterForLocationUpdates();
    void locationDataChanged(const std::shared_ptr<NRVLocation>&) override; // locationDataChanged:

    void adViewDidReceiveAd(platform::AdBannerView&) override;
    void adViewDidFailToReceiveAdWithError(platform::AdBannerView&, const platform::Error&) override;
    void adViewWillPresentScreen(platform::AdBannerView&) override;
    void adViewDidDismissScreen(platform::AdBannerView&) override;

private:
    // Steps 1 to 6 of a request: the targeting made ready for the slot.
    void prepareTargetingForSlotName(const std::string& slotName, bool locationUpdated, bool ordUpdated) const;
    void requestMasterSlot();
    void handTargetingToBeacons() const;
    void queueCallback(const SlotCallback&, platform::AdBannerView&, const std::string& slotName) const;

    std::shared_ptr<platform::Timer> m_autoRefreshTimer;
    mutable std::shared_ptr<AdParametersService> m_adParameterService;
    int32_t m_launchType { 0 };
    std::optional<double> m_lastAdRequestDate;
    int32_t m_vwCount { 1 };
    bool m_adsRefreshEnabled { false };
    std::shared_ptr<NRVLocation> m_currentLocation;
    Slots m_slots;
    std::optional<std::string> m_masterSlotName;
    std::optional<std::string> m_previousMasterSlotName;
    SlotCallback m_adRequestSuccessBlock;
    SlotCallback m_adRequestFailureBlock;
};
