#pragma once

#include "kzcore/ads/KZClickableBackground.h"
#include "kzcore/ads/KZSponsoredBackgroundDataProvider.h"
#include "kzcore/ads/KZSponsoredBackgroundDelegate.h"
#include "platform/runloop/Semaphore.h"
#include "platform/ui/AdBannerViewDelegate.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {
class AdBannerView;
class ImageView;
}

class KZClickthroughAdViewController;
class KZSponsoredBackgroundAdMobEventBanner;

// The weather picture behind every tab: the default picture of the condition, the user's own photo
// (with the condition's mask when asked) or a sponsored campaign picture from the campaign store.
//
// All of it runs on the main thread. A request holds `admobLock` and a picture switch holds
// `imageSwitchLock` (always in that order); a call that would wait on a lock its own thread already
// holds (a delegate answering from inside a switch) runs at the next main-queue turn instead.
class KZSponsoredBackground : public KZClickableBackground, public platform::AdBannerViewDelegate {
    PLATFORM_OBJECT(KZSponsoredBackground, KZClickableBackground)
public:
    static constexpr const char* kEnableSponsoredBackgroundsThrottle = "enableSponsoredBackgrounds";
    static constexpr double kOverlayFadeOutDuration = 0.1;
    static constexpr double kOverlayFadeInDuration = 0.3;

    KZSponsoredBackground();
    explicit KZSponsoredBackground(const platform::Rect& frame); // initWithFrame:

    const std::shared_ptr<KZSponsoredBackgroundDataProvider>& dataSet() const { return m_dataSet; }
    void setDataSet(std::shared_ptr<KZSponsoredBackgroundDataProvider> dataSet) { m_dataSet = std::move(dataSet); }
    const std::shared_ptr<KZSponsoredBackgroundImage>& currentBackgroundImage() const { return m_currentBackgroundImage; }
    const std::optional<std::string>& slotName() const { return m_slotName; }
    void setSlotName(const std::optional<std::string>&); // setSlotName:
    std::shared_ptr<KZSponsoredBackgroundDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<KZSponsoredBackgroundDelegate> delegate) { m_delegate = std::move(delegate); }
    bool useAnimation() const { return m_useAnimation; }
    void setUseAnimation(bool use) { m_useAnimation = use; }
    bool useOverlay() const { return m_useOverlay; }
    void setUseOverlay(bool);
    bool suppressSponsoredBackground() const { return m_suppressSponsoredBackground; }
    void setSuppressSponsoredBackground(bool);
    const std::optional<std::string>& customBackgroundName() const { return m_customBackgroundName; }
    void setCustomBackgroundName(const std::optional<std::string>& path); // setCustomBackgroundName:

    const std::optional<std::string>& currentInFlightRequestUUID() const { return m_currentInFlightRequestUUID; }
    int32_t currentWeatherIcon() const { return m_currentWeatherIcon; }
    int32_t currentTimeOfDay() const { return m_currentTimeOfDay; }
    const std::optional<platform::Date>& locationDate() const { return m_locationDate; }
    const std::shared_ptr<platform::ImageView>& overlayView() const { return m_overlayView; }
    const std::optional<std::string>& overlayViewImagePath() const { return m_overlayViewImagePath; }
    const std::shared_ptr<platform::AdBannerView>& admobView() const { return m_admobView; }

    void loadDefaultBackgrounds(const std::optional<KZSponsoredBackgroundDefaultImageList>&); // loadDefaultBackgrounds:
    // The main request.
    void setBackgroundForIconCodeWithTimeOfDayDateForLocationSuppressSponsoredBackground(int32_t iconCode,
        int32_t timeOfDay, const std::optional<platform::Date>&,
        bool suppress); // setBackgroundForIconCode:withTimeOfDay:dateForLocation:suppressSponsoredBackground:
    void setBackgroundForIconCodeWithTimeOfDayDateForLocation(int32_t iconCode, int32_t timeOfDay,
        const std::optional<platform::Date>&); // setBackgroundForIconCode:withTimeOfDay:dateForLocation:

    // The sponsored road: the ad server's answer through the custom-event bridge, naming the
    // campaign picture to show for a request id.
    using SponsorshipSuccess = std::function<void(KZSponsoredBackground&, const std::string& imageId)>;
    using SponsorshipFailure = std::function<void(KZSponsoredBackground&, const std::string& imageId, const platform::Error&)>;
    void updateBackgroundUsingSponsorshipForInFlightRequestSuccessFailure(const std::string& imageId,
        const std::string& requestId, SponsorshipSuccess,
        SponsorshipFailure); // updateBackgroundUsingSponsorship:forInFlightRequest:success:failure:
    // The banner request failed: the default picture of the requested code comes back.
    void adViewDidFailToReceiveAdWithError(platform::AdBannerView&, const platform::Error&) override;
    std::shared_ptr<KZSponsoredBackgroundAdMobEventBanner> eventBanner() const { return m_eventBanner.lock(); }
    void setEventBanner(std::weak_ptr<KZSponsoredBackgroundAdMobEventBanner> banner) { m_eventBanner = std::move(banner); }
    const std::shared_ptr<KZClickthroughAdViewController>& adViewController() const { return m_adViewController; }

    // A tap on a campaign picture reports the click and opens the campaign's page.
    void areaTapped() override;
    void performClickThrough();
    void showAdClickThroughWebViewAtURL(const std::optional<std::string>& url); // showAdClickThroughWebViewAtURL:

    void updateUIWithImage(const std::shared_ptr<KZSponsoredBackgroundImage>&); // updateUIWithImage:
    void showOverlay(const std::string& maskName); // showOverlay:
    void fadeOverlay();

private:
    void initializeSponsoredBackground();
    void notifyDelegate(bool isSponsored);
    // Runs the call at the next main-queue turn, for as long as the view lives.
    void postToNextTurn(std::function<void(KZSponsoredBackground&)>);
    // Empty when the view is not owned by a shared pointer.
    std::weak_ptr<KZSponsoredBackground> weakSelf();
    void switchImage(const std::shared_ptr<KZSponsoredBackgroundImage>&);
    void dropBanner();
    void loadBannerRequest();
    void bannerFailed();
    void fireBeacon(const std::string& beaconURL);

    std::shared_ptr<KZSponsoredBackgroundDataProvider> m_dataSet;
    std::shared_ptr<KZSponsoredBackgroundImage> m_currentBackgroundImage;
    std::optional<std::string> m_slotName;
    std::shared_ptr<platform::ImageView> m_overlayView;
    std::optional<std::string> m_overlayViewImagePath;
    std::optional<std::string> m_currentInFlightRequestUUID;
    int32_t m_currentWeatherIcon { 0 };
    int32_t m_currentTimeOfDay { 0 };
    std::optional<platform::Date> m_locationDate;
    std::shared_ptr<platform::AdBannerView> m_admobView;
    std::shared_ptr<KZClickthroughAdViewController> m_adViewController;
    std::weak_ptr<KZSponsoredBackgroundAdMobEventBanner> m_eventBanner;
    platform::Semaphore m_imageSwitchLock { 1 };
    platform::Semaphore m_admobLock { 1 };
    // Which of the two locks this (the main) thread holds now.
    bool m_isHoldingImageSwitchLock { false };
    bool m_isHoldingAdmobLock { false };
    bool m_useOverlay { false };
    bool m_useAnimation { true };
    std::weak_ptr<KZSponsoredBackgroundDelegate> m_delegate;
    bool m_suppressSponsoredBackground { false };
    std::optional<std::string> m_customBackgroundName;
};
