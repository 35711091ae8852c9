#include "app/startup/NRVScreenshotRun.h"

#include "app/screens/about/AboutViewController.h"
#include "app/screens/settings/SettingsViewController.h"
#include "app/screens/weather/CurrentConditionsMainView.h"
#include "app/screens/weather/HourlyView.h"
#include "app/screens/weather/TenDayView.h"
#include "app/screens/weather/ThirtySixHourView.h"
#include "app/services/NRVSettingsService.h"
#include "app/shell/NRVAppDelegate.h"
#include "app/shell/NRVContentViewController.h"
#include "app/shell/NRVMasterViewController.h"
#include "app/tour/NRVTourWaits.h"
#include "app/video/VideoViewController.h"
#include "kzcore/ads/KZSponsoredBackground.h"
#include "kzcore/ads/KZSponsoredBackgroundDatabase.h"
#include "kzcore/ads/KZSponsoredBackgroundImage.h"
#include "kzcore/ads/KZSponsoredBackgroundService.h"
#include "kzcore/video/KZVideoPlayer.h"
#include "platform/base/Clock.h"
#include "platform/base/Format.h"
#include "platform/location/LocationServices.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Animation.h"
#include "platform/ui/AnimationGroup.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PendingContent.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

namespace {

// Rows of the settings screen that open the screens photographed here.
constexpr int kBackgroundSection = 0;
constexpr int kBackgroundRow = 0;
constexpr int kPushPlacesSection = 2;
constexpr int kSevereWeatherRow = 1;
constexpr int kOptionsSection = 4;
constexpr int kUnitsRow = 0;
constexpr int kInformationSection = 5;
constexpr int kAboutRow = 1;
constexpr int kPrivacyRow = 4;

// A popup ignores a close within its guard time after it opened; this waits that out on every
// phone.
constexpr double kDismissalGuardWait = 1.1;

// The about screen's credits: the pinch that starts them, and how long into their roll they are
// photographed.
constexpr double kCreditsPinchScale = 1.6;
constexpr double kCreditsShownAfter = 12;

// How long a picture waits for its screen to settle with nothing of it moving: no byte of what it
// loads received, no work done for it. A slow download or decode that still moves is waited for.
constexpr double kSettleLimit = 20;
// How long the window must stay settled, and how many chained steps are waited for.
constexpr double kQuietTurn = 0.05;
constexpr int kSettleChainLimit = 10;
// How many of the things a picture gave up waiting for its log line names.
constexpr size_t kUnsettledNamesShown = 6;

// The first few names of what a picture is taken without, and how many more: a map may wait for
// dozens of tiles.
std::string namesForLog(const std::vector<platform::ScreenDriver::Unsettled>& items)
{
    std::string names;
    for (size_t index = 0; index < std::min(items.size(), kUnsettledNamesShown); ++index)
        names += (names.empty() ? "" : "; ") + items[index].name;
    if (items.size() > kUnsettledNamesShown)
        names += platform::format(" and %lu more", static_cast<unsigned long>(items.size() - kUnsettledNamesShown));
    return names;
}

// The weather sections in the order of their buttons.
constexpr const char* kSectionNames[] = { "weather-now", "weather-hourly", "weather-36-hour", "weather-10-day" };

constexpr const char* kWeatherTabName = "weather";

// How many letters of the current place's name the search types.
constexpr size_t kSearchLetters = 3;

} // namespace

NRVScreenshotRun::NRVScreenshotRun(platform::ScreenDriver& driver, std::filesystem::path output, Pump pump, StepLog log)
    : m_driver(driver)
    , m_output(std::move(output))
    , m_pump(std::move(pump))
    , m_log(std::move(log))
{
}

bool NRVScreenshotRun::run()
{
    return firstRunOverlays() && weatherSections() && otherTabs() && placeSearch() && settings();
}

bool NRVScreenshotRun::firstRunOverlays()
{
    // The push tutorial's alert comes with the root screen after a first run.
    settle();
    if (!platform::AlertView::visibleAlerts().empty()) {
        if (!screenshot("push-tutorial"))
            return false;
        if (!m_driver.answerAlert(0))
            return fail("the push tutorial's alert could not be answered");
        m_log("push tutorial answered");
    }
    // The tutorial overlay lies over the weather tab after a first run or an upgrade; a tap takes it away.
    auto overlay = m_driver.findViewByIdentifier("ftlView");
    if (overlay && !overlay->isHidden()) {
        if (!screenshot("tutorial"))
            return false;
        m_driver.tapView(overlay);
        if (!waitFor("the tutorial overlay to go", [overlay] { return overlay->isHidden() || !overlay->superview(); }))
            return false;
        m_log("tutorial tapped away");
    }
    return true;
}

