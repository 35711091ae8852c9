/*
 * Most requests are appended as text to one list in the order they arrive, so a test can compare
 * whole sequences or just the last entry. Full-screen and tutorial state are stored as plain
 * values and read back, leaving no entry in the list. Call install before a screen looks for its
 * root, because screens reach it through the application's delegate.
 */
#pragma once

// For the tests of the screen bases: a root that records what the screens ask of it, and an
// application delegate that answers it.

#include "app/shell/BackgroundView.h"
#include "app/shell/NRVAppDelegate.h"
#include "app/shell/NRVRootScreen.h"
#include "app/shell/NRVViewController.h"
#include "platform/ui/Application.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>
#include <vector>

class NRVFakeRootScreen : public NRVRootScreen {
public:
    void displayPopupWithAds(const std::shared_ptr<NRVViewController>& popup, bool withAds) override
    {
        // The text is exact, for example "display TestSubScreen with ads", or without the ending
        // when withAds is false; tests compare it literally.
        calls.push_back(std::string("display ") + popup->className() + (withAds ? " with ads" : ""));
        popups.push_back(popup);
    }
    void dismissPopup() override
    {
        calls.push_back("dismiss");
        // A dismissal with no popup open is still recorded, but pop_back on an empty vector would
        // be undefined behaviour.
        if (!popups.empty())
            popups.pop_back();
    }
    bool fullScreen() const override { return isFullScreen; }
    void setFullScreen(bool full) override { isFullScreen = full; }
    void attemptToSetSlotNameRefreshAd(const std::optional<std::string>& slotName, bool refresh) override
    {
        calls.push_back("slot " + slotName.value_or("(none)") + (refresh ? " refresh" : ""));
    }
    std::shared_ptr<platform::View> viewForActionSheets() override { return view; }
    std::shared_ptr<BackgroundView> backgroundView() const override { return background; }
    void setShowBrandedBackground(bool show) override { calls.push_back(show ? "branded on" : "branded off"); }
    void hideBannerAds(bool hide) override { calls.push_back(hide ? "banner hidden" : "banner shown"); }
    bool showTutorial() const override { return tutorial; }
    void setShowTutorial(bool show) override { tutorial = show; }
    void displayDefaultViewController() override { calls.push_back("default tab"); }
    // Answers true for any name, so the case of an unknown tab cannot be tested with this fake.
    bool displayViewControllerByName(const std::string& tabName) override
    {
        calls.push_back("tab " + tabName);
        return true;
    }

    std::vector<std::string> calls;
    std::vector<std::shared_ptr<NRVViewController>> popups;
    bool isFullScreen { false };
    bool tutorial { false };
    std::shared_ptr<platform::View> view = std::make_shared<platform::View>(platform::Rect { 0, 0, 320, 480 });
    // Null until a test sets one, which matches a root that has not yet loaded its background.
    std::shared_ptr<BackgroundView> background;
};

class NRVFakeAppDelegate : public NRVAppDelegate {
    PLATFORM_OBJECT(NRVFakeAppDelegate, NRVAppDelegate)
public:
    std::shared_ptr<NRVRootScreen> masterViewController() const override { return root; }
    std::shared_ptr<NRVFakeRootScreen> root = std::make_shared<NRVFakeRootScreen>();

    // Makes a fake delegate the shared application's and answers its root.
    static std::shared_ptr<NRVFakeRootScreen> install()
    {
        auto delegate = std::make_shared<NRVFakeAppDelegate>();
        platform::Application::sharedApplication()->setDelegate(delegate);
        // The caller shares ownership of the root with the delegate, so it reads the same object
        // that the screens write to.
        return delegate->root;
    }
};
