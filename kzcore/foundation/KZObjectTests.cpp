/*
 * Checks the freshness rules of KZObject against a clock that the tests move by hand: the default
 * lifetime and overridden ones, the moment a record turns stale, expiry from a reference date, and
 * the effect of setting dates.
 */
#include "kzcore/foundation/KZHyperlocal.h"
#include "kzcore/foundation/KZObject.h"

#include "platform/base/Exception.h"
#include "platform/testing/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

// Gives each test a record class with the lifetime it needs, through the same override a real
// subclass would use.
template <unsigned Minutes> class RecordWithLifetime : public KZObject {
public:
    unsigned cacheTimeToLiveInMinutes() const override { return Minutes; }
};

class KZObjectTest : public ::testing::Test {
protected:
    platform::TestEnvironment env;
    platform::Date now() const { return platform::Date(env.now()); }
};

TEST_F(KZObjectTest, NewRecordsAreFreshForTheirClassLifetime)
{
    KZObject base;
    EXPECT_EQ(base.cacheCreationDate(), now());
    EXPECT_EQ(base.cacheStaleAfterDate(), now().dateByAddingTimeInterval(900));
    EXPECT_FALSE(base.isCacheStale());

    RecordWithLifetime<1440> daily;
    EXPECT_EQ(daily.cacheStaleAfterDate(), now().dateByAddingTimeInterval(86400));

    KZHyperlocal hyperlocal(platform::Value::makeDictionary({ { "zone", "A" } }));
    EXPECT_EQ(hyperlocal.cacheStaleAfterDate(), now().dateByAddingTimeInterval(900));
    EXPECT_EQ(hyperlocal.data()["zone"], platform::Value("A"));
}

TEST_F(KZObjectTest, StalenessTurnsOnceTheStaleAfterDateHasPassed)
{
    KZObject record;
    // The default lifetime is 15 minutes, or 900 seconds. The steps land on 899, 900 and 901
    // seconds, so the middle one pins the exact boundary as still fresh.
    env.advanceClock(899);
    EXPECT_FALSE(record.isCacheStale());
    env.advanceClock(1);
    EXPECT_FALSE(record.isCacheStale());
    env.advanceClock(1);
    EXPECT_TRUE(record.isCacheStale());
}

TEST_F(KZObjectTest, ExpiryFollowsTheReferenceDateButNeverComesWithinAMinuteOfCreation)
{
    RecordWithLifetime<10> tenMinutes;
    tenMinutes.setCacheExpiryBasedOn(now().dateByAddingTimeInterval(-7200));
    EXPECT_EQ(tenMinutes.cacheStaleAfterDate(), now().dateByAddingTimeInterval(60));

    KZObject record;
    record.setCacheExpiryBasedOn(now().dateByAddingTimeInterval(3600));
    // One hour of reference offset plus the 15-minute lifetime makes 75 minutes after creation.
    EXPECT_EQ(record.cacheStaleAfterDate(), now().dateByAddingTimeInterval(75 * 60));
    // With no reference the expiry is counted from creation again, and the later date stored just
    // before is replaced.
    record.setCacheExpiryBasedOn(std::nullopt);
    EXPECT_EQ(record.cacheStaleAfterDate(), now().dateByAddingTimeInterval(900));
}

TEST_F(KZObjectTest, ANewCreationDateOpensANewFreshPeriodButTheSameOneChangesNothing)
{
    RecordWithLifetime<30> record;
    auto handSet = now().dateByAddingTimeInterval(5);
    record.setCacheStaleAfterDate(handSet);
    record.setCacheCreationDate(now());
    // Had the equal date not been ignored, the stale-after date would now be 1800 seconds after
    // creation instead of 5.
    EXPECT_EQ(record.cacheStaleAfterDate(), handSet);

    auto later = now().dateByAddingTimeInterval(100);
    record.setCacheCreationDate(later);
    EXPECT_EQ(record.cacheCreationDate(), later);
    EXPECT_EQ(record.cacheStaleAfterDate(), later.dateByAddingTimeInterval(1800));

    EXPECT_THROW(record.setCacheCreationDate(std::nullopt), platform::AssertionFailure);
    EXPECT_THROW(record.setCacheStaleAfterDate(std::nullopt), platform::AssertionFailure);
    // The refused calls have left the earlier date in place.
    EXPECT_EQ(record.cacheStaleAfterDate(), later.dateByAddingTimeInterval(1800));
}

} // namespace
