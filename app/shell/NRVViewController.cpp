/*
 * Passes a screen's popup, action sheet, ad slot and full-screen requests to the root, which is
 * looked up anew for each call. Showing a popup makes the presenter its delegate; closing runs
 * from popup to presenter to root, and the presenter then clears its flag.
 */
#include "app/shell/NRVViewController.h"

#include "app/shell/NRVAppDelegate.h"
#include "app/shell/NRVRootScreen.h"
#include "platform/ui/ActionSheet.h"

void NRVViewController::showPopupViewWithAds(const std::shared_ptr<NRVViewController>& popup, bool withAds)
{
    // Checked before the delegate is set, so a refused popup is left untouched.
    if (m_hasPopupViewOnSceen || !popup)
        return;
    // The popup keeps only a weak pointer, so it does not keep its presenter alive.
    popup->setPopupDelegate(std::static_pointer_cast<PopupViewDelegate>(sharedAs<NRVViewController>()));
    if (auto root = currentRootScreen())
        root->displayPopupWithAds(popup, withAds);
    m_hasPopupViewOnSceen = true;
}

void NRVViewController::showActionSheet(const std::shared_ptr<platform::ActionSheet>& sheet)
{
    auto root = currentRootScreen();
    if (!root || !sheet)
        return;
    if (auto view = root->viewForActionSheets())
        sheet->showInView(view);
}

void NRVViewController::dismissPopupView()
{
    // Also empty when the presenter has been destroyed; the root then closes the popup.
    if (auto delegate = popupDelegate()) {
        delegate->dismissPopup();
        return;
    }
    if (auto root = currentRootScreen())
        root->dismissPopup();
}

void NRVViewController::dismissPopup()
{
    if (auto root = currentRootScreen())
        root->dismissPopup();
    m_hasPopupViewOnSceen = false;
}

void NRVViewController::attemptToSetSlotNameRefreshAd(const std::optional<std::string>& slotName, bool refresh)
{
    if (auto root = currentRootScreen())
        root->attemptToSetSlotNameRefreshAd(slotName, refresh);
}

bool NRVViewController::fullScreen() const
{
    auto root = currentRootScreen();
    return root && root->fullScreen();
}

void NRVViewController::setFullScreen(bool fullScreen)
{
    if (auto root = currentRootScreen())
        root->setFullScreen(fullScreen);
}
