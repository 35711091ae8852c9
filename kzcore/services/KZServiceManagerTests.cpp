/*
 * Drives the service registry through registration, start and stop passes, application
 * notifications and diagnostic mode, and checks what reaches the services. Recording services note
 * each life-cycle hook and forward it to the base class; the tests then compare those notes, the
 * services' states and the captured log. A stop is queued on the main queue, so a test must call
 * env.runUntilIdle() before it looks for the effects. The threaded tests use the atomics declared
 * here to make hooks overlap, and read a service's plain fields after joining its thread.
 */
#include "kzcore/services/KZService.h"
#include "kzcore/services/KZServiceDefaults.h"
#include "kzcore/services/KZServiceManager.h"

#include "platform/base/Exception.h"
#include "platform/runloop/ApplicationNotifications.h"
#include "platform/runloop/DispatchQueue.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/ui/Application.h"

#include "platform/testing/ThreadProbe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace {

// Each life-cycle hook is noted before it is forwarded. The forwarding matters: the registry tells
// a service about starts and stops through these hooks alone, so the state() checked below depends
// on the base class receiving them.
class RecordingService : public KZService {
public:
    // Needs no lock, because the registry never runs two steps of one service at once and the
    // tests read it when no step is running.
    std::vector<std::string> calls;
    // A start without a notification passes the null value, which is also what this holds before
    // any start; look at calls to tell the two apart.
    platform::Value lastUserInfo;
    int diagnosticsChangedCount { 0 };

    void serviceDidRegister() override
    {
        calls.push_back("didRegister");
        KZService::serviceDidRegister();
    }
    void serviceWillStart(const platform::Value& userInfo) override
    {
        calls.push_back("willStart");
        lastUserInfo = userInfo;
        KZService::serviceWillStart(userInfo);
    }
    void serviceDidStart() override
    {
        calls.push_back("didStart");
        KZService::serviceDidStart();
    }
    void serviceWillStop() override
    {
        calls.push_back("willStop");
        KZService::serviceWillStop();
    }
    void serviceDidStop() override
    {
        calls.push_back("didStop");
        KZService::serviceDidStop();
    }
    void diagnosticsChanged() override { ++diagnosticsChangedCount; }
};

class FirstService : public RecordingService {
    PLATFORM_OBJECT(FirstService, RecordingService)
public:
    // The first call makes the service and registers it with the registry; later calls return the
    // same object.
    static std::shared_ptr<FirstService> sharedInstance() { return registeredSharedInstance<FirstService>(); }
    std::string name() const override { return "First"; }
};

class SecondService : public RecordingService {
    PLATFORM_OBJECT(SecondService, RecordingService)
public:
    static std::shared_ptr<SecondService> sharedInstance() { return registeredSharedInstance<SecondService>(); }
    std::string name() const override { return "Second"; }
};

// Creates another service while it registers, as services that depend on each other do.
class DependentService : public RecordingService {
    PLATFORM_OBJECT(DependentService, RecordingService)
public:
    static std::shared_ptr<DependentService> sharedInstance() { return registeredSharedInstance<DependentService>(); }
    std::string name() const override { return "Dependent"; }
    void serviceDidRegister() override
    {
        RecordingService::serviceDidRegister();
        // Runs inside this service's own Register step, so registerService is entered a second
        // time on the same thread. That works because the registry releases its lock around hooks.
        SecondService::sharedInstance();
    }
};