bool NRVScreenshotRun::weatherSections()
{
    if (!waitForIdentifier("weatherTab"))
        return false;
    auto sections = sectionButtonsOf("weatherTab");
    if (!sections)
        return fail("the weather tab has no section buttons");
    int count = std::min(sections->numberOfSegments(), static_cast<int>(std::size(kSectionNames)));
    for (int index = 0; index < count; ++index) {
        if (!showWeatherSection(sections, index))
            return false;
        if (!screenshot(kSectionNames[index]))
            return false;
        if (!openWeatherDetail(index))
            return false;
    }
    // Back to the first section, where the weather tab opens and its sponsored background shows.
    return showWeatherSection(sections, 0) && sponsoredBackground();
}

bool NRVScreenshotRun::showWeatherSection(const std::shared_ptr<platform::SegmentedControl>& sections, int index)
{
    if (!tapSegment(sections, index))
        return fail(platform::format("the section button %i could not be tapped", index));
    if (!waitFor(platform::format("section %i to be chosen", index),
            [sections, index] { return sections->selectedSegmentIndex() == index; }))
        return false;
    // The pager fades out, takes the chosen section's page and fades back in, a turn for each
    // step; on a busy machine the animations may all have ended before the page is put in.
    return waitFor(platform::format("the page of section %i", index), [this, index] {
        auto pager = m_driver.findViewByIdentifier("weatherPager");
        return pager && pager->alpha() == 1 && isSectionPageShown(index);
    });
}

bool NRVScreenshotRun::sponsoredBackground()
{
    auto background
        = std::dynamic_pointer_cast<KZSponsoredBackground>(m_driver.findViewByIdentifier("sponsoredBackground"));
    if (!background) {
        m_log("the weather tab has no sponsored background view; no click-through page");
        return true;
    }
    auto isSponsored = [background] {
        auto& shown = background->currentBackgroundImage();
        return shown && !shown->isDefault() && background->clickAreaEnabled();
    };
    // This edition runs without ads, so the weather background always asks with sponsorship
    // suppressed. The run asks it once for the same weather as the ad-supported edition would,
    // and puts the default picture back afterwards: every other picture keeps the weather's own.
    bool isAskedByTheRun = !isSponsored();
    int32_t iconCode = background->currentWeatherIcon();
    int32_t timeOfDay = background->currentTimeOfDay();
    auto campaigns = KZSponsoredBackgroundService::sharedInstance();
    if (isAskedByTheRun) {
        // The campaign store fills while the run goes through the weather sections; once the
        // server's document is taken and its pictures are in, a store that holds none for this
        // weather shows nothing to photograph. The first copy among the resources, taken at the
        // start, holds no campaigns: only the server's document tells.
        auto& store = campaigns->database();
        // The document's download and the pictures' are work of their own, started before this
        // step: the wait hears them.
        Work work { campaigns->serverDocumentWork(), store ? store->pictureWork() : platform::Progress::kNone };
        auto& clock = platform::Clock::current();
        double started = clock.monotonicNow();
        auto loaded = pump(
            [&] {
                return campaigns->serverDocument() != KZFileBasedService::ServerDocument::OnItsWay
                    && (!store || store->pendingDownloadCount() == 0);
            },
            kWaitLimit, work);
        bool isLoaded = loaded.done;
        double waited = clock.monotonicNow() - started;
        auto document = campaigns->serverDocument();
        auto found = campaigns->imageWithIconCodeWithTimeOfDaySuppressSponsoredBackground(iconCode, timeOfDay, false);
        bool isStored = found && !found->isDefault();
        // A campaign picture whose download failed or ran past its time-out (a slow picture server)
        // may be this weather's: the store cannot tell a campaign it never got from none at all.
        bool isPictureMissing = store && store->failedDownloadCount() > 0;
        bool isDocumentMissing = document != KZFileBasedService::ServerDocument::Taken;
        if (!isStored && (!isLoaded || isPictureMissing || isDocumentMissing)) {
            // The tab keeps the weather's own background, photographed as the person sees it; with no
            // sponsored background there is no click-through to open, and its picture shows the tab
            // as it stays.
            // A disk that would not take the downloads is what the person must mend, not the server.
            std::optional<KZSponsoredBackgroundDatabase::DiskRefusal> refusal;
            if (store && !isDocumentMissing)
                refusal = store->downloadRefusedByDisk();
            std::string why;
            std::string missing;
            if (isDocumentMissing) {
                why = document == KZFileBasedService::ServerDocument::Failed ? "the server's campaign document failed"
                    : document == KZFileBasedService::ServerDocument::NotAsked
                    ? "no campaign document was asked of the server"
                    : "the server's campaign document never came";
                missing = "the server's campaign document";
            } else if (refusal) {
                why = platform::format(
                    "the disk of %@ refused the campaign store's pictures (%@)", refusal->folder, refusal->reason);
                missing = "the campaign store's pictures, refused by the disk of " + refusal->folder;
            } else {
                why = "the campaign store's pictures never came";
                missing = "the campaign store's pictures";
            }
            if (!isLoaded)
                why += platform::format(" (waited %.1f s%@)", waited, whyItGaveUp(loaded, kWaitLimit, stepAnd(work)));
            m_log(platform::format("%@: the weather tab is photographed without a sponsored background for icon code "
                                   "%i, and without a click-through page",
                why, iconCode));
            noteMissingContent(missing);
            return screenshot("weather-sponsored-background") && screenshot("weather-click-through");
        }
        if (!isStored) {
            m_log(platform::format(
                "the campaign store holds no sponsored background for icon code %i; no click-through page", iconCode));
            return true;
        }
        m_log(platform::format("the weather background asked for icon code %i with sponsorship allowed", iconCode));
        background->setBackgroundForIconCodeWithTimeOfDayDateForLocationSuppressSponsoredBackground(
            iconCode, timeOfDay, std::nullopt, false);
    }
    bool shown = waitFor("the sponsored background", isSponsored) && screenshot("weather-sponsored-background")
        && clickThrough(*background);
    if (isAskedByTheRun) {
        background->setBackgroundForIconCodeWithTimeOfDayDateForLocationSuppressSponsoredBackground(
            iconCode, timeOfDay, std::nullopt, true);
        shown = waitFor("the weather's own background", [&] { return !isSponsored(); }) && shown;
    }
    return shown;
}

