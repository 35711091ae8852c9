#include "app/startup/NRVApplicationStartup.h"

#include "app/data/NRVLocationManager.h"
#include "app/data/NRVTestPlaces.h"
#include "app/datasource/NRVDatasourceFactory.h"
#include "platform/net/FakeTransport.h"
#include "platform/net/Reachability.h"
#include "platform/testing/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

std::shared_ptr<NRVLocationIdentity> place(const char* key) { return testPlace(key); }

} // namespace

TEST(NRVApplicationStartup, FirstRunMakesTheDefaultPlaceCurrentAndAFavouriteOnce)
{
    platform::TestEnvironment env;
    platform::Reachability::shared()->setReachableOverride(true);
    NRVApplicationStartup::launch();
    NRVApplicationStartup::ensureDefaultLocation();
    auto manager = NRVLocationManager::sharedInstance();
    EXPECT_EQ(manager->currentLocation()->identifierAsString(), "USGA0028:1");
    EXPECT_EQ(manager->currentLocation()->countryCode(), "US");
    ASSERT_EQ(manager->favoriteLocations().size(), 1u);
    EXPECT_EQ(manager->favoriteLocations()[0]->identifierAsString(), "USGA0028:1");
    // The launch made the weather-data client and the cache, which asked for the new place.
    EXPECT_TRUE(NRVDatasourceFactory::sharedInstance()->datasource());
    env.runUntilIdle();
    size_t placeRequests = 0;
    for (auto& request : env.transport()->requests())
        placeRequests += request.url().find("/kzdata/mobile/mobagg/USGA0028%3A1.js") != std::string::npos;
    EXPECT_EQ(placeRequests, 1u);
    // The services' first downloads wait for free places on the download queue; each is failed in turn.
    while (!env.transport()->pendingRequests().empty()) {
        for (auto& request : env.transport()->pendingRequests())
            env.transport()->fail(request.identifier);
        env.runUntilIdle();
    }
}

TEST(NRVApplicationStartup, AChosenPlaceIsKept)
{
    platform::TestEnvironment env;
    auto manager = NRVLocationManager::sharedInstance();
    manager->setCurrentLocation(place("USFL0481"));
    NRVApplicationStartup::ensureDefaultLocation();
    EXPECT_EQ(manager->currentLocation()->identifierAsString(), "USFL0481:1");
    EXPECT_TRUE(manager->favoriteLocations().empty());
}
