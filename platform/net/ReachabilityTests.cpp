/*
 * Checks the override, the posted changes and the polling against whatever the machine really
 * reports, so the expected values hold with or without a network. Both tests use the shared
 * object, so they rely on the teardown of `TestEnvironment` to keep an override from leaking into
 * the next test.
 */
#include "platform/net/Reachability.h"

#include "platform/runloop/NotificationCenter.h"
#include "platform/testing/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(Reachability, TheSettingOverridesTheRealAnswerAndChangesArePosted)
{
    TestEnvironment env;
    auto reachability = Reachability::shared();
    bool realAnswer = Reachability::hasActiveNonLoopbackInterface();
    EXPECT_EQ(reachability->isInternetReachable(), realAnswer);

    std::vector<bool> posted;
    // Only its address matters: it identifies the observer when adding and removing it.
    int observer = 0;
    NotificationCenter::defaultCenter()->addObserver(
        &observer, Reachability::kReachabilityChangedNotification, [&](const Notification& notification) {
            EXPECT_EQ(notification.object, reachability);
            posted.push_back(*notification.userInfo.optionalBool(Reachability::kReachableKey));
        });

    reachability->setReachableOverride(realAnswer);
    EXPECT_TRUE(posted.empty()) << "the same answer is no change";
    reachability->setReachableOverride(!realAnswer);
    // Repeating the same override must not add a second entry to `posted`.
    reachability->setReachableOverride(!realAnswer);
    EXPECT_EQ(reachability->isInternetReachable(), !realAnswer);
    // Back to the real answer, which is the second change: on a connected machine `posted` is then
    // { false, true }.
    reachability->setReachableOverride(std::nullopt);
    EXPECT_EQ(posted, (std::vector<bool> { !realAnswer, realAnswer }));

    // The notifier polls on the main run loop and stays quiet while nothing changes.
    reachability->startNotifier(5);
    // Twenty seconds span several checks at the five-second interval.
    env.fastForwardBy(20);
    EXPECT_EQ(posted.size(), 2u);
    reachability->stopNotifier();
    // The callback refers to locals of this test, so it must be gone before they are.
    NotificationCenter::defaultCenter()->removeObserver(&observer);
}

TEST(Reachability, TestTeardownRemovesTheSetting)
{
    {
        TestEnvironment env;
        Reachability::shared()->setReachableOverride(false);
        EXPECT_FALSE(Reachability::shared()->isInternetReachable());
    }
    TestEnvironment env;
    EXPECT_EQ(Reachability::shared()->isInternetReachable(), Reachability::hasActiveNonLoopbackInterface());
}