bool NRVScreenshotRun::clickThrough(KZSponsoredBackground& background)
{
    // The background's own tap area lies under the weather tab's tiles; the root's branded area
    // takes the tap when it shows, and otherwise the root is sent the action that area sends.
    auto master = std::dynamic_pointer_cast<NRVMasterViewController>(currentRootScreen());
    auto area = master ? master->brandedBackgroundTapView : nullptr;
    if (!m_driver.tapView(background.tapView()) && !m_driver.tapView(area)) {
        if (!master)
            return fail("no root screen to send the sponsored background's tap to");
        m_log("the sponsored background's area lies under the tab; its action is sent");
        master->brandedBackgroundTap();
    }
    std::shared_ptr<platform::Toolbar> bar;
    if (!waitFor("the click-through page", [this, &bar] {
            auto page = shownView<platform::WebView>();
            bar = shownView<platform::Toolbar>();
            return page && bar && page->request() && !page->isLoading();
        }))
        return false;
    if (!screenshot("weather-click-through"))
        return false;
    // The toolbar's done item slides the page away.
    settle(kDismissalGuardWait);
    for (auto& item : bar->items()) {
        if (item && item->systemItem() == platform::BarButtonSystemItem::Done)
            item->tap();
    }
    return waitFor("the click-through page to close", [this] { return !shownView<platform::WebView>(); });
}

template <typename ViewClass> std::shared_ptr<ViewClass> NRVScreenshotRun::shownView() const
{
    for (auto& view : m_driver.findViewsByClass(ViewClass::staticClassName())) {
        if (view->window() && !view->isHidden() && view->alpha() > 0)
            return std::dynamic_pointer_cast<ViewClass>(view);
    }
    return nullptr;
}

bool NRVScreenshotRun::isSectionPageShown(int section) const
{
    switch (section) {
    case 0:
        return shownView<CurrentConditionsMainView>() != nullptr;
    case 1:
        return shownView<HourlyView>() != nullptr;
    case 2:
        return shownView<ThirtySixHourView>() != nullptr;
    case 3:
        return shownView<TenDayView>() != nullptr;
    default:
        return true;
    }
}

