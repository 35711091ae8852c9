/*
 * Checks points of interest and the lists that hold them: how a point is titled, when a list
 * counts as stale, and whether both survive archiving. Two helpers supply a filled point and a
 * trip through the archiver and back. Times are set relative to the environment's clock, so the
 * tests do not depend on the real date.
 */
#include "app/data/NRVPOIList.h"

#include "app/data/NRVLocationIdentity.h"
#include "app/data/NRVPointOfInterest.h"
#include "app/services/NRVFormattingService.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/values/KeyedArchiver.h"
#include "platform/values/KeyedUnarchiver.h"

#include <gtest/gtest.h>

namespace {

// Sets each field that the archive test compares to a value other than zero or empty, so a field
// lost in the archive shows up.
std::shared_ptr<NRVPointOfInterest> atlantaPoint()
{
    auto point = std::make_shared<NRVPointOfInterest>();
    point->setPoiType(1);
    point->setPointId("USGA0028");
    point->setDnam("Atlanta");
    point->setLatitude(33.75f);
    point->setLongitude(-84.39f);
    point->setLastUpdate("2025-06-15T11:45:00");
    point->setSevere(true);
    point->setTemperature(72);
    return point;
}

// Returns null when archiving gives no data, so callers assert the result before using it.
template <typename T> std::shared_ptr<T> roundTrip(const std::shared_ptr<T>& record)
{
    auto data = platform::KeyedArchiver::archivedDataWithRootObject(record);
    return data ? platform::KeyedUnarchiver::unarchiveObjectOfClassWithData<T>(*data) : nullptr;
}

} // namespace

TEST(NRVPointOfInterest, ShowsItsNameWithTheTemperatureInTheChosenUnits)
{
    platform::TestEnvironment env;
    auto point = atlantaPoint();
    EXPECT_EQ(point->title(), "Atlanta (72°)");
    // The same point gives a new title after the switch, so the title follows the current units:
    // (72 - 32) * 5 / 9 = 22.2, shown as 22.
    NRVFormattingService::setUOM(1);
    EXPECT_EQ(point->title(), "Atlanta (22°)");
    EXPECT_DOUBLE_EQ(point->coordinate().latitude, static_cast<double>(33.75f));

    auto identity = point->locationIdentity();
    auto same = std::make_shared<NRVLocationIdentity>();
    same->setKey("USGA0028");
    same->setType(1);
    same->setNickname("Home");
    // Only one side has a nickname and the two still match, so the nickname plays no part in
    // equality.
    EXPECT_TRUE(identity->isEqualToLocation(same));
    EXPECT_FALSE(identity->countryCode());
}

TEST(NRVPointOfInterest, ArchivesEveryField)
{
    platform::TestEnvironment env;
    auto restored = roundTrip(atlantaPoint());
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->poiType(), 1);
    EXPECT_EQ(restored->pointId(), "USGA0028");
    EXPECT_EQ(restored->dnam(), "Atlanta");
    EXPECT_FLOAT_EQ(restored->latitude(), 33.75f);
    EXPECT_FLOAT_EQ(restored->longitude(), -84.39f);
    EXPECT_EQ(restored->lastUpdate(), "2025-06-15T11:45:00");
    EXPECT_TRUE(restored->hasSevereAlert());
    EXPECT_EQ(restored->temperature(), 72);
    // The longitude prints as -84.389999 because -84.39 has no exact single-precision form, while
    // 33.75 has one.
    EXPECT_NE(
        restored->description().find("id=USGA0028, dnam=Atlanta, lat=33.750000, long=-84.389999, severe=YES, temp=72"),
        std::string::npos)
        << restored->description();
}

TEST(NRVPOIList, IsStaleOnlyMoreThanADayAwayInWholeSeconds)
{
    platform::TestEnvironment env;
    struct Case {
        // Negative values lie in the past and positive ones in the future. Dropping the fraction
        // turns 86400.9 into 86400, which is not over the limit, while 86401.2 becomes 86401,
        // which is. The last case exceeds 32 bits and must still count as stale.
        double createdSecondsFromNow;
        bool stale;
    } cases[] = {
        { 0, false },
        { -86400.9, false },
        { -86401.0, true },
        { 86400.5, false },
        { 86401.2, true },
        { -1e12, true },
    };
    for (auto& c : cases) {
        NRVPOIList list;
        list.setCreatedDate(platform::Date::now().dateByAddingTimeInterval(c.createdSecondsFromNow));
        EXPECT_EQ(list.isStale(), c.stale) << c.createdSecondsFromNow;
        // The tolerance grows with the distance, and the small constant keeps it above zero for
        // the case of 0.
        EXPECT_NEAR(list.age(), c.createdSecondsFromNow, 1e-3 * std::abs(c.createdSecondsFromNow) + 1e-6);
    }
    NRVPOIList undated;
    // The constructor stamps the current time, so the date has to be cleared explicitly.
    undated.setCreatedDate(std::nullopt);
    EXPECT_EQ(undated.age(), 0);
    EXPECT_FALSE(undated.isStale());
}

TEST(NRVPOIList, KeepsItsPointsAndCreationMomentThroughTheArchive)
{
    platform::TestEnvironment env;
    auto list = std::make_shared<NRVPOIList>();
    list->setQuadKey("0231");
    list->setType(3);
    list->setPoiLocations({ atlantaPoint(), atlantaPoint() });
    auto created = list->createdDate();
    // Moves the clock on after the list was stamped, so a restored list that kept its
    // constructor's stamp would show a different date.
    env.advanceClock(600);

    auto restored = roundTrip(list);
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->quadKey(), "0231");
    EXPECT_EQ(restored->type(), 3u);
    ASSERT_EQ(restored->poiLocations().size(), 2u);
    EXPECT_EQ(restored->poiLocations()[1]->dnam(), "Atlanta");
    EXPECT_EQ(restored->createdDate(), created);
    // Negative because the list was made 600 seconds before the current time.
    EXPECT_NEAR(restored->age(), -600, 1e-6);
}
