/*
 * Puts a web page with a toolbar over the key window and takes it away again. A show request
 * checks the address, builds the views on first use, parks the root view just outside the window
 * and starts the load; drawUI then moves it into place, animated or not. The same drawUI answers
 * device rotations, so the layout is computed in one place from the window's size and the status
 * bar's orientation. The views outlive a dismissal, so a later show reuses the web view together
 * with its history.
 */
#include "kzcore/ads/KZClickthroughAdViewController.h"

#include "kzcore/foundation/NSBundleKZ.h"
#include "platform/base/Exception.h"
#include "platform/base/Log.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/graphics/Image.h"
#include "platform/intl/Device.h"
#include "platform/net/URL.h"
#include "platform/runloop/DispatchQueue.h"
#include "platform/runloop/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"

#include <numbers>

namespace {

using platform::InterfaceOrientation;

// Text that doesn't parse as a URL counts as no web address. Showing, navigating inside the page
// and handing over to the system browser all pass through this test.
bool isWebAddress(const std::string& address)
{
    auto url = platform::URL::create(address);
    return url && url->isHTTP();
}

InterfaceOrientation statusBarOrientation() { return platform::Application::sharedApplication()->statusBarOrientation(); }

std::shared_ptr<platform::Image> backButtonImage()
{
    auto bundle = NSBundleKZ::kzCoreBundle();
    PLATFORM_ASSERT(bundle, "Failed to get the KZCore.bundle");
    auto path = bundle->pathForResourceOfType("clickthrough.back", "png");
    PLATFORM_ASSERT(path, "imagePath cannot be nil; didn't find the clickthrough.back button");
    PLATFORM_ASSERT(!path->empty(), "imagePath cannot be empty; didn't find the clickthrough.back button");
    auto bytes = platform::FileManager::defaultManager()->contentsAtPath(*path);
    // The scale turns pixels into points: at 1.6, a picture 32 pixels wide would measure 20
    // points.
    auto image = bytes ? platform::Image::imageWithData(*bytes, 1.6) : nullptr;
    PLATFORM_ASSERT(image, "failed to create the back image for the clickthrough ad view.");
    return image;
}

} // namespace

// Registration happens here and not in the constructor, because a weak pointer to the object
// exists only once a shared pointer owns it. The observer holds it weakly, so being registered
// doesn't keep the controller alive.
std::shared_ptr<KZClickthroughAdViewController> KZClickthroughAdViewController::create()
{
    auto controller = std::make_shared<KZClickthroughAdViewController>();
    std::weak_ptr<KZClickthroughAdViewController> weakController = controller;
    platform::NotificationCenter::defaultCenter()->addObserverWithOwner(
        std::weak_ptr<const void>(controller), platform::UIDeviceOrientationDidChangeNotification,
        [weakController](const platform::Notification&) {
            if (auto self = weakController.lock())
                self->deviceOrientationDidChange();
        });
    return controller;
}

KZClickthroughAdViewController::KZClickthroughAdViewController()
{
    // Paired with the end call in the destructor; the two must stay balanced.
    platform::Device::beginGeneratingDeviceOrientationNotifications();
    // These names have to match the action strings given to the toolbar items in
    // initializeViewContents.
    registerAction("handleBack", [this](const std::shared_ptr<platform::Object>&) { handleBack(); });
    registerAction("handleForward", [this](const std::shared_ptr<platform::Object>&) { handleForward(); });
    registerAction("handleRefresh", [this](const std::shared_ptr<platform::Object>&) { handleRefresh(); });
    registerAction("handleOpenBrowser", [this](const std::shared_ptr<platform::Object>&) { handleOpenBrowser(); });
    registerAction("handleDone", [this](const std::shared_ptr<platform::Object>&) { handleDone(); });
}

KZClickthroughAdViewController::~KZClickthroughAdViewController()
{
    platform::Device::endGeneratingDeviceOrientationNotifications();
}