bool NRVScreenshotRun::openWeatherDetail(int section)
{
    switch (section) {
    case 0:
        return nowDetails();
    case 1: {
        // The first hour of the fine-grid forecast opens into its quarter-hours.
        auto hourly = shownView<HourlyView>();
        return openRow(hourly ? hourly->hourlyTable : nullptr, 1, "weather-hourly-opened");
    }
    case 3: {
        auto tenDay = shownView<TenDayView>();
        return openRow(tenDay ? tenDay->tenDayTable : nullptr, 1, "weather-10-day-opened");
    }
    default:
        return true;
    }
}

bool NRVScreenshotRun::nowDetails()
{
    auto now = shownView<CurrentConditionsMainView>();
    if (!now || !now->detailButton)
        return fail("the now view has no details button");
    // The panel's state is kept as a setting: it is put back as it was, so the next run begins alike.
    auto settings = NRVSettingsService::sharedInstance();
    bool wasShown = settings->isWeatherDetailsViewVisible();
    auto toggle = [&](bool shown) {
        return m_driver.tapView(now->detailButton)
            && waitFor(shown ? "the details panel" : "the details panel to close",
                [settings, shown] { return settings->isWeatherDetailsViewVisible() == shown; });
    };
    if (!wasShown && !toggle(true))
        return fail("the details panel did not open");
    if (!screenshot("weather-now-details"))
        return false;
    if (!wasShown && !toggle(false))
        return fail("the details panel did not close");
    return true;
}

bool NRVScreenshotRun::openRow(const std::shared_ptr<platform::TableView>& table, int row, const std::string& name)
{
    if (!table)
        return fail("no list to open a row of for " + name);
    auto path = platform::IndexPath::indexPathForRowInSection(row, 0);
    if (!m_driver.tapView(table->cellForRowAtIndexPath(path)))
        return fail(platform::format("the row %i could not be tapped for %@", row, name));
    if (!screenshot(name))
        return false;
    // A second tap on the open row closes it again.
    if (!m_driver.tapView(table->cellForRowAtIndexPath(path)))
        return fail(platform::format("the open row %i could not be tapped to close it", row));
    settle();
    return true;
}

std::shared_ptr<platform::SegmentedControl> NRVScreenshotRun::sectionButtonsOf(
    const std::string& screenIdentifier) const
{
    // Every tab has section buttons of its own under the same identifier.
    auto screen = m_driver.findViewByIdentifier(screenIdentifier);
    for (auto& view : m_driver.findViewsByClass(platform::SegmentedControl::staticClassName())) {
        if (screen && view->accessibilityIdentifier() == "sectionButtons" && view->isDescendantOfView(screen.get()))
            return std::static_pointer_cast<platform::SegmentedControl>(view);
    }
    return nullptr;
}

bool NRVScreenshotRun::tapSegment(const std::shared_ptr<platform::SegmentedControl>& control, int index)
{
    // A tab without configured sections has no segments; the step fails with its message.
    if (!control || index < 0 || index >= control->numberOfSegments())
        return false;
    auto window = m_driver.window();
    return m_driver.tapAtPoint(
        control->convertPointToView(control->rectForSegmentAtIndex(index).center(), window.get()));
}

bool NRVScreenshotRun::otherTabs()
{
    struct Tab {
        const char* tile;
        const char* tabName;
        const char* screenshot;
    };
    // Each picture shows the tab as its tile opens it.
    for (const auto& tab :
        { Tab { "mapTileButton", "maps", "maps-from-tile" }, Tab { "videoTileButton", "video", "video-from-tile" },
            Tab { "inSeasonTileButton", "inseason", "seasonal-from-tile" } }) {
        if (!m_driver.tapIdentifier(tab.tile))
            return fail(std::string("the tile ") + tab.tile + " could not be tapped");
        if (!waitForTab(tab.tabName))
            return false;
        if (!photographTab(tab.tabName, tab.screenshot))
            return false;
        if (!m_driver.tapIdentifier("backButton"))
            return fail(std::string("the back button could not be tapped on the ") + tab.tabName + " tab");
        if (!waitForTab(kWeatherTabName))
            return false;
    }
    return true;
}

