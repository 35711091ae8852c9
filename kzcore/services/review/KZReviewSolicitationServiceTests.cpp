/*
 * Drives the review service through real starts, stops and button answers in a simulated
 * environment, and checks the visible alerts, the service's state and the stored defaults. Fixture
 * prepares version, network and display name; start() then creates the service, sets its texts and
 * starts it, and comeBack() plays a later return to the foreground. Anything a test wants the
 * service to find at construction, such as stored answers, must be written between building the
 * Fixture and calling start().
 */
#include "kzcore/services/KZServiceDefaults.h"
#include "kzcore/services/review/KZReviewSolicitationService.h"
#include "kzcore/services/store/KZServiceTestInfo.h"
#include "kzcore/services/throttle/KZThrottleService.h"
#include "kzcore/services/version/KZApplicationVersionService.h"
#include "platform/base/Exception.h"
#include "platform/net/Reachability.h"
#include "platform/runloop/ApplicationNotifications.h"
#include "platform/runloop/NotificationCenter.h"
#include "platform/testing/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

using platform::TestEnvironment;
using Service = KZReviewSolicitationService;

// Four of the formats differ in whether they contain the placeholder, so the tests also cover
// button titles into which no name is inserted.
class Texts : public KZReviewSolicitationServiceStringProvider {
public:
    std::string appReviewTitleFormat() override { return "Enjoying %@?"; }
    std::string appReviewMessageFormat() override { return "Would you rate %@?"; }
    std::string appReviewCancelButtonFormat() override { return "No, thanks"; }
    std::string appReviewRateButtonFormat() override { return "Rate %@"; }
    std::string appReviewRemindMeLaterButtonFormat() override { return "Remind me later"; }
};

// The shipped throttle document allows "rateApp" everywhere; the network is reachable.
struct Fixture {
    // Declared first and therefore destroyed last, after the service and the texts that were used
    // inside it.
    TestEnvironment env;
    // The service keeps a weak reference to its delegate, so the fixture has to own the texts for
    // as long as alerts may appear.
    std::shared_ptr<Texts> texts { std::make_shared<Texts>() };
    std::shared_ptr<Service> service;

    // Equal running and last-run versions mean an ordinary launch; passing different ones, such as
    // 4.2 after 4.1, makes the service see an upgrade.
    explicit Fixture(const char* running = "4.1", const char* lastRun = "4.1")
    {
        platform::Value::Dictionary info;
        info.set("CFBundleDisplayName", "Norvane");
        KZServiceTestInfo::installWithAddresses(
            env.sandbox(), running, { { "KZThrottleService", "http://127.0.0.1:9/throttles.js" } }, true, info);
        // Has to be stored before start() constructs the review service, whose constructor asks
        // whether the application was upgraded.
        KZServiceDefaults::setObjectForKey(
            lastRun, KZApplicationVersionService::kKZApplicationVersionServiceLastVersionRan);
        platform::Reachability::shared()->setReachableOverride(true);
    }
    std::shared_ptr<Service> start()
    {
        service = Service::sharedInstance();
        // Comes before startServices, because the very first start may already show the alert and
        // showAlertView asserts that a delegate exists.
        service->setDelegate(texts);
        KZServiceManager::sharedInstance()->startServices();
        // The decision takes two hops, a global queue and then the main queue; running until idle
        // completes both before a test looks at the alerts.
        env.runUntilIdle();
        return service;
    }
    // Background, then foreground: one more start of every service.
    void comeBack()
    {
        KZServiceManager::sharedInstance()->stopServices();
        env.runUntilIdle();
        // Moves the simulated clock on by 3600 seconds, one hour, so the second start has a later
        // time than the first.
        env.fastForwardBy(3600);
        KZServiceManager::sharedInstance()->startServices();
        env.runUntilIdle();
    }
    size_t alertCount() const { return platform::AlertView::visibleAlerts().size(); }
    std::shared_ptr<platform::AlertView> alert() const
    {
        auto alerts = platform::AlertView::visibleAlerts();
        // The last alert of the list, or null when none is visible, so a test should check
        // alertCount() before using it.
        return alerts.empty() ? nullptr : alerts.back();
    }
};

// With the default of 0 waiting days and 0 reminder days, one start is enough to ask and the next
// start asks again.
TEST(KZReviewSolicitationService, AsksAtTheFirstStartAndRemindsAtTheNext)
{
    Fixture f;
    auto service = f.start();
    EXPECT_EQ(1u, service->usageCount());
    // Exact equality works because the clock is simulated and does not move between the start and
    // this check.
    EXPECT_EQ(platform::Date(f.env.now()), service->firstUse());
    ASSERT_EQ(1u, f.alertCount());
    auto alert = f.alert();
    EXPECT_EQ(alert, service->alertView());
    EXPECT_EQ("Enjoying Norvane?", alert->title());
    EXPECT_EQ("Would you rate Norvane?", alert->message());
    EXPECT_EQ((std::vector<std::string> { "No, thanks", "Rate Norvane", "Remind me later" }), alert->buttonTitles());
    EXPECT_EQ(0, alert->cancelButtonIndex());

    alert->answerWithButtonIndex(Service::AnswerRemindMeLater);
    // The reminder date equals the moment of the answer, so an hour later comeBack() finds it
    // already passed.
    EXPECT_EQ(platform::Date(f.env.now()), service->remindDate()) << "a reminder of 0 days";
    EXPECT_TRUE(KZServiceDefaults::objectForKey(Service::kKZReviewSolicitationServiceRemindDatePropertyKey));

    f.comeBack();
    EXPECT_EQ(2u, service->usageCount());
    EXPECT_EQ(2, KZServiceDefaults::integerForKey(Service::kKZReviewSolicitationServiceUsageCountPropertyKey));
    ASSERT_EQ(1u, f.alertCount());
    // The second question is a new alert and not the answered one still on screen.
    EXPECT_NE(alert, f.alert());
}

