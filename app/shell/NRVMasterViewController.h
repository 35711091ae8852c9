#pragma once

#include "app/screens/weather/WeatherViewControllerDelegate.h"
#include "app/shell/NRVBaseMasterViewController.h"
#include "app/shell/NRVRootScreen.h"
#include "platform/graphics/Geometry.h"
#include "platform/values/Date.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class NRVAdBannerArea;
class NRVAsOfLabel;
class NRVContentViewController;
class NRVLocation;

namespace platform {
class Button;
class ImageView;
class Label;
class NotificationObserverToken;
class Timer;
class View;
}

// The window's root screen after the splash screen. A fixed header bar sits over a content area
// that shows one of the four tab screens at a time; the weather tab is the hub, and the root only
// ever slides between it and one other tab. Every popup of the application slides in over the
// whole root and is kept on a stack; the header shows the current place, the age of its data
// (kept fresh by a heartbeat) and a marquee of its severe alerts.
class NRVMasterViewController : public NRVBaseMasterViewController,
                                public NRVRootScreen,
                                public WeatherViewControllerDelegate {
    PLATFORM_OBJECT(NRVMasterViewController, NRVBaseMasterViewController)
public:
    static constexpr double kTabSlideDuration = 0.33;
    static constexpr double kHeaderFadeOutDuration = 0.18;
    static constexpr double kHeaderFadeInDuration = 0.15;
    static constexpr double kHeartbeatInterval = 5;
    static constexpr double kPopupSlideDuration = 0.33;
    static constexpr double kFullScreenDuration = 0.5;
    static constexpr double kBannerSlideDuration = 0.8;
    static constexpr double kMarqueeFontSize = 15;
    static constexpr int kMarqueeBaseSeconds = 15;
    static constexpr int kMarqueeSecondsPerFurtherAlert = 5;
    static constexpr const char* kForceUpdateNotification = "kForceUpdateNotification";
    static constexpr const char* kSevereTitleKey = "severe.view.title";
    // Made by class name, so a screen that is not part of the program yet is simply missing.
    static constexpr const char* kSearchScreenClassName = "LocationSearchScreenViewController";
    static constexpr const char* kSettingsScreenClassName = "SettingsViewController";
    static constexpr const char* kSevereAlertScreenClassName = "SevereAlertViewController";
    static constexpr const char* kWeatherTabClassName = "WeatherViewController";
    // Stands in for the weather tab while the program has no weather screen of its own.
    static constexpr const char* kWeatherTabStandInClassName = "NRVWeatherTabStandIn";

    NRVMasterViewController();
    NRVMasterViewController(std::optional<std::string> nibName,
        std::optional<std::filesystem::path> bundleFolder); // initWithNibName:bundle:
    ~NRVMasterViewController() override;

    void viewDidLoad() override;
    void viewDidUnload() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool automaticallyForwardAppearanceAndRotationMethodsToChildViewControllers() const override;
    std::string pageName() override { return {}; }

    // Tabs.
    void buildAndLoadViewControllers();
    void loadViewControllerIntoContentView(
        const std::shared_ptr<NRVContentViewController>&); // loadViewControllerIntoContentView:
    bool displayViewControllerByName(const std::string& tabName) override; // displayViewControllerByName:
    void displayDefaultViewController() override;
    void rebuildNavBar();

    // Header.
    void searchButtonPressed();
    void settingsButtonPressed();
    void severeAlertDetailPressed();
    void refreshData();
    void brandedBackgroundTap();
    void heartbeat();
    double actionButtonYOrigin() const;
    void registerForLocationUpdates();
    void deregisterForLocationUpdates();
    void locationDataChanged(const std::shared_ptr<NRVLocation>&) override;
    // The weather tab's pager moved to another place (or the tab appeared): the header follows.
    void weatherViewControllerWillChangeToLocationAnimation(const std::shared_ptr<NRVLocation>&,
        bool animated) override; // weatherViewControllerWillChangeToLocation:animation:

    // Popups, full screen, marquee, banner area and tutorial.
    void displayPopupWithAds(const std::shared_ptr<NRVViewController>&, bool withAds) override;
    void dismissPopup() override;
    bool fullScreen() const override { return m_fullScreen; }
    void setFullScreen(bool) override;
    void handleSevereBanner();
    void initDefaultViewStates();
    void hideBannerAds(bool) override;
    void attemptToSetSlotNameRefreshAd(const std::optional<std::string>& slotName, bool refresh) override;
    void refreshAd();
    void setupTutorialScreen();
    void ftlClose();
    std::shared_ptr<platform::View> viewForActionSheets() override { return view(); }
    std::shared_ptr<BackgroundView> backgroundView() const override { return m_backgroundView; }
    void setShowBrandedBackground(bool show) override { m_showBrandedBackground = show; }

    const std::shared_ptr<NRVContentViewController>& viewController() const { return m_viewController; }
    const std::shared_ptr<platform::View>& replacementHeaderView() const { return m_replacementHeaderView; }
    const std::shared_ptr<NRVLocation>& currentLocation() const { return m_currentLocation; }
    bool hasStandardNumofNavElements() const { return m_hasStandardNumofNavElements; }
    const std::vector<std::shared_ptr<NRVViewController>>& popupViewControllers() const
    {
        return m_popupViewControllers;
    }
    unsigned numberOfDismissedPopupViews() const { return m_numberOfDismissedPopupViews; }
    bool hasPopupOnScreen() const { return m_hasPopupOnScreen; }
    void setHasPopupOnScreen(bool has) { m_hasPopupOnScreen = has; }
    bool showTutorial() const override { return m_showTutorial; }
    void setShowTutorial(bool show) override { m_showTutorial = show; }
    bool showBrandedBackground() const { return m_showBrandedBackground; }
    bool returningFromBackground() const { return m_returningFromBackground; }
    bool currentControllerShowsSevere() const { return m_currentControllerShowsSevere; }
    bool animatingSevere() const { return m_animatingSevere; }
    bool adViewHidden() const { return m_adViewHidden; }
    const std::string& alertText() const { return m_alertText; }
    const std::optional<std::string>& currentAdSlot() const;
    bool hasHeartbeat() const;

    // Outlets.
    std::shared_ptr<platform::View> availableFrame;
    std::shared_ptr<platform::View> buttonBackgroundView;
    std::shared_ptr<platform::Label> locationLabel;
    std::shared_ptr<NRVAsOfLabel> asOfLabel;
    std::shared_ptr<platform::Button> searchButton;
    std::shared_ptr<platform::Button> settingsButton;
    std::shared_ptr<platform::Button> refreshButton;
    std::shared_ptr<platform::Button> backButton;
    std::shared_ptr<platform::View> severeAlertView;
    std::shared_ptr<platform::Label> severeAlertLabel;
    std::shared_ptr<platform::Button> severeAlertDetailButton;
    std::shared_ptr<platform::View> adView;
    std::shared_ptr<platform::View> brandedBackgroundTapView;
    std::shared_ptr<platform::View> ftlView;
    std::shared_ptr<platform::ImageView> ftlOverlayImage;
    // In the layout and never read.
    std::shared_ptr<platform::View> rssView;
    std::shared_ptr<platform::Label> rssLabel;
    std::shared_ptr<platform::ImageView> rssImage;
    std::shared_ptr<platform::View> rssLabelContainer;
    std::shared_ptr<platform::View> severeAlertLabelContainer;

private:
    void setUp();
    std::shared_ptr<NRVContentViewController> weatherTab() const;
    static bool isWeatherTab(const std::shared_ptr<NRVContentViewController>&);
    void fadeHeader(bool fromWeather);
    void openHeaderPopup(const std::string& className, bool withAds,
        const std::function<void(const std::shared_ptr<NRVViewController>&)>& prepare = nullptr);
    void scheduleHeartbeat();
    void stopHeartbeat();
    platform::Rect popupStartFrame(int popupMode, double height) const;
    void setAvailableFrameHeight(double height);
    double headerBottom() const;
    void showSevereBanner(bool shown);
    void layContentUnderSevereBanner(bool shown);

    std::shared_ptr<BackgroundView> m_backgroundView;
    std::shared_ptr<NRVContentViewController> m_viewController;
    std::shared_ptr<platform::View> m_replacementHeaderView;
    std::shared_ptr<NRVLocation> m_currentLocation;
    std::shared_ptr<platform::Timer> m_heartbeatTimer;
    std::shared_ptr<NRVAdBannerArea> m_bannerArea;
    std::unique_ptr<platform::NotificationObserverToken> m_foregroundObservation;
    std::vector<std::shared_ptr<NRVViewController>> m_popupViewControllers;
    std::string m_alertText;
    unsigned m_numberOfDismissedPopupViews { 0 };
    bool m_hasStandardNumofNavElements { false };
    bool m_hasPopupOnScreen { false };
    bool m_fullScreen { false };
    bool m_showTutorial { false };
    bool m_showBrandedBackground { false };
    bool m_adViewHidden { false };
    bool m_returningFromBackground { false };
    bool m_currentControllerShowsSevere { false };
    bool m_animatingSevere { false };
    bool m_isListening { false };
};
