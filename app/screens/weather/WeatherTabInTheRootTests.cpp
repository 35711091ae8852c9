#include "app/beacons/NRVBeaconRecorder.h"
#include "app/beacons/NRVBeaconService.h"
#include "app/cache/ApplicationCache.h"
#include "app/cache/ApplicationCacheFactory.h"
#include "app/data/NRVLocationManager.h"
#include "app/data/NRVModelFactory.h"
#include "app/features/severe/SevereAlertViewController.h"
#include "app/screens/weather/CurrentConditionsMainView.h"
#include "app/screens/weather/WeatherViewController.h"
#include "app/screens/weather/tiles/MapTile.h"
#include "app/services/NRVMainBundle.h"
#include "app/services/NRVSettingsService.h"
#include "app/shell/BackgroundView.h"
#include "app/shell/NRVAppDelegate.h"
#include "app/shell/NRVMasterViewController.h"
#include "platform/foundation/Bundle.h"
#include "platform/graphics/MainBundleImageProvider.h"
#include "platform/intl/Screen.h"
#include "platform/location/LocationServices.h"
#include "platform/net/Reachability.h"
#include "platform/testing/ReferencePicture.h"
#include "platform/testing/ScreenReference.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/LayerRenderer.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

// The weather tab inside the real root, driven as a user would: the section buttons, the tiles
// and the back button, and the severe badge.

namespace {

class RootDelegate : public NRVAppDelegate {
    PLATFORM_OBJECT(RootDelegate, NRVAppDelegate)
public:
    std::shared_ptr<NRVRootScreen> masterViewController() const override { return root; }
    std::shared_ptr<NRVMasterViewController> root;
};

class WeatherTabInTheRootTest : public ::testing::Test {
protected:
    WeatherTabInTheRootTest()
    {
        platform::Screen::setBoundsForTesting({ 320, 568 });
        platform::Reachability::shared()->setReachableOverride(true);
        installMainBundle();
        NRVBeaconService::sharedInstance();
        platform::LocationServices::setLocationServicesEnabled(true);
        NRVSettingsService::sharedInstance()->setAppLocationServiceEnabled(false);

        // The sample's default place, with its severe alerts, as the one favourite.
        std::ifstream file(std::string(NRV_SOURCE_DIR) + "/resources/sample-data/aggregate/USGA0028.json");
        std::stringstream text;
        text << file.rdbuf();
        auto record = NRVModelFactory::sharedInstance()->modelUsingJSON(text.str());
        ApplicationCacheFactory::sharedInstance()->cache()->storeLocation(record);
        NRVLocationManager::sharedInstance()->addFavoriteLocation(record);
        NRVLocationManager::sharedInstance()->setCurrentLocation(record);
        m_env.runUntilIdle();

        root = NRVBaseViewController::viewControllerFromNib<NRVMasterViewController>();
        delegate->root = root;
        platform::Application::sharedApplication()->setDelegate(delegate);
        window = platform::Window::createWithScreenBounds();
        window->setBackgroundColor(platform::Color::fromBytes(40, 90, 160));
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        m_env.runUntilIdle();
        m_env.fastForwardBy(1);
        tab = std::dynamic_pointer_cast<WeatherViewController>(root->viewController());
    }
    ~WeatherTabInTheRootTest() override
    {
        root->deregisterForLocationUpdates();
        platform::Application::sharedApplication()->setDelegate(nullptr);
    }

    // The application's resources with the library's bundle inside, as the program installs them;
    // the video tab needs both.
    void installMainBundle()
    {
        auto main = m_env.sandbox() / "Norvane.app";
        std::filesystem::create_directories(main);
        for (const auto& entry : std::filesystem::directory_iterator(NRV_APP_RESOURCES_DIR))
            std::filesystem::create_symlink(entry.path(), main / entry.path().filename());
        std::filesystem::create_directory_symlink(NRV_KZCORE_RESOURCES_DIR, main / "KZCore.bundle");
        platform::Bundle::setMainBundlePath(main);
        platform::ViewController::setMainBundleFolder(main);
        platform::MainBundleImageProvider::install();
    }

    static std::filesystem::path referencePath(const std::string& name)
    {
        return std::filesystem::path(NRV_SOURCE_DIR) / "app/screens/weather/testdata" / name;
    }