// Runs three scenes for each final answer: a later start in the same run, a new launch of the same
// version, and a launch after an upgrade.
TEST(KZReviewSolicitationService, DeclineAndRateEndTheQuestionUntilAnUpgrade)
{
    for (int answer : { Service::AnswerDecline, Service::AnswerRate }) {
        {
            Fixture f;
            auto service = f.start();
            ASSERT_EQ(1u, f.alertCount()) << answer;
            f.alert()->answerWithButtonIndex(answer);
            EXPECT_EQ(answer == Service::AnswerDecline, service->declinedToRate()) << answer;
            EXPECT_EQ(answer == Service::AnswerRate, service->hasRated()) << answer;
            // One more start passes the throttle, date and network conditions, so the silence here
            // comes from the stored answer.
            f.comeBack();
            EXPECT_EQ(0u, f.alertCount()) << answer;
        }
        {
            // The next launch of the same version still remembers the answer.
            Fixture f;
            // The defaults of the previous environment are gone with it; store the answer again.
            KZServiceDefaults::setObjectForKey(true,
                answer == Service::AnswerDecline ? Service::kKZReviewSolicitationServiceDeclinedPropertyKey
                                                 : Service::kKZReviewSolicitationServiceRatedPropertyKey);
            f.start();
            EXPECT_EQ(0u, f.alertCount()) << answer;
        }
        {
            // Both answers and a count of 7 are stored, then the upgrade clears them at
            // construction; the start that follows counts from 0 to 1 and asks again.
            Fixture f("4.2", "4.1");
            KZServiceDefaults::setObjectForKey(true, Service::kKZReviewSolicitationServiceDeclinedPropertyKey);
            KZServiceDefaults::setObjectForKey(true, Service::kKZReviewSolicitationServiceRatedPropertyKey);
            KZServiceDefaults::setObjectForKey(
                int64_t { 7 }, Service::kKZReviewSolicitationServiceUsageCountPropertyKey);
            auto service = f.start();
            EXPECT_EQ(1u, service->usageCount()) << "an upgrade starts counting again";
            EXPECT_EQ(1u, f.alertCount()) << answer;
        }
    }
}

// Each block removes one condition and leaves the others fulfilled, so the missing alert can be
// put down to that condition.
TEST(KZReviewSolicitationService, StaysSilentWithoutNetworkOrThrottle)
{
    {
        Fixture f;
        // Follows the Fixture constructor, which sets the override to true and would otherwise
        // undo this.
        platform::Reachability::shared()->setReachableOverride(false);
        f.start();
        EXPECT_EQ(0u, f.alertCount());
        platform::Reachability::shared()->setReachableOverride(true);
        // The refusal without a network stored no answer and no reminder, so the next start with a
        // network asks.
        f.comeBack();
        EXPECT_EQ(1u, f.alertCount());
    }
    {
        Fixture f;
        // An empty list of throttles replaces the installed one, which leaves "rateApp" without
        // permission.
        KZThrottleService::sharedInstance()->updateServiceWithJSON(
            platform::Value::makeDictionary({ { "throttles", platform::Value::makeArray() } }));
        f.start();
        EXPECT_EQ(0u, f.alertCount());
    }
}

TEST(KZReviewSolicitationService, ResigningActiveDismissesWithoutAnAnswer)
{
    Fixture f;
    auto service = f.start();
    ASSERT_EQ(1u, f.alertCount());
    // The queues are not run after posting, so the checks below also require that the alert is
    // gone by the time the post returns.
    platform::NotificationCenter::defaultCenter()->postNotificationName(
        platform::UIApplicationWillResignActiveNotification);
    EXPECT_EQ(0u, f.alertCount());
    EXPECT_EQ(nullptr, service->alertView());
    EXPECT_FALSE(service->declinedToRate());
    // No reminder date and no decline: the question stays open for a later start.
    EXPECT_EQ(std::nullopt, service->remindDate());
}

// Creates the service without start(), so no use is counted and no delegate is set; construction
// alone must leave the five keys absent.
TEST(KZReviewSolicitationService, StoresNothingItDoesNotKnowAndNeedsItsDelegate)
{
    Fixture f;
    auto service = Service::sharedInstance();
    for (auto* key : { Service::kKZReviewSolicitationServiceUsageCountPropertyKey,
             Service::kKZReviewSolicitationServiceFirstUsePropertyKey,
             Service::kKZReviewSolicitationServiceRemindDatePropertyKey,
             Service::kKZReviewSolicitationServiceDeclinedPropertyKey,
             Service::kKZReviewSolicitationServiceRatedPropertyKey }) {
        EXPECT_EQ(std::nullopt, KZServiceDefaults::objectForKey(key)) << key;
    }
    EXPECT_THROW(service->showAlertView(), platform::AssertionFailure);
}

} // namespace
