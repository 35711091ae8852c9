/*
 * Exercises the application's life cycle, launch options, push registration, background tasks and
 * status bar frame, then the alert view and the action sheet. Small delegates write what they are
 * told into lists of strings or numbers, and the tests compare those lists with the expected
 * order. Each test first makes a TestEnvironment, because the application, the notification center
 * and the visible alerts are reached through shared accessors. Work that is answered on a later
 * turn of the main queue appears only after runUntilIdle.
 */
#include "platform/base/Exception.h"
#include "platform/runloop/ApplicationNotifications.h"
#include "platform/runloop/NotificationCenter.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Writes down every call it gets, in order.
class RecordingAppDelegate : public Responder, public ApplicationDelegate {
    // The life-cycle test asks for this class by its name as text, so renaming it means changing
    // that string too.
    PLATFORM_OBJECT(RecordingAppDelegate, Responder)
public:
    bool applicationDidFinishLaunchingWithOptions(Application&, const Value& options) override
    {
        calls.push_back("launch");
        launchOptions = options;
        return answerLaunch;
    }
    bool applicationOpenURLSourceApplicationAnnotation(
        Application&, const std::string& url, const std::string& source, const Value&) override
    {
        // The launch test searches for this exact text, so its wording and spacing are part of the
        // check.
        calls.push_back("open " + url + " from " + source);
        return true;
    }
    void applicationWillResignActive(Application&) override { calls.push_back("resign"); }
    void applicationDidEnterBackground(Application&) override { calls.push_back("background"); }
    void applicationWillEnterForeground(Application&) override { calls.push_back("foreground"); }
    void applicationDidBecomeActive(Application&) override { calls.push_back("active"); }
    void applicationWillTerminate(Application&) override { calls.push_back("terminate"); }
    void applicationDidReceiveMemoryWarning(Application&) override { calls.push_back("memory"); }
    void applicationDidRegisterForRemoteNotificationsWithDeviceToken(
        Application&, const std::vector<uint8_t>& token) override
    {
        // Only the length is kept: the three bytes ab, cd, 01 are written down as "token 3".
        calls.push_back("token " + std::to_string(token.size()));
    }
    void applicationDidFailToRegisterForRemoteNotificationsWithError(
        Application&, const Error& error) override
    {
        calls.push_back("token failed " + std::to_string(error.code));
    }
    void applicationDidReceiveRemoteNotification(Application&, const Value& userInfo) override
    {
        // A missing alert text still leaves an entry, "push " with nothing after it, so the call
        // itself is not lost.
        calls.push_back("push " + userInfo.optionalString("alert").value_or(""));
    }

    std::vector<std::string> calls;
    Value launchOptions;
    // What the delegate answers to the launch; false declines it, and the application then does
    // not hand over the launch address.
    bool answerLaunch { true };
};

// Appends the name of each life-cycle notification to the caller's list. The address of the list
// doubles as the observer's identity, and the callback keeps a reference to it, so the caller must
// remove the observer with that same address before the list goes away.
void recordNotifications(std::vector<std::string>& names)
{
    for (auto* name : { UIApplicationDidFinishLaunchingNotification, UIApplicationWillResignActiveNotification,
             UIApplicationDidEnterBackgroundNotification, UIApplicationWillEnterForegroundNotification,
             UIApplicationDidBecomeActiveNotification, UIApplicationWillTerminateNotification,
             UIApplicationDidReceiveMemoryWarningNotification }) {
        NotificationCenter::defaultCenter()->addObserver(
            &names, name, [&names](const Notification& notification) { names.push_back(notification.name); });
    }
}

} // namespace

