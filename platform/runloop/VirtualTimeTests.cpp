/*
 * Drives the run loop, dispatch queues, timers, semaphores and operation queues on a clock that
 * moves only as a test asks, so that delays of seconds can be checked to the exact second. Each
 * test makes a TestEnvironment before it posts any work, then lets the work run: runUntilIdle runs
 * what is due without moving the clock, fastForwardBy also moves through later due times, and
 * advanceClock moves the clock while nothing runs. What ran, and when, is gathered by callbacks
 * into locals and compared at the end. Several tests also read the environment's log or the
 * Progress counts, which show where a task was posted and which activity it belongs to.
 */
#include "platform/base/Progress.h"
#include "platform/base/SingletonRegistry.h"
#include "platform/runloop/DispatchQueue.h"
#include "platform/runloop/DispatchTimerSource.h"
#include "platform/runloop/Operation.h"
#include "platform/runloop/OperationQueue.h"
#include "platform/runloop/Semaphore.h"
#include "platform/runloop/Timer.h"
#include "platform/testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

using platform::DispatchQueue;
using platform::TestEnvironment;

// Seconds since the environment started, for readable expectations.
struct Recorder {
    // Tests declare the environment before the recorder, so this reference stays good for the
    // recorder's whole life.
    TestEnvironment& env;
    std::vector<std::pair<std::string, double>> events;
    void record(std::string what) { events.emplace_back(std::move(what), env.now() - TestEnvironment::kStartDate); }
};

TEST(VirtualTime, TasksRunAtTheirDueTimesAndEqualTimesInPostingOrder)
{
    TestEnvironment env;
    Recorder r { env, {} };
    DispatchQueue::main()->after(2, [&] { r.record("main+2"); });
    DispatchQueue::global()->after(1, [&] { r.record("global+1"); });
    DispatchQueue::main()->async([&] { r.record("a"); });
    DispatchQueue::global(DispatchQueue::Priority::Low)->async([&] { r.record("b"); });
    DispatchQueue::main()->async([&] { r.record("c"); });
    platform::dispatchAfter(2, DispatchQueue::main(), [&] { r.record("after+2"); });

    // Only the three async tasks are due at 0. The three delayed ones stay pending, as the clock
    // has not moved.
    env.runUntilIdle();
    EXPECT_EQ(3u, r.events.size());
    EXPECT_EQ(3u, env.pendingTaskCount());
    env.fastForwardBy(5);
    // "main+2" and "after+2" share the due time 2 and come in posting order, although one was
    // posted by the queue's method and the other by the free function.
    std::vector<std::pair<std::string, double>> expected { { "a", 0 }, { "b", 0 }, { "c", 0 }, { "global+1", 1 },
        { "main+2", 2 }, { "after+2", 2 } };
    EXPECT_EQ(expected, r.events);
    // The clock ends at the full 5 seconds asked for, not at 2, where the last task ran.
    EXPECT_DOUBLE_EQ(TestEnvironment::kStartDate + 5, env.now());
    EXPECT_EQ(0u, env.pendingTaskCount());
}

TEST(VirtualTime, MainThreadIsKnownInsideEachQueue)
{
    TestEnvironment env;
    std::vector<bool> seen;
    DispatchQueue::main()->async([&] { seen.push_back(platform::isMainThread()); });
    DispatchQueue::global()->async([&] {
        seen.push_back(platform::isMainThread());
        // The macro throws, so the check can be made inside the task itself without ending the
        // test program.
        EXPECT_THROW(PLATFORM_ASSERT_MAIN_THREAD(), platform::AssertionFailure);
    });
    auto serial = DispatchQueue::createSerial("serial");
    serial->async([&] { seen.push_back(serial->isCurrent()); });
    env.runUntilIdle();
    // The values stand in posting order: the main queue's task, the global queue's, then the
    // serial queue's, which asks whether its own queue is current.
    EXPECT_EQ((std::vector<bool> { true, false, true }), seen);
    EXPECT_TRUE(platform::isMainThread());
}

