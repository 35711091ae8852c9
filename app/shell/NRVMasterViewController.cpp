/*
 * Runs the root screen: a shared header above a content area in which one tab at a time is shown,
 * with an ad area, a severe weather banner and a timer that refreshes the header's date. Loading
 * the view builds the tabs, shows the first and then starts listening for the current place, whose
 * changes fill the header. Tab changes slide sideways with the weather tab on one side, and the
 * current tab is replaced when the slide ends. The banner depends on two shared flags:
 * m_animatingSevere, whether the place last shown by the weather tab has a severe alert, and
 * m_currentControllerShowsSevere, whether the tab lets it show.
 */
#include "app/shell/NRVMasterViewController.h"

#include "app/ads/NRVAdBannerArea.h"
#include "app/beacons/NRVBeaconService.h"
#include "app/cache/ApplicationCache.h"
#include "app/cache/ApplicationCacheFactory.h"
#include "app/data/NRVLocation.h"
#include "app/data/NRVSevereWeather.h"
#include "app/features/inseason/InSeasonViewController.h"
#include "app/features/severe/SevereAlertViewController.h"
#include "app/maps/MapSectionViewController.h"
#include "app/screens/weather/WeatherViewController.h"
#include "app/services/NRVAsOfLabel.h"
#include "app/shell/BackgroundView.h"
#include "app/shell/NRVContentViewController.h"
#include "app/shell/NRVWeatherTabStandIn.h"
#include "app/video/VideoViewController.h"
#include "platform/base/Log.h"
#include "platform/runloop/ApplicationNotifications.h"
#include "platform/runloop/DispatchQueue.h"
#include "platform/runloop/NotificationCenter.h"
#include "platform/runloop/Timer.h"
#include "platform/ui/AdBannerView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"

namespace {

constexpr const char* kWeatherTabName = "weather";

void emitBeacon(const std::string& name) { NRVBeaconService::sharedInstance()->emitBeacon(name); }

// An empty result means the tab has no beacon, and the caller then emits none. The tab is named
// "maps" but its beacon says "map".
std::string beaconForTab(const std::string& tabName)
{
    if (tabName == "weather")
        return "tab-selected:weather";
    if (tabName == "maps")
        return "tab-selected:map";
    if (tabName == "video")
        return "tab-selected:video";
    if (tabName == "inseason")
        return "tab-selected:inseason";
    return {};
}

// Accepts null because the header's views are outlets, which may be unconnected and are cleared
// when the view unloads.
void setAlpha(const std::shared_ptr<platform::View>& view, double alpha)
{
    if (view)
        view->setAlpha(alpha);
}

// The view must not be null, so callers check first.
void giveHeaderShadow(const std::shared_ptr<platform::View>& view)
{
    auto& layer = *view->layer();
    layer.setShadowColor(platform::Color::blackColor());
    layer.setShadowOffset({ -0.5, 0.5 });
    layer.setShadowRadius(1);
    layer.setShadowOpacity(0.6f);
    // A layer that masks to its bounds would cut off the shadow, which lies outside them.
    layer.setMasksToBounds(false);
}

// Severity 1 is the one value that raises the banner. Null entries in the list are skipped, and a
// place without alerts gives false.
bool hasSevereAlert(const NRVLocation& location)
{
    for (const auto& alert : location.severeWeatherAlerts()) {
        if (alert && alert->severity() == 1)
            return true;
    }
    return false;
}

} // namespace

NRVMasterViewController::NRVMasterViewController() { setUp(); }

NRVMasterViewController::NRVMasterViewController(
    std::optional<std::string> nibName, std::optional<std::filesystem::path> bundleFolder)
    : NRVBaseMasterViewController(std::move(nibName), std::move(bundleFolder))
{
    setUp();
}