// Each half runs once, and later calls leave the existing views alone. The web view comes first
// because the history buttons, once they exist, are updated from it.
void KZClickthroughAdViewController::initializeViewContents()
{
    auto root = view();
    if (!m_clickThroughWebView) {
        m_clickThroughWebView = std::make_shared<platform::WebView>();
        root->addSubview(m_clickThroughWebView);
        // This needs a controller owned by a shared pointer; otherwise the delegate would be null
        // and the address check on navigation would not be reached.
        m_clickThroughWebView->setDelegate(std::static_pointer_cast<KZClickthroughAdViewController>(weak_from_this().lock()));
        m_clickThroughWebView->setScalesPageToFit(true);
    }
    if (!m_toolBar) {
        m_toolBar = std::make_shared<platform::Toolbar>();
        m_toolBar->setBarStyle(platform::BarStyle::Black);
        root->addSubview(m_toolBar);
        auto self = weak_from_this();
        using Item = platform::BarButtonSystemItem;
        auto space = [] { return platform::BarButtonItem::createWithBarButtonSystemItem(Item::FlexibleSpace); };
        m_backButton = platform::BarButtonItem::createWithImage(backButtonImage(), platform::BarButtonItemStyle::Plain, self, "handleBack");
        m_forwardButton = platform::BarButtonItem::createWithBarButtonSystemItem(Item::Play, self, "handleForward");
        // Flexible spaces between the five buttons spread them evenly, so buttons sit at even
        // indices and spaces at odd ones.
        m_toolBar->setItemsAnimated({ m_backButton, space(), m_forwardButton, space(),
                                        platform::BarButtonItem::createWithBarButtonSystemItem(Item::Refresh, self, "handleRefresh"),
                                        space(),
                                        platform::BarButtonItem::createWithBarButtonSystemItem(Item::Action, self, "handleOpenBrowser"),
                                        space(), platform::BarButtonItem::createWithBarButtonSystemItem(Item::Done, self, "handleDone") },
            false);
    }
}

// Both refusals come before any view is built or changed, so a bad address or a missing key window
// leaves the screen and the page already loaded as they were.
void KZClickthroughAdViewController::showClickThroughAdWithAnimation(const std::string& url, bool animated)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    if (!isWebAddress(url)) {
        platform::logFormat("Click-through address is not http or https; not shown: %@", url);
        return;
    }
    auto window = platform::Application::sharedApplication()->keyWindow();
    if (!window) {
        platform::log("No key window; the click-through browser is not shown");
        return;
    }
    initializeViewContents();
    platform::log("showing the ad");
    // Kept beyond this call: later rotations and the done button animate, or not, according to the
    // latest show.
    m_animate = animated;

    auto size = window->frame().size;
    // The start lies one full window length off an edge. In a 320 by 480 window that is (0, 480)
    // in portrait and (320, 0) for landscape left.
    platform::Point origin;
    switch (statusBarOrientation()) {
    case InterfaceOrientation::Portrait:
        origin = { 0, size.height };
        break;
    case InterfaceOrientation::LandscapeRight:
        origin = { -size.width, 0 };
        break;
    case InterfaceOrientation::LandscapeLeft:
        origin = { size.width, 0 };
        break;
    default:
        break;
    }
    auto root = view();
    root->setClipsToBounds(true);
    root->setFrame({ origin, size });
    root->setAutoresizesSubviews(true);
    root->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    window->addSubview(root);
    m_clickThroughWebView->loadRequest(url);
    drawUI();
}

void KZClickthroughAdViewController::deviceOrientationDidChange() { drawUI(); }

void KZClickthroughAdViewController::drawUI()
{
    auto window = platform::Application::sharedApplication()->keyWindow();
    // Rotations are observed from creation on, so one can arrive before the first show has built
    // the toolbar.
    if (!window || !m_toolBar)
        return;
    auto size = window->bounds().size;
    platform::Point centre { size.width / 2, size.height / 2 };
    // Half the height kept free for the status bar. Shrinking by twice the margin and moving the
    // centre by one margin frees a strip on one side only: in portrait, 320 by 480 gives centre
    // (160, 250) and height 460, so the page covers y 20 to 480.
    double margin = platform::Application::sharedApplication()->isStatusBarHidden() ? 0 : 10;
    platform::Size boundsSize;
    platform::AffineTransform rotation;
    switch (statusBarOrientation()) {
    case InterfaceOrientation::Portrait:
        platform::log("portrait");
        centre.y += margin;
        boundsSize = { size.width, size.height - 2 * margin };
        break;
    // The window keeps its portrait shape and the view is turned inside it, so width and height
    // change places: with the status bar shown, 320 by 480 gives bounds of 480 by 300.
    case InterfaceOrientation::LandscapeRight:
        platform::log("right");
        rotation = platform::AffineTransform::rotation(std::numbers::pi / 2);
        centre.x -= 10;
        boundsSize = { size.height, size.width - 2 * margin };
        break;
    case InterfaceOrientation::LandscapeLeft:
        platform::log("left");
        rotation = platform::AffineTransform::rotation(-std::numbers::pi / 2);
        centre.x += 10;
        boundsSize = { size.height, size.width - 2 * margin };
        break;
    // Any other orientation keeps the layout that is already there.
    default:
        return;
    }
    updateHistoryButtons();
    auto root = view();
    root->setContentMode(platform::ContentMode::Redraw);
    // Centre and bounds are set instead of the frame, because a view's frame isn't meaningful once
    // it carries a rotation. The children are sized in the same step so that they move along with
    // the root.
    auto place = [this, root, centre, boundsSize, rotation] {
        root->setCenter(centre);
        root->setBounds({ { 0, 0 }, boundsSize });
        root->setTransform(rotation);
        setChildControlSizes();
    };
    if (m_animate)
        platform::View::animateWithDurationAnimations(kSlideDuration, place);
    else
        place();
}

