#pragma once

#include "app/shell/NRVBaseViewController.h"
#include "app/shell/PopupViewDelegate.h"

#include <memory>
#include <optional>
#include <string>

namespace platform {
class ActionSheet;
}

// A screen that can show popups through the root view controller, and be shown as one.
//
// A screen presents a popup with `showPopupViewWithAds` (one at a time); the popup closes itself
// with `dismissPopupView`, which goes to the screen that presented it, or to the root for a popup
// the root opened itself. Without a root nothing happens.
class NRVViewController : public NRVBaseViewController, public PopupViewDelegate {
    PLATFORM_OBJECT(NRVViewController, NRVBaseViewController)
public:
    using NRVBaseViewController::NRVBaseViewController;

    // How the popup slides in: 0 from the bottom, 1 from the right, 2 from the left, 3 from the
    // top, any other value grows from the point (160, 240).
    virtual int popupMode() const { return 0; }

    void showPopupViewWithAds(const std::shared_ptr<NRVViewController>& popup, bool withAds); // showPopupView:withAds:
    void showActionSheet(const std::shared_ptr<platform::ActionSheet>&); // showActionSheet:
    virtual void dismissPopupView();
    void dismissPopup() override;
    void attemptToSetSlotNameRefreshAd(
        const std::optional<std::string>& slotName, bool refresh); // attemptToSetSlotName:RefreshAd:
    bool fullScreen() const;
    void setFullScreen(bool); // setFullScreen:

    bool withAds() const { return m_withAds; }
    void setWithAds(bool withAds) { m_withAds = withAds; } // setWithAds:
    std::shared_ptr<PopupViewDelegate> popupDelegate() const { return m_popupDelegate.lock(); }
    void setPopupDelegate(std::weak_ptr<PopupViewDelegate> delegate)
    {
        m_popupDelegate = std::move(delegate);
    } // setPopupDelegate:
    bool hasPopupViewOnSceen() const { return m_hasPopupViewOnSceen; }
    void setHasPopupViewOnSceen(bool has) { m_hasPopupViewOnSceen = has; } // setHasPopupViewOnSceen:

private:
    bool m_withAds { false };
    std::weak_ptr<PopupViewDelegate> m_popupDelegate;
    bool m_hasPopupViewOnSceen { false };
};