// Both constructors come through here, so outlets and actions are known by name before a nib is
// connected to them. The strings have to match the names in the nib.
void NRVMasterViewController::setUp()
{
    registerOutlet("availableFrame", availableFrame);
    registerOutlet("buttonBackgroundView", buttonBackgroundView);
    registerOutlet("locationLabel", locationLabel);
    registerOutlet("asOfLabel", asOfLabel);
    registerOutlet("searchButton", searchButton);
    registerOutlet("settingsButton", settingsButton);
    registerOutlet("refreshButton", refreshButton);
    registerOutlet("backButton", backButton);
    registerOutlet("severeAlertView", severeAlertView);
    registerOutlet("severeAlertLabel", severeAlertLabel);
    registerOutlet("severeAlertDetailButton", severeAlertDetailButton);
    registerOutlet("adView", adView);
    registerOutlet("backgroundView", m_backgroundView);
    registerOutlet("brandedBackgroundTapView", brandedBackgroundTapView);
    registerOutlet("ftlView", ftlView);
    registerOutlet("ftlOverlayImage", ftlOverlayImage);
    registerOutlet("rssView", rssView);
    registerOutlet("rssLabel", rssLabel);
    registerOutlet("rssImage", rssImage);
    registerOutlet("rssLabelContainer", rssLabelContainer);
    registerOutlet("severeAlertLabelContainer", severeAlertLabelContainer);
    // The content view goes through its setter, not straight into a field. A null object is
    // accepted and clears it, while an object that is not a view is refused with false.
    registerOutletSetter("contentView", [this](const std::shared_ptr<platform::Object>& object) {
        auto view = std::dynamic_pointer_cast<platform::View>(object);
        if (object && !view)
            return false;
        setContentView(view);
        return true;
    });

    using Sender = const std::shared_ptr<platform::Object>&;
    registerAction("searchButtonPressed:", [this](Sender) { searchButtonPressed(); });
    registerAction("settingsButtonPressed:", [this](Sender) { settingsButtonPressed(); });
    registerAction("severeAlertDetailPressed:", [this](Sender) { severeAlertDetailPressed(); });
    registerAction("refreshData:", [this](Sender) { refreshData(); });
    registerAction("displayDefaultViewController", [this](Sender) { displayDefaultViewController(); });
    registerAction("brandedBackgroundTap:", [this](Sender) { brandedBackgroundTap(); });
    registerAction("ftlClose:", [this](Sender) { ftlClose(); });

    // A return to the foreground reruns the marquee at the next turn of the main queue.
    m_foregroundObservation = platform::NotificationCenter::defaultCenter()->addObserverForName(
        platform::UIApplicationWillEnterForegroundNotification, nullptr, [this](const platform::Notification&) {
            // The block runs on a later turn, when the controller may be gone, so it holds a weak
            // reference and does nothing if the lock fails.
            auto weakSelf = weakAs<NRVMasterViewController>();
            platform::DispatchQueue::main()->async([weakSelf] {
                if (auto self = weakSelf.lock()) {
                    // Set before the banner is handled. The flag also makes
                    // weatherViewControllerWillChangeToLocationAnimation ignore page changes while
                    // a tab without the banner is in front.
                    self->m_returningFromBackground = true;
                    self->handleSevereBanner();
                }
            });
        });
}

NRVMasterViewController::~NRVMasterViewController() { stopHeartbeat(); }

void NRVMasterViewController::viewDidLoad()
{
    // The base's listening is left out: the root starts listening last, once its header is ready.
    NRVViewController::viewDidLoad();
    // The steps build on one another: the banner area takes the connected ad view, the tabs need
    // the content view, and place updates then find a finished header.
    m_bannerArea = NRVAdBannerArea::create(sharedAs<NRVMasterViewController>(), adView);
    m_adViewHidden = false;
    initDefaultViewStates();
    rebuildNavBar();
    registerForLocationUpdates();
}

void NRVMasterViewController::viewDidUnload()
{
    // Listening and the timer end before the views are dropped, because both write to the header's
    // labels.
    deregisterForLocationUpdates();
    stopHeartbeat();
    m_backgroundView = nullptr;
    // With no current tab, the next load of the view brings in its first tab without trying to
    // slide an old one out.
    m_viewController = nullptr;
    searchButton = settingsButton = refreshButton = backButton = severeAlertDetailButton = nullptr;
    severeAlertView = nullptr;
    severeAlertLabel = nullptr;
    adView = ftlView = availableFrame = nullptr;
    ftlOverlayImage = nullptr;
    locationLabel = nullptr;
    asOfLabel = nullptr;
    m_bannerArea = nullptr;
    // Uses the setter, as the outlet does.
    setContentView(nullptr);
    NRVBaseMasterViewController::viewDidUnload();
}

