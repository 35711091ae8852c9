/*
 * Checks how cache keys are formed and how long entries live, using the shared cache and a clock
 * that the tests move by hand. Log lines serve as evidence wherever two outcomes return the same
 * nothing, such as an expired entry and a missing one. The last test examines a single cache entry
 * without the service around it.
 */
#include "kzcore/cache/KZCacheService.h"

#include "kzcore/weather/KZLocation.h"
#include "kzcore/weather/KZTypeAhead.h"
#include "platform/base/Exception.h"
#include "platform/testing/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

// env is declared before cache, so the test environment is already in place when the shared
// instance is fetched.
class KZCacheServiceTest : public ::testing::Test {
protected:
    platform::TestEnvironment env;
    std::shared_ptr<KZCacheService> cache = KZCacheService::sharedInstance();
    // With the type KZLocation these components give the key "KZLocation:1:USGA0028", which the
    // log checks below spell out.
    const std::vector<platform::Value> atlanta { 1, "USGA0028" };
};

TEST_F(KZCacheServiceTest, KeysJoinTheTypeAndTheTextOfEachComponentInOrder)
{
    // The first two cases show that order is part of the key. In the third, true is written as 1,
    // and in the last the null cuts off "ignored".
    const std::pair<std::vector<platform::Value>, std::string> cases[] = {
        { { 1, "USGA0028" }, "KZLocation:1:USGA0028" },
        { { "USGA0028", 1 }, "KZLocation:USGA0028:1" },
        { { 2.5, true }, "KZLocation:2.5:1" },
        { { "USGA0028", platform::Value(), "ignored" }, "KZLocation:USGA0028" },
    };
    for (auto& [components, key] : cases)
        EXPECT_EQ(KZCacheService::constructKeyUsingTypeComponents("KZLocation", components), key);

    try {
        KZCacheService::constructKeyUsingTypeComponents("KZLocation", { 1, platform::Value::makeArray() });
        FAIL() << "a list is no key component";
    } catch (const platform::Exception& exception) {
        EXPECT_EQ(exception.name(), "Invalid Component");
        // Components are counted from 1, so the list in second place is reported as number 2.
        EXPECT_EQ(exception.reason(), "Cache Key has invalid component number 2");
    }
    EXPECT_THROW(
        KZCacheService::constructKeyUsingTypeComponents("KZLocation", { platform::Date(0) }), platform::Exception);

    // A leading null ends the list at once, so the third case has no component left and fails with
    // the same reason as the empty list.
    const std::pair<std::string, std::vector<platform::Value>> wrong[] = {
        { "", { 1 } },
        { "KZLocation", {} },
        { "KZLocation", { platform::Value(), 1 } },
    };
    const char* reasons[] = { "Type must not be empty", "Cache keys must have a type plus at least 1 component",
        "Cache keys must have a type plus at least 1 component" };
    for (size_t i = 0; i < std::size(wrong); ++i) {
        try {
            KZCacheService::constructKeyUsingTypeComponents(wrong[i].first, wrong[i].second);
            FAIL() << reasons[i];
        } catch (const platform::AssertionFailure& failure) {
            EXPECT_EQ(failure.reason(), reasons[i]);
        }
    }
}

TEST_F(KZCacheServiceTest, ARecordIsFoundUntilItsStaleAfterDateHasPassedAndIsThenDropped)
{
    EXPECT_EQ(cache->name(), "KZ Cache Service");
    // The service was never started; storing and finding work all the same.
    EXPECT_EQ(cache->state(), KZServiceStateStopped);

    auto place = std::make_shared<KZLocation>();
    cache->setObjectForTypeIdentifiedBy(place, "KZLocation", atlanta);
    EXPECT_TRUE(env.log().contains("Stored object for key KZLocation:1:USGA0028"));
    EXPECT_EQ(cache->objectOfTypeIdentifiedBy("KZLocation", atlanta), place);
    EXPECT_TRUE(env.log().contains("Found valid object for key: KZLocation:1:USGA0028"));
    EXPECT_FALSE(cache->objectOfTypeIdentifiedBy("KZLocation", { "USGA0028", 1 }));

    // Valid up to and including the stale-after date itself.
    env.advanceClock(1440 * 60);
    EXPECT_EQ(cache->objectOfTypeIdentifiedBy("KZLocation", atlanta), place);
    env.advanceClock(1);
    env.log().clear();
    EXPECT_FALSE(cache->objectOfTypeIdentifiedBy("KZLocation", atlanta));
    // The exact list matters: an expired entry is reported first as stale and then as not found,
    // while a plain miss logs only the second line.
    EXPECT_EQ(env.log().lines(),
        (std::vector<std::string> { "Found stale object for key KZLocation:1:USGA0028",
            "No valid object for KZLocation:1:USGA0028 was found" }));

    // The stale entry is gone: the next lookup only misses.
    env.log().clear();
    EXPECT_FALSE(cache->objectOfTypeIdentifiedBy("KZLocation", atlanta));
    EXPECT_EQ(env.log().lines(), (std::vector<std::string> { "No valid object for KZLocation:1:USGA0028 was found" }));
}