bool NRVScreenshotRun::photographTab(const std::string& tabName, const std::string& name)
{
    auto root = std::dynamic_pointer_cast<NRVMasterViewController>(currentRootScreen());
    auto video = std::dynamic_pointer_cast<VideoViewController>(root ? root->viewController() : nullptr);
    auto player = tabName == "video" && video ? video->videoPlayback() : nullptr;
    if (!player)
        return screenshot(name);
    // The video tab opens playing its first clip's pre-roll, held at a set point of its countdown
    // before the screen settles, whatever the run's clock did before the picture. A pre-roll that
    // never plays is photographed as the tab then shows, and named.
    NRVTourWaits::ClipRelease release(*player);
    auto hold = [&player] { return NRVTourWaits::holdPrerollAtSetPoint(*player); };
    if (!pump(hold, kWaitLimit)) {
        m_log(name + " is taken without the moment it waits for: no pre-roll played to hold at its set point");
        noteMissingContent(name + ": the moment it waits for");
        return screenshot(name);
    }
    return screenshot(name, [&] { return hold() && NRVTourWaits::prerollShownAtSetPoint(*player); });
}

bool NRVScreenshotRun::waitForTab(const std::string& tabName)
{
    return waitFor("the " + tabName + " tab", [tabName] {
        auto root = std::dynamic_pointer_cast<NRVMasterViewController>(currentRootScreen());
        return root && root->viewController() && root->viewController()->tabName() == tabName;
    });
}

bool NRVScreenshotRun::placeSearch()
{
    auto label = m_driver.findViewByIdentifier("locationLabel");
    auto placeName = label ? platform::ScreenDriver::textOfView(*label) : std::string();
    if (placeName.size() < kSearchLetters)
        return fail("the header names no place to search for");
    if (!m_driver.tapIdentifier("searchButton"))
        return fail("the header's search button could not be tapped");
    if (!waitForIdentifier("searchField"))
        return false;
    settle(kDismissalGuardWait);
    auto field = std::dynamic_pointer_cast<platform::TextField>(m_driver.findViewByIdentifier("searchField"));
    auto letters = placeName.substr(0, kSearchLetters);
    if (!field || !m_driver.typeIntoTextField(field, letters))
        return fail("the search field took no text");
    m_log("typed \"" + letters + "\"");
    auto results = std::dynamic_pointer_cast<platform::TableView>(m_driver.findViewByIdentifier("searchResults"));
    if (!results)
        return fail("the search screen has no result list");
    if (!waitFor("search results", [results] { return results->numberOfRowsInSection(0) > 0; }))
        return false;
    if (!screenshot("search-results"))
        return false;
    if (!locationRefused())
        return false;
    if (!tapButtonInScreen("searchScreen", "Cancel"))
        return fail("the search screen's cancel button could not be tapped");
    return waitUntilGone("searchScreen");
}

bool NRVScreenshotRun::locationRefused()
{
    // As when the person has refused the application their location in the phone's settings; put
    // back afterwards, since the rest of the run uses the place found.
    auto status = platform::LocationServices::authorizationStatus();
    platform::LocationServices::setAuthorizationStatus(platform::LocationAuthorizationStatus::Denied);
    bool shown = m_driver.tapIdentifier("findMeButton")
        && waitFor("the alert of a refused location", [] { return !platform::AlertView::visibleAlerts().empty(); })
        && screenshot("search-location-refused");
    if (shown && !m_driver.answerAlert(0))
        shown = fail("the alert of a refused location could not be answered");
    platform::LocationServices::setAuthorizationStatus(status);
    if (!shown)
        return fail("the find-me button showed no alert with the location refused");
    settle(kDismissalGuardWait);
    return true;
}

bool NRVScreenshotRun::settings()
{
    if (!m_driver.tapIdentifier("settingsButton"))
        return fail("the header's settings button could not be tapped");
    if (!waitForIdentifier("settingsTable"))
        return false;
    if (!screenshot("settings"))
        return false;
    auto done = [this](const char* screen) { return [this, screen] { return tapButtonInScreen(screen, "Done"); }; };
    if (!settingsScreen(kOptionsSection, kUnitsRow, "unitsScreen", "settings-units", done("unitsScreen")))
        return false;
    if (!settingsScreen(kPushPlacesSection, kSevereWeatherRow, "pushPlaceScreen", "settings-severe-weather",
            done("pushPlaceScreen")))
        return false;
    // The custom background screen without a photo shows its sources; its bar's back item leaves.
    if (!settingsScreen(kBackgroundSection, kBackgroundRow, "backgroundScreen", "settings-background", [this] {
            auto bar = std::dynamic_pointer_cast<platform::NavigationBar>(
                m_driver.findViewByIdentifier("backgroundNavigationBar"));
            if (!bar)
                return false;
            bar->tapBackButton();
            return true;
        }))
        return false;
    if (!settingsScreen(kInformationSection, kAboutRow, "aboutScreen", "settings-about",
            [this] { return aboutCredits() && m_driver.tapIdentifier("aboutClose"); }))
        return false;
    if (!settingsScreen(kInformationSection, kPrivacyRow, "browserClose", "settings-privacy",
            [this] { return m_driver.tapIdentifier("browserClose"); }))
        return false;
    settle(kDismissalGuardWait);
    if (!tapButtonInScreen("settingsScreen", "Done") && !tapSettingsDoneItem())
        return fail("the settings screen's done button could not be tapped");
    return waitUntilGone("settingsScreen");
}

