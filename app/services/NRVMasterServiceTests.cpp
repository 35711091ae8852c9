/*
 * Checks the services' base class (when a timed refresh is due, how its date and mode are stored)
 * and the registry that starts, ticks and waits for the services. Small counting services take the
 * place of real ones, and the environment's clock is moved by hand, so ticks and time limits pass
 * without real waiting. That clock starts at 08:00 Eastern, before the first refresh mark of the
 * day, and several expected counts depend on it. Services are registered before startup or a
 * readiness wait, because both work on the list as it is at that moment.
 */
#include "app/services/NRVGenericService.h"

#include "app/services/NRVEasternTestDates.h"
#include "app/services/NRVMasterService.h"
#include "app/services/NRVServiceList.h"
#include "kzcore/services/KZServiceDefaults.h"
#include "platform/intl/Calendar.h"
#include "platform/intl/TimeZone.h"
#include "platform/runloop/ApplicationNotifications.h"
#include "platform/runloop/DispatchQueue.h"
#include "platform/runloop/NotificationCenter.h"
#include "platform/testing/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

// Counts its refreshes and starts; a test decides whether its refresh succeeds.
class NRVTestRefreshingService : public NRVGenericService {
    PLATFORM_OBJECT(NRVTestRefreshingService, NRVGenericService)
public:
    void start() override { ++starts; }
    void refresh() override { ++refreshes; }
    int starts { 0 };
    int refreshes { 0 };
    bool refreshSucceeds { true };

protected:
    // Completes before returning, so a test can look at the stored date right after timedRefresh.
    // A failing refresh is counted too.
    void refreshWithCompletion(std::function<void(bool)> completion) override
    {
        refresh();
        completion(refreshSucceeds);
    }
};

class NRVTestMainThreadService : public NRVGenericService {
    PLATFORM_OBJECT(NRVTestMainThreadService, NRVGenericService)
public:
    bool requiresMainThread() const override { return true; }
    void start() override { startedOnMainThread = platform::isMainThread(); }
    // Empty until start has run, so a start that never came can be told from one on the wrong
    // thread.
    std::optional<bool> startedOnMainThread;
};

// Counts the registry's calls and notes whether the last one carried null, the sign that the whole
// wait is over.
class ReadinessObserver : public NRVGenericServiceDelegate {
public:
    void serviceIsReady(const std::shared_ptr<NRVGenericService>& service) override
    {
        ++calls;
        lastWasNull = service == nullptr;
    }
    int calls { 0 };
    bool lastWasNull { false };
};

struct DueCase {
    const char* name;
    platform::Date lastRefresh;
    platform::Date now;
    bool isDue;
};

} // namespace

TEST(NRVGenericService, TwiceADayRuleInWinterAndSummerAndAcrossMidnight)
{
    platform::TestEnvironment env;
    // A refresh is due when a mark of the current Eastern day, 09:15 or 17:15, has passed and the
    // last refresh was at or before it, or when 24 h have gone by. Yesterday's marks do not count:
    // after a refresh at 08:01 yesterday, 08:00 today is not due although two marks have passed,
    // since only 23 h 59 min are over. One minute more makes it due.
    const DueCase cases[] = {
        // Winter (EST, UTC-5).
        { "10 h ago, 09:14", easternDate(2025, 1, 14, 23, 14), easternDate(2025, 1, 15, 9, 14), false },
        { "10 h ago, 09:15", easternDate(2025, 1, 14, 23, 15), easternDate(2025, 1, 15, 9, 15), true },
        { "09:20 today, 17:14", easternDate(2025, 1, 15, 9, 20), easternDate(2025, 1, 15, 17, 14), false },
        { "09:20 today, 17:15", easternDate(2025, 1, 15, 9, 20), easternDate(2025, 1, 15, 17, 15), true },
        { "exactly at the morning mark", easternDate(2025, 1, 15, 9, 15), easternDate(2025, 1, 15, 9, 16), true },
        { "exactly at the evening mark", easternDate(2025, 1, 15, 17, 15), easternDate(2025, 1, 15, 23, 59), true },
        { "after the evening mark", easternDate(2025, 1, 15, 17, 20), easternDate(2025, 1, 15, 23, 59), false },
        { "across midnight, 00:30", easternDate(2025, 1, 15, 17, 20), easternDate(2025, 1, 16, 0, 30), false },
        { "across midnight, 09:15", easternDate(2025, 1, 15, 17, 20), easternDate(2025, 1, 16, 9, 15), true },
        { "23 h 59 min at 08:00", easternDate(2025, 1, 14, 8, 1), easternDate(2025, 1, 15, 8, 0), false },
        { "24 h at 08:00", easternDate(2025, 1, 14, 8, 0), easternDate(2025, 1, 15, 8, 0), true },
        // Summer (EDT, UTC-4): the marks follow Eastern wall time.
        { "summer 09:14", easternDate(2025, 6, 14, 23, 14), easternDate(2025, 6, 15, 9, 14), false },
        { "summer 09:15", easternDate(2025, 6, 14, 23, 14), easternDate(2025, 6, 15, 9, 15), true },
        { "summer 17:14", easternDate(2025, 6, 15, 9, 20), easternDate(2025, 6, 15, 17, 14), false },
        { "summer 17:15", easternDate(2025, 6, 15, 9, 20), easternDate(2025, 6, 15, 17, 15), true },
        { "summer across midnight", easternDate(2025, 6, 15, 17, 30), easternDate(2025, 6, 16, 0, 5), false },
    };
    for (auto& c : cases)
        EXPECT_EQ(NRVGenericService::isTimedRefreshDue(c.lastRefresh, c.now), c.isDue) << c.name;
    // Without a last refresh it is due at any hour, even at 03:00, before both marks.
    EXPECT_TRUE(NRVGenericService::isTimedRefreshDue(std::nullopt, easternDate(2025, 1, 15, 3, 0)));
}