// Applies what depends on the moment of appearing: the ad area, the tutorial, the tap area for a
// branded background and the shadows. The timer starts here and is stopped in viewWillDisappear,
// so it runs while the screen shows.
void NRVMasterViewController::viewWillAppear(bool animated)
{
    NRVBaseMasterViewController::viewWillAppear(animated);
    if (m_bannerArea)
        m_bannerArea->rootViewWillAppear(m_showBrandedBackground);
    if (m_showTutorial)
        setupTutorialScreen();
    if (brandedBackgroundTapView)
        brandedBackgroundTapView->setHidden(!m_showBrandedBackground);
    if (adView) {
        auto& layer = *adView->layer();
        layer.setShadowColor(platform::Color::blackColor());
        // The negative offset throws the shadow upward, onto the content above the ad.
        layer.setShadowOffset({ 0, -1 });
        layer.setShadowOpacity(0.5f);
        layer.setMasksToBounds(false);
    }
    if (buttonBackgroundView)
        giveHeaderShadow(buttonBackgroundView);
    scheduleHeartbeat();
}

void NRVMasterViewController::viewWillDisappear(bool animated)
{
    if (m_bannerArea)
        m_bannerArea->rootViewWillDisappear();
    stopHeartbeat();
    NRVBaseMasterViewController::viewWillDisappear(animated);
}

// True while the video tab is the current one. The current tab changes at the end of a slide, so
// during a slide this still answers for the tab that is leaving.
bool NRVMasterViewController::automaticallyForwardAppearanceAndRotationMethodsToChildViewControllers() const
{
    return m_viewController && m_viewController->tabName() == "video";
}

// MARK: Tabs

void NRVMasterViewController::buildAndLoadViewControllers()
{
    auto& tabs = viewControllers();
    // Rebuilding replaces the tabs. Without the clear, a second build would list them twice.
    tabs.clear();
    auto weather = std::dynamic_pointer_cast<NRVContentViewController>(
        NRVBaseViewController::viewControllerFromNibForClassName(kWeatherTabClassName));
    if (!weather) {
        weather = std::dynamic_pointer_cast<NRVContentViewController>(
            NRVBaseViewController::viewControllerFromNibForClassName(kWeatherTabStandInClassName));
    }
    if (auto weatherTab = std::dynamic_pointer_cast<WeatherViewController>(weather))
        weatherTab->setDelegate(
            std::static_pointer_cast<WeatherViewControllerDelegate>(sharedAs<NRVMasterViewController>()));
    // Order matters: the front of the list is the default tab, used by rebuildNavBar and the back
    // button. Screens that can't be made are left out, so without a weather tab the maps would
    // come first.
    if (weather)
        tabs.push_back(weather);
    if (auto maps = NRVBaseViewController::viewControllerFromNib<MapSectionViewController>())
        tabs.push_back(maps);
    if (m_hasStandardNumofNavElements) {
        if (auto video = NRVBaseViewController::viewControllerFromNib<VideoViewController>())
            tabs.push_back(video);
        if (auto inSeason = NRVBaseViewController::viewControllerFromNib<InSeasonViewController>())
            tabs.push_back(inSeason);
    }
}

// The flag is set before building because it decides whether the video and in-season tabs are
// added. An empty list is checked for, since front() on it is undefined.
void NRVMasterViewController::rebuildNavBar()
{
    m_hasStandardNumofNavElements = true;
    buildAndLoadViewControllers();
    if (!viewControllers().empty())
        loadViewControllerIntoContentView(
            std::dynamic_pointer_cast<NRVContentViewController>(viewControllers().front()));
}

bool NRVMasterViewController::isWeatherTab(const std::shared_ptr<NRVContentViewController>& tab)
{
    return tab && tab->tabName() == kWeatherTabName;
}

// Works on a cast-away const because viewControllers() is not const. Gives null when no tab
// carries the weather name, and the last one if several did.
std::shared_ptr<NRVContentViewController> NRVMasterViewController::weatherTab() const
{
    std::shared_ptr<NRVContentViewController> found;
    for (const auto& tab : const_cast<NRVMasterViewController*>(this)->viewControllers()) {
        auto content = std::dynamic_pointer_cast<NRVContentViewController>(tab);
        if (isWeatherTab(content))
            found = content;
    }
    return found;
}

