/*
 * Ties the web view and buttons of a layout to an opener that may steer them. An address given to
 * setURL is kept and reaches the web view once the layout is loaded; the web view, whose delegate
 * this controller is, then asks before loading a page and reports its start, finish or failure.
 * Button flags may be set before the layout exists, since viewDidLoad applies them to the outlets.
 * Presses go on to the web view or the opener, and closing falls back to the controller's own
 * dismissal when there is no opener.
 */
#include "app/screens/browser/ORMMAWebBrowserViewController.h"

#include "app/beacons/NRVBeaconService.h"
#include "app/services/NRVMainBundle.h"
#include "platform/base/Log.h"
#include "platform/foundation/Bundle.h"
#include "platform/graphics/Image.h"
#include "platform/net/URL.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/WebView.h"

namespace {

// Does nothing for a null outlet, so the button setters may run before the layout is loaded.
void setShown(const std::shared_ptr<platform::View>& view, bool shown)
{
    if (view)
        view->setHidden(!shown);
}

} // namespace

std::shared_ptr<ORMMAWebBrowserViewController> ORMMAWebBrowserViewController::ormmaWebBrowserViewController()
{
    // The folder is read at this call, so a change of the main bundle's folder affects only
    // browsers made afterwards.
    return std::make_shared<ORMMAWebBrowserViewController>(std::string(kNibName), NRVMainBundle::folder());
}

std::shared_ptr<platform::Image> ORMMAWebBrowserViewController::imageForName(const std::string& name)
{
    auto path = platform::Bundle(NRVMainBundle::folder()).pathForResourceOfType(name, "png");
    return path ? platform::Image::imageWithContentsOfFile(*path) : nullptr;
}

bool ORMMAWebBrowserViewController::isWebAddress(const std::string& url)
{
    // An address that does not parse counts as no web address: "tel:5551234" gives false, as does
    // a string that is no URL.
    auto parsed = platform::URL::create(url);
    return parsed && parsed->isHTTP();
}

ORMMAWebBrowserViewController::ORMMAWebBrowserViewController() { registerConnections(); }

ORMMAWebBrowserViewController::ORMMAWebBrowserViewController(
    std::optional<std::string> nibName, std::optional<std::filesystem::path> bundleFolder)
    : NRVViewController(std::move(nibName), std::move(bundleFolder))
{
    registerConnections();
}

ORMMAWebBrowserViewController::~ORMMAWebBrowserViewController()
{
    if (webView)
        webView->setDelegate({});
}

void ORMMAWebBrowserViewController::registerConnections()
{
    registerOutlet("webView", webView);
    registerOutlet("browserNavigationBar", browserNavigationBar);
    registerOutlet("addressBarBackground", addressBarBackground);
    registerOutlet("backButton", backButton);
    registerOutlet("forwardButton", forwardButton);
    registerOutlet("refreshButton", refreshButton);
    registerOutlet("safariButton", safariButton);
    registerOutlet("closeButton", closeButton);
    registerOutlet("pageLoadingIndicator", pageLoadingIndicator);
    // The actions hold a plain this: they do not keep the controller alive and must not run after
    // it is destroyed.
    registerAction("backButtonPressed:", [this](const std::shared_ptr<platform::Object>&) { backButtonPressed(); });
    registerAction("forwardButtonPressed:", [this](const std::shared_ptr<platform::Object>&) { forwardButtonPressed(); });
    registerAction("refreshButtonPressed:", [this](const std::shared_ptr<platform::Object>&) { refreshButtonPressed(); });
    registerAction("safariButtonPressed:", [this](const std::shared_ptr<platform::Object>&) { safariButtonPressed(); });
    registerAction("closeButtonPressed:", [this](const std::shared_ptr<platform::Object>&) { closeButtonPressed(); });
}