bool NRVScreenshotRun::settingsScreen(
    int section, int row, const std::string& identifier, const std::string& name, const std::function<bool()>& close)
{
    auto table = std::dynamic_pointer_cast<platform::TableView>(m_driver.findViewByIdentifier("settingsTable"));
    if (!table)
        return fail("the settings screen has no table");
    auto path = platform::IndexPath::indexPathForRowInSection(row, section);
    m_driver.scrollTableToRow(table, path);
    settle(kDismissalGuardWait);
    if (!m_driver.tapView(table->cellForRowAtIndexPath(path)))
        return fail(platform::format("the settings row %i of section %i could not be tapped", row, section));
    if (!waitForIdentifier(identifier))
        return false;
    if (!screenshot(name))
        return false;
    settle(kDismissalGuardWait);
    if (!close())
        return fail("the screen shown in " + name + " could not be closed");
    return waitUntilGone(identifier);
}

bool NRVScreenshotRun::aboutCredits()
{
    auto master = std::dynamic_pointer_cast<NRVMasterViewController>(currentRootScreen());
    std::shared_ptr<AboutViewController> about;
    if (master) {
        for (auto& popup : master->popupViewControllers()) {
            if (auto found = std::dynamic_pointer_cast<AboutViewController>(popup))
                about = found;
        }
    }
    if (!about)
        return fail("the about screen could not be pinched");
    return photographCredits(*about);
}

bool NRVScreenshotRun::photographCredits(AboutViewController& about)
{
    if (!m_driver.pinch(about.view(), kCreditsPinchScale))
        return fail("the about screen could not be pinched");
    if (!waitFor("the credits to roll", [&about] { return about.creditsRolling(); }))
        return false;
    // The names rise from below the screen; a picture part of the way up shows a column of them. It
    // shows them a set time into the roll, however late a busy machine comes to take it.
    auto roll = about.creditsRoll();
    if (!roll || !roll->group)
        return fail("the credits roll without their animation");
    {
        // A pause or a starved core may carry the run's clock past the roll's end before the picture:
        // the roll stays on the screen until it is photographed.
        platform::AnimationGroup::EndDeferral deferred(roll->group);
        auto& clock = platform::Clock::current();
        if (!pump([&] { return clock.monotonicNow() - roll->beginTime >= kCreditsShownAfter; },
                kCreditsShownAfter + kWaitLimit)
            || !about.creditsRolling())
            return fail(platform::format("the credits did not roll for %i s", static_cast<int>(kCreditsShownAfter)));
        platform::AnimationGroupHeld held(roll->group, kCreditsShownAfter);
        if (!photographNow("settings-about-credits"))
            return false;
    }
    // The screen takes no close while they roll.
    if (!pump([&about] { return !about.creditsRolling(); }, AboutViewController::kCreditsDuration + kWaitLimit))
        return fail("the credits never ended");
    settle(kDismissalGuardWait);
    return true;
}

bool NRVScreenshotRun::tapSettingsDoneItem()
{
    auto root = currentRootScreen();
    auto master = std::dynamic_pointer_cast<NRVMasterViewController>(root);
    if (!master || master->popupViewControllers().empty())
        return false;
    auto settings = std::dynamic_pointer_cast<SettingsViewController>(master->popupViewControllers().back());
    auto item = settings && settings->navBar ? settings->navBar->topItem() : nullptr;
    auto done = item ? item->rightBarButtonItem() : nullptr;
    if (!done)
        return false;
    m_log("the settings bar shows no button for its done item; the item is tapped");
    done->tap();
    return true;
}

