#include "app/beacons/NRVBeaconService.h"
#include "app/data/NRVLocationManager.h"
#include "app/screens/search/LocationSearchScreenViewController.h"
#include "app/shell/NRVShellTestSupport.h"
#include "app/startup/NRVSampleServiceTestSupport.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

// The place search over libcurl to the sample service on loopback: the first letters of a sample
// place list it, and a postal code that names no place finds the place of that code.
TEST(LocationSearchScreenIntegration, TypedLettersAndAPostalCodeFindSamplePlaces)
{
    platform::TestEnvironment env;
    SampleDataService service;
    ASSERT_NO_FATAL_FAILURE(startSampleServiceWithBundle(env, service));
    NRVBeaconService::sharedInstance();
    env.runUntilIdle();
    auto root = NRVFakeAppDelegate::install();
    auto search = NRVBaseViewController::viewControllerFromNib<LocationSearchScreenViewController>();
    ASSERT_TRUE(search);
    auto window = std::make_shared<platform::Window>(platform::Rect { 0, 0, 320, 480 });
    window->setRootViewController(search);
    window->makeKeyAndVisible();
    platform::ScreenDriver driver(window);
    env.runUntilIdle();

    auto keys = [&] {
        std::vector<std::string> found;
        for (const auto& place : search->searchResults().value_or(LocationSearchScreenViewController::Places {}))
            found.push_back(place->key().value_or(""));
        return found;
    };
    ASSERT_TRUE(driver.typeIntoTextField(search->searchTextField, "Mia"));
    ASSERT_TRUE(env.runUntil([&] { return !keys().empty(); }, 30)) << env.describePendingTasks();
    EXPECT_EQ(keys(), (std::vector<std::string> { "USFL0481", "USFL0316" }));
    EXPECT_EQ(search->searchResultsTableView->numberOfRowsInSection(0), 2);

    // A postal code names no place: the empty list, then the place of that code.
    search->searchTextField->setText("");
    ASSERT_TRUE(driver.typeIntoTextField(search->searchTextField, "33139"));
    ASSERT_TRUE(env.runUntil([&] { return keys() == std::vector<std::string> { "33139" }; }, 30))
        << env.describePendingTasks();
    EXPECT_EQ(search->searchResultsTableView->numberOfRowsInSection(0), 1);
    service.stop();
}