// Waits, up to a few seconds, until the condition holds; whether it did.
bool waitFor(const std::function<bool()>& condition)
{
    // The limit turns a hang into a failed expectation. The condition is tested before the clock,
    // so one that already holds succeeds at once.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// Looks at the registry from another thread inside each of its hooks: the registry must be free
// while it calls a service.
class ProbingService : public RecordingService {
    PLATFORM_OBJECT(ProbingService, RecordingService)
public:
    static std::shared_ptr<ProbingService> sharedInstance() { return registeredSharedInstance<ProbingService>(); }
    std::string name() const override { return "Probing"; }
    void serviceDidRegister() override
    {
        RecordingService::serviceDidRegister();
        probe();
    }
    void serviceWillStart(const platform::Value& userInfo) override
    {
        RecordingService::serviceWillStart(userInfo);
        probe();
    }
    void serviceWillStop() override
    {
        RecordingService::serviceWillStop();
        probe();
    }
    // One entry for each hook that probes: registration, will-start and will-stop. The did-start
    // and did-stop hooks do not probe, so a full life cycle leaves three entries.
    std::vector<bool> registryWasFree;

private:
    // Both calls take the registry's lock. Were it held around the hook, the other thread would
    // block on it and the probe would record false. The lambda holds its own shared pointer, so
    // the registry outlives a probe that finishes late.
    void probe()
    {
        auto manager = KZServiceManager::sharedInstance();
        registryWasFree.push_back(m_threads.finishesInTime([manager] {
            manager->services();
            manager->isRunning();
        }));
    }
    platform::ThreadProbe m_threads;
};

// Two services whose registration hooks ask for each other's instance once the other thread is
// inside the other hook as well.
std::atomic<int> crossingHooks { 0 };

class NorthService : public RecordingService {
    PLATFORM_OBJECT(NorthService, RecordingService)
public:
    static std::shared_ptr<NorthService> sharedInstance() { return registeredSharedInstance<NorthService>(); }
    std::string name() const override { return "North"; }
    // Defined after SouthService, because its body needs that class to be complete.
    void serviceDidRegister() override;
};

class SouthService : public RecordingService {
    PLATFORM_OBJECT(SouthService, RecordingService)
public:
    static std::shared_ptr<SouthService> sharedInstance() { return registeredSharedInstance<SouthService>(); }
    std::string name() const override { return "South"; }
    void serviceDidRegister() override
    {
        RecordingService::serviceDidRegister();
        // Each hook counts itself in and then waits for a count of 2, so neither asks for the
        // other service until both registrations are under way. If the other never comes, the wait
        // gives up after five seconds and the test fails on its expectations instead of hanging.
        ++crossingHooks;
        waitFor([] { return crossingHooks == 2; });
        NorthService::sharedInstance();
    }
};

void NorthService::serviceDidRegister()
{
    RecordingService::serviceDidRegister();
    ++crossingHooks;
    waitFor([] { return crossingHooks == 2; });
    SouthService::sharedInstance();
}

// Its registration hook holds on until the test lets it go.
std::atomic<bool> gateEntered { false };
// Signals the opposite way from gateEntered: the test sets this one and the hook waits for it.
// Both are atomic because the hook runs on a second thread.
std::atomic<bool> gateOpen { false };

class GatedService : public RecordingService {
    PLATFORM_OBJECT(GatedService, RecordingService)
public:
    static std::shared_ptr<GatedService> sharedInstance() { return registeredSharedInstance<GatedService>(); }
    std::string name() const override { return "Gated"; }
    void serviceDidRegister() override
    {
        RecordingService::serviceDidRegister();
        gateEntered = true;
        sawTheGateOpen = waitFor([] { return gateOpen.load(); });
    }
    // False if the hook gave up waiting, which tells a gate that was opened in time from one that
    // opened too late.
    std::atomic<bool> sawTheGateOpen { false };
};

// Leaves name() to the base class, which raises when it is called.
class NamelessService : public KZService {
    PLATFORM_OBJECT(NamelessService, KZService)
};

using Calls = std::vector<std::string>;

// Stands outside the fixture because the defaults must be written before the shared manager
// exists: its constructor reads the diagnostic flag once, and the fixture would already have made
// it.
TEST(KZServiceManagerPersistenceTest, TheDiagnosticFlagAndModesAreReadBackFromUserDefaults)
{
    platform::TestEnvironment env;
    KZServiceDefaults::setObjectForKey(true, KZServiceManager::kNRVMasterServiceDiagnosticModePersistentKey);
    KZServiceDefaults::setObjectForKey(1, "FirstServiceMode");
    auto manager = KZServiceManager::sharedInstance();
    EXPECT_TRUE(manager->diagnosticModeEnabled());
    auto first = FirstService::sharedInstance();
    EXPECT_EQ(first->currentMode(), 1u);

    first->setCurrentMode(2);
    EXPECT_EQ(KZServiceDefaults::objectForKey("FirstServiceMode"), platform::Value(2));
    manager->setDiagnosticModeEnabled(false);
    EXPECT_EQ(KZServiceDefaults::objectForKey(KZServiceManager::kNRVMasterServiceDiagnosticModePersistentKey),
        platform::Value(false));
    // Setting the stored mode again writes nothing.
    KZServiceDefaults::removeObjectForKey("FirstServiceMode");
    // The key was removed just before, so any write would bring it back. Diagnostic mode is off by
    // now, so the comparison is with the mode that was set, 2, and not with the 0 that
    // currentMode() reports while the mode is off.
    first->setCurrentMode(2);
    EXPECT_FALSE(KZServiceDefaults::objectForKey("FirstServiceMode"));
}

// The environment is declared before the manager so that it is in place when the shared manager is
// first made, and is torn down after this pointer is released.
class KZServiceManagerTest : public ::testing::Test {
protected:
    platform::TestEnvironment env;
    std::shared_ptr<KZServiceManager> manager = KZServiceManager::sharedInstance();
};

TEST_F(KZServiceManagerTest, ServicesRegisterOnFirstUseAndStartWithTheRegistry)
{
    auto first = FirstService::sharedInstance();
    EXPECT_EQ(FirstService::sharedInstance(), first);
    // Registration alone starts nothing while the registry is stopped.
    EXPECT_EQ(first->calls, Calls { "didRegister" });
    EXPECT_EQ(first->state(), KZServiceStateStopped);

    KZServiceManager::startServicesOfSharedManager();
    EXPECT_TRUE(manager->isRunning());
    EXPECT_EQ(first->calls, (Calls { "didRegister", "willStart", "didStart" }));
    EXPECT_EQ(first->lastUserInfo, platform::Value());

    // Registered while the registry runs: started at once.
    auto second = SecondService::sharedInstance();
    EXPECT_EQ(second->calls, (Calls { "didRegister", "willStart", "didStart" }));
    EXPECT_EQ(second->state(), KZServiceStateStarted);
    EXPECT_EQ(manager->services(), (std::vector<std::shared_ptr<KZService>> { first, second }));

    // The full order matters: "Registering" is logged before the service enters the list,
    // "Loading" just before its registration hook. Second's start line follows its own loading
    // line with no new "Starting Services...", since no pass was involved.
    EXPECT_EQ(env.log().lines(),
        (Calls { "Registering Service: First", "Loading Service: First", "Starting Services...",
            "Starting Service: First", "Registering Service: Second", "Loading Service: Second",
            "Starting Service: Second" }));
}

TEST_F(KZServiceManagerTest, RepeatedStartsAndStopsRunOnePassEach)
{
    auto first = FirstService::sharedInstance();
    manager->startServices();
    manager->startServices();
    // The pass logs its line before it checks whether the registry already runs, so two calls give
    // two lines but a single start of the service.
    EXPECT_EQ(env.log().count("Starting Services..."), 2u);
    EXPECT_EQ(env.log().count("Starting Service: First"), 1u);

    manager->stopServices();
    manager->stopServices();
    EXPECT_FALSE(manager->isRunning());
    // The second stop returned before it began a background task, so one is open and not two.
    EXPECT_EQ(platform::Application::sharedApplication()->backgroundTaskCount(), 1u);
    // The services stop at the next turn of the main queue, inside the background task.
    EXPECT_EQ(first->state(), KZServiceStateStarted);
    env.runUntilIdle();
    EXPECT_EQ(first->calls, (Calls { "didRegister", "willStart", "didStart", "willStop", "didStop" }));
    EXPECT_EQ(first->state(), KZServiceStateStopped);
    EXPECT_EQ(env.log().count("Stopping Services..."), 2u);
    EXPECT_EQ(env.log().count("Service First Stopped"), 1u);
    EXPECT_EQ(platform::Application::sharedApplication()->backgroundTaskCount(), 0u);
}

// The first start makes the generation 1 and the stop is queued with that number. The second start
// raises it to 2, so the queued stop finds 1 out of date, calls no service and still ends its
// background task.
TEST_F(KZServiceManagerTest, AStopOvertakenByAStartDoesNothing)
{
    auto first = FirstService::sharedInstance();
    manager->startServices();
    manager->stopServices();
    manager->startServices();
    env.runUntilIdle();
    EXPECT_TRUE(manager->isRunning());
    EXPECT_EQ(first->state(), KZServiceStateStarted);
    // The second start pass runs in full because the stop had already cleared the running flag;
    // the service therefore sees two starts with no stop between them.
    EXPECT_EQ(first->calls, (Calls { "didRegister", "willStart", "didStart", "willStart", "didStart" }));
    EXPECT_EQ(env.log().count("Service First Stopped"), 0u);
    EXPECT_EQ(platform::Application::sharedApplication()->backgroundTaskCount(), 0u);

    // A later stop pass still runs, over services registered in the meantime as well.
    manager->stopServices();
    // Registered while the registry is stopped, so it does not start. The queued pass copies the
    // list of services when it runs, not when it was asked for, so it reaches this one too.
    auto second = SecondService::sharedInstance();
    env.runUntilIdle();
    EXPECT_EQ(first->state(), KZServiceStateStopped);
    EXPECT_EQ(second->state(), KZServiceStateStopped);
}

TEST_F(KZServiceManagerTest, TheRegistryFollowsTheApplicationTogetherWithTheDelegate)
{
    auto first = FirstService::sharedInstance();
    manager->startServices();
    auto center = platform::NotificationCenter::defaultCenter();
    manager->stopServices();
    // Finds the registry already marked as stopped and queues nothing, hence the single stop line.
    center->postNotificationName(platform::UIApplicationDidEnterBackgroundNotification);
    env.runUntilIdle();
    EXPECT_EQ(env.log().count("Service First Stopped"), 1u);

    auto userInfo = platform::Value::makeDictionary({ { "reason", "foreground" } });
    // Sent ahead of the plain start so that its user info reaches the service. The call after it
    // finds the registry running and returns, leaving lastUserInfo as it was; in the other order
    // the service would have received the null value.
    center->postNotificationName(platform::UIApplicationWillEnterForegroundNotification, nullptr, userInfo);
    manager->startServices();
    EXPECT_EQ(first->lastUserInfo, userInfo);
    EXPECT_EQ(env.log().count("Starting Service: First"), 2u);
}

TEST_F(KZServiceManagerTest, TheBackgroundTaskEndsWhenTheSystemTimeRunsOut)
{
    FirstService::sharedInstance();
    manager->startServices();
    manager->stopServices();
    // Expires the task while the stop is still queued. The expiration handler ends the task, but
    // the stop depends on the generation and the running flag and not on the task, so it still
    // runs afterwards.
    platform::Application::sharedApplication()->expireBackgroundTasks();
    EXPECT_EQ(platform::Application::sharedApplication()->backgroundTaskCount(), 0u);
    env.runUntilIdle();
    EXPECT_EQ(env.log().count("Service First Stopped"), 1u);
}

TEST_F(KZServiceManagerTest, AServiceMayRegisterAnotherWhileItRegisters)
{
    manager->startServices();
    auto dependent = DependentService::sharedInstance();
    auto second = SecondService::sharedInstance();
    // Dependent comes first because it joins the list before its hook runs. The starts go the
    // other way: Second registers and starts inside Dependent's hook, and Dependent's own start
    // step follows once that hook returns.
    EXPECT_EQ(manager->services(), (std::vector<std::shared_ptr<KZService>> { dependent, second }));
    EXPECT_EQ(dependent->state(), KZServiceStateStarted);
    EXPECT_EQ(second->state(), KZServiceStateStarted);
}

TEST_F(KZServiceManagerTest, ServicesAreCalledWithTheRegistryFree)
{
    auto probing = ProbingService::sharedInstance();
    manager->startServices();
    manager->stopServices();
    env.runUntilIdle();
    EXPECT_EQ(probing->calls, (Calls { "didRegister", "willStart", "didStart", "willStop", "didStop" }));
    EXPECT_EQ(probing->registryWasFree, (std::vector<bool> { true, true, true }));
}

TEST_F(KZServiceManagerTest, RegistrationHooksOnTwoThreadsThatAskForEachOthersServiceBothFinish)
{
    crossingHooks = 0;
    // Started beforehand so that each registration also queues a start, which must run after the
    // service's own hook.
    manager->startServices();
    std::shared_ptr<SouthService> south;
    std::thread other([&] { south = SouthService::sharedInstance(); });
    auto north = NorthService::sharedInstance();
    other.join();
    EXPECT_EQ(crossingHooks, 2);
    // Each hook asked for a service whose registration had not finished. The same object must
    // still come back, and the count of 2 at the end shows that neither was registered twice.
    EXPECT_EQ(SouthService::sharedInstance(), south);
    for (std::shared_ptr<RecordingService> service :
        { std::shared_ptr<RecordingService>(north), std::shared_ptr<RecordingService>(south) }) {
        EXPECT_EQ(service->calls, (Calls { "didRegister", "willStart", "didStart" })) << service->name();
        EXPECT_EQ(service->state(), KZServiceStateStarted) << service->name();
    }
    EXPECT_EQ(manager->services().size(), 2u);
}

// The registry is stopped when the service registers, so that thread queues just the Register
// step. The pass then finds the entry busy and adds a Start step to it, which the registering
// thread picks up when the hook returns.
TEST_F(KZServiceManagerTest, AStartPassDuringARegistrationOnAnotherThreadStartsTheServiceOnceAfterItsHook)
{
    gateEntered = false;
    gateOpen = false;
    std::shared_ptr<GatedService> gated;
    std::thread other([&] { gated = GatedService::sharedInstance(); });
    ASSERT_TRUE(waitFor([] { return gateEntered.load(); }));
    // The pass does not wait for the hook: it leaves the start to the registering thread.
    manager->startServices();
    // Opened after the pass has returned. If the pass waited for the hook, the hook would run out
    // its five seconds first and sawTheGateOpen would be false.
    gateOpen = true;
    other.join();
    EXPECT_TRUE(gated->sawTheGateOpen);
    EXPECT_EQ(gated->calls, (Calls { "didRegister", "willStart", "didStart" }));
    EXPECT_EQ(gated->state(), KZServiceStateStarted);
}

TEST_F(KZServiceManagerTest, AServiceWithoutANameCannotRegister)
{
    try {
        // registerService asks for the name before it touches the list, so the exception leaves
        // the registry empty.
        manager->registerService(std::make_shared<NamelessService>());
        ADD_FAILURE();
    } catch (const platform::Exception& exception) {
        EXPECT_EQ(exception.name(), "Abstract Class Exception");
        EXPECT_EQ(exception.reason(), "Class NamelessService must implement the selector name");
    }
    EXPECT_TRUE(manager->services().empty());
}

TEST_F(KZServiceManagerTest, DiagnosticModeIsAnnouncedOnlyWhenItChanges)
{
    auto first = FirstService::sharedInstance();
    auto second = SecondService::sharedInstance();
    int posted = 0;
    // The callback captures a local counter by reference, so it has to be removed before the test
    // returns.
    platform::NotificationCenter::defaultCenter()->addObserver(this,
        KZServiceManager::kKZServiceManagerDiagnosticsModeChangedNotification,
        [&](const platform::Notification& notification) {
            EXPECT_EQ(notification.object, manager);
            ++posted;
        });

    // The flag is already off in a fresh environment, so this changes nothing and must not be
    // announced.
    manager->setDiagnosticModeEnabled(false);
    EXPECT_EQ(posted, 0);
    manager->setDiagnosticModeEnabled(true);
    EXPECT_TRUE(manager->diagnosticModeEnabled());
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(first->diagnosticsChangedCount, 1);
    EXPECT_EQ(second->diagnosticsChangedCount, 1);
    manager->setDiagnosticModeEnabled(true);
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(first->diagnosticsChangedCount, 1);
    platform::NotificationCenter::defaultCenter()->removeObserver(this);
}

TEST_F(KZServiceManagerTest, ModesCountOnlyInDiagnosticMode)
{
    auto first = FirstService::sharedInstance();
    EXPECT_EQ(first->currentModeKey(), "FirstServiceMode");
    // Accepted and remembered while diagnostic mode is off, but without effect: the service goes
    // on reporting mode 0 and is not told of a change. Turning the mode on below brings the 1 into
    // force.
    first->setCurrentMode(1);
    EXPECT_EQ(first->currentMode(), 0u);
    EXPECT_EQ(first->diagnosticsChangedCount, 0);

    manager->setDiagnosticModeEnabled(true);
    EXPECT_EQ(first->currentMode(), 1u);
    // Turning diagnostic mode on has itself called diagnosticsChanged, so the count is cleared
    // before the calls that are measured.
    first->diagnosticsChangedCount = 0;
    first->setCurrentMode(1);
    EXPECT_EQ(first->diagnosticsChangedCount, 0);
    // The bound itself is accepted.
    first->setCurrentMode(2);
    EXPECT_EQ(first->currentMode(), 2u);
    EXPECT_EQ(first->diagnosticsChangedCount, 1);
    try {
        // One above the bound of 2. The request throws and the mode stays at 2.
        first->setCurrentMode(3);
        ADD_FAILURE();
    } catch (const platform::AssertionFailure& failure) {
        EXPECT_EQ(failure.reason(), "Requested Mode (3) is greater than the minimum allowed (2)");
    }
    EXPECT_EQ(first->currentMode(), 2u);

    manager->setDiagnosticModeEnabled(false);
    EXPECT_EQ(first->currentMode(), 0u);
}

} // namespace
