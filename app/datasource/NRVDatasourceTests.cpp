/*
 * Checks the base client's duplicate check, cancelling, stored server choice and abstract methods,
 * and the factory that shares a client. The request tests queue operations through the test
 * client, let them reach the fake transport with `runUntilIdle`, and then compare what the
 * transport saw with what the queue scans answer. Each step that queues, cancels or answers needs
 * its own `runUntilIdle` before the transport is inspected. The scans themselves read the queue
 * directly and can be asked at once.
 */
#include "app/datasource/NRVDatasource.h"

#include "app/data/NRVLocationIdentity.h"
#include "app/data/NRVTestPlaces.h"
#include "app/datasource/NRVDatasourceFactory.h"
#include "app/datasource/NRVDatasourceTestSupport.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/FakeTransport.h"
#include "platform/testing/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

// With the default type, the key "USGA0028" gives the identifier "USGA0028:1", which is the text
// found in the request tag.
std::shared_ptr<NRVLocationIdentity> place(const std::string& key, int32_t type = NRVLocationIdentity::kTypeLocationId)
{
    return testPlace(key, std::nullopt, type);
}

class NRVDatasourceTest : public ::testing::Test {
protected:
    // Counts only requests still waiting for an answer, while the transport's `requestCount()`
    // also includes answered and cancelled ones.
    size_t pendingCount() const { return m_env.transport()->pendingRequests().size(); }

    // Declared before the client so that it is built first and destroyed last: the client's
    // constructor already reads the user defaults, and its destructor still cancels operations.
    platform::TestEnvironment m_env;
    std::shared_ptr<NRVTestDatasource> m_datasource { std::make_shared<NRVTestDatasource>() };
};

} // namespace

TEST_F(NRVDatasourceTest, APlaceIsRequestedOnceWhileItsRequestIsPending)
{
    auto atlanta = place("USGA0028");
    m_datasource->requestLocation(atlanta);
    // A separate object with the same key and type: the match is made on the identifier text, not
    // on the pointer.
    m_datasource->requestLocation(place("USGA0028"));
    m_env.runUntilIdle();
    EXPECT_EQ(m_env.transport()->requestCount(), 1u);
    EXPECT_FALSE(m_datasource->okToRequestLocation(atlanta));
    // The type is part of the identifier, so the same key as a postal code is another place and is
    // not blocked.
    EXPECT_TRUE(m_datasource->okToRequestLocation(place("USGA0028", NRVLocationIdentity::kTypePostalCode)));

    m_env.transport()->respondToNext({});
    m_env.runUntilIdle();
    EXPECT_TRUE(m_datasource->okToRequestLocation(atlanta)) << "a finished request blocks nothing";
    m_datasource->requestLocation(atlanta);
    m_env.runUntilIdle();
    // The count is 2, not 3: the second of the three calls was refused while the first was
    // pending.
    EXPECT_EQ(m_env.transport()->requestCount(), 2u);
    m_env.transport()->respondToNext({});
    m_env.runUntilIdle();
}

TEST_F(NRVDatasourceTest, CancelsByPlaceOrAllPlacesAndLeavesOtherRequests)
{
    m_datasource->requestLocation(place("USGA0028"));
    m_datasource->requestLocation(place("USNY0996"));
    // Carries the same identifier text as the first place but under the marine key, so only the
    // key keeps it from being cancelled with that place.
    m_datasource->requestMarineData("USGA0028:1");
    m_env.runUntilIdle();
    ASSERT_EQ(pendingCount(), 3u);

    m_datasource->cancelRequestForLocation(place("USGA0028"));
    m_env.runUntilIdle();
    // The list keeps the order of sending: 0 and 1 are the places, 2 is the marine request, and
    // the repeated place request below becomes 3.
    auto requests = m_env.transport()->requests();
    EXPECT_TRUE(requests[0].isCancelled);
    EXPECT_FALSE(requests[1].isCancelled);
    EXPECT_FALSE(requests[2].isCancelled) << "the marine request is not a place request";
    EXPECT_TRUE(m_datasource->okToRequestLocation(place("USGA0028"))) << "a cancelled request blocks nothing";

    // A forced refresh right after the cancel goes out at once.
    m_datasource->requestLocation(place("USGA0028"));
    m_env.runUntilIdle();
    EXPECT_EQ(m_env.transport()->requestCount(), 4u);

    m_datasource->cancelRequestsForAllLocations();
    m_env.runUntilIdle();
    // Fetched again because the earlier list is a copy and shows neither the fourth request nor
    // the new cancels.
    requests = m_env.transport()->requests();
    EXPECT_TRUE(requests[1].isCancelled);
    EXPECT_TRUE(requests[3].isCancelled);
    EXPECT_FALSE(requests[2].isCancelled);

    // Only the marine request is still pending here, so this shows that cancelling everything does
    // not depend on the place key.
    m_datasource->cancelAllRequests();
    m_env.runUntilIdle();
    EXPECT_EQ(pendingCount(), 0u);
}

