/*
 * Runs the GPS service against a simulated platform and checks what it reports, on which queue,
 * and when it stops. Each test sets up the environment, then a recorder, then the running
 * services. That order lets the recorder hear the very first notification and go away while the
 * environment still stands. Fixes, errors and authorization changes are then fed in,
 * runUntilIdle() lets the queued notifications arrive, and take() hands over and clears what came,
 * so an expectation covers just the step before it. Time limits are tested by moving the clock
 * with fastForwardBy().
 */
#include "kzcore/services/gps/KZGPSService.h"

#include "kzcore/services/KZServiceManager.h"
#include "platform/location/LocationServices.h"
#include "platform/runloop/DispatchQueue.h"
#include "platform/runloop/NotificationCenter.h"
#include "platform/testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

using namespace platform;

namespace {

// Records each of the service's notifications as "<short name> <accuracy> on <queue>".
class GPSNotificationRecorder {
public:
    // The short names given here are the first word of each recorded event, so the expected texts
    // in the tests depend on them.
    GPSNotificationRecorder()
    {
        record(KZGPSService::kKZGPSServiceGPSStartedNotification, "started");
        record(KZGPSService::kKZGPSServiceGPSStoppedNotification, "stopped");
        record(KZGPSService::kKZGPSServiceNewLocationNotification, "location");
        record(KZGPSService::kKZGPSServiceNewHyperLocationNotification, "hyper");
    }
    // The handlers hold a plain pointer to this object, so they have to be removed before its
    // members go.
    ~GPSNotificationRecorder() { NotificationCenter::defaultCenter()->removeObserver(this); }

    // Empties the list in the same locked step that reads it, so an event arriving meanwhile lands
    // in the next take() and is not lost.
    std::vector<std::string> take()
    {
        std::lock_guard lock(m_lock);
        return std::exchange(m_events, {});
    }

private:
    void record(const char* name, std::string shortName)
    {
        NotificationCenter::defaultCenter()->addObserver(this, name, [this, shortName](const Notification& note) {
            std::string event = shortName;
            // Started and stopped notifications carry no fix and get no number, which gives
            // "started on main". A fix of 5000 m gives "location 5000 on main"; one that cannot be
            // read back would show as "?".
            if (auto* fix = note.userInfo.find(KZGPSService::kKZGPSServiceLocationKey)) {
                auto location = Location::fromValue(*fix);
                event += " " + (location ? std::to_string(static_cast<int>(location->horizontalAccuracy())) : "?");
            }
            auto* queue = DispatchQueue::current();
            // Whatever is not the main queue counts as global here, and a handler running outside
            // a queue shows as "on ?".
            event += !queue ? " on ?" : queue->kind() == DispatchQueue::Kind::Main ? " on main" : " on global";
            EXPECT_EQ(note.object, KZGPSService::sharedInstance());
            // Notifications arrive on the main queue and on a global one, so the list is shared
            // between threads. The text is built first and the lock covers just the append.
            std::lock_guard lock(m_lock);
            m_events.push_back(event);
        });
    }

