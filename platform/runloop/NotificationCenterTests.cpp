#include "platform/runloop/ApplicationNotifications.h"
#include "platform/runloop/NotificationCenter.h"
#include "platform/runloop/ObserverList.h"
#include "platform/testing/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

using platform::Notification;
using platform::NotificationCenter;

TEST(NotificationCenter, DeliversByNameAndObjectFilter)
{
    platform::TestEnvironment env;
    auto center = NotificationCenter::defaultCenter();
    auto sender = std::make_shared<platform::Object>();
    auto other = std::make_shared<platform::Object>();
    std::vector<std::string> seen;
    int a = 0, b = 0, c = 0;
    center->addObserver(&a, "CurrentLocationUpdatedNotification",
        [&](const Notification& n) { seen.push_back("a:" + n.userInfo.optionalString("key").value_or("?")); });
    center->addObserver(
        &b, "CurrentLocationUpdatedNotification", [&](const Notification&) { seen.push_back("b"); }, sender.get());
    center->addObserver(&c, "", [&](const Notification& n) { seen.push_back("c:" + n.name); });

    auto info = platform::Value::makeDictionary({ { "key", "USGA0028" } });
    center->postNotificationName("CurrentLocationUpdatedNotification", other, info);
    center->postNotificationName("CurrentLocationUpdatedNotification", sender, info);
    center->postNotificationName(platform::UIApplicationDidBecomeActiveNotification);
    EXPECT_EQ((std::vector<std::string> { "a:USGA0028", "c:CurrentLocationUpdatedNotification", "a:USGA0028", "b",
                  "c:CurrentLocationUpdatedNotification", "c:UIApplicationDidBecomeActiveNotification" }),
        seen);
}

TEST(NotificationCenter, ObserversMayRemoveThemselvesOrOthersDuringDelivery)
{
    platform::TestEnvironment env;
    auto center = NotificationCenter::defaultCenter();
    std::vector<std::string> seen;
    int first = 0, second = 0, third = 0;
    center->addObserver(&first, "n", [&](const Notification&) {
        seen.push_back("first");
        center->removeObserver(&first);
        center->removeObserver(&third);
    });
    center->addObserver(&second, "n", [&](const Notification&) {
        seen.push_back("second");
        // Added during delivery: waits for the next post.
        center->addObserver(&first, "n", [&](const Notification&) { seen.push_back("late"); });
    });
    center->addObserver(&third, "n", [&](const Notification&) { seen.push_back("third"); });
    center->postNotificationName("n");
    EXPECT_EQ((std::vector<std::string> { "first", "second" }), seen);
    seen.clear();
    center->removeObserver(&second);
    center->postNotificationName("n");
    EXPECT_EQ((std::vector<std::string> { "late" }), seen);
}

TEST(NotificationCenter, EachTestStartsWithAFreshCenter)
{
    {
        platform::TestEnvironment env;
        int observer = 0;
        NotificationCenter::defaultCenter()->addObserver(&observer, "n", [](const Notification&) {});
        EXPECT_EQ(1u, NotificationCenter::defaultCenter()->observationCount());
    }
    platform::TestEnvironment env;
    EXPECT_EQ(0u, NotificationCenter::defaultCenter()->observationCount());
}

TEST(Observable, AnnouncesEverySetWithOldAndNewValue)
{
    platform::Observable<bool> diagnosticMode(false);
    std::vector<std::pair<bool, bool>> changes;
    int watcher = 0;
    diagnosticMode.addObserver(&watcher, [&](bool was, bool is) { changes.emplace_back(was, is); });
    diagnosticMode.set(true);
    diagnosticMode.set(true);
    diagnosticMode.removeObserver(&watcher);
    diagnosticMode.set(false);
    EXPECT_EQ((std::vector<std::pair<bool, bool>> { { false, true }, { true, true } }), changes);
    EXPECT_FALSE(diagnosticMode.get());
}

} // namespace