// Brings a tab in from the side and takes the current one out. The appearance calls are made by
// hand, and the final swap waits for the animation's completion.
void NRVMasterViewController::loadViewControllerIntoContentView(const std::shared_ptr<NRVContentViewController>& tab)
{
    auto target = tab;
    // Nothing happens for a null tab, for the tab already current, or before the content view is
    // connected.
    if (!target || target == m_viewController || !contentView())
        return;
    auto leaving = m_viewController;
    bool fromWeather = isWeatherTab(leaving);
    // Two tabs other than weather never change places directly. Asking for video while maps shows
    // leads to the weather tab instead, and if there is none, maps stays.
    if (leaving && !fromWeather && !isWeatherTab(target)) {
        target = weatherTab();
        if (!target || target == leaving)
            return;
    }

    if (leaving)
        leaving->viewWillDisappear(true);
    if (auto beacon = beaconForTab(target->tabName()); !beacon.empty())
        emitBeacon(beacon);

    // The tab joins as a child before its view is asked for and placed. The one leaving is removed
    // as a child when the slide is over.
    addChildViewController(target);
    auto targetView = target->view();
    targetView->setHidden(false);
    target->viewWillAppear(true);
    // The content area takes the height it will have under the new tab's header before the slide
    // starts: changing it during the slide would cut the slide short.
    bool bannerAfter = !fromWeather && m_animatingSevere;
    // The banner belongs to the weather tab, so a tab reached from weather is laid out without it,
    // while the way back makes room for it if the last place had a severe alert.
    platform::View::performWithoutAnimation([&] { layContentUnderSevereBanner(bannerAfter); });
    contentView()->addSubview(targetView);
    contentView()->setFrame(contentView()->frame());
    double width = contentView()->frame().size.width;
    double height = contentView()->frame().size.height;
    // Weather lies to the left of the other tabs. In a 320 wide area, a tab opened from weather
    // starts at 320 and slides left, and weather coming back starts at -320. The first tab, with
    // nothing leaving, also starts at -320.
    double startX = fromWeather ? width : -width;
    targetView->setFrame({ startX, 0, width, height });
    target->viewDidAppear(true);

    auto incomingHeader = target->replacementHeaderView();
    // A tab may bring its own header. It takes the bar's vertical place and height, a fixed width
    // of 320, and slides in together with the tab's view.
    if (incomingHeader && availableFrame) {
        auto bar = buttonBackgroundView ? buttonBackgroundView->frame() : platform::Rect();
        incomingHeader->setFrame({ startX, bar.origin.y, 320, bar.size.height });
        availableFrame->addSubview(incomingHeader);
        giveHeaderShadow(incomingHeader);
        // The new header was added on top, so the shared buttons are raised again to stay visible
        // and tappable.
        for (const auto& button : { searchButton, settingsButton, backButton }) {
            if (button)
                availableFrame->bringSubviewToFront(button);
        }
    }

    auto leavingView = leaving ? leaving->view() : nullptr;
    auto leavingHeader = m_replacementHeaderView;
    // The old view moves the same way as the new one: out to the left when weather is left, to the
    // right when it returns.
    double leaveX = fromWeather ? -width : width;
    auto weakSelf = weakAs<NRVMasterViewController>();
    platform::View::animateWithDurationAnimationsCompletion(
        kTabSlideDuration,
        [&] {
            auto frame = targetView->frame();
            frame.origin.x = 0;
            targetView->setFrame(frame);
            if (incomingHeader) {
                auto headerFrame = incomingHeader->frame();
                headerFrame.origin.x = 0;
                incomingHeader->setFrame(headerFrame);
            }
            if (leavingView) {
                auto leavingFrame = leavingView->frame();
                leavingFrame.origin.x = leaveX;
                leavingView->setFrame(leavingFrame);
            }
            if (leavingHeader) {
                auto headerFrame = leavingHeader->frame();
                headerFrame.origin.x = leaveX;
                leavingHeader->setFrame(headerFrame);
            }
        },
        // Weak all round: the animations hold this block, and the views they animate hold them.
        [weakSelf, weakLeaving = std::weak_ptr(leaving), weakLeavingView = std::weak_ptr(leavingView),
            weakLeavingHeader = std::weak_ptr(leavingHeader), weakTarget = std::weak_ptr(target)](bool) {
            auto self = weakSelf.lock();
            auto target = weakTarget.lock();
            if (!self || !target)
                return;
            auto leavingView = weakLeavingView.lock();
            // The view is removed only if it still sits in this content area, so one that has
            // meanwhile been put elsewhere stays there.
            if (leavingView && self->contentView() && leavingView->superview() == self->contentView())
                leavingView->removeFromSuperview();
            if (auto leaving = weakLeaving.lock())
                leaving->removeFromParentViewController();
            // Until this line m_viewController still names the old tab, so the guard at the top
            // and the popup code work with that one during the slide.
            self->m_viewController = target;
            if (auto leavingHeader = weakLeavingHeader.lock())
                leavingHeader->removeFromSuperview();
            self->m_replacementHeaderView = target->replacementHeaderView();
            // A tab with its own header covers the bar, so the banner is handled just for tabs
            // without one.
            if (!self->m_replacementHeaderView)
                self->handleSevereBanner();
        });
    // Started right after the slide, so both animations run side by side.
    fadeHeader(fromWeather);
}

