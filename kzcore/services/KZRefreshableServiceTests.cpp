/*
 * Checks when a refreshable service refreshes, using a service that only counts its calls and a
 * clock the test environment moves forward. One test takes the service through start, stop and a
 * second start of the registry; the other changes its mode with the registry never started, so the
 * counts there come from the mode changes alone.
 */
#include "kzcore/services/KZRefreshableService.h"
#include "kzcore/services/KZServiceManager.h"
#include "kzcore/services/refresh/KZTimeIntervalRefreshRule.h"
#include "platform/testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

using platform::TestEnvironment;

class KZCountingRefreshService : public KZRefreshableService {
    PLATFORM_OBJECT(KZCountingRefreshService, KZRefreshableService)
public:
    static std::shared_ptr<KZCountingRefreshService> sharedInstance()
    {
        return registeredSharedInstance<KZCountingRefreshService>();
    }
    KZCountingRefreshService()
    {
        // No shared pointer owns the object yet, so the rule gets its delegate at registration.
        setRefreshRule(KZTimeIntervalRefreshRule::timeIntervalRefreshRuleWithTimeBetweenRefreshes("1h"));
    }
    std::string name() const override { return "KZ Counting Refresh Service"; }
    void refresh() override { ++refreshes; }
    std::atomic<int> refreshes { 0 };
};

TEST(KZRefreshableService, RuleFollowsTheRegistryThroughBackgroundAndForeground)
{
    TestEnvironment env;
    auto manager = KZServiceManager::sharedInstance();
    manager->startServices();
    // The registry is already running when the service is first asked for, and the count of 1
    // expects the service to start with it.
    auto service = KZCountingRefreshService::sharedInstance();
    env.runUntilIdle();
    EXPECT_EQ(1, service->refreshes) << "a service refreshes as it starts";
    env.fastForwardBy(3600);
    EXPECT_EQ(2, service->refreshes);

    manager->stopServices();
    env.runUntilIdle();
    // Two and a half intervals pass while stopped, yet the restart below adds one refresh, not
    // two.
    env.fastForwardBy(2.5 * 3600);
    EXPECT_EQ(2, service->refreshes) << "no ticks in the background";
    manager->startServices();
    env.runUntilIdle();
    EXPECT_EQ(3, service->refreshes) << "one catch-up tick on return";
    env.fastForwardBy(3600);
    EXPECT_EQ(4, service->refreshes);
}

TEST(KZRefreshableService, AModeChangeRefreshesAtOnceEvenWithDiagnosticModeOff)
{
    TestEnvironment env;
    auto service = KZCountingRefreshService::sharedInstance();
    service->setCurrentMode(0);
    EXPECT_EQ(0, service->refreshes) << "the effective mode is already 0";
    service->setCurrentMode(1);
    EXPECT_EQ(1, service->refreshes);
    EXPECT_EQ(0u, service->currentMode()) << "the stored mode counts only in diagnostic mode";
    // The base returns early, as 1 is already stored, but the refresh still follows because 1
    // differs from the effective 0.
    service->setCurrentMode(1);
    EXPECT_EQ(2, service->refreshes) << "the effective mode is still 0";
}

} // namespace