TEST(VirtualTime, ExceptionsInsideTasksReachTheTest)
{
    TestEnvironment env;
    DispatchQueue::main()->async([] { platform::Exception::raise("Invalid Input Exception", "bad %@", "input"); });
    // The exception passes out through the call that runs the tasks, so a failing task cannot go
    // unnoticed by the test that posted it.
    EXPECT_THROW(env.runUntilIdle(), platform::Exception);
}

// What a main-queue task throws goes on as before, but the log first names it and where the task
// was posted; a global queue's task is not the main loop's to report.
TEST(VirtualTime, AnExceptionOfAMainQueueTaskIsLoggedWithTheTasksOrigin)
{
    TestEnvironment env;
    // The line number is taken one line above the post, so the two lines must stay next to each
    // other; a line put between them makes the expected origin wrong.
    const int line = __LINE__ + 1;
    DispatchQueue::main()->after(1, [] { platform::Exception::raise(platform::NSRangeException, "index 3 beyond bounds"); });
    EXPECT_THROW(env.fastForwardBy(2), platform::Exception);
    auto expected = platform::format("*** Terminating app due to uncaught exception 'NSRangeException', reason: 'index 3 "
                                     "beyond bounds' in a main-queue task posted at %@:%@",
        __FILE__, line);
    EXPECT_TRUE(env.log().contains(expected)) << expected;

    const int secondLine = __LINE__ + 1;
    platform::dispatchAsync(DispatchQueue::main(), [] { throw std::out_of_range("vector index"); });
    // A standard exception keeps its own type on the way out. The log gives its type name and its
    // what() text in place of a platform exception's name and reason.
    EXPECT_THROW(env.runUntilIdle(), std::out_of_range);
    EXPECT_TRUE(env.log().contains("uncaught exception 'std::out_of_range', reason: 'vector index'"));
    EXPECT_TRUE(env.log().contains(platform::format("%@:%@", __FILE__, secondLine)));

    // The two failures above left "uncaught exception" in the log. Without clearing it the last
    // check would fail whatever the global queue's task did.
    env.log().clear();
    DispatchQueue::global()->async([] { throw std::runtime_error("worker"); });
    EXPECT_THROW(env.runUntilIdle(), std::runtime_error);
    EXPECT_FALSE(env.log().contains("uncaught exception"));
}

// A task the platform posts for a timer, a timer source or an operation names the place that
// made it, not the platform's own line that posted it.
TEST(VirtualTime, AnExceptionOfAPlatformsTaskNamesWhereItsMakerWasMade)
{
    TestEnvironment env;
    auto fail = [] { platform::Exception::raise(platform::NSRangeException, "beyond bounds"); };
    // The timer and the source are held out here so that they outlive the lambda that makes them
    // and are still there when the clock reaches their fire at 1 second.
    std::shared_ptr<platform::Timer> timer;
    std::shared_ptr<platform::DispatchTimerSource> source;
    std::vector<std::pair<std::string, std::function<int()>>> makers {
        { "timer",
            [&] {
                const int line = __LINE__ + 1;
                timer = platform::Timer::scheduledTimer(1, false, [&](platform::Timer&) { fail(); });
                return line;
            } },
        { "timer source",
            [&] {
                const int line = __LINE__ + 1;
                // The origin expected for a source is this create call, not the later lines that
                // set its time and handler or resume it.
                source = platform::DispatchTimerSource::create(DispatchQueue::main());
                source->setTimer(1, 0);
                source->setEventHandler(fail);
                source->resume();
                return line;
            } },
        { "operation",
            [&] {
                const int line = __LINE__ + 1;
                platform::OperationQueue::mainQueue()->addOperationWithBlock(fail);
                return line;
            } },
        { "operation made elsewhere",
            [&] {
                const int line = __LINE__ + 1;
                // Making the operation and adding it are on separate lines here, which shows that
                // the origin is where the operation was made and not where it was added.
                auto operation = platform::BlockOperation::create(fail);
                platform::OperationQueue::mainQueue()->addOperation(operation);
                return line;
            } },
    };
    for (auto& [name, make] : makers) {
        // An operation that threw never finished; the next one gets a main operation queue of its own.
        platform::SingletonRegistry::shared().resetAllForTesting();
        env.log().clear();
        int line = make();
        // Two seconds are enough for all the makers: the timer and the source fire at 1, and the
        // operations are due at once.
        EXPECT_THROW(env.fastForwardBy(2), platform::Exception) << name;
        auto expected = platform::format("in a main-queue task posted at %@:%@", __FILE__, line);
        EXPECT_TRUE(env.log().contains(expected)) << name << ": " << expected;
    }
}