// Fades in two steps. First the items of the old state go, place and date when leaving weather or
// the back button when returning, and then the others come in. The banner changes in the first
// step.
void NRVMasterViewController::fadeHeader(bool fromWeather)
{
    auto weakSelf = weakAs<NRVMasterViewController>();
    platform::View::animateWithDurationAnimationsCompletion(
        kHeaderFadeOutDuration,
        [&] {
            if (fromWeather) {
                setAlpha(locationLabel, 0);
                setAlpha(asOfLabel, 0);
                m_currentControllerShowsSevere = false;
                setAlpha(severeAlertView, 0);
            } else {
                setAlpha(backButton, 0);
                m_currentControllerShowsSevere = true;
                // The banner comes back only if the last known place had a severe alert.
                if (m_animatingSevere)
                    setAlpha(severeAlertView, 1);
            }
        },
        [weakSelf, fromWeather](bool) {
            auto self = weakSelf.lock();
            if (!self)
                return;
            // The block captures locals by reference, so it relies on running before this call
            // returns.
            platform::View::animateWithDurationAnimations(kHeaderFadeInDuration, [&] {
                if (fromWeather) {
                    setAlpha(self->backButton, 1);
                } else {
                    setAlpha(self->locationLabel, 1);
                    setAlpha(self->asOfLabel, 1);
                }
            });
        });
}

// The lower edge of the header, taken from the search button and the bar. With edges at 40 and 44
// it gives 44, and with neither view connected, 0.
double NRVMasterViewController::headerBottom() const
{
    double bottom = 0;
    if (searchButton)
        bottom = searchButton->frame().maxY();
    if (buttonBackgroundView)
        bottom = std::max(bottom, buttonBackgroundView->frame().maxY());
    return bottom;
}

// The severe banner hangs below the header bar. While it shows, the content area starts under it,
// so no part of the tab lies beneath the banner or loses its taps to it; called inside a page
// change's fade, the content moves with the banner.
void NRVMasterViewController::showSevereBanner(bool shown)
{
    setAlpha(severeAlertView, shown ? 1 : 0);
    layContentUnderSevereBanner(shown);
}

// Moves the top of the content area and leaves its bottom edge alone. With the header ending at
// 64, the banner at 94 and the content reaching down to 504, showing the banner gives a top of 94
// and a height of 410. Hiding it restores 64 and 440.
void NRVMasterViewController::layContentUnderSevereBanner(bool shown)
{
    // In full screen the content does not sit under the header, so its frame is left as it is.
    if (m_fullScreen || !contentView())
        return;
    double top = headerBottom();
    if (shown && severeAlertView)
        top = std::max(top, severeAlertView->frame().maxY());
    auto frame = contentView()->frame();
    double bottom = frame.maxY();
    // An unchanged top means nothing to do, which also avoids disturbing a running slide with a
    // new frame.
    if (frame.y() == top)
        return;
    // If the top ends up below the old bottom edge, the height is held at 0 instead of going
    // negative.
    contentView()->setFrame({ frame.x(), top, frame.width(), std::max(0.0, bottom - top) });
}

// True means that a tab of this name exists, also when it was already current. From one tab to
// another, the loader may go to weather first. An unknown name gives false and changes nothing.
bool NRVMasterViewController::displayViewControllerByName(const std::string& tabName)
{
    for (const auto& tab : viewControllers()) {
        auto content = std::dynamic_pointer_cast<NRVContentViewController>(tab);
        if (!content || content->tabName() != tabName)
            continue;
        if (content != m_viewController)
            loadViewControllerIntoContentView(content);
        return true;
    }
    return false;
}