TEST(NRVGenericService, TimedRefreshStoresTheDateOnlyWhenTheRefreshSucceeded)
{
    platform::TestEnvironment env;
    auto service = std::make_shared<NRVTestRefreshingService>();
    // The key begins with the class name, so each class of service keeps its own date.
    EXPECT_EQ(service->serviceLastRefreshDateKey(), "NRVTestRefreshingServiceLastRefreshDateKey");

    service->refreshSucceeds = false;
    service->timedRefresh();
    EXPECT_EQ(service->refreshes, 1);
    // The refresh ran but failed; with no date stored the service remains due.
    EXPECT_FALSE(KZServiceDefaults::objectForKey(service->serviceLastRefreshDateKey()));

    // Asked again at the next tick, and this time it counts.
    service->refreshSucceeds = true;
    env.advanceClock(45);
    service->timedRefresh();
    EXPECT_EQ(service->refreshes, 2);
    auto stored = KZServiceDefaults::objectForKey(service->serviceLastRefreshDateKey());
    ASSERT_TRUE(stored);
    // The stored date is the time of the successful second attempt, not that of the failed one.
    EXPECT_EQ(stored->dateValue(), platform::Date(env.now()));

    // Stored at 08:45 Eastern (12:00 UTC + 45 s): nothing more before 09:15.
    env.advanceClock(45);
    service->timedRefresh();
    // Still 2: no mark of the day has passed and the last refresh is 45 s old.
    EXPECT_EQ(service->refreshes, 2);
    EXPECT_EQ(service->lastRefreshDate(), stored->dateValue());
}

TEST(NRVGenericService, ALastRefreshDateInTheFutureCountsAsNone)
{
    platform::TestEnvironment env;
    auto service = std::make_shared<NRVTestRefreshingService>();
    // Three hours ahead of the clock, as after the device's clock was set back. Taken as it
    // stands, this date would hold off the refresh, because at 08:00 no mark has passed and no 24
    // h are over.
    KZServiceDefaults::setObjectForKey(
        platform::Value(platform::Date(env.now() + 3 * 3600)), service->serviceLastRefreshDateKey());
    service->timedRefresh();
    EXPECT_EQ(service->refreshes, 1);
}

TEST(NRVGenericService, ModeIsStoredPerClassAndAChangeRefreshes)
{
    platform::TestEnvironment env;
    // Stored before the service exists, so the mode it reports has to come from the user default.
    KZServiceDefaults::setObjectForKey(platform::Value(2), "NRVTestRefreshingServiceMode");
    auto service = std::make_shared<NRVTestRefreshingService>();
    EXPECT_EQ(service->currentModeKey(), "NRVTestRefreshingServiceMode");
    EXPECT_EQ(service->currentMode(), 2);
    // Setting the mode it already has must not refresh; the change to 1 below refreshes once and
    // is written to the default.
    service->setCurrentMode(2);
    EXPECT_EQ(service->refreshes, 0);
    service->setCurrentMode(1);
    EXPECT_EQ(service->refreshes, 1);
    EXPECT_EQ(KZServiceDefaults::integerForKey("NRVTestRefreshingServiceMode"), 1);
}

