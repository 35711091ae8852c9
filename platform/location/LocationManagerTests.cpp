/*
 * Checks how location managers receive what LocationServices reports, and the dictionary and text
 * forms of a fix. The manager tests set up a TestEnvironment, attach recording delegates, queue
 * reports and then call runUntilIdle, because delivery waits for a later turn. Delegates turn
 * events into short strings, so comparing one vector checks both content and order.
 */
#include "platform/location/LocationManager.h"

#include "platform/location/LocationServices.h"
#include "platform/runloop/DispatchQueue.h"
#include "platform/testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform;

namespace {

class RecordingDelegate : public LocationManagerDelegate {
public:
    void locationManagerDidUpdateToLocationFromLocation(
        LocationManager&, const Location& newLocation, const std::optional<Location>& oldLocation) override
    {
        // The accuracy serves as the fix's label, cut to a whole number: 65 with no earlier fix
        // gives "fix 65 after none on main".
        events.push_back("fix " + std::to_string(static_cast<int>(newLocation.horizontalAccuracy())) + " after "
            + (oldLocation ? std::to_string(static_cast<int>(oldLocation->horizontalAccuracy())) : "none")
            + (isMainThread() ? " on main" : " elsewhere"));
    }
    void locationManagerDidFailWithError(LocationManager&, const LocationError& error) override
    {
        events.push_back("error " + std::to_string(error.code));
    }
    void locationManagerDidChangeAuthorizationStatus(LocationManager&, LocationAuthorizationStatus status) override
    {
        events.push_back("status " + std::to_string(static_cast<int>(status)));
    }

    std::vector<std::string> events;
};

// Location equality includes the timestamp, so comparing a delivered fix with a new fix(10) also
// needs Date::now() to give the same time for both calls.
Location fix(double accuracy) { return Location({ 33.749, -84.388 }, accuracy, Date::now()); }

} // namespace

TEST(LocationManager, FixesAndErrorsReachOnlyManagersThatReceiveThemOnTheMainQueue)
{
    TestEnvironment env;
    auto updating = LocationManager::create();
    auto monitoring = LocationManager::create();
    auto idle = LocationManager::create();
    auto updatingDelegate = std::make_shared<RecordingDelegate>();
    auto monitoringDelegate = std::make_shared<RecordingDelegate>();
    auto idleDelegate = std::make_shared<RecordingDelegate>();
    updating->setDelegate(updatingDelegate);
    monitoring->setDelegate(monitoringDelegate);
    idle->setDelegate(idleDelegate);
    // Either kind of reporting is enough to receive fixes and errors; the idle manager starts
    // neither and must hear nothing.
    updating->startUpdatingLocation();
    monitoring->startMonitoringSignificantLocationChanges();

    LocationServices::reportLocation(fix(65));
    EXPECT_TRUE(updatingDelegate->events.empty()) << "delivered at the next turn, not inline";
    // Queued before the first fix has been delivered, yet it must still arrive second and name 65
    // as its predecessor.
    LocationServices::reportLocation(fix(10));
    LocationServices::reportError({ LocationError::LocationUnknown, "no fix yet" });
    env.runUntilIdle();

    std::vector<std::string> expected { "fix 65 after none on main", "fix 10 after 65 on main", "error 0" };
    EXPECT_EQ(updatingDelegate->events, expected);
    EXPECT_EQ(monitoringDelegate->events, expected);
    EXPECT_TRUE(idleDelegate->events.empty());
    EXPECT_EQ(updating->location(), fix(10));

    updating->stopUpdatingLocation();
    monitoring->stopMonitoringSignificantLocationChanges();
    // With both managers stopped before this report, the counts stay at the three events already
    // recorded: two fixes and one error.
    LocationServices::reportLocation(fix(5));
    env.runUntilIdle();
    EXPECT_EQ(updatingDelegate->events.size(), 3u);
    EXPECT_EQ(monitoringDelegate->events.size(), 3u);
}

TEST(LocationManager, AuthorizationChangesReachEveryManagerOnce)
{
    TestEnvironment env;
    auto manager = LocationManager::create();
    auto delegate = std::make_shared<RecordingDelegate>();
    manager->setDelegate(delegate);

    LocationServices::setAuthorizationStatus(LocationAuthorizationStatus::Authorized);
    // Repeating the current status must not be announced again, so three calls give only two
    // events.
    LocationServices::setAuthorizationStatus(LocationAuthorizationStatus::Authorized);
    LocationServices::setAuthorizationStatus(LocationAuthorizationStatus::Denied);
    env.runUntilIdle();

    EXPECT_EQ(delegate->events, (std::vector<std::string> { "status 3", "status 2" }));
    EXPECT_EQ(LocationServices::authorizationStatus(), LocationAuthorizationStatus::Denied);
}

TEST(LocationManager, AManagerOrDelegateThatHasGoneAwayIsNotTold)
{
    TestEnvironment env;
    auto manager = LocationManager::create();
    manager->startUpdatingLocation();
    {
        auto delegate = std::make_shared<RecordingDelegate>();
        // The manager holds the delegate weakly, so it is destroyed at the end of this block,
        // before any fix is reported.
        manager->setDelegate(delegate);
    }
    LocationServices::reportLocation(fix(10));
    auto shortLived = LocationManager::create();
    shortLived->startUpdatingLocation();
    LocationServices::reportLocation(fix(10));
    // Dropping the last strong reference before the queue runs leaves the report pending for a
    // manager that no longer exists; running the queue must cope with that.
    shortLived.reset();
    env.runUntilIdle();
    // The fix is remembered although no delegate was left to hear of it.
    EXPECT_EQ(manager->location(), fix(10));
}

TEST(Location, TravelsAsADictionary)
{
    Location location({ 40.7128, -74.006 }, 65, Date(1749988800));
    EXPECT_EQ(Location::fromValue(location.toValue()), location);
    EXPECT_EQ(formatDescription(location), "<+40.712800,-74.006000> +/- 65.00m @ 2025-06-15 12:00:00 +0000");

    // With one of the four entries missing, the dictionary must give no fix at all rather than one
    // with a default time.
    auto withoutTime = location.toValue();
    withoutTime.remove("timestamp");
    EXPECT_FALSE(Location::fromValue(withoutTime));
    // A value that is not a dictionary must also come back as no fix.
    EXPECT_FALSE(Location::fromValue(Value("not a fix")));
}