void NRVMasterViewController::displayDefaultViewController()
{
    if (!viewControllers().empty())
        loadViewControllerIntoContentView(
            std::dynamic_pointer_cast<NRVContentViewController>(viewControllers().front()));
    emitBeacon("header-action:back-button-pressed");
}

// MARK: Header

void NRVMasterViewController::openHeaderPopup(const std::string& className, bool withAds,
    const std::function<void(const std::shared_ptr<NRVViewController>&)>& prepare)
{
    // Opens a screen by class name. If there is none, the failure is logged and m_hasPopupOnScreen
    // stays false, so the header buttons keep working.
    auto popup = std::dynamic_pointer_cast<NRVViewController>(
        NRVBaseViewController::viewControllerFromNibForClassName(className));
    if (!popup) {
        platform::logFormat("MVC: no screen %@ to open", className);
        return;
    }
    // Runs before the popup is displayed, so that the screen has its data when it appears.
    if (prepare)
        prepare(popup);
    displayPopupWithAds(popup, withAds);
    // The search, settings and alert buttons check this flag, which keeps a second popup from
    // opening over the first.
    m_hasPopupOnScreen = true;
}

void NRVMasterViewController::searchButtonPressed()
{
    if (m_hasPopupOnScreen)
        return;
    emitBeacon("header-action:search-selected");
    openHeaderPopup(kSearchScreenClassName, false);
}

void NRVMasterViewController::settingsButtonPressed()
{
    if (m_hasPopupOnScreen)
        return;
    emitBeacon("header-action:settings-selected");
    openHeaderPopup(kSettingsScreenClassName, false);
}

void NRVMasterViewController::severeAlertDetailPressed()
{
    if (m_hasPopupOnScreen)
        return;
    // Darkens the weather tab behind the alert. Other tabs are left as they are.
    if (isWeatherTab(m_viewController))
        m_viewController->setDarkGlass(true);
    emitBeacon("header-action:severe-weather-selected");
    // The popup is given the place known at the time of the tap, held by the closure's own
    // pointer.
    auto location = m_currentLocation;
    openHeaderPopup(kSevereAlertScreenClassName, true, [location](const std::shared_ptr<NRVViewController>& popup) {
        if (auto severe = std::dynamic_pointer_cast<SevereAlertViewController>(popup))
            severe->setCurrentLocation(location);
    });
}

// Fetches nothing itself. It posts the notification and leaves the update to whoever observes it.
void NRVMasterViewController::refreshData()
{
    emitBeacon("header-action:refresh-button-selected");
    platform::NotificationCenter::defaultCenter()->postNotificationName(kForceUpdateNotification);
}

void NRVMasterViewController::brandedBackgroundTap()
{
    if (m_backgroundView)
        m_backgroundView->performClickThrough();
    emitBeacon("background-view:branded-background-pressed");
}

// Centres a button of the settings button's height in the bar. A bar at 20 with height 44 and a 30
// high button give 20 + 14 / 2 = 27. Without either view the answer is 0.
double NRVMasterViewController::actionButtonYOrigin() const
{
    if (!buttonBackgroundView || !settingsButton)
        return 0;
    auto bar = buttonBackgroundView->frame();
    return bar.origin.y + (bar.size.height - settingsButton->frame().size.height) / 2;
}

void NRVMasterViewController::registerForLocationUpdates()
{
    auto cache = ApplicationCacheFactory::sharedInstance()->cache();
    // The flag makes a second call harmless, so the delegate is not registered twice. Without a
    // cache it stays false and a later call can try again.
    if (!cache || m_isListening)
        return;
    m_isListening = true;
    cache->startListeningForCurrentLocationWithDelegate(
        std::static_pointer_cast<ApplicationCacheLocationChangedDelegate>(sharedAs<NRVMasterViewController>()));
}

void NRVMasterViewController::deregisterForLocationUpdates()
{
    auto cache = ApplicationCacheFactory::sharedInstance()->cache();
    if (!cache || !m_isListening)
        return;
    m_isListening = false;
    auto self = std::static_pointer_cast<ApplicationCacheLocationChangedDelegate>(sharedAs<NRVMasterViewController>());
    // The controller is taken off both lists, the general one and the one for the current place.
    cache->stopListeningForDelegate(self);
    cache->stopListeningForCurrentLocationWithDelegate(self);
}

