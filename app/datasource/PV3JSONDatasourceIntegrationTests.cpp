/*
 * Runs one place end to end against a service that really listens, so the answer arrives in its
 * own time and the test has to wait for it. Order matters: the service starts before the cache is
 * asked, and the first listener must hold its record before the second registers, because the
 * second is served from what the first request left behind. The service's own list of requests is
 * the proof that only one was sent.
 */
#include "app/datasource/PV3JSONDatasource.h"

#include "app/cache/ApplicationCache.h"
#include "app/cache/ApplicationCacheFactory.h"
#include "app/cache/ApplicationCacheTestSupport.h"
#include "app/data/NRVCurrentConditions.h"
#include "app/data/NRVLocation.h"
#include "app/startup/NRVSampleServiceTestSupport.h"
#include "platform/base/Sandbox.h"
#include "platform/runloop/DispatchQueue.h"
#include "platform/testing/TestEnvironment.h"

#include <gtest/gtest.h>

// The road of one request, over libcurl to the sample service on loopback: a listener registers, the
// client asks, the answer is parsed, archived to the place's file and delivered on the main thread;
// a later listener is answered from the file without a request.
TEST(PV3JSONDatasourceIntegration, PlaceTravelsFromTheServiceToTheCacheFileAndItsListeners)
{
    platform::TestEnvironment env;
    SampleDataService service;
    ASSERT_NO_FATAL_FAILURE(startSampleServiceWithBundle(env, service));

    auto atlanta = std::make_shared<NRVLocationIdentity>();
    atlanta->setKey(std::string("USGA0028"));
    atlanta->setType(NRVLocationIdentity::kTypeLocationId);
    atlanta->setCountryCode(std::string("US"));
    auto cache = ApplicationCacheFactory::sharedInstance()->cache();
    auto first = std::make_shared<RecordingListener>();
    bool isOnMainThread = true;
    first->onChange = [&](const std::shared_ptr<NRVLocation>&) { isOnMainThread = platform::isMainThread(); };
    cache->startListeningForLocationIdDelegate(atlanta, first);
    // Waits for the record itself, and the assertion ends the test here if none comes, before
    // records[0] is read.
    ASSERT_TRUE(env.runUntil([&] { return !first->records.empty(); }, 30)) << env.describePendingTasks();

    ASSERT_EQ(first->records.size(), 1u);
    EXPECT_TRUE(isOnMainThread);
    auto record = first->records[0];
    EXPECT_EQ(record->identifierAsString(), "USGA0028:1");
    ASSERT_TRUE(record->currentConditions());
    EXPECT_FALSE(record->hourlyForecasts().empty());
    auto requests = service.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/kzdata/mobile/mobagg/USGA0028:1.js");
    EXPECT_EQ(requests[0].query, "locale=en_US&key=sample-weather-data-api-key&isoCountry=US");
    EXPECT_TRUE(std::filesystem::exists(platform::Sandbox::caches() / "AppCache" / "USGA0028:1.LocationCache"));

    auto second = std::make_shared<RecordingListener>();
    cache->startListeningForLocationIdDelegate(atlanta, second);
    // The loop is not run between the registration and this check, so the stored record has to be
    // delivered inside the registration call.
    ASSERT_EQ(second->records.size(), 1u);
    // A different object with the same creation date: neither the first listener's instance nor a
    // newly fetched record.
    EXPECT_NE(second->records[0], record);
    EXPECT_EQ(second->records[0]->creationDate(), record->creationDate());
    ASSERT_TRUE(second->records[0]->currentConditions());
    EXPECT_EQ(second->records[0]->currentConditions()->temperature(), record->currentConditions()->temperature());
    // Drains pending work before counting; a request queued by the second registration would
    // otherwise go unseen.
    env.runUntilIdle();
    EXPECT_EQ(service.requests().size(), 1u);

    cache->stopListeningForDelegate(first);
    cache->stopListeningForDelegate(second);
    service.stop();
}