TEST(Timer, OneShotAndRepeatingFireExactlyOnTime)
{
    TestEnvironment env;
    Recorder r { env, {} };
    auto once = platform::Timer::scheduledTimer(3, false, [&](platform::Timer&) { r.record("once"); });
    int count = 0;
    // The repeating timer ends itself from within its own callback at the third tick. The ticks
    // fall at 2, 4 and 6, with the one-shot between them at 3; the run to 10 leaves room for ticks
    // at 8 and 10, which must not come.
    auto repeating = platform::Timer::scheduledTimer(2, true, [&](platform::Timer& t) {
        r.record("tick");
        if (++count == 3)
            t.invalidate();
    });
    env.fastForwardBy(10);
    std::vector<std::pair<std::string, double>> expected { { "tick", 2 }, { "once", 3 }, { "tick", 4 }, { "tick", 6 } };
    EXPECT_EQ(expected, r.events);
    EXPECT_FALSE(once->isValid());
    EXPECT_FALSE(repeating->isValid());
    // An invalidated timer leaves no task behind in the scheduler.
    EXPECT_EQ(0u, env.pendingTaskCount());
}

TEST(Timer, RepeatingTimerAfterALongPauseFiresOnceAndKeepsItsCadence)
{
    TestEnvironment env;
    Recorder r { env, {} };
    // The first fire at 10 makes 20 the next due time. The clock then jumps to 45 with nothing
    // run, so the late fire comes at 45, once. Its successor by cadence, 20 + 10 = 30, has passed
    // too, so the next due time is 45 + 10 = 55.
    auto timer = platform::Timer::scheduledTimer(10, true, [&](platform::Timer&) { r.record("tick"); });
    env.fastForwardBy(10);
    // The main thread was busy (or the device asleep) for 35 s: nothing ran meanwhile.
    env.advanceClock(35);
    env.runUntilIdle();
    env.fastForwardBy(10);
    std::vector<std::pair<std::string, double>> expected { { "tick", 10 }, { "tick", 45 }, { "tick", 55 } };
    EXPECT_EQ(expected, r.events);
    timer->invalidate();
}

TEST(Timer, KeepsItsTargetUntilInvalidated)
{
    TestEnvironment env;
    auto target = std::make_shared<int>(7);
    std::weak_ptr<int> watch = target;
    // The callback holds a copy of the pointer, so after the reset below the callback is all that
    // keeps the target alive.
    auto timer = platform::Timer::scheduledTimer(1, true, [target](platform::Timer&) {});
    target.reset();
    env.fastForwardBy(3);
    EXPECT_FALSE(watch.expired());
    timer->invalidate();
    // The test still holds the timer here, so the target can only have gone because invalidating
    // dropped the callback, not because the timer was destroyed.
    EXPECT_TRUE(watch.expired());
}

TEST(DispatchTimerSource, FiresOnItsQueueAndMergesFiresMissedWhileSuspended)
{
    TestEnvironment env;
    Recorder r { env, {} };
    auto source = platform::DispatchTimerSource::create(DispatchQueue::global());
    source->setTimer(5, 5, 1);
    source->setEventHandler([&] { r.record("fire"); });
    // The start time of 5 passes while the source is suspended, so the resume at 20 finds a fire
    // overdue.
    env.fastForwardBy(20);
    EXPECT_TRUE(r.events.empty()) << "a source starts suspended";

    // Resumed after its start time: it fires at once, then every 5 s.
    source->resume();
    env.fastForwardBy(10);
    source->suspend();
    env.fastForwardBy(23);
    // Three fires fell in the pause: one comes on resume, the next one interval later.
    source->resume();
    // Runs the overdue fire at 53, before the clock moves on; the fast forward that follows then
    // starts from there.
    env.runUntilIdle();
    env.fastForwardBy(7);
    source->cancel();
    env.fastForwardBy(20);
    // After the fires at 20, 25 and 30 the source is suspended until 53. What came due meanwhile
    // merges into one fire at 53, and the next is counted from that one, 53 + 5 = 58, rather than
    // from the old rhythm, which would give 55. The cancel at 60 ends it.
    std::vector<std::pair<std::string, double>> expected { { "fire", 20 }, { "fire", 25 }, { "fire", 30 },
        { "fire", 53 }, { "fire", 58 } };
    EXPECT_EQ(expected, r.events);
    EXPECT_EQ(0u, env.pendingTaskCount());
}