void ORMMAWebBrowserViewController::viewDidLoad()
{
    NRVViewController::viewDidLoad();
    // Must come before viewWillAppear loads the address, or the first load would miss the checks
    // in webViewShouldStartLoadWithRequestNavigationType.
    if (webView)
        webView->setDelegate(sharedAs<ORMMAWebBrowserViewController>());
    if (addressBarBackground)
        addressBarBackground->setImage(imageForName("addressbar-background"));
    // Only back and forward get a disabled picture, because webViewDidFinishLoad disables only
    // these two.
    updateButtonWithImageNamedDisableable(backButton, "back", true);
    updateButtonWithImageNamedDisableable(forwardButton, "forward", true);
    updateButtonWithImageNamedDisableable(refreshButton, "refresh", false);
    updateButtonWithImageNamedDisableable(closeButton, "close", false);
    updateButtonWithImageNamedDisableable(safariButton, "openbrowser", false);
    showButtonsByFlags();
}

void ORMMAWebBrowserViewController::showButtonsByFlags()
{
    // Despite their names the flags decide whether a button is hidden; whether it reacts to a
    // press is a separate state, set in webViewDidFinishLoad.
    setShown(safariButton, m_safariButtonShouldBeEnabled);
    setShown(closeButton, m_closeButtonShouldBeEnabled);
    setShown(backButton, m_backButtonShouldBeEnabled);
    setShown(forwardButton, m_forwardButtonShouldBeEnabled);
    setShown(refreshButton, m_refreshButtonShouldBeEnabled);
}

void ORMMAWebBrowserViewController::updateButtonWithImageNamedDisableable(
    const std::shared_ptr<platform::Button>& button, const std::string& name, bool disableable)
{
    if (!button)
        return;
    button->setImageForState(imageForName(name), platform::ControlStateNormal);
    // For "back" the pictures are back.png and back-disabled.png.
    if (disableable)
        button->setImageForState(imageForName(name + "-disabled"), platform::ControlStateDisabled);
}

void ORMMAWebBrowserViewController::viewWillAppear(bool animated)
{
    NRVViewController::viewWillAppear(animated);
    // Runs at each appearance, so a browser shown again starts from the address last given to
    // setURL, not from the page the user had reached.
    loadStoredURL();
    if (m_displayedBeacon)
        NRVBeaconService::sharedInstance()->emitBeacon(*m_displayedBeacon);
}

std::optional<std::string> ORMMAWebBrowserViewController::URL() const
{
    // Empty until the layout is loaded, even when setURL has already been given an address.
    return webView ? webView->request() : std::nullopt;
}

void ORMMAWebBrowserViewController::setURL(const std::string& url)
{
    // Kept before the attempt to load: with no view yet, loadStoredURL returns early and
    // viewWillAppear loads the address later.
    m_URL = url;
    loadStoredURL();
}

void ORMMAWebBrowserViewController::loadStoredURL()
{
    // Asks isViewLoaded instead of calling view(), which would load the layout just because an
    // address was set.
    if (!m_URL || !isViewLoaded() || !webView)
        return;
    webView->loadRequest(*m_URL);
}

void ORMMAWebBrowserViewController::setBackButtonEnabled(bool enabled)
{
    // Either setter writes both flags, so the last call wins for the pair: back false followed by
    // forward true shows both.
    m_backButtonShouldBeEnabled = enabled;
    m_forwardButtonShouldBeEnabled = enabled;
    setShown(backButton, enabled);
    setShown(forwardButton, enabled);
}

void ORMMAWebBrowserViewController::setForwardButtonEnabled(bool enabled) { setBackButtonEnabled(enabled); }

void ORMMAWebBrowserViewController::setRefreshButtonEnabled(bool enabled)
{
    // The flag serves a layout still to be loaded, setShown one that is already there; the safari
    // and close setters work the same way.
    m_refreshButtonShouldBeEnabled = enabled;
    setShown(refreshButton, enabled);
}

void ORMMAWebBrowserViewController::setSafariButtonEnabled(bool enabled)
{
    m_safariButtonShouldBeEnabled = enabled;
    setShown(safariButton, enabled);
}

void ORMMAWebBrowserViewController::setCloseButtonEnabled(bool enabled)
{
    m_closeButtonShouldBeEnabled = enabled;
    setShown(closeButton, enabled);
}

void ORMMAWebBrowserViewController::backButtonPressed()
{
    if (webView)
        webView->goBack();
}