// A KZLocation lasts 1440 minutes and a KZTypeAhead is stale after 61 s. The miss at 61 s
// therefore proves that the new record's expiry replaced the old one along with the record.
TEST_F(KZCacheServiceTest, StoringAgainReplacesTheEntryWithTheNewRecordsExpiry)
{
    auto longLived = std::make_shared<KZLocation>();
    auto shortLived = std::make_shared<KZTypeAhead>();
    cache->setObjectForTypeIdentifiedBy(longLived, "KZLocation", atlanta);
    cache->setObjectForTypeIdentifiedBy(shortLived, "KZLocation", atlanta);
    EXPECT_EQ(cache->objectOfTypeIdentifiedBy("KZLocation", atlanta), shortLived);
    env.advanceClock(61);
    EXPECT_FALSE(cache->objectOfTypeIdentifiedBy("KZLocation", atlanta));

    EXPECT_THROW(cache->setObjectForTypeIdentifiedBy(nullptr, "KZLocation", atlanta), platform::AssertionFailure);
}

TEST_F(KZCacheServiceTest, EntriesCanBeRemovedOneByOneOrAllAtOnce)
{
    auto place = std::make_shared<KZLocation>();
    cache->setObjectForTypeIdentifiedBy(place, "KZLocation", atlanta);
    cache->setObjectForTypeIdentifiedBy(place, "KZLocation", { 1, "USNY0996" });
    cache->removeObjectOfTypeIdentifiedBy("KZLocation", atlanta);
    // Removing a key that was never stored must leave the other entries alone.
    cache->removeObjectOfTypeIdentifiedBy("KZLocation", { 9, "nothing" });
    EXPECT_FALSE(cache->objectOfTypeIdentifiedBy("KZLocation", atlanta));
    EXPECT_EQ(cache->objectOfTypeIdentifiedBy("KZLocation", { 1, "USNY0996" }), place);

    // Stored again so that clearCache has two entries to drop, not just the one that survived the
    // removal.
    cache->setObjectForTypeIdentifiedBy(place, "KZLocation", atlanta);
    cache->clearCache();
    EXPECT_FALSE(cache->objectOfTypeIdentifiedBy("KZLocation", atlanta));
    EXPECT_FALSE(cache->objectOfTypeIdentifiedBy("KZLocation", { 1, "USNY0996" }));
}

TEST(KZCacheableObjectTest, BothTheRecordAndItsExpiryAreRequired)
{
    platform::TestEnvironment env;
    auto record = std::make_shared<KZLocation>();
    // Expiring exactly now is not yet stale, because the comparison is strict; half a second later
    // it is.
    KZCacheableObject entry(record, platform::Date(env.now()));
    EXPECT_EQ(entry.object(), record);
    EXPECT_FALSE(entry.isObjectStale());
    env.advanceClock(0.5);
    EXPECT_TRUE(entry.isObjectStale());

    try {
        KZCacheableObject(nullptr, platform::Date(env.now()));
        FAIL();
    } catch (const platform::AssertionFailure& failure) {
        EXPECT_EQ(failure.reason(), "Object to be cached may not be nil");
    }
    // The record is valid here, so only the missing date can cause the failure.
    try {
        KZCacheableObject(record, std::nullopt);
        FAIL();
    } catch (const platform::AssertionFailure& failure) {
        EXPECT_EQ(failure.reason(), "Object expiry date may not be nil");
    }
}

} // namespace