// Stores the place for the heartbeat and the alert popup, then refreshes background, label and
// date. A null place empties the label and gives the date label a default date. The banner comes
// last, when the new place is stored.
void NRVMasterViewController::locationDataChanged(const std::shared_ptr<NRVLocation>& location)
{
    NRVBaseMasterViewController::locationDataChanged(location);
    m_currentLocation = location;
    if (m_backgroundView)
        m_backgroundView->locationUpdated(location);
    if (locationLabel)
        locationLabel->setText(location ? location->displayName() : std::string());
    if (asOfLabel)
        asOfLabel->updateWithDate(location ? location->creationDate().value_or(platform::Date()) : platform::Date());
    handleSevereBanner();
}

// Keeps the header in step when the weather tab moves to another place. Without animation
// everything is set at once. With it, the labels fade out, get their new text while invisible, and
// fade in again.
void NRVMasterViewController::weatherViewControllerWillChangeToLocationAnimation(
    const std::shared_ptr<NRVLocation>& location, bool animated)
{
    if (!location)
        return;
    if (!m_currentControllerShowsSevere && m_returningFromBackground)
        return;
    bool hasSevere = hasSevereAlert(*location);
    // Name and date are copied now because the text is set later, in the completion, which then
    // needs nothing from the place itself.
    auto name = location->displayName();
    auto date = location->creationDate().value_or(platform::Date());
    if (!animated) {
        showSevereBanner(hasSevere);
        // Remembered for tab changes: fadeHeader and the slide's layout read it when weather comes
        // back.
        m_animatingSevere = hasSevere;
        if (locationLabel)
            locationLabel->setText(name);
        if (asOfLabel)
            asOfLabel->updateWithDate(date);
        return;
    }
    auto weakSelf = weakAs<NRVMasterViewController>();
    platform::View::animateWithDurationAnimationsCompletion(
        kHeaderFadeInDuration,
        [&] {
            setAlpha(locationLabel, 0);
            setAlpha(asOfLabel, 0);
            // Inside the animation block, so the banner's fade and the content's move run together
            // with the labels.
            showSevereBanner(hasSevere);
            m_animatingSevere = hasSevere;
        },
        [weakSelf, name, date](bool) {
            auto self = weakSelf.lock();
            if (!self)
                return;
            if (self->locationLabel)
                self->locationLabel->setText(name);
            if (self->asOfLabel)
                self->asOfLabel->updateWithDate(date);
            platform::View::animateWithDurationAnimations(kHeaderFadeOutDuration, [&] {
                setAlpha(self->locationLabel, 1);
                setAlpha(self->asOfLabel, 1);
            });
        });
}

// MARK: Heartbeat

void NRVMasterViewController::heartbeat()
{
    // Gives the label the stored place's date again without asking for new data. With no place or
    // no date, a default date is used.
    if (!asOfLabel)
        return;
    std::optional<platform::Date> date;
    if (m_currentLocation)
        date = m_currentLocation->creationDate();
    asOfLabel->updateWithDate(date.value_or(platform::Date()));
}

void NRVMasterViewController::scheduleHeartbeat()
{
    // A second appearance without a disappearance in between must not leave the first timer running.
    stopHeartbeat();
    auto weakSelf = weakAs<NRVMasterViewController>();
    // The timer repeats, so its block holds the controller weakly. If the controller is gone, the
    // timer ends itself at its next tick.
    m_heartbeatTimer = platform::Timer::scheduledTimer(kHeartbeatInterval, true, [weakSelf](platform::Timer& timer) {
        if (auto self = weakSelf.lock())
            self->heartbeat();
        else
            timer.invalidate();
    });
}

// May be called at any time: without a timer it does nothing, which the destructor and
// scheduleHeartbeat rely on.
void NRVMasterViewController::stopHeartbeat()
{
    if (m_heartbeatTimer)
        m_heartbeatTimer->invalidate();
    m_heartbeatTimer = nullptr;
}

bool NRVMasterViewController::hasHeartbeat() const { return m_heartbeatTimer && m_heartbeatTimer->isValid(); }