TEST(Application, StartsTheDelegateNamedByTextAndDrivesTheLifeCycleWithNotifications)
{
    TestEnvironment env;
    std::vector<std::string> posted;
    recordNotifications(posted);
    auto application = Application::sharedApplication();
    // Launching also activates, which is why "active" follows "launch" in the expected calls
    // without becomeActive being called here.
    application->startWithDelegateClassName("RecordingAppDelegate");
    auto delegate = std::dynamic_pointer_cast<RecordingAppDelegate>(application->delegate());
    ASSERT_TRUE(delegate);
    EXPECT_EQ(application->applicationState(), Application::State::Active);

    // Going to the background resigns first; coming back passes through the inactive state.
    application->enterBackground();
    // The application is already in the background, so this second call must add neither a
    // delegate call nor a notification.
    application->enterBackground();
    // Called from the background, this first takes the foreground step, which yields "foreground"
    // and then "active".
    application->becomeActive();
    application->receiveMemoryWarning();
    application->terminate();
    EXPECT_EQ(delegate->calls,
        (std::vector<std::string> {
            "launch", "active", "resign", "background", "foreground", "active", "memory", "terminate" }));
    // The eight notifications pair off with the eight delegate calls above, in the same order.
    EXPECT_EQ(posted,
        (std::vector<std::string> { UIApplicationDidFinishLaunchingNotification,
            UIApplicationDidBecomeActiveNotification, UIApplicationWillResignActiveNotification,
            UIApplicationDidEnterBackgroundNotification, UIApplicationWillEnterForegroundNotification,
            UIApplicationDidBecomeActiveNotification, UIApplicationDidReceiveMemoryWarningNotification,
            UIApplicationWillTerminateNotification }));
    // The list is a local of this test, so its observer has to go before the test returns.
    NotificationCenter::defaultCenter()->removeObserver(&posted);
}

TEST(Application, RefusesAnUnknownDelegateClass)
{
    TestEnvironment env;
    try {
        Application::sharedApplication()->startWithDelegateClassName("NoSuchDelegate");
        // Reached only when no exception was raised, which fails the test.
        FAIL();
    } catch (const Exception& exception) {
        EXPECT_EQ(exception.name(), NSInternalInconsistencyException);
        EXPECT_NE(exception.reason().find("NoSuchDelegate"), std::string::npos);
    }
    // The failed start must leave the application unlaunched.
    EXPECT_FALSE(Application::sharedApplication()->isLaunched());
}

TEST(Application, LaunchWithAnAddressHandsItOverUnlessTheDelegateDeclinedTheLaunch)
{
    // The environment is made inside the loop because a launch does nothing on an application that
    // has already launched; the second turn needs a fresh one.
    for (bool answer : { true, false }) {
        TestEnvironment env;
        auto delegate = std::make_shared<RecordingAppDelegate>();
        delegate->answerLaunch = answer;
        auto application = Application::sharedApplication();
        // Setting the delegate directly and calling launchWithOptions skips the lookup by class
        // name, so the test can prepare the delegate's answer first.
        application->setDelegate(delegate);
        application->launchWithOptions(
            Value::makeDictionary({ { UIApplicationLaunchOptionsURLKey, "nrv://inseason/pollen" },
                { UIApplicationLaunchOptionsSourceApplicationKey, "com.example.mail" } }));
        // The options reach the delegate in both turns; only the later call that opens the address
        // depends on its answer.
        EXPECT_EQ(delegate->launchOptions.optionalString(UIApplicationLaunchOptionsURLKey), "nrv://inseason/pollen");
        bool opened = std::find(delegate->calls.begin(), delegate->calls.end(),
                          "open nrv://inseason/pollen from com.example.mail")
            != delegate->calls.end();
        EXPECT_EQ(opened, answer);
    }
}