bool NRVScreenshotRun::screenshot(const std::string& name, const std::function<bool()>& shown)
{
    settle();
    waitUntilSettled(name);
    // Looked at between the turns of the main loop, so nothing changes the screen between the
    // moment it holds and the picture.
    if (shown && !pump(shown, kWaitLimit)) {
        m_log(name + " is taken without the moment it waits for");
        noteMissingContent(name + ": the moment it waits for");
    }
    return photographNow(name);
}

std::vector<platform::ScreenDriver::Unsettled> NRVScreenshotRun::unsettledItems() const
{
    auto items = m_driver.unsettledItems();
    std::erase_if(items, [this](const auto& item) { return m_givenUpContent.contains(item.pendingIdentifier); });
    return items;
}

void NRVScreenshotRun::giveUpOn(const std::vector<platform::ScreenDriver::Unsettled>& items)
{
    for (auto& item : items) {
        if (item.pendingIdentifier)
            m_givenUpContent.insert(item.pendingIdentifier);
    }
}

void NRVScreenshotRun::waitUntilSettled(const std::string& name)
{
    // A picture shows the screen as it stays: animations ended (bars grown, pages slid in) and
    // nothing it shows still on its way (pictures, map tiles, a player's media, the next step of a
    // chain of animations). What an earlier picture gave up on after the whole bound is not waited
    // for again: it would cost every later picture the same bound.
    auto& clock = platform::Clock::current();
    for (int attempt = 0; attempt < kSettleChainLimit; ++attempt) {
        double started = clock.monotonicNow();
        auto settled = pump([this] { return unsettledItems().empty(); }, kSettleLimit);
        auto left = unsettledItems();
        if (!left.empty()) {
            giveUpOn(left);
            double waited = clock.monotonicNow() - started;
            auto why = settled.hasWorkFailed()
                ? platform::format("what the screen waited for ended without success after %.1f s, the last of it failed "
                                   "and nothing of it on its way any more; gave up",
                      waited)
                : settled.gaveUp == platform::QuietCount::End::Ceiling
                ? platform::format("what the screen waited for still moved after %.1f s; gave up", waited)
                : platform::format("nothing moved for %i s", int(kSettleLimit));
            m_log(platform::format(
                "%@ while waiting for the screen to settle; %@ is taken without %@", why, name, namesForLog(left)));
            noteMissingContent(name + ": " + namesForLog(left));
            return;
        }
        // Work finished on the main thread may start more at its next turn (a completion, a
        // delivery): the screen counts as settled once a short turn later nothing more has started.
        settle(kQuietTurn);
        left = unsettledItems();
        if (left.empty())
            return;
        if (attempt + 1 == kSettleChainLimit) {
            m_log(platform::format("the screen started more after each of %i settled turns; %@ is taken without %@",
                kSettleChainLimit, name, namesForLog(left)));
            noteMissingContent(name + ": " + namesForLog(left));
        }
    }
}

void NRVScreenshotRun::nameFailedContent(const std::string& name)
{
    auto window = m_driver.window();
    if (!window)
        return;
    std::vector<platform::ScreenDriver::Unsettled> failed;
    std::vector<platform::ScreenDriver::Unsettled> namedBefore;
    for (auto& item : platform::PendingContent::failedItemsShownOn(*window)) {
        if (m_givenUpContent.contains(item.identifier))
            continue;
        // A screen opened again asks again for what failed before (the same thumbnail, the same
        // tile): the same content, named once.
        bool isNamed = !m_namedFailures.insert(item.what).second;
        (isNamed ? namedBefore : failed)
            .push_back({ platform::format("%@ (%@)", item.what, item.why), item.identifier });
    }
    giveUpOn(namedBefore);
    if (failed.empty())
        return;
    giveUpOn(failed);
    m_log(platform::format("%@ is taken without content that did not come: %@", name, namesForLog(failed)));
    noteMissingContent(name + ": " + namesForLog(failed));
}

bool NRVScreenshotRun::photographNow(const std::string& name)
{
    // What the screen asked for and was refused, or whose request failed or ran out its time, is
    // what the picture lacks as surely as what it gave up waiting for.
    nameFailedContent(name);
    auto file = m_output / platform::format("%02d-%@.png", ++m_number, name);
    // Work that held the run's clock back makes it move with the real one, so how far an endless
    // animation has gone by now depends on how busy the machine was: it is shown at a set point.
    platform::RepeatingAnimationsHeld held(kRepeatingAnimationPoint);
    if (!m_driver.screenshot(file))
        return fail("the screenshot " + file.string() + " could not be written");
    m_log("screenshot " + file.filename().string());
    // What leads to the next picture is a step of its own: its waits hear the work it starts, not
    // what this one left going.
    beginStep();
    return true;
}

