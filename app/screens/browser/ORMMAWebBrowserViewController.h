#pragma once

#include "app/screens/browser/ORMMAWebBrowserViewControllerDelegate.h"
#include "app/shell/NRVViewController.h"
#include "platform/ui/WebViewDelegate.h"

#include <memory>
#include <optional>
#include <string>

namespace platform {
class ActivityIndicatorView;
class Button;
class Image;
class ImageView;
class WebView;
}

// The application's in-app browser: a web view under a bar of back, forward, reload, open-outside
// and close buttons, with a loading indicator. Its opener is its delegate and decides how it
// closes; the opener also names the beacons sent when it shows and when its close button is
// pressed. Only http and https addresses are loaded or handed outside.
class ORMMAWebBrowserViewController : public NRVViewController, public platform::WebViewDelegate {
    PLATFORM_OBJECT(ORMMAWebBrowserViewController, NRVViewController)
public:
    static constexpr const char* kNibName = "ORMMAWebBrowserViewController";

    // A new browser from its own layout in the main bundle.
    static std::shared_ptr<ORMMAWebBrowserViewController> ormmaWebBrowserViewController();
    // The picture of a png resource of the main bundle; nothing when there is none.
    static std::shared_ptr<platform::Image> imageForName(const std::string& name); // imageForName:
    static bool isWebAddress(const std::string& url);

    ORMMAWebBrowserViewController();
    ORMMAWebBrowserViewController(std::optional<std::string> nibName,
        std::optional<std::filesystem::path> bundleFolder); // initWithNibName:bundle:
    ~ORMMAWebBrowserViewController() override;

    std::string pageName() override { return {}; }
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    std::shared_ptr<ORMMAWebBrowserViewControllerDelegate> browserDelegate() const { return m_browserDelegate.lock(); }
    void setBrowserDelegate(std::weak_ptr<ORMMAWebBrowserViewControllerDelegate> delegate)
    {
        m_browserDelegate = std::move(delegate);
    } // setBrowserDelegate:
    // The address of the page on screen (the web view's current request), not the one given.
    std::optional<std::string> URL() const;
    // Keeps the address and loads it at once when the view is loaded.
    void setURL(const std::string&); // setURL:

    // Back and forward are shown or hidden together.
    void setBackButtonEnabled(bool); // setBackButtonEnabled:
    void setForwardButtonEnabled(bool); // setForwardButtonEnabled:
    void setRefreshButtonEnabled(bool); // setRefreshButtonEnabled:
    void setSafariButtonEnabled(bool); // setSafariButtonEnabled:
    void setCloseButtonEnabled(bool); // setCloseButtonEnabled:
    bool backButtonShouldBeEnabled() const { return m_backButtonShouldBeEnabled; }
    bool forwardButtonShouldBeEnabled() const { return m_forwardButtonShouldBeEnabled; }
    bool refreshButtonShouldBeEnabled() const { return m_refreshButtonShouldBeEnabled; }
    bool safariButtonShouldBeEnabled() const { return m_safariButtonShouldBeEnabled; }
    bool closeButtonShouldBeEnabled() const { return m_closeButtonShouldBeEnabled; }

    bool openLinksInNewBrowser() const { return m_openLinksInNewBrowser; }
    void setOpenLinksInNewBrowser(bool open) { m_openLinksInNewBrowser = open; } // setOpenLinksInNewBrowser:
    const std::optional<std::string>& displayedBeacon() const { return m_displayedBeacon; }
    void setDisplayedBeacon(std::optional<std::string> name) { m_displayedBeacon = std::move(name); } // setDisplayedBeacon:
    const std::optional<std::string>& closedBeacon() const { return m_closedBeacon; }
    void setClosedBeacon(std::optional<std::string> name) { m_closedBeacon = std::move(name); } // setClosedBeacon:

    void backButtonPressed(); // backButtonPressed:
    void forwardButtonPressed(); // forwardButtonPressed:
    void refreshButtonPressed(); // refreshButtonPressed:
    void safariButtonPressed(); // safariButtonPressed:
    void closeButtonPressed(); // closeButtonPressed:
    // The browser closes itself as a popup.
    void doneWithBrowser();

    bool webViewShouldStartLoadWithRequestNavigationType(
        platform::WebView&, const std::string& url, platform::WebViewNavigationType) override;
    void webViewDidStartLoad(platform::WebView&) override;
    void webViewDidFinishLoad(platform::WebView&) override;
    void webViewDidFailLoadWithError(platform::WebView&, const platform::Error&) override;

    // Outlets.
    std::shared_ptr<platform::WebView> webView;
    std::shared_ptr<platform::View> browserNavigationBar;
    std::shared_ptr<platform::ImageView> addressBarBackground;
    std::shared_ptr<platform::Button> backButton;
    std::shared_ptr<platform::Button> forwardButton;
    std::shared_ptr<platform::Button> refreshButton;
    std::shared_ptr<platform::Button> safariButton;
    std::shared_ptr<platform::Button> closeButton;
    std::shared_ptr<platform::ActivityIndicatorView> pageLoadingIndicator;

private:
    void registerConnections();
    static void updateButtonWithImageNamedDisableable(const std::shared_ptr<platform::Button>&,
        const std::string& name, bool disableable); // updateButton:withImageNamed:disableable:
    void loadStoredURL();
    void showButtonsByFlags();

    std::weak_ptr<ORMMAWebBrowserViewControllerDelegate> m_browserDelegate;
    std::optional<std::string> m_URL;
    // The address of the load in progress, for the failure's log line.
    std::optional<std::string> m_loadingURL;
    bool m_openLinksInNewBrowser { false };
    std::optional<std::string> m_displayedBeacon;
    std::optional<std::string> m_closedBeacon;
    bool m_backButtonShouldBeEnabled { true };
    bool m_forwardButtonShouldBeEnabled { true };
    bool m_refreshButtonShouldBeEnabled { true };
    bool m_safariButtonShouldBeEnabled { true };
    bool m_closeButtonShouldBeEnabled { true };
};
