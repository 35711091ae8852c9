/*
 * Connects the root screen's banner to the shared ad manager. A slot name is recorded at once, and
 * its request follows on a later turn of the main queue; the manager then answers through one of
 * two callbacks, which show or hide the area view. The manager's refresh timer is driven
 * separately, by the root appearing and disappearing and by the area being hidden or shown.
 */
#include "app/ads/NRVAdBannerArea.h"

#include "app/ads/NRVAdManager.h"
#include "app/beacons/NRVBeaconService.h"
#include "app/services/NRVSettingsService.h"
#include "platform/base/Log.h"
#include "platform/runloop/DispatchQueue.h"
#include "platform/ui/AdBannerView.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

namespace {

// Asked afresh at each call, so a changed setting counts from the next slot name or hide call on.
bool areAdsEnabled() { return NRVSettingsService::sharedInstance()->areAdsEnabled(); }

} // namespace

std::shared_ptr<NRVAdBannerArea> NRVAdBannerArea::create(
    const std::shared_ptr<platform::ViewController>& root, const std::shared_ptr<platform::View>& areaView)
{
    auto area = std::make_shared<NRVAdBannerArea>();
    area->m_areaView = areaView;
    area->m_bannerView = std::make_shared<platform::AdBannerView>(platform::kAdSizeBanner);
    area->m_bannerView->setRootViewController(root);
    // Stays hidden until a request succeeds, so that no empty banner is seen before the first ad.
    area->m_bannerView->setHidden(true);
    if (areaView)
        areaView->addSubview(area->m_bannerView);
    return area;
}

void NRVAdBannerArea::attemptToSetSlotNameRefreshAd(const std::optional<std::string>& slotName, bool refreshAd)
{
    if (!slotName)
        return;
    // Recorded before the ads check, so the current slot follows the screens even when nothing is
    // requested.
    m_currentSlotName = slotName;
    if (!refreshAd || !areAdsEnabled())
        return;
    // The block holds its own copy of the name and only a weak reference: a later slot change does
    // not alter this request, and an area destroyed before its turn makes none.
    platform::DispatchQueue::main()->async([weakSelf = weakAs<NRVAdBannerArea>(), slot = *slotName] {
        if (auto self = weakSelf.lock())
            self->requestBannerForSlot(slot);
    });
}

void NRVAdBannerArea::requestBannerForSlot(const std::string& slotName)
{
    auto manager = NRVAdManager::sharedNRVAdManager();
    // The callbacks capture the weak area view and not this object, so they do not keep the area
    // alive, and an answer that comes after the view is gone is still logged and counted. They are
    // handed over before the refresh below, which uses this table.
    manager->setAdSlotsWithMasterSlotNameSuccessFailure(
        { { slotName, m_bannerView } }, slotName,
        [areaView = m_areaView](const std::shared_ptr<platform::AdBannerView>& view, const std::string& slot) {
            view->setHidden(false);
            if (auto area = areaView.lock())
                area->setHidden(false);
            NRVAdManager::sharedNRVAdManager()->handleVWCount();
            platform::logFormat("Ad request succeeded. ,%@", slot);
            NRVBeaconService::sharedInstance()->emitBeacon(kAdRequestedBeacon);
        },
        [areaView = m_areaView](const std::shared_ptr<platform::AdBannerView>&, const std::string& slot) {
            // Only the surrounding area is hidden here; the banner's own flag keeps its last
            // state.
            if (auto area = areaView.lock())
                area->setHidden(true);
            platform::logFormat("Ad request failed. ,%@", slot);
            NRVBeaconService::sharedInstance()->emitBeacon(kAdRequestedBeacon);
        });
    manager->refreshAdViews();
    platform::log("MVC adRefresh");
}

void NRVAdBannerArea::rootViewWillAppear(bool showsBrandedBackground)
{
    // A branded background only skips the start; a timer that already runs is not stopped here.
    if (!showsBrandedBackground)
        NRVAdManager::sharedNRVAdManager()->startAutoRefresh();
}

void NRVAdBannerArea::rootViewWillDisappear() { NRVAdManager::sharedNRVAdManager()->stopAutoRefresh(); }

void NRVAdBannerArea::setBannerAreaHidden(bool hidden)
{
    if (!areAdsEnabled())
        return;
    if (auto area = m_areaView.lock())
        area->setHidden(hidden);
    auto manager = NRVAdManager::sharedNRVAdManager();
    if (hidden)
        manager->stopAutoRefresh();
    else
        manager->startAutoRefresh();
}

void NRVAdBannerArea::popupDismissed()
{
    // Without an earlier master slot the current name stays as it is.
    if (auto previous = NRVAdManager::sharedNRVAdManager()->getpreviousMasterSlotName())
        m_currentSlotName = previous;
}