TEST(NRVMasterService, StartupStartsEveryServiceOnItsQueueAndTicksEvery45Seconds)
{
    platform::TestEnvironment env;
    auto master = NRVMasterService::sharedInstance();
    auto background = std::make_shared<NRVTestRefreshingService>();
    auto mainThread = std::make_shared<NRVTestMainThreadService>();
    master->registerService(background);
    master->registerService(mainThread);

    master->startup();
    // A second startup while running must do nothing, which the single start checked below
    // confirms.
    master->startup();
    // The starts and the first refresh are only queued by startup and need the loop to run.
    env.runUntilIdle();
    EXPECT_TRUE(master->isRunning());
    EXPECT_EQ(background->starts, 1);
    // Comparing the optional with true fails both when the service never started and when it
    // started on another thread.
    EXPECT_EQ(mainThread->startedOnMainThread, true);
    // No stored date: the tick run by startup itself refreshes.
    EXPECT_EQ(background->refreshes, 1);

    // 08:00 Eastern: the next refresh waits for 09:15 (75 minutes, a tick every 45 s).
    env.fastForwardBy(74 * 60);
    EXPECT_EQ(background->refreshes, 1);
    // Now 75 min 30 s after startup. 75 minutes are 100 ticks of 45 s, so a tick falls on 09:15
    // itself and refreshes; the next one finds the date at the mark or later.
    env.fastForwardBy(90);
    EXPECT_EQ(background->refreshes, 2);

    master->shutdown();
    // Shutting down twice must be harmless, as the timer is already gone the second time.
    master->shutdown();
    EXPECT_FALSE(master->isRunning());
    // A whole day would bring both marks and the 24 h rule, so an unchanged count shows that the
    // ticks have stopped.
    env.fastForwardBy(24 * 3600);
    EXPECT_EQ(background->refreshes, 2);
}

TEST(NRVMasterService, BackgroundStopsAndForegroundStartsAgain)
{
    platform::TestEnvironment env;
    auto master = NRVMasterService::sharedInstance();
    auto service = std::make_shared<NRVTestRefreshingService>();
    master->registerService(service);
    master->startup();
    env.runUntilIdle();

    auto center = platform::NotificationCenter::defaultCenter();
    center->postNotificationName(platform::UIApplicationDidEnterBackgroundNotification);
    // Checked without running the loop: the registry handles the notification while it is being
    // posted. The starts after the return to the foreground are queued, so runUntilIdle comes
    // first there.
    EXPECT_FALSE(master->isRunning());
    center->postNotificationName(platform::UIApplicationWillEnterForegroundNotification);
    env.runUntilIdle();
    EXPECT_TRUE(master->isRunning());
    // One start from startup and one from the return to the foreground.
    EXPECT_EQ(service->starts, 2);
}

TEST(NRVMasterService, ReadinessWithNoServicesIsReportedAtOnce)
{
    platform::TestEnvironment env;
    auto observer = std::make_shared<ReadinessObserver>();
    NRVMasterService::sharedInstance()->notifyWhenAllServicesAreReady(observer);
    // Even with nothing to wait for, the observer is called from the main queue, not from inside
    // the request.
    env.runUntilIdle();
    EXPECT_EQ(observer->calls, 1);
    EXPECT_TRUE(observer->lastWasNull);
    EXPECT_TRUE(env.log().contains("All Services Ready."));
}

TEST(NRVMasterService, ReadinessWaitsForASlowService)
{
    platform::TestEnvironment env;
    auto master = NRVMasterService::sharedInstance();
    auto quick = std::make_shared<NRVTestRefreshingService>();
    auto slow = std::make_shared<NRVTestRefreshingService>();
    quick->setReady(true);
    master->registerService(quick);
    master->registerService(slow);
    // Three seconds is well within the 10 s limit, so this wait has to end by the service's answer
    // and not by the time limit.
    platform::dispatchAfter(3, platform::DispatchQueue::main(), [slow] { slow->setReady(true); });

    auto observer = std::make_shared<ReadinessObserver>();
    master->notifyWhenAllServicesAreReady(observer);
    env.fastForwardBy(2);
    EXPECT_EQ(observer->calls, 0);
    // The quick service has been counted out by now and only the slow one is left.
    EXPECT_EQ(master->servicesWaitingCount(), 1);
    EXPECT_TRUE(slow->startTime());

    // Moves to 3.2 s, leaving a short margin after the service became ready at 3 s for the news to
    // reach the observer.
    env.fastForwardBy(1.2);
    EXPECT_EQ(observer->calls, 1);
    EXPECT_TRUE(observer->lastWasNull);
    EXPECT_EQ(master->servicesWaitingCount(), 0);

    // The time limit of a wait that ended does nothing.
    env.fastForwardBy(20);
    EXPECT_EQ(observer->calls, 1);
    EXPECT_EQ(env.log().count("All Services Ready."), 1u);

    // A second wait counts again from the number of services.
    master->notifyWhenAllServicesAreReady(observer);
    // Both services are ready already, yet both count as waiting until their answers have come
    // through the main queue.
    EXPECT_EQ(master->servicesWaitingCount(), 2);
    env.runUntilIdle();
    EXPECT_EQ(observer->calls, 2);
}