TEST(Semaphore, WaitRunsQueuedWorkAndTimesOutInVirtualTime)
{
    TestEnvironment env;
    platform::Semaphore semaphore(0);
    DispatchQueue::global()->after(2, [&] { semaphore.signal(); });
    // The wait itself runs the queued work and moves the clock: the signal comes at 2, so it
    // returns there and does not use up its 5 seconds. The second wait has no signal to come and
    // runs its full 3 seconds, from 2 to 5.
    EXPECT_TRUE(semaphore.wait(5));
    EXPECT_DOUBLE_EQ(TestEnvironment::kStartDate + 2, env.now());
    EXPECT_FALSE(semaphore.wait(3));
    EXPECT_DOUBLE_EQ(TestEnvironment::kStartDate + 5, env.now());
    EXPECT_THROW(semaphore.wait(), platform::Exception) << "waiting forever with nothing left to run";

    int value = 0;
    // The block has run when sync returns, so the value can be checked without running the
    // environment.
    DispatchQueue::createSerial("io")->sync([&] { value = 1; });
    EXPECT_EQ(1, value);
}

TEST(OperationQueue, RunsByPriorityWithinItsWidthAndWaitsForAll)
{
    TestEnvironment env;
    auto queue = platform::OperationQueue::create("requests");
    queue->setMaxConcurrentOperationCount(1);
    std::vector<std::string> order;
    auto add = [&](std::string name, platform::Operation::QueuePriority priority) {
        auto operation = platform::BlockOperation::create([&order, name] { order.push_back(name); });
        operation->setQueuePriority(priority);
        operation->setName(name);
        queue->addOperation(operation);
        return operation;
    };
    // Runs ahead of the two High operations although its priority is lower: it was added while the
    // queue's single place was free. The others wait, and priority decides among them.
    add("first", platform::Operation::QueuePriority::Normal);
    add("low", platform::Operation::QueuePriority::VeryLow);
    auto cancelled = add("cancelled", platform::Operation::QueuePriority::High);
    add("high", platform::Operation::QueuePriority::High);
    cancelled->cancel();
    // A cancelled operation still counts until the queue has finished it; its block does not run.
    EXPECT_EQ(4u, queue->operationCount());
    bool completed = false;
    cancelled->setCompletionBlock([&] { completed = true; });

    queue->waitUntilAllOperationsAreFinished();
    EXPECT_EQ((std::vector<std::string> { "first", "high", "low" }), order);
    EXPECT_TRUE(cancelled->isFinished());
    // The completion block is checked only after another idle run, as the wait above covers the
    // operations and not what follows their end.
    env.runUntilIdle();
    EXPECT_TRUE(completed);
}

