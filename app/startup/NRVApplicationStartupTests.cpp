#include "app/startup/NRVApplicationStartup.h"

#include "app/data/NRVLocationManager.h"
#include "app/data/NRVTestPlaces.h"
#include "app/datasource/NRVDatasourceFactory.h"
#include "app/features/lumo/KickAppsDataSource.h"
#include "app/services/NRVMainBundle.h"
#include "app/services/NRVSettingsService.h"
#include "app/startup/NRVStartupBundle.h"
#include "platform/net/FakeTransport.h"
#include "platform/net/Reachability.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/ui/Application.h"
#include "tools/sampleservice/SampleDataService.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

std::shared_ptr<NRVLocationIdentity> place(const char* key) { return testPlace(key); }

// The services' first downloads wait for free places on the download queue; each is failed in turn.
void failEveryRequest(platform::TestEnvironment& env)
{
    env.runUntilIdle();
    while (!env.transport()->pendingRequests().empty()) {
        for (auto& request : env.transport()->pendingRequests())
            env.transport()->fail(request.identifier);
        env.runUntilIdle();
    }
}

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
    failEveryRequest(env);
}

TEST(NRVApplicationStartup, AChosenPlaceIsKeptUnlessTheRunAsksForTheDefaultPlace)
{
    platform::TestEnvironment env;
    auto manager = NRVLocationManager::sharedInstance();
    manager->setCurrentLocation(place("USFL0481"));
    manager->addFavoriteLocation(place("USFL0481"));
    NRVApplicationStartup::ensureDefaultLocation();
    EXPECT_EQ(manager->currentLocation()->identifierAsString(), "USFL0481:1");
    ASSERT_EQ(manager->favoriteLocations().size(), 1u);

    // A home left by a run stopped on another place: the screenshot run begins on its own place, and
    // the other stays a favourite.
    NRVApplicationStartup::ensureDefaultLocation(NRVApplicationStartup::StartingState::Default);
    EXPECT_EQ(manager->currentLocation()->identifierAsString(), "USGA0028:1");
    ASSERT_EQ(manager->favoriteLocations().size(), 2u);
    EXPECT_EQ(manager->favoriteLocations()[0]->identifierAsString(), "USFL0481:1");
    EXPECT_EQ(manager->favoriteLocations()[1]->identifierAsString(), "USGA0028:1");
    NRVApplicationStartup::ensureDefaultLocation(NRVApplicationStartup::StartingState::Default);
    EXPECT_EQ(manager->favoriteLocations().size(), 2u);
}

// A run stopped between choosing the satellite layer (or opening the now view's details) and undoing
// it leaves that choice kept: the screenshot run begins on the defaults whatever was kept, where a
// phone's launch keeps the person's choices.
TEST(NRVApplicationStartup, TheScreenshotRunBeginsOnTheDefaultLayerAndDetails)
{
    struct Case {
        NRVApplicationStartup::StartingState state;
        const char* layer;
        bool detailsShown;
    };
    for (auto testCase : { Case { NRVApplicationStartup::StartingState::Kept, "sat", true },
             Case { NRVApplicationStartup::StartingState::Default, "radar", false } }) {
        platform::TestEnvironment env;
        platform::Reachability::shared()->setReachableOverride(true);
        auto settings = NRVSettingsService::sharedInstance();
        settings->setMapLayer(std::string("sat"));
        settings->setIsWeatherDetailsViewVisible(true);
        NRVApplicationStartup::launch(testCase.state);
        EXPECT_EQ(settings->mapLayer(), testCase.layer);
        EXPECT_EQ(settings->isWeatherDetailsViewVisible(), testCase.detailsShown);
        failEveryRequest(env);
    }
}

// The program's start on its sample service, as `norvane` makes it: the https listener and its
// certificate wait for the first reader of one of its addresses, which then gets a working one.
TEST(NRVApplicationStartup, AStartThatReadsNoHttpsAddressStartsNoHttpsListenerAndMakesNoCertificate)
{
    platform::TestEnvironment env;
    SampleDataService::Configuration keeping;
    keeping.certificateFolder = env.sandbox() / "tmp" / "SampleDataService";
    SampleDataService service(keeping);
    ASSERT_TRUE(service.start());
    auto caFile = env.sandbox() / "tmp" / "sample-ca.pem";
    int originsMade = 0;
    auto bundle = env.sandbox() / "Norvane.app";
    std::string host = SampleDataService::kReservedHost;
    ASSERT_FALSE(NRVStartupBundle::makeBundle(bundle, NRVStartupBundle::Sources::inSourceTree(NRV_SOURCE_DIR),
        platform::Value::makeDictionary(), "http://" + host,
        NRVStartupBundle::DeferredServer { "https://" + host, [&] {
                                              ++originsMade;
                                              return service.secureBaseURLTrustedThrough(caFile).has_value();
                                          } }));
    NRVMainBundle::setFolder(bundle);
    platform::Reachability::shared()->setReachableOverride(true);

    NRVApplicationStartup::launch();
    platform::Application::sharedApplication()->startWithDelegateClassName("NRVIPhoneStandardAppDelegate");
    env.runUntilIdle();
    while (!env.transport()->pendingRequests().empty()) {
        for (auto& request : env.transport()->pendingRequests())
            env.transport()->fail(request.identifier);
        env.runUntilIdle();
    }
    EXPECT_EQ(originsMade, 0);
    EXPECT_FALSE(std::filesystem::exists(*keeping.certificateFolder)) << "a certificate was made";
    EXPECT_FALSE(std::filesystem::exists(caFile));
    for (auto& request : env.transport()->requests())
        EXPECT_EQ(request.url().rfind("https:", 0), std::string::npos) << request.url();

    // The community-media service reads its addresses when it first needs them.
    auto configuration = KickAppsDataSource::sharedInstance()->configuration();
    auto origin = "https://" + host;
    EXPECT_EQ(configuration.soapEndpoint, origin + "/soap/KaSoapSvc");
    EXPECT_EQ(configuration.restBaseURL, origin + "/rest");
    EXPECT_EQ(NRVMainBundle::infoDictionary()["NRVKickappsRESTBaseURL"], platform::Value(origin + "/rest"));
    EXPECT_EQ(originsMade, 1);
    EXPECT_TRUE(std::filesystem::exists(*keeping.certificateFolder / "certificate.pem"));
    EXPECT_TRUE(std::filesystem::exists(caFile));
}