TEST_F(NRVDatasourceTest, ScansPassOverOperationsWithoutATag)
{
    // Suspending the queue holds both operations unstarted, so the scans meet them in a known
    // state.
    m_datasource->queue()->setSuspended(true);
    // A plain block is not an HTTP request and so has no tag; the scans must step over it to reach
    // the place request behind it.
    m_datasource->queue()->addOperationWithBlock([] {});
    m_datasource->requestLocation(place("USGA0028"));
    EXPECT_FALSE(m_datasource->okToRequestIdentifierForKey("USGA0028:1", NRVDatasource::kNRVDatasourceLocationIdKey));
    // The identifier is pending, but under another key, so this pair is free.
    EXPECT_TRUE(m_datasource->okToRequestIdentifierForKey("USGA0028:1", "otherKey"));
    m_datasource->cancelRequestsContainingKey("otherKey");
    EXPECT_EQ(m_datasource->queue()->operationCount(), 2u);
    // Cancelled while the queue is still suspended, so resuming it below must not send the
    // request.
    m_datasource->cancelRequestForKeyIdentifier(NRVDatasource::kNRVDatasourceLocationIdKey, "USGA0028:1");
    EXPECT_TRUE(m_datasource->okToRequestLocation(place("USGA0028")));
    m_datasource->queue()->setSuspended(false);
    m_env.runUntilIdle();
    EXPECT_EQ(m_env.transport()->requestCount(), 0u) << "a request cancelled before it started sends nothing";
}

TEST_F(NRVDatasourceTest, ServerChoiceSurvivesARelaunch)
{
    EXPECT_EQ(m_datasource->datasourceType(), NRVDatasource::kDatasourceTypeProduction);
    m_datasource->setDatasourceType(NRVDatasource::kDatasourceTypeStaging);
    // Drops the shared defaults object, so the second client has to read the stored choice again.
    platform::UserDefaults::resetStandardUserDefaults();
    EXPECT_EQ(std::make_shared<NRVTestDatasource>()->datasourceType(), NRVDatasource::kDatasourceTypeStaging);
}

TEST_F(NRVDatasourceTest, EveryRequestOfTheBaseIsAbstract)
{
    // The base can be created directly because its request methods raise and are not pure virtual.
    auto base = std::make_shared<NRVDatasource>();
    auto atlanta = place("USGA0028");
    // Holds one entry for each virtual request of the base; a new one needs its entry here. Empty
    // callbacks will do, since the base raises without using its arguments.
    const AbstractOperationCalls calls = {
        { "requestLocation:", [&] { base->requestLocation(atlanta); } },
        { "requestLocationDataOnly:country:", [&] { base->requestLocationDataOnlyCountry("USGA0028:1", "US"); } },
        { "requestTypeAheadWithSearchString:forNumberOfResults:callBackObject:callBackSelector:",
            [&] {
                base->requestTypeAheadWithSearchStringForNumberOfResultsCallBackObjectCallBackSelector("Atl", 10, {});
            } },
        { "requestLocationForCoordinates:callbackObject:callbackSelector:",
            [&] { base->requestLocationForCoordinatesCallbackObjectCallbackSelector(33.7, -84.4, {}); } },
        { "requestPointsOfInterestForType:quadKey:userInfo:",
            [&] { base->requestPointsOfInterestForTypeQuadKeyUserInfo(1, "0231", {}); } },
        { "requestLocationForZip:callbackObject:callbackSelector:alternateSearch:",
            [&] { base->requestLocationForZipCallbackObjectCallbackSelectorAlternateSearch("30301", {}, false); } },
        { "requestTweetsByLocation:callbackObject:callbackSelector:startingTweetID:",
            [&] { base->requestTweetsByLocationCallbackObjectCallbackSelectorStartingTweetID(atlanta, {}, {}); } },
        { "requestTweetsByDMA:callbackObject:callbackSelector:startingTweetID:",
            [&] { base->requestTweetsByDMACallbackObjectCallbackSelectorStartingTweetID("524", {}, {}); } },
        { "flagTweet:", [&] { base->flagTweet("1"); } },
        { "currentTropicalStormDataWithCallbackObject:callbackSelector:",
            [&] { base->currentTropicalStormDataWithCallbackObjectCallbackSelector({}); } },
        { "requestRSSNewsFeedWithCallbackObject:callbackSelector:",
            [&] { base->requestRSSNewsFeedWithCallbackObjectCallbackSelector({}); } },
    };
    expectAbstractOperations("NRVDatasource", calls);
}

TEST_F(NRVDatasourceTest, FactoryMakesTheConcreteClientByNameAndCanBeGivenAnother)
{
    auto factory = NRVDatasourceFactory::sharedInstance();
    EXPECT_EQ(factory, NRVDatasourceFactory::sharedInstance());
    // Whether the concrete class is registered depends on what is linked into the test program, so
    // both outcomes are accepted, each with its own check.
    if (platform::ClassRegistry::shared().isRegistered(NRVDatasourceFactory::kConcreteDatasourceClassName)) {
        ASSERT_NE(factory->datasource(), nullptr);
        EXPECT_EQ(factory->datasource()->className(), NRVDatasourceFactory::kConcreteDatasourceClassName);
    } else {
        EXPECT_EQ(factory->datasource(), nullptr);
    }
    // Replaces whatever client the constructor made, or the null it was left with. Reading it back
    // through a new `sharedInstance()` call shows that the change is seen by everyone who shares
    // the factory.
    factory->setDatasource(m_datasource);
    EXPECT_EQ(NRVDatasourceFactory::sharedInstance()->datasource(), m_datasource);
}