// Work runs in the activity it was handed on in, whoever lets it run, and is that activity's work on
// its way until it ran: an operation that waited for its queue's room starts in the activity that
// added it, not in that of the operation whose end let it start; a task posted in no activity runs
// in none, whatever the thread that runs it works for. A worker's task that ran moves its activity.
TEST(OperationQueue, AnOperationThatWaitedRunsInTheActivityThatAddedIt)
{
    namespace Progress = platform::Progress;
    TestEnvironment env;
    auto queue = platform::OperationQueue::create("one at a time");
    queue->setMaxConcurrentOperationCount(1);
    Progress::Activity first;
    Progress::Activity second;
    std::vector<Progress::ActivityId> ranIn;
    for (auto* activity : { &first, &second }) {
        // The scope ends with each turn of the loop, so neither activity is current when the
        // operations run. The identifiers they see must have been kept from the time they were
        // added.
        Progress::Scope scope(activity->identifier());
        queue->addOperationWithBlock([&ranIn] { ranIn.push_back(Progress::current()); });
    }
    EXPECT_EQ(Progress::heard(second.identifier()).onItsWay, 1u) << "the operation in line is not on its way";
    queue->waitUntilAllOperationsAreFinished();
    env.runUntilIdle();
    EXPECT_EQ(ranIn, (std::vector { first.identifier(), second.identifier() }));
    for (auto* activity : { &first, &second }) {
        auto heard = Progress::heard(activity->identifier());
        EXPECT_EQ(heard.onItsWay, 0u);
        EXPECT_GT(heard.lastMovedAt, Progress::kNever);
    }

    // Starts as the first activity's identifier, so that finding kNone later proves the task ran
    // and wrote it.
    Progress::ActivityId seen = first.identifier();
    DispatchQueue::global()->async([&seen] { seen = Progress::current(); });
    {
        // The scope covers only the running of the task, which was posted before it. A task that
        // took the activity of the thread running it would see the first activity here.
        Progress::Scope step(first.identifier());
        env.runUntilIdle();
    }
    EXPECT_EQ(seen, Progress::kNone) << "a task posted in no activity ran in the test's step";
}

// A delayed task runs in the activity it was posted in, but is that activity's work on its way only
// as a retry after a failure: otherwise it is the step's clock, as a timer is.
TEST(VirtualTime, ADelayedTaskIsOnItsWayOnlyAsARetryAfterAFailure)
{
    namespace Progress = platform::Progress;
    TestEnvironment env;
    Progress::Activity step;
    std::vector<Progress::ActivityId> ranIn;
    auto post = [&](bool followsFailure, double delay) {
        Progress::Scope scope(step.identifier(), followsFailure);
        DispatchQueue::main()->after(delay, [&ranIn] { ranIn.push_back(Progress::current()); });
        // The count is read right after posting and nothing has run in between, so the results add
        // up over the calls: the ordinary delayed task adds nothing, the retry makes it 1 and the
        // undelayed task makes it 2.
        return Progress::heard(step.identifier()).onItsWay;
    };
    EXPECT_EQ(post(false, 1), 0u) << "a delayed step of ordinary work";
    EXPECT_EQ(post(true, 1), 1u) << "a retry after a failure";
    EXPECT_EQ(post(false, 0), 2u) << "a task for the next turn";
    env.fastForwardBy(1);
    EXPECT_EQ(ranIn, std::vector<Progress::ActivityId>(3, step.identifier()));
    EXPECT_EQ(Progress::heard(step.identifier()).onItsWay, 0u);
}

// An asynchronous operation finishes later, from whatever thread its work ends on.
class DelayedOperation : public platform::Operation {
public:
    bool isAsynchronous() const override { return true; }
    // Returns while the operation is still executing. The operation ends only when finish() is
    // called 4 seconds later on a global queue, and operations that depend on it wait until then.
    void start() override
    {
        markExecuting();
        // The posted task holds the operation, which therefore stays alive until finish() has been
        // called.
        auto self = sharedAs<DelayedOperation>();
        DispatchQueue::global()->after(4, [self] { self->finish(); });
    }
};

TEST(OperationQueue, AsynchronousOperationsAndDependencies)
{
    TestEnvironment env;
    auto queue = platform::OperationQueue::create();
    auto download = std::make_shared<DelayedOperation>();
    bool parsed = false;
    auto parse = platform::BlockOperation::create([&] { parsed = true; });
    parse->addDependency(download);
    // The dependent operation is added first, so only the dependency, not the order of adding, can
    // hold it back.
    queue->addOperation(parse);
    queue->addOperation(download);
    env.fastForwardBy(3);
    EXPECT_TRUE(download->isExecuting());
    EXPECT_FALSE(parsed);
    // Reaches 4 seconds, where the download finishes. The parse operation becomes free to start
    // and runs at that same time, with no further delay.
    env.fastForwardBy(1);
    EXPECT_TRUE(parsed);
    EXPECT_EQ(0u, queue->operationCount());
}

} // namespace
