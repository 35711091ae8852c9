/*
 * Checks the boundary values of the storm records and of the cached news and storm lists. The
 * first two tests work on bare storms and cover how an id sets the Atlantic flag, where the
 * coordinate bounds lie and how storms sort. The last one runs two age limits against a single
 * controlled clock.
 */
#include "app/data/NRVTropicalNews.h"
#include "app/data/NRVTropicalStorm.h"
#include "app/data/TropicalStormCacheContainer.h"
#include "platform/testing/TestEnvironment.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

TEST(NRVTropicalStorm, IdDecidesTheAtlanticFlag)
{
    NRVTropicalStorm storm;
    storm.setStormId("AL052011");
    EXPECT_TRUE(storm.isAtlanticStorm());
    storm.setStormId("EP022011");
    EXPECT_FALSE(storm.isAtlanticStorm());
    // The flag is set by hand against what the id says, so a setter that recomputed it for an
    // unchanged id would turn it back to false.
    storm.setIsAtlanticStorm(true);
    storm.setStormId("EP022011");
    EXPECT_TRUE(storm.isAtlanticStorm()) << "the same id again changes nothing";
    storm.setStormId("al052011");
    EXPECT_FALSE(storm.isAtlanticStorm());

    NRVTropicalStorm fresh;
    fresh.setStormId(std::nullopt);
    EXPECT_TRUE(fresh.isAtlanticStorm());
    EXPECT_FALSE(fresh.stormId());
}

TEST(NRVTropicalStorm, CoordinateBoundsAndOrdering)
{
    // Only the name and coordinates vary; the id stays unset until a check needs one.
    auto storm = [](const char* name, std::optional<double> latitude, std::optional<double> longitude) {
        auto made = std::make_shared<NRVTropicalStorm>();
        made->setStormName(name);
        made->setLatitude(latitude);
        made->setLongitude(longitude);
        return made;
    };
    // Both limits are inclusive: latitude 15 and longitude -60 pass together, while 14.9 or -59.9
    // alone fails, and so does a missing latitude.
    EXPECT_TRUE(storm("A", 15, -60)->isWithinCoordinateBounds());
    EXPECT_FALSE(storm("A", 14.9, -60)->isWithinCoordinateBounds());
    EXPECT_FALSE(storm("A", 15, -59.9)->isWithinCoordinateBounds());
    EXPECT_FALSE(storm("A", std::nullopt, -70)->isWithinCoordinateBounds());

    std::vector storms { storm("ZETA", 20, -70), storm("alpha", 10, -50), storm("Bret", 25, -80) };
    std::sort(storms.begin(), storms.end(),
        [](auto& a, auto& b) { return a->stormCompare(*b) == platform::ComparisonResult::OrderedAscending; });
    EXPECT_EQ(storms[0]->stormName(), "Bret");
    EXPECT_EQ(storms[1]->stormName(), "ZETA");
    EXPECT_EQ(storms[2]->stormName(), "alpha");

    auto bret = storms[0];
    bret->setStormId("AL022025");
    EXPECT_EQ(bret->coordinate().latitude, 25);
    EXPECT_EQ(bret->coordinate().longitude, -80);
    EXPECT_EQ(bret->title(), "Bret");
    EXPECT_EQ(bret->subtitle(), "AL022025");
}

TEST(TropicalStormCacheContainer, StaleAt1800SecondsAndNewsAt900)
{
    // Must come before the records, whose creation dates are compared with this clock.
    platform::TestEnvironment env;
    TropicalStormCacheContainer container;
    NRVTropicalNews news;
    NRVTropicalStorm storm;
    EXPECT_EQ(storm.createdDate(), platform::Date(env.now()));
    EXPECT_FALSE(container.dataReceiveError());
    EXPECT_TRUE(container.activeStormData().empty());
    env.advanceClock(899);
    EXPECT_FALSE(news.isStale());
    env.advanceClock(1);
    EXPECT_TRUE(news.isStale());
    // The clock already stands at 900, so this makes 1799, one second short of the container's
    // limit.
    env.advanceClock(899);
    EXPECT_FALSE(container.isStale());
    env.advanceClock(1);
    EXPECT_TRUE(container.isStale());
}

} // namespace
