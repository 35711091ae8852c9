/*
 * Runs the root screen in a window under a simulated clock and checks its tabs, popups, header,
 * heartbeat, marquee, full-screen mode, tutorial and drawn pictures. RootFixture builds the root
 * and shows it; the recording screens it hands out write their appearance calls into one shared
 * log, and a beacon recorder collects the beacons. The tests act on the root directly or through a
 * ScreenDriver, then compare log and beacons in order. A view's frame holds the target of an
 * animation as soon as it starts, while its layer's presentationFrame shows where it is drawn now,
 * so time must be moved with fastForwardBy before an animation's result counts as finished.
 */
#include "app/beacons/NRVBeaconRecorder.h"
#include "app/beacons/NRVBeaconService.h"
#include "app/data/NRVLocation.h"
#include "app/data/NRVSevereWeather.h"
#include "app/features/severe/SevereAlertTableView.h"
#include "app/features/severe/SevereAlertViewController.h"
#include "platform/ui/TableView.h"
#include "app/services/NRVAsOfLabel.h"
#include "app/services/NRVMainBundle.h"
#include "app/shell/NRVAppDelegate.h"
#include "app/shell/NRVContentViewController.h"
#include "app/screens/search/LocationSearchScreenViewController.h"
#include "app/shell/NRVMasterViewController.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Text.h"
#include "platform/intl/Screen.h"
#include "platform/runloop/ApplicationNotifications.h"
#include "platform/runloop/NotificationCenter.h"
#include "platform/testing/ReferencePicture.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/ScreenRenderer.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

namespace {

using platform::Rect;
using platform::TestEnvironment;
using Strings = std::vector<std::string>;

// Half of this catches a tab slide midway; the tests pass a whole second where the slide has to be
// over.
constexpr double kSlide = NRVMasterViewController::kTabSlideDuration;

// Gives code that asks the application delegate for the root screen the fixture's own root. The
// root is null until RootFixture sets it.
class RootDelegate : public NRVAppDelegate {
    PLATFORM_OBJECT(RootDelegate, NRVAppDelegate)
public:
    std::shared_ptr<NRVRootScreen> masterViewController() const override { return root; }
    std::shared_ptr<NRVMasterViewController> root;
};

// A screen that writes every appearance call it gets into a shared log.
template <typename Base> class Recording : public Base {
public:
    // These four overrides write to the log and do not call Base, so the appearance work of the
    // real screen classes stays out of the tests.
    void viewWillAppear(bool) override { record("will appear"); }
    void viewDidAppear(bool) override { record("did appear"); }
    void viewWillDisappear(bool) override { record("will disappear"); }
    void viewDidDisappear(bool) override { record("did disappear"); }
    std::string pageName() override { return {}; }

protected:
    // Adds an entry such as "maps will appear". The log is null in a default-made screen, which
    // then records nothing.
    void record(const std::string& what)
    {
        if (log)
            log->push_back(name + " " + what);
    }

public:
    std::string name;
    std::shared_ptr<Strings> log;
};

// A tab with a bare view, and on request a replacement header, so a tab switch can be followed
// without the real screens.
class RecordingTab : public Recording<NRVContentViewController> {
    PLATFORM_OBJECT(RecordingTab, NRVContentViewController)
public:
    RecordingTab() = default;
    RecordingTab(std::string tabName, std::shared_ptr<Strings> sharedLog, bool withHeader = false)
        : m_withHeader(withHeader)
    {
        name = std::move(tabName);
        log = std::move(sharedLog);
    }
    // One string is both the name displayViewControllerByName looks for and the prefix of the
    // tab's log entries.
    std::string tabName() const override { return name; }
    void loadView() override { setView(std::make_shared<platform::View>(Rect { 0, 0, 320, 400 })); }
    void viewDidLoad() override
    {
        // The header is as high as the root's own, 44, and is set once the view has loaded, before
        // the root slides both in.
        if (m_withHeader)
            setReplacementHeaderView(std::make_shared<platform::View>(Rect { 0, 0, 320, 44 }));
    }

private:
    bool m_withHeader { false };
};

// A popup that slides in from the side its mode names.
class RecordingPopup : public Recording<NRVViewController> {
    PLATFORM_OBJECT(RecordingPopup, NRVViewController)
public:
    RecordingPopup() = default;
    RecordingPopup(int mode, std::string popupName, std::shared_ptr<Strings> sharedLog)
        : m_mode(mode)
    {
        name = std::move(popupName);
        log = std::move(sharedLog);
    }
    // The tests use 1 for the right side, 0 for the bottom, 3 for the top and 7 for a start from a
    // point.
    int popupMode() const override { return m_mode; }
    // 548 is the height of a 568 screen less the 20 of the status bar; the root resizes the view
    // on a shorter screen.
    void loadView() override { setView(std::make_shared<platform::View>(Rect { 0, 0, 320, 548 })); }

private:
    int m_mode { 0 };
};

// Severity decides whether the root runs the alert in its marquee: in these tests 1 gets in and 2
// does not. Headline and short description carry the same text, so an expected string does not
// depend on which one is read.
std::shared_ptr<NRVSevereWeather> alert(int severity, const std::string& headline)
{
    auto made = std::make_shared<NRVSevereWeather>();
    made->setSeverity(severity);
    made->setHeadline(headline);
    made->setShortDescription(headline);
    made->setAreaName(std::string("Tulsa County"));
    return made;
}

// Without the second argument the place has no alerts at all, which differs from a place that has
// only lesser ones.
std::shared_ptr<NRVLocation> place(const std::string& name, std::vector<std::shared_ptr<NRVSevereWeather>> alerts = {})
{
    auto location = std::make_shared<NRVLocation>();
    location->setNickname(name);
    location->setSevereWeatherAlerts(std::move(alerts));
    return location;
}

// Brings up the whole root for one test and takes it down again. After construction the root is
// the key window's root controller, has appeared, and has had a second for its first animations.
struct RootFixture {
    explicit RootFixture(platform::ScreenSize screen = { 320, 568 })
    {
        // The size must be set before the window is made, since the window takes its bounds from
        // the screen.
        platform::Screen::setBoundsForTesting(screen);
        // The beacon service is fetched and queued work is run before the root exists, so the
        // beacons of the root's first tab meet a service that is already up.
        NRVBeaconService::sharedInstance();
        env.runUntilIdle();
        root = NRVBaseViewController::viewControllerFromNib<NRVMasterViewController>();
        // The delegate gets its root before the application gets the delegate, so nobody can ask
        // for the root and find null.
        delegate->root = root;
        platform::Application::sharedApplication()->setDelegate(delegate);
        window = platform::Window::createWithScreenBounds();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        // First the queued work runs, then a second passes on the simulated clock to finish what
        // that work started.
        env.runUntilIdle();
        env.fastForwardBy(1);
    }
    // The application object is shared by the whole process and some tests build several fixtures,
    // so the delegate must come off before the next root arrives. The root also gives up its
    // location updates here.
    ~RootFixture()
    {
        root->deregisterForLocationUpdates();
        platform::Application::sharedApplication()->setDelegate(nullptr);
    }

