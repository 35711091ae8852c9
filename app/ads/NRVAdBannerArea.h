#pragma once

#include "platform/base/Object.h"

#include <memory>
#include <optional>
#include <string>

namespace platform {
class AdBannerView;
class View;
class ViewController;
}

// The root screen's banner area: its one 320 x 50 banner, the slot named by the screen on show,
// and the root's side of the banner-ad manager. The root owns one and forwards to it: the slot
// name its screens set, its appearing and disappearing, the hiding of the area and the closing of
// a popup. Banners are asked for only while ads are enabled, which they never are in this build:
// the banner stays hidden, while the manager's timer still runs whenever the root is on screen.
class NRVAdBannerArea : public platform::Object {
    PLATFORM_OBJECT(NRVAdBannerArea, platform::Object)
public:
    static constexpr const char* kAdRequestedBeacon = "ad-requested";

    // The banner's root view controller is the root screen; `areaView` is the root's view at the
    // bottom of the screen that holds the banner, which a banner request's answer shows or hides.
    static std::shared_ptr<NRVAdBannerArea> create(
        const std::shared_ptr<platform::ViewController>& root, const std::shared_ptr<platform::View>& areaView);

    NRVAdBannerArea() = default;

    const std::shared_ptr<platform::AdBannerView>& bannerView() const { return m_bannerView; }
    const std::optional<std::string>& currentSlotName() const { return m_currentSlotName; }

    // No name is ignored; a changed name becomes the current slot. With ads enabled and a refresh
    // asked for, the manager gets the one-slot table at the next turn of the main queue and
    // refreshes; its success shows the banner, counts the view and emits "ad-requested".
    void attemptToSetSlotNameRefreshAd(const std::optional<std::string>& slotName,
        bool refreshAd); // attemptToSetSlotName:RefreshAd:
    // Hands the manager the one-slot table with the banner and refreshes. Its answer is logged and
    // emits "ad-requested": an ad shows the banner area with its banner and counts the view, a
    // failure hides the banner area.
    void requestBannerForSlot(const std::string& slotName);
    // The root came on screen: the manager's timer runs unless a branded background is shown.
    void rootViewWillAppear(bool showsBrandedBackground);
    void rootViewWillDisappear();
    // While ads are enabled, hiding the area stops the refresh and showing it starts it again.
    void setBannerAreaHidden(bool hidden); // hideBannerAds:
    // The slot from before the popup is current again.
    void popupDismissed();

private:
    std::shared_ptr<platform::AdBannerView> m_bannerView;
    // The root owns its views; the area only shows or hides this one.
    std::weak_ptr<platform::View> m_areaView;
    std::optional<std::string> m_currentSlotName;
};