    // The tabs use the application's own weather-data client over the fake transport.
    platform::TestEnvironment m_env;
    std::shared_ptr<RootDelegate> delegate = std::make_shared<RootDelegate>();
    std::shared_ptr<NRVMasterViewController> root;
    std::shared_ptr<platform::Window> window;
    std::shared_ptr<WeatherViewController> tab;
    NRVBeaconRecorder beacons;
};

TEST_F(WeatherTabInTheRootTest, EverySectionButtonShowsItsSection)
{
    ASSERT_TRUE(tab);
    platform::ScreenDriver driver(window);
    struct Case {
        const char* title;
        int section;
        const char* beacon;
        const char* screenshot;
    };
    const Case cases[] = {
        { "Hourly", WeatherViewController::Hourly, "weather:hourly:displayed", "WeatherSectionHourly.png" },
        { "36 Hour", WeatherViewController::ThirtySixHour, "weather:36-hour:displayed", "WeatherSection36Hour.png" },
        { "10 Day", WeatherViewController::TenDay, "weather:10-day:displayed", "WeatherSection10Day.png" },
        { "Now", WeatherViewController::Now, "weather:now:displayed", "WeatherSectionNow.png" },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.title);
        beacons.clear();
        ASSERT_TRUE(driver.tapText(test.title)) << driver.dumpViewTree();
        // The pager fades out, changes its section, and fades back in.
        driver.advanceTime(0.3);
        EXPECT_EQ(tab->currentWeatherType(), test.section);
        EXPECT_EQ(beacons.names().back(), test.beacon);
        ASSERT_FALSE(tab->scrollView->subviews().empty());
        EXPECT_EQ(tab->scrollView->subviews().front(), tab->viewSets()[static_cast<size_t>(test.section)].front());
        EXPECT_EQ(tab->darkGlass(), test.section != WeatherViewController::Now);
        driver.advanceTime(0.5);
        EXPECT_DOUBLE_EQ(tab->scrollView->alpha(), 1);
        EXPECT_TRUE(platform::screenMatchesReference(driver, referencePath(test.screenshot)));
    }
    auto picture = platform::LayerRenderer::renderView(*tab->tileContainerView, 2);
    EXPECT_TRUE(platform::matchesReferencePicture(
        *picture, std::filesystem::path(NRV_SOURCE_DIR) / "app/screens/weather/testdata/WeatherTileRow.png"));
}

TEST_F(WeatherTabInTheRootTest, EachTileBringsItsTabAndTheBackButtonReturns)
{
    ASSERT_TRUE(tab);
    platform::ScreenDriver driver(window);
    ASSERT_TRUE(tab->mapTile()->location());
    EXPECT_EQ(tab->mapTile()->location()->key(), "USGA0028");
    const std::pair<const char*, const char*> cases[]
        = { { "mapTileButton", "maps" }, { "videoTileButton", "video" }, { "inSeasonTileButton", "inseason" } };
    for (const auto& [button, tabName] : cases) {
        SCOPED_TRACE(tabName);
        ASSERT_TRUE(driver.tapIdentifier(button));
        driver.advanceTime(1);
        ASSERT_TRUE(root->viewController());
        EXPECT_EQ(root->viewController()->tabName(), tabName);
        EXPECT_FALSE(tab->view()->superview());
        ASSERT_TRUE(driver.tapView(root->backButton));
        driver.advanceTime(1);
        EXPECT_EQ(root->viewController(), tab);
        EXPECT_TRUE(tab->view()->superview());
    }
}

TEST_F(WeatherTabInTheRootTest, TheSevereBadgeOpensTheAlertsOverDarkGlass)
{
    ASSERT_TRUE(tab);
    platform::ScreenDriver driver(window);
    auto now = std::dynamic_pointer_cast<CurrentConditionsMainView>(tab->currentViews().front());
    ASSERT_TRUE(now && now->severeBadgeButton);
    ASSERT_FALSE(now->severeBadgeButton->isHidden());
    ASSERT_TRUE(driver.tapView(now->severeBadgeButton));
    driver.advanceTime(1);
    ASSERT_FALSE(root->popupViewControllers().empty());
    auto popup = std::dynamic_pointer_cast<SevereAlertViewController>(root->popupViewControllers().back());
    ASSERT_TRUE(popup);
    EXPECT_TRUE(tab->darkGlass());
    ASSERT_TRUE(root->backgroundView());
    EXPECT_TRUE(root->backgroundView()->darkGlass());
    EXPECT_TRUE(platform::screenMatchesReference(driver, referencePath("WeatherSeverePopup.png")));
}

} // namespace
