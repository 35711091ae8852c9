/*
 * Checks the version service against different stored versions, before and after the application
 * resigns active. Each case seeds the defaults first and then asks for the shared instance, since
 * the comparison is made in the constructor. A posted notification then plays the part of the
 * application leaving the foreground, and the defaults show what was kept.
 */
#include "kzcore/foundation/NSBundleKZ.h"
#include "kzcore/services/KZServiceDefaults.h"
#include "kzcore/services/KZServiceTestBundle.h"
#include "kzcore/services/version/KZApplicationVersionService.h"
#include "platform/runloop/ApplicationNotifications.h"
#include "platform/runloop/NotificationCenter.h"
#include "platform/testing/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

using platform::TestEnvironment;
using Service = KZApplicationVersionService;

// The tests look at the defaults right after this call, so they count on the observer having run
// by the time it returns.
void resignActive()
{
    platform::NotificationCenter::defaultCenter()->postNotificationName(
        platform::UIApplicationWillResignActiveNotification);
}

TEST(KZApplicationVersionService, LaunchesAgainstTheStoredVersion)
{
    // The two optional versions are seeded under the new and the older key; nullopt leaves that
    // key unset.
    struct Case {
        const char* what;
        std::optional<std::string> stored;
        std::optional<std::string> older;
        const char* running;
        bool isFirstLaunch;
        bool isUpgrade;
        uint32_t numericLast;
        std::optional<std::string> storedAfterResign;
    };
    // Expected numbers follow major x 10000 + minor x 100 + patch, so "4.1.0" and "4.1" are both
    // 40100 and the longer text is left in place. A last number of 0 appears twice, for a fresh
    // install and for an unreadable version, and only the first of these is a first launch.
    const Case cases[] = {
        { "fresh install", std::nullopt, std::nullopt, "4.1", true, false, 0, "4.1" },
        { "take-over of the older key", std::nullopt, "3.0", "4.1", false, true, 30000, "4.1" },
        { "same version written longer", "4.1.0", std::nullopt, "4.1", false, false, 40100, "4.1.0" },
        { "downgrade", "5.0", std::nullopt, "4.9", false, false, 50000, "5.0" },
        { "4.10 is above 4.9", "4.9", std::nullopt, "4.10", false, true, 40900, "4.10" },
        { "the new key wins over the older one", "4.0", "3.0", "4.0", false, false, 40000, "4.0" },
        { "unreadable stored version", "1.2.3.4", std::nullopt, "4.1", false, true, 0, "4.1" },
    };
    for (auto& c : cases) {
        TestEnvironment env;
        KZServiceTestBundle::install(env.sandbox(), c.running);
        if (c.stored)
            KZServiceDefaults::setObjectForKey(*c.stored, Service::kKZApplicationVersionServiceLastVersionRan);
        if (c.older)
            KZServiceDefaults::setObjectForKey(*c.older, Service::kLastVersionRan);

        auto service = Service::sharedInstance();
        EXPECT_EQ(c.isFirstLaunch, service->firstTimeLaunch()) << c.what;
        EXPECT_EQ(c.isUpgrade, service->applicationUpgraded()) << c.what;
        EXPECT_EQ(c.numericLast, service->numericLastVersion()) << c.what;
        EXPECT_EQ(NSBundleKZ::convertVersionStringToInteger(std::string(c.running)), service->numericCurrentVersion())
            << c.what;
        EXPECT_EQ(c.running, service->currentVersion()) << c.what;
        // Checked before the resign, while the new key still holds the version taken over and not
        // yet the running one.
        if (c.older && !c.stored) {
            EXPECT_EQ(c.older, service->lastVersion()) << c.what;
            EXPECT_EQ(c.older, KZServiceDefaults::stringForKey(Service::kKZApplicationVersionServiceLastVersionRan));
        }
        // With "3.0" under the older key alone, that key must be gone; with "4.0" under the new
        // key too, "3.0" stays where it was.
        EXPECT_EQ(
            !c.stored && c.older ? std::nullopt : c.older, KZServiceDefaults::stringForKey(Service::kLastVersionRan))
            << c.what << ": the older key goes only when it was taken over";

        resignActive();
        EXPECT_EQ(
            c.storedAfterResign, KZServiceDefaults::stringForKey(Service::kKZApplicationVersionServiceLastVersionRan))
            << c.what;
        EXPECT_FALSE(service->applicationUpgraded()) << c.what;
        EXPECT_FALSE(service->firstTimeLaunch()) << c.what;
        // Only these launches move the last version up to the running one. After the downgrade it
        // remains 5.0, above the running 4.9.
        if (c.isFirstLaunch || c.isUpgrade) {
            EXPECT_EQ(c.running, service->lastVersion()) << c.what;
            EXPECT_EQ(service->numericCurrentVersion(), service->numericLastVersion()) << c.what;
        }
    }
}

// The first resign sets the last version in memory to 2.0, which ends the first-launch state.
TEST(KZApplicationVersionService, ResignActiveAfterTheFirstStoresNothingMore)
{
    TestEnvironment env;
    KZServiceTestBundle::install(env.sandbox(), "2.0");
    auto service = Service::sharedInstance();
    resignActive();
    // Foreign text serves as a probe: a second write by the service would replace it with "2.0".
    KZServiceDefaults::setObjectForKey("written by someone else", Service::kKZApplicationVersionServiceLastVersionRan);
    resignActive();
    EXPECT_EQ("written by someone else",
        KZServiceDefaults::stringForKey(Service::kKZApplicationVersionServiceLastVersionRan));
    EXPECT_EQ("KZ Application Version Service", service->name());
}

} // namespace