void NRVScreenshotRun::beginStep()
{
    m_step = platform::Progress::Activity();
    platform::Progress::setCurrent(m_step.identifier());
}

platform::QuietWaitResult NRVScreenshotRun::pump(const std::function<bool()>& done, double limit, const Work& work)
{
    return m_pump(done, limit, work);
}

bool NRVScreenshotRun::waitFor(const std::string& what, const std::function<bool()>& done)
{
    auto& clock = platform::Clock::current();
    double started = clock.monotonicNow();
    auto result = pump(done, kWaitLimit);
    if (result)
        return true;
    // Says what happened: how long the wait lasted, and whether it only went silent or a request of
    // its step failed (refused, timed out).
    double waited = clock.monotonicNow() - started;
    return fail(platform::format(
        "waited %.1f s for %@%@; gave up", waited, what, whyItGaveUp(result, kWaitLimit, stepAnd({}))));
}

NRVScreenshotRun::Work NRVScreenshotRun::stepAnd(const Work& work)
{
    Work heard { platform::Progress::current() };
    heard.insert(heard.end(), work.begin(), work.end());
    return heard;
}

platform::Progress::Heard NRVScreenshotRun::heardOf(const Work& activities)
{
    platform::Progress::Heard heard;
    for (auto activity = activities.begin(); activity != activities.end(); ++activity) {
        // An activity named twice is heard once.
        if (std::find(activities.begin(), activity, *activity) == activity)
            heard += platform::Progress::heard(*activity);
    }
    return heard;
}

std::string NRVScreenshotRun::whyItGaveUp(const platform::QuietWaitResult& result, double bound, const Work& activities)
{
    auto failed = heardOf(activities).failures;
    auto requests = failed == 0 ? std::string()
        : failed == 1           ? std::string("its request failed")
                                : platform::format("%lu of its requests failed", static_cast<unsigned long>(failed));
    if (result.hasWorkFailed())
        return platform::format(", which ended without success (%@) with nothing of it on its way any more",
            requests.empty() ? std::string("the last of its work failed") : requests);
    if (result.gaveUp == platform::QuietCount::End::Ceiling)
        return ", still moving when the wait reached its ceiling";
    return platform::format(
        ", nothing of it moving for %i s%@", static_cast<int>(bound), requests.empty() ? std::string() : " after " + requests);
}

bool NRVScreenshotRun::waitForIdentifier(const std::string& identifier)
{
    return waitFor(identifier, [this, identifier] { return m_driver.findViewByIdentifier(identifier) != nullptr; });
}

bool NRVScreenshotRun::waitUntilGone(const std::string& identifier)
{
    return waitFor(identifier + " to close", [this, identifier] { return !m_driver.findViewByIdentifier(identifier); });
}

void NRVScreenshotRun::settle(double seconds)
{
    // A stretch of the run's clock, however much moves in it: a popup's guard time, a quiet turn.
    m_driver.advanceTime(seconds);
}

bool NRVScreenshotRun::fail(const std::string& why)
{
    if (m_failure.empty())
        m_failure = why;
    m_log(why);
    // What the window showed at that moment, for whoever reads the log.
    m_log("views on the window:\n" + m_driver.dumpViewTree());
    return false;
}

bool NRVScreenshotRun::tapButtonInScreen(const std::string& identifier, const std::string& title)
{
    auto screen = m_driver.findViewByIdentifier(identifier);
    if (!screen)
        return false;
    auto window = m_driver.window();
    std::vector<std::shared_ptr<platform::View>> buttons;
    for (auto& button : m_driver.findViewsByClass(platform::Button::staticClassName())) {
        if (button->isDescendantOfView(screen.get()) && platform::ScreenDriver::textOfView(*button) == title)
            buttons.push_back(button);
    }
    // A bar's closing button sits on its right; a left one with the same title edits.
    auto x = [&window](const std::shared_ptr<platform::View>& view) {
        return view->convertRectToView(view->bounds(), window.get()).origin.x;
    };
    std::sort(buttons.begin(), buttons.end(), [&x](auto& a, auto& b) { return x(a) > x(b); });
    for (auto& button : buttons) {
        if (m_driver.tapView(button))
            return true;
    }
    return false;
}