void ORMMAWebBrowserViewController::forwardButtonPressed()
{
    if (webView)
        webView->goForward();
}

void ORMMAWebBrowserViewController::refreshButtonPressed()
{
    if (webView)
        webView->reload();
}

void ORMMAWebBrowserViewController::safariButtonPressed()
{
    // The opener is held weakly, so it may be gone by now; the press then does nothing.
    auto delegate = browserDelegate();
    if (!delegate || !delegate->respondsToShowURLFullScreenSourceView())
        return;
    // Uses the page on screen, so after a redirect the opener gets the new address. With no page
    // yet, the log line carries an empty address.
    auto address = URL();
    if (!address || !isWebAddress(*address)) {
        platform::logFormat("Not opening a page that is not http or https outside the browser: %@", address.value_or(""));
        return;
    }
    delegate->showURLFullScreenSourceView(*address, view());
}

void ORMMAWebBrowserViewController::closeButtonPressed()
{
    // Keep this screen alive through its own dismissal.
    auto self = sharedAs<ORMMAWebBrowserViewController>();
    // Sent before anything is dismissed, and whichever way out follows.
    if (m_closedBeacon)
        NRVBeaconService::sharedInstance()->emitBeacon(*m_closedBeacon);
    // An opener takes over the closing completely: the browser does not dismiss itself as well.
    if (auto delegate = browserDelegate()) {
        delegate->doneWithBrowser();
        return;
    }
    // Without an opener the browser closes itself the way it was shown.
    if (presentingViewController())
        dismissViewControllerAnimatedCompletion(true);
    else
        dismissPopupView();
}

// Sends no beacon and does not ask the opener, unlike closeButtonPressed.
void ORMMAWebBrowserViewController::doneWithBrowser() { dismissPopupView(); }

bool ORMMAWebBrowserViewController::webViewShouldStartLoadWithRequestNavigationType(
    platform::WebView&, const std::string& url, platform::WebViewNavigationType navigationType)
{
    // Comes before the opener's turn, so an opener that answers true still cannot load a "tel:"
    // address.
    if (!isWebAddress(url)) {
        platform::logFormat("Refused to load an address that is not http or https: %@", url);
        return false;
    }
    // An answer, true or false, settles the matter and the link setting below is not consulted; an
    // empty one falls through to it.
    if (auto delegate = browserDelegate()) {
        if (auto answer = delegate->shouldLoadRequestForBrowser(url, *this))
            return *answer;
    }
    // Only tapped links leave the browser. The first load and redirects have another navigation
    // type and stay inside.
    if (m_openLinksInNewBrowser && navigationType == platform::WebViewNavigationType::LinkClicked) {
        platform::Application::sharedApplication()->openURL(url);
        // Closes along the close button's path, so the closed beacon is sent here too; returning
        // false then keeps the link out of this web view.
        closeButtonPressed();
        return false;
    }
    return true;
}

void ORMMAWebBrowserViewController::webViewDidStartLoad(platform::WebView& page)
{
    m_loadingURL = page.request();
    if (pageLoadingIndicator)
        pageLoadingIndicator->startAnimating();
}

void ORMMAWebBrowserViewController::webViewDidFinishLoad(platform::WebView& page)
{
    if (pageLoadingIndicator)
        pageLoadingIndicator->stopAnimating();
    // History is read only when a page finishes, so during a load the two buttons keep the state
    // of the last finished page.
    if (backButton)
        backButton->setEnabled(page.canGoBack());
    if (forwardButton)
        forwardButton->setEnabled(page.canGoForward());
}

void ORMMAWebBrowserViewController::webViewDidFailLoadWithError(
    platform::WebView& page, const platform::Error& error)
{
    // A failed page stops the indicator too, or it would turn for good.
    if (pageLoadingIndicator)
        pageLoadingIndicator->stopAnimating();
    // Prefers the address noted at the start of the load, then the web view's current request,
    // then an empty string.
    platform::logFormat(
        "Error loading: %@, %@", m_loadingURL.value_or(page.request().value_or("")), error.localizedDescription());
}