    // Puts recording tabs in place of the built ones, the recording weather tab on screen.
    void useRecordingTabs()
    {
        // The three tabs share one log, which is what makes the order of calls between two tabs
        // visible. Only maps brings a header of its own.
        weather = std::make_shared<RecordingTab>("weather", log);
        maps = std::make_shared<RecordingTab>("maps", log, true);
        video = std::make_shared<RecordingTab>("video", log);
        root->viewControllers() = { weather, maps, video };
        root->loadViewControllerIntoContentView(weather);
        env.fastForwardBy(1);
        // The switch to the recording weather tab leaves entries of its own. Clearing both lists
        // lets a test compare against exactly what it caused.
        log->clear();
        beacons.clear();
    }

    // The popup writes to the same log as the tabs, so the entries of both come out in the order
    // the root made the calls.
    std::shared_ptr<RecordingPopup> popup(int mode, const std::string& name)
    {
        return std::make_shared<RecordingPopup>(mode, name, log);
    }

    // Members are built in this order and destroyed in reverse: the environment exists before
    // everything that needs its clock and outlives it, and the recorder is in place before the
    // constructor body brings up the root.
    TestEnvironment env;
    NRVBeaconRecorder beacons;
    std::shared_ptr<RootDelegate> delegate = std::make_shared<RootDelegate>();
    std::shared_ptr<NRVMasterViewController> root;
    std::shared_ptr<platform::Window> window;
    std::shared_ptr<Strings> log = std::make_shared<Strings>();
    std::shared_ptr<RecordingTab> weather, maps, video;
};

TEST(NRVMasterViewController, LoadsItsTabsAndHeaderWithTheBannerAreaHidden)
{
    RootFixture f;
    auto& root = *f.root;
    Strings tabs;
    for (auto& tab : root.viewControllers())
        tabs.push_back(std::dynamic_pointer_cast<NRVContentViewController>(tab)->tabName());
    // The order matters, because the checks below reach the tabs by index.
    EXPECT_EQ(tabs, (Strings { "weather", "maps", "video", "inseason" }));
    EXPECT_EQ(root.viewControllers()[0]->className(), "WeatherViewController");
    EXPECT_EQ(root.viewControllers()[1]->className(), "MapSectionViewController");
    EXPECT_EQ(root.viewControllers()[3]->className(), "InSeasonViewController");
    ASSERT_TRUE(root.viewController());
    EXPECT_EQ(root.viewController()->tabName(), "weather");
    // The weather tab reports its own appearance after the root's beacon.
    EXPECT_EQ(f.beacons.names(), (Strings { "tab-selected:weather", "weather:displayed", "weather:now:displayed" }));
    EXPECT_TRUE(root.currentControllerShowsSevere());

    // With ads off the banner area is hidden and its room goes to the content.
    EXPECT_TRUE(root.adView->isHidden());
    // 548 is the 568 screen less the 20 of the status bar; the content gets 504 of it because the
    // header takes 44.
    EXPECT_DOUBLE_EQ(root.availableFrame->frame().size.height, 548);
    EXPECT_DOUBLE_EQ(root.contentView()->frame().size.height, 504);
    // The alert banner is put away by its alpha and not by the hidden flag, so tests that tap in
    // it have to raise the alpha first.
    EXPECT_FALSE(root.severeAlertView->isHidden());
    EXPECT_DOUBLE_EQ(root.severeAlertView->alpha(), 0);
    EXPECT_DOUBLE_EQ(root.backButton->alpha(), 0);
    EXPECT_TRUE(root.hasHeartbeat());
    EXPECT_FLOAT_EQ(root.buttonBackgroundView->layer()->shadowOpacity(), 0.6f);

    // The header follows the current place.
    root.locationDataChanged(place("Atlanta"));
    EXPECT_EQ(root.locationLabel->text(), "Atlanta");
    EXPECT_EQ(root.asOfLabel->text(), NRVMainBundle::localizedStringForKey("as-of.timestamp.now"));
}

// Walks from weather to maps, back to weather and on to video, checking appearance calls, beacons
// and header at each stop.
TEST(NRVMasterViewController, SlidesBetweenTheWeatherTabAndOneOtherTab)
{
    RootFixture f;
    f.useRecordingTabs();
    auto& root = *f.root;

    EXPECT_TRUE(root.displayViewControllerByName("maps"));
    // All three calls come before any time has passed. The same list is expected after the slide,
    // so the weather tab gets no "did disappear" here.
    EXPECT_EQ(*f.log, (Strings { "weather will disappear", "maps will appear", "maps did appear" }));
    EXPECT_EQ(f.beacons.names(), Strings { "tab-selected:map" });
    // The maps tab and its header come in from the right, the weather tab leaves to the left.
    EXPECT_DOUBLE_EQ(f.maps->view()->frame().origin.x, 0);
    EXPECT_DOUBLE_EQ(f.maps->view()->layer()->presentationFrame().origin.x, 320);
    auto header = f.maps->replacementHeaderView();
    EXPECT_EQ(header->superview(), root.availableFrame);
    EXPECT_EQ(header->frame(), (Rect { 0, 0, 320, 44 }));
    EXPECT_EQ(header->layer()->shadowOffset(), (platform::Size { -0.5, 0.5 }));
    EXPECT_DOUBLE_EQ(header->layer()->shadowRadius(), 1);
    // The back button has to be the last subview, or the tab's replacement header would cover it.
    EXPECT_EQ(root.availableFrame->subviews().back(), root.backButton);
    f.env.fastForwardBy(kSlide / 2);
    // The weather tab moves from 0 to -320, so halfway through it is drawn strictly between the
    // two.
    double midway = f.weather->view()->layer()->presentationFrame().origin.x;
    EXPECT_LT(midway, 0);
    EXPECT_GT(midway, -320);
    f.env.fastForwardBy(1);
    EXPECT_EQ(root.viewController(), f.maps);
    EXPECT_EQ(root.replacementHeaderView(), header);
    EXPECT_EQ(f.weather->view()->superview(), nullptr);
    EXPECT_EQ(*f.log, (Strings { "weather will disappear", "maps will appear", "maps did appear" }));
    EXPECT_FALSE(root.currentControllerShowsSevere());
    // The replacement header swaps the root's two controls: the place name fades out and the back
    // button fades in.
    EXPECT_DOUBLE_EQ(root.locationLabel->alpha(), 0);
    EXPECT_DOUBLE_EQ(root.backButton->alpha(), 1);

    // Asking for the tab on screen changes nothing; a name no tab has answers NO.
    f.log->clear();
    f.beacons.clear();
    EXPECT_TRUE(root.displayViewControllerByName("maps"));
    EXPECT_FALSE(root.displayViewControllerByName("storms"));
    EXPECT_TRUE(f.log->empty());
    EXPECT_TRUE(f.beacons.names().empty());

    // From the maps tab another tab leads back to the weather tab.
    EXPECT_TRUE(root.displayViewControllerByName("video"));
    EXPECT_EQ(f.beacons.names(), Strings { "tab-selected:weather" });
    f.env.fastForwardBy(1);
    EXPECT_EQ(root.viewController(), f.weather);
    // The maps header leaves the view tree and the root lets go of it, so the root's own header
    // shows again.
    EXPECT_EQ(header->superview(), nullptr);
    EXPECT_EQ(root.replacementHeaderView(), nullptr);
    EXPECT_TRUE(root.currentControllerShowsSevere());
    EXPECT_DOUBLE_EQ(root.backButton->alpha(), 0);
    EXPECT_DOUBLE_EQ(root.locationLabel->alpha(), 1);

    // The back button on the weather tab only sends its beacon.
    f.beacons.clear();
    f.log->clear();
    platform::ScreenDriver driver(f.window);
    // On the weather tab the button is transparent; it is made opaque here only so that the tap
    // can reach it.
    root.backButton->setAlpha(1);
    EXPECT_TRUE(driver.tapView(root.backButton));
    EXPECT_EQ(f.beacons.names(), Strings { "header-action:back-button-pressed" });
    EXPECT_TRUE(f.log->empty());

    // Only the video tab has its appearance calls forwarded.
    EXPECT_FALSE(root.automaticallyForwardAppearanceAndRotationMethodsToChildViewControllers());
    // The weather tab is on screen again, so this time video really opens.
    root.displayViewControllerByName("video");
    f.env.fastForwardBy(1);
    EXPECT_TRUE(root.automaticallyForwardAppearanceAndRotationMethodsToChildViewControllers());
}

TEST(NRVMasterViewController, PopupsSlideFromTheirSideAndBack)
{
    // For each mode, where the popup is drawn as it starts to open and where it goes when closed.
    // With a 320 x 548 popup, mode 1 waits at x 320, mode 0 at y 568 under the screen, mode 3 at y
    // -548 above it, and mode 7 grows from an empty rectangle at (160, 240).
    struct Case {
        int mode;
        Rect start;
        Rect end;
    };
    for (const auto& c : { Case { 1, { 320, 0, 320, 548 }, { 320, 0, 320, 548 } },
             Case { 0, { 0, 568, 320, 548 }, { 0, 568, 320, 548 } },
             Case { 3, { 0, -548, 320, 548 }, { 0, -548, 320, 548 } },
             Case { 7, { 160, 240, 0, 0 }, { 160, 240, 0, 0 } } }) {
        SCOPED_TRACE(c.mode);
        RootFixture f;
        auto popup = f.popup(c.mode, "popup");
        f.root->displayPopupWithAds(popup, true);
        // The call asked for ads, but the root passes the wish on only while ads are switched on.
        EXPECT_FALSE(popup->withAds()) << "ads are off";
        EXPECT_EQ(popup->view()->superview(), f.root->view());
        EXPECT_TRUE(popup->view()->clipsToBounds());
        EXPECT_EQ(popup->view()->layer()->presentationFrame(), c.start);
        // Exactly one slide duration is enough to bring the popup to rest.
        f.env.fastForwardBy(NRVMasterViewController::kPopupSlideDuration);
        EXPECT_EQ(popup->view()->layer()->presentationFrame(), (Rect { 0, 0, 320, 548 }));
        f.root->dismissPopup();
        // The frame jumps to its target at once, but the popup stays in the list and in the view
        // tree until the slide has ended.
        EXPECT_EQ(popup->view()->frame(), c.end);
        EXPECT_EQ(f.root->popupViewControllers().size(), 1u);
        f.env.fastForwardBy(NRVMasterViewController::kPopupSlideDuration);
        EXPECT_EQ(popup->view()->superview(), nullptr);
        EXPECT_TRUE(f.root->popupViewControllers().empty());
    }

    // On a 480 screen the root cuts the popup's 548 down to 460, again the screen height less 20
    // for the status bar.
    RootFixture small({ 320, 480 });
    auto popup = small.popup(0, "popup");
    small.root->displayPopupWithAds(popup, false);
    EXPECT_DOUBLE_EQ(popup->view()->frame().size.height, 460);
}

// Popups stack, and the tab under them is hidden by the first and shown again by the last. Those
// in between must not cause appearance calls on the tab, nor restart the root's heartbeat.
TEST(NRVMasterViewController, OnlyTheFirstOpenAndTheLastCloseReachTheTabAndTheRoot)
{
    RootFixture f;
    f.useRecordingTabs();
    auto& root = *f.root;
    auto settings = f.popup(1, "settings");
    auto units = f.popup(1, "units");

    root.displayPopupWithAds(settings, false);
    EXPECT_FALSE(root.hasHeartbeat()) << "the root was told it will disappear";
    f.env.fastForwardBy(1);
    root.displayPopupWithAds(units, false);
    f.env.fastForwardBy(1);
    // The calls of tab and popup interleave: both "will" entries come before both "did" entries.
    // Opening units adds entries for units alone; neither weather nor settings below it hears of
    // it.
    EXPECT_EQ(*f.log,
        (Strings { "weather will disappear", "settings will appear", "weather did disappear", "settings did appear",
            "units will appear", "units did appear" }));

    f.log->clear();
    root.dismissPopup();
    f.env.fastForwardBy(1);
    // Settings is still open, so the tab stays hidden and the heartbeat stays off.
    EXPECT_EQ(*f.log, (Strings { "units will disappear", "units did disappear" }));
    EXPECT_FALSE(root.hasHeartbeat());
    EXPECT_EQ(root.popupViewControllers(), (std::vector<std::shared_ptr<NRVViewController>> { settings }));

    f.log->clear();
    root.dismissPopup();
    EXPECT_TRUE(root.hasHeartbeat()) << "the root appears again as the last popup starts to close";
    f.env.fastForwardBy(1);
    EXPECT_EQ(*f.log,
        (Strings { "settings will disappear", "weather will appear", "weather did appear", "settings did disappear" }));

    // Two quick closes take the top popup and the one below it, each with its own slide; closes
    // beyond what is open do nothing.
    root.displayPopupWithAds(settings, false);
    root.displayPopupWithAds(units, false);
    f.env.fastForwardBy(1);
    root.dismissPopup();
    root.dismissPopup();
    root.dismissPopup();
    // Counts the closes whose slide is still running. The third call finds both open popups
    // already counted and must not push this to 3; when the slides end the count is 0 again.
    EXPECT_EQ(root.numberOfDismissedPopupViews(), 2u);
    EXPECT_DOUBLE_EQ(units->view()->frame().origin.x, 320);
    EXPECT_DOUBLE_EQ(settings->view()->frame().origin.x, 320);
    f.env.fastForwardBy(1);
    EXPECT_TRUE(root.popupViewControllers().empty());
    EXPECT_EQ(root.numberOfDismissedPopupViews(), 0u);
    root.dismissPopup();
    EXPECT_EQ(root.numberOfDismissedPopupViews(), 0u);
}

// While a popup is on screen the header buttons are tapped without effect. They are free again
// from the moment the popup starts to close, not when its slide ends.
TEST(NRVMasterViewController, HeaderButtonsOpenOnePopupAtATime)
{
    RootFixture f;
    auto& root = *f.root;
    platform::ScreenDriver driver(f.window);
    root.locationDataChanged(place("Miami", { alert(1, "Hurricane Warning"), alert(2, "Flood Watch") }));
    f.beacons.clear();

    // The detail button sits in the alert banner, whose alpha must be above 0 for a tap.
    root.severeAlertView->setAlpha(1);
    EXPECT_TRUE(driver.tapView(root.severeAlertDetailButton));
    // The second tap lands before any time has passed. It must neither stack a second popup nor
    // send a second beacon, as the two checks below show.
    EXPECT_TRUE(driver.tapView(root.severeAlertDetailButton));
    ASSERT_EQ(root.popupViewControllers().size(), 1u);
    auto severe = std::dynamic_pointer_cast<SevereAlertViewController>(root.popupViewControllers().front());
    ASSERT_TRUE(severe);
    EXPECT_EQ(severe->currentLocation(), root.currentLocation());
    EXPECT_TRUE(root.hasPopupOnScreen());
    // Two alerts: the popup says its list is shown.
    EXPECT_EQ(f.beacons.names(), (Strings { "header-action:severe-weather-selected", "severe:displayed" }));
    f.env.fastForwardBy(1);
    // Two alerts: the popup opens on their list.
    ASSERT_TRUE(severe->severeAlertTableView());
    ASSERT_TRUE(severe->severeAlertTableView()->severeTable);
    EXPECT_EQ(severe->severeAlertTableView()->severeTable->numberOfRowsInSection(0), 2);

    // The popup closes itself; the header buttons work again at once.
    EXPECT_TRUE(driver.tapIdentifier("closeButton"));
    // No popup counts as being on screen any more, although the closing one is listed until the
    // second below has passed.
    EXPECT_FALSE(root.hasPopupOnScreen());
    f.env.fastForwardBy(1);
    EXPECT_TRUE(root.popupViewControllers().empty());

    // The search button opens the place search; the settings button waits until it is closed.
    f.beacons.clear();
    EXPECT_TRUE(driver.tapView(root.searchButton));
    // The tap itself succeeds but opens nothing, and the missing settings beacon shows that the
    // press was dropped before it was reported.
    EXPECT_TRUE(driver.tapView(root.settingsButton));
    EXPECT_EQ(f.beacons.names(), (Strings { "header-action:search-selected", "search:displayed" }));
    ASSERT_EQ(root.popupViewControllers().size(), 1u);
    auto search = std::dynamic_pointer_cast<LocationSearchScreenViewController>(root.popupViewControllers().front());
    ASSERT_TRUE(search);
    search->cancelButtonPressed();
    EXPECT_FALSE(root.hasPopupOnScreen());
    f.env.fastForwardBy(1);
    EXPECT_TRUE(root.popupViewControllers().empty());
    // The settings button opens the settings screen as a popup without ads.
    f.beacons.clear();
    EXPECT_TRUE(driver.tapView(root.settingsButton));
    EXPECT_EQ(f.beacons.names(), (Strings { "header-action:settings-selected" }));
    ASSERT_EQ(root.popupViewControllers().size(), 1u);
    EXPECT_EQ(root.popupViewControllers().back()->className(), "SettingsViewController");
    EXPECT_TRUE(root.hasPopupOnScreen());
    root.dismissPopup();
    f.env.fastForwardBy(1);
    EXPECT_TRUE(root.popupViewControllers().empty());

    // Refresh asks the weather tab to update.
    int forced = 0;
    auto token = platform::NotificationCenter::defaultCenter()->addObserverForName(
        NRVMasterViewController::kForceUpdateNotification, nullptr, [&](const platform::Notification&) { ++forced; });
    f.beacons.clear();
    EXPECT_TRUE(driver.tapView(root.refreshButton));
    // No time runs between the tap and this check, so the notification must be posted within the
    // tap.
    EXPECT_EQ(forced, 1);
    EXPECT_EQ(f.beacons.names(), Strings { "header-action:refresh-button-selected" });
}

// The age label is rewritten by a repeating heartbeat that runs only between the root's appearance
// and its disappearance. Times below are counted from the moment the place was set.
TEST(NRVMasterViewController, HeartbeatKeepsTheAgeFreshWhileTheRootIsVisible)
{
    RootFixture f;
    auto& root = *f.root;
    root.locationDataChanged(place("Atlanta"));
    auto textAfter = [&](double seconds) {
        f.env.fastForwardBy(seconds);
        return root.asOfLabel->text();
    };
    auto key = [](const char* name) { return NRVMainBundle::localizedStringForKey(name); };
    // The label is read at ages of 4, 8 and 9 seconds. The fixture let one second pass before the
    // place was set, so the last reading falls ten seconds into the root's run, and there the beat
    // changes the text.
    EXPECT_EQ(textAfter(4), key("as-of.timestamp.now"));
    EXPECT_EQ(textAfter(4), key("as-of.timestamp.now")) << "no beat between two beats";
    EXPECT_EQ(textAfter(1), key("as-of.timestamp.10s"));

    root.viewWillDisappear(true);
    EXPECT_FALSE(root.hasHeartbeat());
    // A minute passes with no beat, so the label keeps its old text at an age of 69 seconds.
    EXPECT_EQ(textAfter(60), key("as-of.timestamp.10s"));

    // A repeated appearance must leave the heartbeat running. Five seconds later the place is 74
    // seconds old and the label has moved on to one minute.
    root.viewWillAppear(true);
    root.viewWillAppear(true);
    EXPECT_TRUE(root.hasHeartbeat());
    EXPECT_EQ(textAfter(5), key("as-of.timestamp.1m"));

    // Without a place the label takes its rule for no date.
    root.locationDataChanged(nullptr);
    // Called directly, so the check need not wait for the next beat.
    root.heartbeat();
    EXPECT_EQ(root.asOfLabel->text(), key(NRVAsOfLabel::keyForDate(platform::Date()).c_str()));
}

TEST(NRVMasterViewController, MarqueeRunsTheCurrentPlacesSevereAlerts)
{
    RootFixture f;
    auto& root = *f.root;
    // Every marquee entry sends its beacon, so the beacon may not be held back by a rate limit here.
    ASSERT_TRUE(NRVBeaconService::sharedInstance()->updateServiceWithConfigurationError(
        std::string("<beacons><baseurl name=\"usage\">http://127.0.0.1:8080/b?</baseurl>"
                    "<beacon name=\"header-action:severe-one-weather-displayed\" rateLimit=\"0s\">"
                    "<url baseurl=\"usage\">name=severe</url></beacon></beacons>"),
        nullptr));
    // Two of the three alerts have severity 1. The lesser one in the middle is dropped before
    // numbering, so Hail, third in the place's list, becomes #2.
    root.locationDataChanged(
        place("Tulsa", { alert(1, "Tornado Warning"), alert(2, "Wind Advisory"), alert(1, "Hail") }));
    auto title = NRVMainBundle::localizedStringForKey("severe.view.title");
    // Each entry is the title, its number and the headline; entries are joined by " ... " and the
    // whole starts with two spaces.
    auto expected = "  " + title + " #1: Tornado Warning ... " + title + " #2: Hail";
    EXPECT_EQ(root.alertText(), expected);
    EXPECT_EQ(root.severeAlertLabel->text(), expected);
    // One beacon for each entry that got into the text.
    EXPECT_EQ(f.beacons.countOf("header-action:severe-one-weather-displayed"), 2u);
    EXPECT_TRUE(root.animatingSevere());

    auto measured = platform::sizeWithFont(expected, platform::Font::systemFontOfSize(15));
    // A reference to the label's layer, used to the end of the test to see whether a marquee is
    // running.
    auto& layer = *root.severeAlertLabel->layer();
    ASSERT_FALSE(layer.animationKeys().empty());
    auto animation = layer.animationForKey("position");
    ASSERT_TRUE(animation);
    EXPECT_DOUBLE_EQ(animation->duration, 20);
    EXPECT_TRUE(animation->repeatsForever());
    EXPECT_DOUBLE_EQ(root.severeAlertLabel->frame().size.width, measured.width);
    // The text ends with its right edge at x 0, wholly off the left side, and starts with its left
    // edge at 180. A text 400 wide has its end centre at -200 and covers 180 + 400 = 580 points in
    // the 20 seconds.
    EXPECT_DOUBLE_EQ(root.severeAlertLabel->center().x, -measured.width / 2);
    EXPECT_DOUBLE_EQ(layer.presentationFrame().origin.x, 180);

    // A page change to a place with only lesser alerts hides the banner without touching the text.
    root.weatherViewControllerWillChangeToLocationAnimation(place("Dallas", { alert(2, "Heat Advisory") }), false);
    EXPECT_DOUBLE_EQ(root.severeAlertView->alpha(), 0);
    EXPECT_FALSE(root.animatingSevere());
    EXPECT_EQ(root.locationLabel->text(), "Dallas");
    // The page change to Dallas did not replace the current place, so this brings Tulsa back.
    // Animated, the banner's alpha has its target at once, while the name is checked only after
    // 0.2 seconds.
    root.weatherViewControllerWillChangeToLocationAnimation(root.currentLocation(), true);
    EXPECT_DOUBLE_EQ(root.severeAlertView->alpha(), 1);
    f.env.fastForwardBy(0.2);
    EXPECT_EQ(root.locationLabel->text(), "Tulsa");

    // The return to the foreground reruns the marquee and then clears its flag.
    platform::NotificationCenter::defaultCenter()->postNotificationName(
        platform::UIApplicationWillEnterForegroundNotification);
    f.env.runUntilIdle();
    EXPECT_FALSE(root.returningFromBackground());
    // Two beacons from the first run and two from this rerun; the page changes between them sent
    // none.
    EXPECT_EQ(f.beacons.countOf("header-action:severe-one-weather-displayed"), 4u);

    // A place whose alerts are all lesser ones stops the marquee; coming back from the background
    // it animates the empty text once and keeps the marquee stopped.
    root.locationDataChanged(place("Reno", { alert(2, "Frost") }));
    EXPECT_FALSE(root.animatingSevere());
    EXPECT_TRUE(layer.animationKeys().empty());
    platform::NotificationCenter::defaultCenter()->postNotificationName(
        platform::UIApplicationWillEnterForegroundNotification);
    f.env.runUntilIdle();
    EXPECT_FALSE(root.returningFromBackground());
    EXPECT_FALSE(root.animatingSevere());

    // Nothing runs on a tab with a header of its own; the flag waits for a run that gets through.
    f.useRecordingTabs();
    root.displayViewControllerByName("maps");
    f.env.fastForwardBy(1);
    root.locationDataChanged(place("Tulsa", { alert(1, "Tornado Warning") }));
    EXPECT_TRUE(layer.animationKeys().empty());
    platform::NotificationCenter::defaultCenter()->postNotificationName(
        platform::UIApplicationWillEnterForegroundNotification);
    f.env.runUntilIdle();
    // The rerun was turned away by the maps tab, so the flag was not cleared.
    EXPECT_TRUE(root.returningFromBackground());
    // While the flag is up, a page change from another tab leaves the header alone.
    root.weatherViewControllerWillChangeToLocationAnimation(place("Boise"), false);
    // New location data reached the label even from the maps tab, but the page change to Boise did
    // not.
    EXPECT_EQ(root.locationLabel->text(), "Tulsa");
}

// Full screen gives the header's 44 points to the content and fades the header buttons out;
// leaving it must restore both exactly.
TEST(NRVMasterViewController, FullScreenCoversHeaderAndBannerArea)
{
    RootFixture f;
    auto& root = *f.root;
    root.setFullScreen(false);
    EXPECT_TRUE(root.contentView()->layer()->animationKeys().empty()) << "the value in force changes nothing";

    root.setFullScreen(true);
    EXPECT_TRUE(root.fullScreen());
    // The surrounding frame is the same in both modes; only the content view inside it grows, from
    // 504 high at y 44 to 548 at y 0.
    EXPECT_EQ(root.availableFrame->frame(), (Rect { 0, 0, 320, 548 }));
    EXPECT_EQ(root.contentView()->frame(), (Rect { 0, 0, 320, 548 }));
    EXPECT_DOUBLE_EQ(root.searchButton->alpha(), 0);
    EXPECT_DOUBLE_EQ(root.settingsButton->alpha(), 0);
    EXPECT_TRUE(root.availableFrame->autoresizesSubviews());
    // Lets the first change finish, so the way back starts from a settled layout.
    f.env.fastForwardBy(1);

    root.setFullScreen(false);
    EXPECT_EQ(root.contentView()->frame(), (Rect { 0, 44, 320, 504 }));
    EXPECT_EQ(root.availableFrame->frame(), (Rect { 0, 0, 320, 548 }));
    EXPECT_DOUBLE_EQ(root.searchButton->alpha(), 1);
}

// The overlay is asked for by a flag that the next appearance uses up, and a tap puts it away.
TEST(NRVMasterViewController, TutorialOverlayShowsAtAppearanceUntilTapped)
{
    // The picture goes by screen height: 568 takes the 16x9 one, 480 the default.
    for (auto [screen, image] : { std::pair { platform::ScreenSize { 320, 568 }, "tutorial-16x9" },
             std::pair { platform::ScreenSize { 320, 480 }, "tutorial-default" } }) {
        SCOPED_TRACE(image);
        RootFixture f(screen);
        auto& root = *f.root;
        EXPECT_TRUE(root.ftlView->isHidden());
        // The flag has to be set before the appearance call, which reads it, shows the overlay and
        // lowers the flag, so a later appearance does not bring the overlay back.
        root.setShowTutorial(true);
        root.viewWillAppear(true);
        EXPECT_FALSE(root.showTutorial());
        EXPECT_FALSE(root.ftlView->isHidden());
        EXPECT_EQ(root.ftlView->superview(), root.view());
        // As the last subview the overlay lies over everything else in the root and is the view
        // that gets the tap.
        EXPECT_EQ(root.view()->subviews().back(), root.ftlView);
        EXPECT_EQ(root.ftlOverlayImage->image(), platform::Image::imageNamed(image));
        // Two missing pictures would also compare equal, so the check above holds only if this one
        // does.
        ASSERT_TRUE(root.ftlOverlayImage->image());

        platform::ScreenDriver driver(f.window);
        EXPECT_TRUE(driver.tapView(root.ftlView));
        EXPECT_TRUE(root.ftlView->isHidden());
        EXPECT_DOUBLE_EQ(root.ftlView->alpha(), 0);
    }
}

// The references in app/shell/testdata are made again, after a change of the root or of the
// platform's views, by
//   NRV_UPDATE_REFERENCE_IMAGES=1 build-test/app/app_tests --gtest_filter='NRVMasterViewController.ScreensLookRight'
// and looked at once before they are committed.
TEST(NRVMasterViewController, ScreensLookRight)
{
    RootFixture f;
    auto& root = *f.root;
    root.locationDataChanged(place("Tulsa", { alert(1, "Tornado Warning"), alert(1, "Large Hail") }));
    // Announcing the current place as the new page raises the alert banner, which would otherwise
    // stay transparent in the picture.
    root.weatherViewControllerWillChangeToLocationAnimation(root.currentLocation(), false);
    auto folder = std::filesystem::path(NRV_SOURCE_DIR) / "app/shell/testdata";
    // As the phone shows the screen: at scale 2, under the status bar.
    auto picture = [&] { return platform::ScreenRenderer::renderWindowImage(*f.window, 2); };
    // The marquee is caught 3 seconds into its 20. The simulated clock puts the text at the same
    // spot in every run, without which no reference picture could match.
    f.env.fastForwardBy(3);
    EXPECT_TRUE(platform::matchesReferencePicture(*picture(), folder / "RootWeatherWithMarquee.png"));

    root.displayViewControllerByName("maps");
    f.env.fastForwardBy(kSlide / 2);
    EXPECT_TRUE(platform::matchesReferencePicture(*picture(), folder / "RootSlidingToMaps.png"));
    f.env.fastForwardBy(1);

    platform::ScreenDriver driver(f.window);
    // Back from maps to weather first, because the detail button belongs to the header that the
    // maps tab covers. The taps are not checked themselves; a missed one shows up as a wrong last
    // picture.
    driver.tapView(root.backButton);
    f.env.fastForwardBy(1);
    driver.tapView(root.severeAlertDetailButton);
    f.env.fastForwardBy(1);
    EXPECT_TRUE(platform::matchesReferencePicture(*picture(), folder / "RootSeverePopup.png"));
}

} // namespace