TEST(Application, RemoteRegistrationAnswersAtALaterTurnWithTheSetTokenOrAFailure)
{
    TestEnvironment env;
    auto delegate = std::make_shared<RecordingAppDelegate>();
    auto application = Application::sharedApplication();
    application->setDelegate(delegate);
    application->launchWithOptions();
    // Drops the calls made by the launch, so that the whole list can be compared below.
    delegate->calls.clear();

    application->registerForRemoteNotificationTypes(RemoteNotificationTypeAlert | RemoteNotificationTypeSound);
    // The delegate must not be called from inside the registration; the answer waits for the main
    // queue to run.
    EXPECT_TRUE(delegate->calls.empty());
    env.runUntilIdle();
    // No token has been set yet, so the registration ends in a failure.
    EXPECT_EQ(delegate->calls, std::vector<std::string> { "token failed 3010" });

    application->setDeviceToken(std::vector<uint8_t> { 0xab, 0xcd, 0x01 });
    application->registerForRemoteNotificationTypes(RemoteNotificationTypeAlert);
    env.runUntilIdle();
    // Only the last entry is looked at, because the earlier failure is still in the list.
    EXPECT_EQ(delegate->calls.back(), "token 3");
    // The later registration replaces the earlier one instead of adding to it: Alert and Sound
    // gave 4 | 2 = 6, and now only 4 remains.
    EXPECT_EQ(application->registeredRemoteNotificationTypes(), RemoteNotificationTypeAlert);

    application->receiveRemoteNotification(Value::makeDictionary({ { "alert", "Pollen is high" } }));
    EXPECT_EQ(delegate->calls.back(), "push Pollen is high");
}

TEST(Application, RecordsWhatItOpensOutsideBadgeNotificationsAndBackgroundTasks)
{
    TestEnvironment env;
    auto application = Application::sharedApplication();
    EXPECT_TRUE(application->openURL("https://example.com/forecast"));
    EXPECT_FALSE(application->openURL("no address"));
    // The refused text has no scheme and must not be recorded, so one address is left.
    EXPECT_EQ(application->openedURLs(), std::vector<std::string> { "https://example.com/forecast" });

    application->setApplicationIconBadgeNumber(3);
    application->cancelAllLocalNotifications();
    EXPECT_EQ(application->applicationIconBadgeNumber(), 3);
    EXPECT_EQ(application->localNotificationCancelCount(), 1);

    int expired = 0;
    // Declared before the call because the handler captures it by reference: the identifier is
    // assigned when the call returns, and the handler reads it later, at expiry.
    BackgroundTaskIdentifier task = kBackgroundTaskInvalid;
    task = application->beginBackgroundTaskWithExpirationHandler([&] {
        ++expired;
        // The handler ends its own task while the expiry is still under way, so
        // expireBackgroundTasks has to cope with the set of tasks changing beneath it.
        application->endBackgroundTask(task);
    });
    EXPECT_NE(task, kBackgroundTaskInvalid);
    application->expireBackgroundTasks();
    // The task is gone after the first expiry, so the count must stay at 1.
    application->expireBackgroundTasks();
    EXPECT_EQ(expired, 1);
    EXPECT_EQ(application->backgroundTaskCount(), 0u);

    // The bar is shown and 20 high, so the frame starts at y = 20 and a screen 568 high leaves 568
    // - 20 = 548.
    EXPECT_EQ(application->applicationFrame(), (Rect { 0, 20, 320, 548 }));
    auto window = Window::createWithScreenBounds();
    // Becoming key is what makes the window known to the application; the test never hands it over
    // itself.
    window->makeKeyAndVisible();
    EXPECT_EQ(application->keyWindow(), window);
}

namespace {

// Writes clicks and dismissals into a list owned by the test. The list must outlive the delegate,
// and in return the answers can still be read after the delegate is destroyed.
class AlertAnswers : public AlertViewDelegate {
public:
    void alertViewClickedButtonAtIndex(AlertView& alert, int index) override
    {
        answers.push_back("clicked " + std::to_string(index) + " tag " + std::to_string(alert.tag()));
    }
    void alertViewDidDismissWithButtonIndex(AlertView&, int index) override
    {
        answers.push_back("dismissed " + std::to_string(index));
    }
    std::vector<std::string>& answers;
    explicit AlertAnswers(std::vector<std::string>& sink)
        : answers(sink)
    {
    }
};

} // namespace

