#include "app/startup/NRVScreenshotRun.h"

#include "app/screens/settings/SettingsViewController.h"
#include "app/shell/NRVAppDelegate.h"
#include "app/shell/NRVContentViewController.h"
#include "app/shell/NRVMasterViewController.h"
#include "platform/base/Format.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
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

// The weather sections in the order of their buttons.
constexpr const char* kSectionNames[] = { "weather-now", "weather-hourly", "weather-36-hour", "weather-10-day" };

constexpr const char* kWeatherTabName = "weather";
// The in-season tab's sections: tropical, pollen, flu.
constexpr int kPollenSection = 1;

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
        if (!tapSegment(sections, index))
            return fail(platform::format("the section button %i could not be tapped", index));
        if (!waitFor(platform::format("section %i to be chosen", index),
                [sections, index] { return sections->selectedSegmentIndex() == index; }))
            return false;
        if (!screenshot(kSectionNames[index]))
            return false;
    }
    // Back to the first section, where the weather tab opens.
    tapSegment(sections, 0);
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
        // The tab's own section shown, when not its first: its root identifier and section.
        const char* screen;
        int section;
    };
    for (const auto& tab : { Tab { "mapTileButton", "maps", "maps-from-tile", nullptr, 0 },
             Tab { "videoTileButton", "video", "video-from-tile", nullptr, 0 },
             Tab { "inSeasonTileButton", "inseason", "seasonal-from-tile", "inseasonTab", kPollenSection } }) {
        if (!m_driver.tapIdentifier(tab.tile))
            return fail(std::string("the tile ") + tab.tile + " could not be tapped");
        if (!waitForTab(tab.tabName))
            return false;
        if (tab.screen) {
            auto sections = sectionButtonsOf(tab.screen);
            if (!sections || !tapSegment(sections, tab.section))
                return fail(std::string("the section buttons of the ") + tab.tabName + " tab could not be tapped");
            if (!waitFor("the section of the " + std::string(tab.tabName) + " tab",
                    [sections, &tab] { return sections->selectedSegmentIndex() == tab.section; }))
                return false;
        }
        if (!screenshot(tab.screenshot))
            return false;
        if (!m_driver.tapIdentifier("backButton"))
            return fail(std::string("the back button could not be tapped on the ") + tab.tabName + " tab");
        if (!waitForTab(kWeatherTabName))
            return false;
    }
    return true;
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
    if (!tapButtonInScreen("searchScreen", "Cancel"))
        return fail("the search screen's cancel button could not be tapped");
    return waitUntilGone("searchScreen");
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
            [this] { return m_driver.tapIdentifier("aboutClose"); }))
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

bool NRVScreenshotRun::screenshot(const std::string& name)
{
    settle();
    auto file = m_output / platform::format("%02d-%@.png", ++m_number, name);
    if (!m_driver.screenshot(file))
        return fail("the screenshot " + file.string() + " could not be written");
    m_log("screenshot " + file.filename().string());
    return true;
}

bool NRVScreenshotRun::waitFor(const std::string& what, const std::function<bool()>& done)
{
    if (m_pump(done, kWaitLimit))
        return true;
    return fail(platform::format("waited %i s for %@; gave up", static_cast<int>(kWaitLimit), what));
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
    m_pump([] { return false; }, seconds);
}

bool NRVScreenshotRun::fail(const std::string& why)
{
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