TEST(NRVMasterService, ReadinessGivesUpAfterTheTimeLimitNamingTheServicesNotReady)
{
    platform::TestEnvironment env;
    auto master = NRVMasterService::sharedInstance();
    auto never = std::make_shared<NRVTestRefreshingService>();
    master->registerService(never);
    auto observer = std::make_shared<ReadinessObserver>();
    master->notifyWhenAllServicesAreReady(observer);

    // 9.9 s is just short of the 10 s limit and the next step, to 10.1 s, is just past it.
    env.fastForwardBy(9.9);
    EXPECT_EQ(observer->calls, 0);
    env.fastForwardBy(0.2);
    EXPECT_EQ(observer->calls, 1);
    EXPECT_TRUE(observer->lastWasNull);
    EXPECT_TRUE(env.log().contains("All Services Ready. Not ready after 10 s: NRVTestRefreshingService"));
    // Nobody polls any more.
    env.fastForwardUntilNoTasksRemain(60);
    EXPECT_EQ(env.pendingTaskCount(), 0u);
}

TEST(NRVMasterService, DiagnosticModeIsStoredAndMakesEveryServiceRefresh)
{
    platform::TestEnvironment env;
    // Has to be stored before sharedInstance is first called, since the registry reads it once, in
    // its constructor.
    KZServiceDefaults::setObjectForKey(platform::Value("yes"), NRVMasterService::kNRVMasterServiceDiagnosticModeKey);
    auto master = NRVMasterService::sharedInstance();
    EXPECT_TRUE(master->diagnosticModeEnabled());

    // Neither service is registered: they learn of the mode as its observers, not through the
    // registry's list.
    auto first = std::make_shared<NRVTestRefreshingService>();
    auto second = std::make_shared<NRVTestRefreshingService>();
    master->setDiagnosticModeEnabled(false);
    EXPECT_EQ(KZServiceDefaults::stringForKey(NRVMasterService::kNRVMasterServiceDiagnosticModeKey), "no");
    // Read without running the loop, because observers are called on the setting thread before the
    // setter returns.
    EXPECT_EQ(first->refreshes, 1);
    EXPECT_EQ(second->refreshes, 1);

    // A service that is gone is no longer told.
    second.reset();
    master->setDiagnosticModeEnabled(true);
    // Refreshed again, so turning the mode on and turning it off both cause a refresh.
    EXPECT_EQ(first->refreshes, 2);
    EXPECT_EQ(KZServiceDefaults::stringForKey(NRVMasterService::kNRVMasterServiceDiagnosticModeKey), "yes");
}

TEST(NRVServiceList, RegistersTheBuiltServicesOnceInTheirOrder)
{
    platform::TestEnvironment env;
    NRVServiceList::registerServices();
    // The second call must add nothing; otherwise every name below would appear twice.
    NRVServiceList::registerServices();
    std::vector<std::string> names;
    for (auto& service : NRVMasterService::sharedInstance()->services())
        names.push_back(service->className());
    // The order is part of the check, because startup goes through the services in this order.
    // Adding or moving a service means changing this list too.
    EXPECT_EQ(names,
        (std::vector<std::string> { "NRVBeaconService", "NRVSettingsService", "NRVFormattingService",
            "NRVWeatherThemeServiceIOS", "NRVHyperLocalService", "LumoService", "NRVAppRemoteConfigServiceIOS",
            "NRVNetworkService", "NRVMustSeeVideoService", "NRVOnTVVideoService", "NRVWorldVideoService",
            "NRVLocalVideoService", "NRVAdConfigService", "NRVRegionalVideoService", "NRVUSVideoService" }));
    // Services whose data is a downloaded file are ready once their first copy is loaded.
    env.runUntilIdle();
    for (auto& service : NRVMasterService::sharedInstance()->services())
        EXPECT_TRUE(service->ready()) << service->className();
}
