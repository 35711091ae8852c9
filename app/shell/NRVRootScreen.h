#pragma once

#include <memory>
#include <optional>
#include <string>

namespace platform {
class View;
}

class BackgroundView;
class NRVViewController;

// What screens and the weather background ask of the root view controller. The root implements
// it; screens reach it through NRVAppDelegate::currentAppDelegate()->masterViewController().
class NRVRootScreen {
public:
    virtual ~NRVRootScreen() = default;

    // Slides the popup in over the whole screen; `withAds` leaves room for the banner area.
    virtual void displayPopupWithAds(const std::shared_ptr<NRVViewController>&, bool withAds)
        = 0; // displayPopup:withAds:
    // Slides the top-most popup out.
    virtual void dismissPopup() = 0;
    virtual bool fullScreen() const = 0;
    virtual void setFullScreen(bool) = 0; // setFullScreen:
    virtual void attemptToSetSlotNameRefreshAd(const std::optional<std::string>& slotName, bool refresh)
        = 0; // attemptToSetSlotName:RefreshAd:
    // The view action sheets are shown in (the root's own view).
    virtual std::shared_ptr<platform::View> viewForActionSheets() = 0;
    // The shared weather background behind every tab; null before the root has loaded it.
    virtual std::shared_ptr<BackgroundView> backgroundView() const = 0;
    virtual void setShowBrandedBackground(bool) = 0; // setShowBrandedBackground:
    virtual void hideBannerAds(bool) = 0; // hideBannerAds:
    // Whether the root shows its tutorial overlay when it next appears.
    virtual bool showTutorial() const = 0;
    virtual void setShowTutorial(bool) = 0; // setShowTutorial:
    // Shows the default tab (the weather tab).
    virtual void displayDefaultViewController() = 0;
    // Shows the tab of that name; answers false when there is none.
    virtual bool displayViewControllerByName(const std::string& tabName) = 0; // displayViewControllerByName:
};