// Works in the root's own bounds, so it holds when the root is turned. With bounds of 320 by 460
// the page gets 416 points and the toolbar's centre lies at y = 460 - 22 = 438.
void KZClickthroughAdViewController::setChildControlSizes()
{
    auto size = view()->bounds().size;
    m_clickThroughWebView->setFrame({ { 0, 0 }, { size.width, size.height - kToolbarHeight } });
    m_toolBar->setBounds({ { 0, 0 }, { size.width, kToolbarHeight } });
    m_toolBar->setCenter({ size.width / 2, size.height - kToolbarHeight / 2 });
}

void KZClickthroughAdViewController::updateHistoryButtons()
{
    if (m_backButton)
        m_backButton->setEnabled(m_clickThroughWebView->canGoBack());
    if (m_forwardButton)
        m_forwardButton->setEnabled(m_clickThroughWebView->canGoForward());
}

void KZClickthroughAdViewController::handleBack()
{
    platform::log("back");
    m_clickThroughWebView->goBack();
}

void KZClickthroughAdViewController::handleForward()
{
    platform::log("forward");
    m_clickThroughWebView->goForward();
}

void KZClickthroughAdViewController::handleRefresh()
{
    platform::log("refresh");
    m_clickThroughWebView->reload();
}

void KZClickthroughAdViewController::handleOpenBrowser()
{
    platform::log("open");
    // The page may have moved on since it was shown, so the address is taken from the web view and
    // checked again.
    auto address = m_clickThroughWebView->request();
    if (address && isWebAddress(*address))
        platform::Application::sharedApplication()->openURL(*address);
}

void KZClickthroughAdViewController::handleDone()
{
    platform::log("done");
    auto root = view();
    if (!m_animate) {
        root->removeFromSuperview();
        return;
    }
    // The frame is in window coordinates, so this is the size as seen on screen, whichever way the
    // view is turned.
    auto size = root->frame().size;
    platform::Point end;
    switch (statusBarOrientation()) {
    case InterfaceOrientation::Portrait:
    case InterfaceOrientation::PortraitUpsideDown:
        end = { 0, size.height };
        break;
    case InterfaceOrientation::LandscapeRight:
        end = { -size.width, 0 };
        break;
    case InterfaceOrientation::LandscapeLeft:
        end = { size.width, 0 };
        break;
    }
    // The view leaves the window only after the slide, or it would vanish before moving. The
    // closures hold the view itself, so it lasts until the slide ends.
    platform::View::animateWithDurationAnimationsCompletion(
        kSlideDuration, [root, end, size] { root->setFrame({ end, size }); }, [root](bool) { root->removeFromSuperview(); });
}

// Returning false cancels the navigation and leaves the current page in place.
bool KZClickthroughAdViewController::webViewShouldStartLoadWithRequestNavigationType(
    platform::WebView&, const std::string& url, platform::WebViewNavigationType)
{
    if (isWebAddress(url))
        return true;
    platform::logFormat("Click-through page asked for an address that is not http or https: %@", url);
    return false;
}

// Back and forward can change with a finished page, so the buttons are read anew here as well as
// on each layout.
void KZClickthroughAdViewController::webViewDidFinishLoad(platform::WebView&) { updateHistoryButtons(); }

void KZClickthroughAdViewController::webViewDidFailLoadWithError(platform::WebView&, const platform::Error& error)
{
    platform::logFormat("Load Error:%@", platform::formatDescription(error));
}