TEST(AlertView, KeepsItsDelegateAliveUntilAnsweredThenReportsClickAndDismissal)
{
    TestEnvironment env;
    std::vector<std::string> answers;
    std::weak_ptr<AlertAnswers> weakDelegate;
    {
        auto delegate = std::make_shared<AlertAnswers>(answers);
        // A weak pointer watches the delegate's life without prolonging it.
        weakDelegate = delegate;
        auto alert = AlertView::create("search.alert.title", "search.alert.message", delegate, "Cancel", { "Retry" });
        alert->setTag(42);
        alert->show();
    }
    // Only the platform holds the alert and its delegate now.
    ASSERT_FALSE(weakDelegate.expired());
    auto alerts = AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->buttonTitles(), (std::vector<std::string> { "Cancel", "Retry" }));
    // The cancel button comes first, at index 0, so the other buttons start at 1.
    EXPECT_EQ(alerts[0]->cancelButtonIndex(), 0);
    EXPECT_EQ(alerts[0]->firstOtherButtonIndex(), 1);
    // Two buttons allow the indexes 0 and 1; 2 must raise, and the alert must stay answerable
    // afterwards.
    EXPECT_THROW(alerts[0]->answerWithButtonIndex(2), Exception);

    alerts[0]->answerWithButtonIndex(1);
    // The click is told before the dismissal, and both carry the index of "Retry".
    EXPECT_EQ(answers, (std::vector<std::string> { "clicked 1 tag 42", "dismissed 1" }));
    EXPECT_TRUE(AlertView::visibleAlerts().empty());
    // This local list still holds the alert, and through it the delegate, so it must be emptied
    // before the delegate can be seen to expire.
    alerts.clear();
    EXPECT_TRUE(weakDelegate.expired());
}

TEST(AlertView, ProgrammaticDismissalTellsOnlyTheDismissal)
{
    TestEnvironment env;
    std::vector<std::string> answers;
    auto delegate = std::make_shared<AlertAnswers>(answers);
    auto alert = AlertView::create("title", "", delegate, std::nullopt, { "OK" });
    // Without a cancel title the index is -1, and "OK" moves up to index 0.
    EXPECT_EQ(alert->cancelButtonIndex(), -1);
    EXPECT_EQ(alert->firstOtherButtonIndex(), 0);
    alert->show();
    alert->dismissWithClickedButtonIndexAnimated(0, true);
    // No "clicked" entry may appear, since no button was answered.
    EXPECT_EQ(answers, std::vector<std::string> { "dismissed 0" });
}

namespace {

class SheetAnswers : public ActionSheetDelegate {
public:
    std::vector<int> clicked;
    void actionSheetClickedButtonAtIndex(ActionSheet&, int index) override { clicked.push_back(index); }
};

} // namespace

TEST(ActionSheet, OrdersDestructiveOtherAndCancelButtonsAndHoldsItsDelegateUntilAnswered)
{
    TestEnvironment env;
    std::weak_ptr<SheetAnswers> weakDelegate;
    {
        auto delegate = std::make_shared<SheetAnswers>();
        weakDelegate = delegate;
        auto sheet = ActionSheet::create("Photo", delegate, "Cancel", "Delete", { "Share" });
        // The destructive button leads and the cancel button closes the row, giving indexes 0, 1
        // and 2, unlike the alert, which puts cancel first.
        EXPECT_EQ(sheet->buttonTitles(), (std::vector<std::string> { "Delete", "Share", "Cancel" }));
        EXPECT_EQ(sheet->destructiveButtonIndex(), 0);
        EXPECT_EQ(sheet->cancelButtonIndex(), 2);
        sheet->showInView(std::make_shared<View>());
    }
    auto sheets = ActionSheet::visibleActionSheets();
    ASSERT_EQ(sheets.size(), 1u);
    // Taking a strong reference here proves that the shown sheet kept the delegate alive, and
    // keeps the clicked list readable after the sheet is answered.
    auto delegate = weakDelegate.lock();
    ASSERT_TRUE(delegate);
    // Index 1 is "Share", and answering also takes the sheet off the visible list.
    sheets[0]->answerWithButtonIndex(1);
    EXPECT_EQ(delegate->clicked, std::vector<int> { 1 });
    EXPECT_TRUE(ActionSheet::visibleActionSheets().empty());
}