    std::mutex m_lock;
    std::vector<std::string> m_events;
};

// The age is taken off the current time, so a negative one puts the fix in the future: -200 gives
// a time stamp 200 seconds ahead.
Location fixWithAccuracy(double accuracy, TimeInterval age = 0)
{
    return Location({ 33.749, -84.388 }, accuracy, Date(Clock::current().now() - age));
}

using Events = std::vector<std::string>;

// The services run and the GPS service has begun its first search.
std::shared_ptr<KZGPSService> startedService(TestEnvironment& env)
{
    KZServiceManager::sharedInstance()->startServices();
    auto service = KZGPSService::sharedInstance();
    // Lets the start settle. The recorder then already holds the started notification, which is
    // why several tests call take() right after this to drop it.
    env.runUntilIdle();
    return service;
}

TEST(KZGPSService, StartsItsOwnManagerWithTenMetreAccuracyAndNoDistanceFilter)
{
    TestEnvironment env;
    GPSNotificationRecorder recorder;
    auto service = startedService(env);

    auto manager = service->gpsManager();
    ASSERT_TRUE(manager);
    EXPECT_EQ(manager->desiredAccuracy(), kLocationAccuracyNearestTenMeters);
    EXPECT_EQ(manager->distanceFilter(), kLocationDistanceFilterNone);
    EXPECT_TRUE(manager->isUpdatingLocation());
    EXPECT_FALSE(manager->isMonitoringSignificantLocationChanges());
    EXPECT_TRUE(service->searching());
    EXPECT_TRUE(service->locationUpdating());
    EXPECT_EQ(recorder.take(), Events { "started on main" });
    EXPECT_EQ(service->name(), "KZ GPS Service");

    // A second start has to change nothing: the same manager stays and no further started
    // notification is posted.
    service->startLocationServices();
    EXPECT_EQ(service->gpsManager(), manager) << "a running manager is kept";
    EXPECT_TRUE(recorder.take().empty());
}

// Takes one search through its stages in order: invalid, poor, usable, precise but old, precise
// and fresh. The steps build on each other, since what a fix causes depends on whether the search
// is still running.
TEST(KZGPSService, ASearchReportsItsFixesUntilAUsableOneThenOnlyHyperLocations)
{
    TestEnvironment env;
    GPSNotificationRecorder recorder;
    auto service = startedService(env);
    recorder.take();

    // A negative accuracy marks a fix as invalid. It is logged and goes no further, and the search
    // carries on.
    LocationServices::reportLocation(fixWithAccuracy(-1));
    env.runUntilIdle();
    EXPECT_TRUE(recorder.take().empty());
    EXPECT_FALSE(service->geophysicalLocation()) << "an invalid fix is not kept";
    EXPECT_TRUE(env.log().contains("Location is not valid"));

    // Two equal fixes must give two notifications, so repeats are not filtered. At 5000 m they
    // miss the 3000 m limit, hence no hyper location and no end of the search.
    LocationServices::reportLocation(fixWithAccuracy(5000));
    LocationServices::reportLocation(fixWithAccuracy(5000));
    env.runUntilIdle();
    EXPECT_EQ(recorder.take(), (Events { "location 5000 on main", "location 5000 on main" }));
    EXPECT_TRUE(service->searching());

    // Exactly 3 km ends the search; the stopped notice comes on the delivery thread at once, the
    // fix's notices through their queues.
    LocationServices::reportLocation(fixWithAccuracy(3000));
    env.runUntilIdle();
    EXPECT_EQ(recorder.take(), (Events { "stopped on main", "location 3000 on main", "hyper 3000 on global" }));
    EXPECT_FALSE(service->searching());
    EXPECT_TRUE(service->locationFound());
    EXPECT_TRUE(service->gpsManager()->isUpdatingLocation()) << "updates go on for a better fix";

    // At 400 seconds this fix is older than kFreshFixAge (300), so its 8 m accuracy is not enough
    // to end the updates. The search is already over, so just the hyper location is posted.
    LocationServices::reportLocation(fixWithAccuracy(8, 400));
    env.runUntilIdle();
    EXPECT_EQ(recorder.take(), Events { "hyper 8 on global" });
    EXPECT_TRUE(service->gpsManager()->isUpdatingLocation()) << "a precise but old fix may be a cached one";

    // 200 seconds ahead is within the 300 allowed in either direction, so this fix counts as fresh
    // and, being precise too, ends the updates.
    LocationServices::reportLocation(fixWithAccuracy(8, -200));
    env.runUntilIdle();
    EXPECT_EQ(recorder.take(), Events { "hyper 8 on global" });
    EXPECT_FALSE(service->gpsManager()->isUpdatingLocation());
    EXPECT_FALSE(service->locationUpdating());
    EXPECT_EQ(service->geophysicalLocation(), fixWithAccuracy(8, -200));

    // Moves on by 90 seconds, well past the limit of 45 plus 2 of leeway, so a timer left armed
    // would have shown up in the log.
    env.fastForwardBy(KZGPSService::kSearchTimeout * 2);
    EXPECT_FALSE(env.log().contains("Timeout finding a GPS location")) << "a settled search has no time limit";
}

// 1500 m is good enough to end the search but not the updates. The time limit must therefore be
// disarmed when the search ends, not when the updates do.
TEST(KZGPSService, AUsableButImpreciseFixEndsTheSearchOnce)
{
    TestEnvironment env;
    GPSNotificationRecorder recorder;
    auto service = startedService(env);
    recorder.take();

    LocationServices::reportLocation(fixWithAccuracy(1500));
    env.runUntilIdle();
    EXPECT_TRUE(service->gpsManager()->isUpdatingLocation()) << "updates go on for a better fix";
    env.fastForwardBy(KZGPSService::kSearchTimeout * 2);
    // Events are taken only after the 90 seconds have passed, so a late timeout would appear here
    // as an extra "stopped on global".
    EXPECT_EQ(recorder.take(), (Events { "stopped on main", "location 1500 on main", "hyper 1500 on global" }))
        << "one stopped notification: the time limit of an ended search does not fire";
    EXPECT_FALSE(env.log().contains("Timeout finding a GPS location"));
}

TEST(KZGPSService, ASearchWithoutAUsableFixEndsAfterItsTimeLimit)
{
    TestEnvironment env;
    GPSNotificationRecorder recorder;
    auto service = startedService(env);
    recorder.take();

    // The two steps close in on the limit: nothing at 44.5 seconds, one log entry at 45.5.
    env.fastForwardBy(KZGPSService::kSearchTimeout - 0.5);
    EXPECT_FALSE(env.log().contains("Timeout finding a GPS location"));
    env.fastForwardBy(1);
    EXPECT_EQ(env.log().count("Timeout finding a GPS location"), 1u);
    // A timeout ends the updates but keeps the manager, unlike stopLocationServices(), which lets
    // it go. The direct delegate call further down needs that manager.
    EXPECT_FALSE(service->gpsManager()->isUpdatingLocation());
    EXPECT_FALSE(service->searching());
    // The time limit is handled on a global queue, so this stopped notification comes from there
    // and not from the main queue, as it does when a fix ends the search.
    EXPECT_EQ(recorder.take(), Events { "stopped on global" });

    // A poor fix still in flight starts a new search, which gets the full time again.
    service->locationManagerDidUpdateToLocationFromLocation(*service->gpsManager(), fixWithAccuracy(5000), {});
    env.runUntilIdle();
    EXPECT_EQ(recorder.take(), (Events { "started on main", "location 5000 on main" }));
    EXPECT_TRUE(service->gpsManager()->isUpdatingLocation());
    // Checks the limit again from the new start: the count stays at 1 after 44.5 seconds and
    // reaches 2 after 45.5, so the one-shot timer has been armed afresh.
    env.fastForwardBy(KZGPSService::kSearchTimeout - 0.5);
    EXPECT_EQ(env.log().count("Timeout finding a GPS location"), 1u);
    env.fastForwardBy(1);
    EXPECT_EQ(env.log().count("Timeout finding a GPS location"), 2u);
}

TEST(KZGPSService, AuthorizationAndErrorsStartOrStopLocationServices)
{
    TestEnvironment env;
    GPSNotificationRecorder recorder;
    auto service = startedService(env);
    recorder.take();

    // Neither of these two states may disturb a running search: the manager stays and nothing is
    // posted.
    LocationServices::setAuthorizationStatus(LocationAuthorizationStatus::Authorized);
    LocationServices::setAuthorizationStatus(LocationAuthorizationStatus::NotDetermined);
    env.runUntilIdle();
    EXPECT_TRUE(service->gpsManager());
    EXPECT_TRUE(service->searching());
    EXPECT_TRUE(recorder.take().empty());

    // An unknown location is a passing condition: it is logged as waiting, and the manager is
    // kept.
    LocationServices::reportError({ LocationError::LocationUnknown, "no fix yet" });
    env.runUntilIdle();
    EXPECT_TRUE(env.log().contains("Waiting for a GPS Fix..."));
    EXPECT_TRUE(service->gpsManager());

    for (auto status : { LocationAuthorizationStatus::Restricted, LocationAuthorizationStatus::Denied }) {
        SCOPED_TRACE(static_cast<int>(status));
        // Does nothing on the first pass, where the manager still runs. On the second it makes a
        // new one, because the restricted state of the first pass removed it.
        service->startLocationServices();
        // Drops what the start above may have posted, so the check below speaks for the stop
        // alone.
        recorder.take();
        LocationServices::setAuthorizationStatus(status);
        env.runUntilIdle();
        EXPECT_FALSE(service->gpsManager());
        EXPECT_FALSE(service->searching());
        EXPECT_FALSE(service->locationUpdating());
        EXPECT_TRUE(recorder.take().empty()) << "stopping location services posts nothing";
    }

    // Without a manager nothing hears of a new grant; the next start of the services (the user comes
    // back from the settings) begins again.
    LocationServices::setAuthorizationStatus(LocationAuthorizationStatus::Authorized);
    env.runUntilIdle();
    EXPECT_FALSE(service->gpsManager());
    KZServiceManager::sharedInstance()->stopServices();
    KZServiceManager::sharedInstance()->startServices();
    env.runUntilIdle();
    ASSERT_TRUE(service->gpsManager());
    EXPECT_EQ(recorder.take(), Events { "started on main" });

    // A denied error has the same effect as a denied authorization: location services stop and the
    // manager goes.
    LocationServices::reportError({ LocationError::Denied, "denied" });
    env.runUntilIdle();
    EXPECT_TRUE(env.log().contains("GPS Error: Location error 1: denied"));
    EXPECT_FALSE(service->gpsManager());
    env.fastForwardBy(KZGPSService::kSearchTimeout * 2);
    // The log covers the whole test, so this also speaks for the searches cut short by the
    // restricted and denied states above.
    EXPECT_FALSE(env.log().contains("Timeout finding a GPS location")) << "stopped services have no time limit";
}

// Guards the reset of locationFound() at a new start. If it stayed true from the first run, the
// second would treat its search as settled and leave out the new location notification.
TEST(KZGPSService, EachRunOfLocationServicesReportsNewLocationsAgain)
{
    TestEnvironment env;
    GPSNotificationRecorder recorder;
    auto manager = KZServiceManager::sharedInstance();
    auto service = startedService(env);
    LocationServices::reportLocation(fixWithAccuracy(65));
    env.runUntilIdle();
    EXPECT_TRUE(service->locationFound());

    manager->stopServices();
    env.runUntilIdle();
    EXPECT_FALSE(service->gpsManager());
    // Clears the events of the first run, so that the final list belongs to the second run alone.
    recorder.take();

    manager->startServices();
    env.runUntilIdle();
    EXPECT_FALSE(service->locationFound());
    // The same 65 m accuracy as in the first run, so a difference in what is reported could come
    // only from state left behind.
    LocationServices::reportLocation(fixWithAccuracy(65));
    env.runUntilIdle();
    EXPECT_EQ(recorder.take(),
        (Events { "started on main", "stopped on main", "location 65 on main", "hyper 65 on global" }));
}

} // namespace
