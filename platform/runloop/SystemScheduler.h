#pragma once

#include "platform/base/LeapingClock.h"
#include "platform/base/Progress.h"
#include "platform/runloop/QuietCount.h"
#include "platform/runloop/Scheduler.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <queue>
#include <set>
#include <thread>
#include <vector>

namespace platform {

// The program's scheduler: the main thread runs the main queue and sleeps until its next due task
// or a wake-up; a pool of worker threads, started as work comes, runs the global and serial queues
// and their delayed tasks.
class SystemScheduler final : public Scheduler {
public:
    static SystemScheduler& shared();

    void post(DispatchQueue&, Task, TimeInterval delay, TaskToken = nullptr,
        TaskOrigin = TaskOrigin::current()) override;
    bool isMainThread() const override;
    bool waitUntil(const std::function<bool()>& ready, TimeInterval timeout) override;
    void signalChange() override;

    // Makes the calling thread the main thread (the program calls it first thing in `main`).
    void adoptCurrentThreadAsMain();
    // Runs the main queue on the calling (main) thread until stopMainLoop() or `timeout` seconds.
    void runMainLoop(TimeInterval timeout = kWaitForever);
    // Runs the main queue until `done` answers true or `timeout` passes; answers `done()`.
    bool runMainLoopUntil(const std::function<bool()>& done, TimeInterval timeout);
    // What a wait hears of what it waits for (Progress::heard of the activities it watches, added
    // together, say).
    using ProgressWatch = std::function<Progress::Heard()>;
    // Runs the main queue until `done` answers true, what it waits for has stood still for `silence`
    // seconds, or nothing of it is on its way any more and the last of it failed; answers `done()`
    // and why it gave up. What it waits for is what `watch` tells of, by default the activity the
    // calling thread works for (Progress): the work its step of the program started. What other
    // work does (another service's retry, housekeeping, a timer) does not keep it, and a failure is
    // never a move. The bound counts only the time the main thread spent waiting with nothing of
    // its own to do, each look at most a little longer than it was meant to last, and starts again
    // whenever the watch moved. So a starved, profiled or paused process (a look that came late, a
    // task that took long) arrives late rather than giving up, while a silent server is given up on
    // within the bound. An end in failure is seen before the clock leaps past it. Whatever keeps
    // moving, the wait ends once kQuietWaitCeiling times the bound has been counted in all, the
    // clock's leaps whole and each task a little (QuietCount).
    QuietWaitResult runMainLoopUntilQuiet(
        const std::function<bool()>& done, TimeInterval silence, const ProgressWatch& watch = nullptr);
    static constexpr double kQuietWaitCeiling = 10;
    void stopMainLoop();
    // Worker threads started and not yet joined, and the most the pool starts.
    size_t workerCount() const;
    size_t maximumWorkerCount() const { return m_maximumWorkers; }
    // Ends the worker threads once no task is ready to run and joins them (delayed tasks stay
    // queued); work posted afterwards starts the pool again. For the end of the process (see
    // ProcessThreads); not called from a worker. Called on another thread, it returns whatever the
    // main thread is waiting in. Any threads may call it at once: each returns once the pool has
    // ended.
    void endWorkers();

    // How far the virtual clock may fall behind the real one over any stretch of the run, its
    // leaps counted: while anything works it stands still until it is that far behind the pace it
    // has kept, then moves with the real clock.
    static constexpr TimeInterval kVirtualClockGrace = 1;

    // Runs the program on a virtual clock from here on (call it before anything is posted): the
    // clock starts at the real time and stands still while anything works, on the main thread, on
    // a worker or outside the scheduler, until it has fallen kVirtualClockGrace behind the real
    // clock (however short work and short leaps alternate), then moves with the real clock; once
    // all of it is idle it leaps to the next due task or the nearest deadline of a wait. A thread
    // blocked in a timed wait counts as idle up to its deadline, and work that no thread can take
    // before such a wait ends does not hold the clock.
    // What is due runs in the same order as on the real clock, without the idle time in between,
    // and no wait lasts longer in real time than its bound and the grace.
    void useVirtualClock();
    // Back to the real clock (tests that tried the virtual one).
    void useRealClock();
    bool usesVirtualClock() const;
    // Work the scheduler does not run, such as a request on the network, whose completion the
    // virtual clock waits for rather than jumping past. Counted; every begin has its end.
    void beginOutsideWork();
    void endOutsideWork();
    // Holds the virtual clock while it lives.
    class OutsideWork {
    public:
        OutsideWork() { shared().beginOutsideWork(); }
        ~OutsideWork() { shared().endOutsideWork(); }
        OutsideWork(const OutsideWork&) = delete;
        OutsideWork& operator=(const OutsideWork&) = delete;
    };

private:
    SystemScheduler();

    struct Entry {
        TimeInterval due;
        uint64_t sequence;
        std::shared_ptr<DispatchQueue> queue;
        Task task;
        TaskToken token;
        TaskOrigin origin;
        // Posted to run later (a timer's fire, a delayed step): not work that a wait sees move.
        bool isTimed { false };
        // Its activity's work, taken at the post: the task runs in it and ends it (runPosted).
        Progress::Work work {};
        bool operator>(const Entry& other) const
        {
            return due != other.due ? due > other.due : sequence > other.sequence;
        }
    };
    using Heap = std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>>;

    void enqueueReadyLocked(Entry&&);
    void startWorkerIfNeededLocked();
    // Whether a thread blocked in a wait (waitUntil) keeps the pool while it ends, for it may wait
    // for a task that only a worker can run: a worker, whose task the end waits for anyway as it
    // joins it, or the main thread when the end runs on it. The main thread waiting while another
    // thread ends the pool keeps nothing: the end does not wait on it, and a task made ready for
    // that wait meanwhile runs on the pool that starts again once the end is over.
    bool isBlockedThreadKeepingThePoolLocked() const;
    bool isEndingLocked() const { return m_endingCalls > 0; }
    void workerLoop();
    void runEntry(Entry&);
    // Runs the main queue's first task with the lock let go meanwhile; the lock is held again after.
    void runNextMainTask(std::unique_lock<std::mutex>&);
    TimeInterval now() const;
    // On the virtual clock: moves it to the next due time when nothing works, after handing due
    // delayed tasks to the workers; answers whether anything changed.
    bool advanceVirtualClockLocked();
    void promoteDueDelayedTasksLocked(TimeInterval now);
    // Whether a thread blocked in waitUntil has yet to look at its condition after a change.
    bool hasBlockedWaitToLookAgainLocked() const;
    // The calling thread waits (idle, for the virtual clock) until the deadline while it lives.
    class IdleWait;

    mutable std::mutex m_lock;
    std::condition_variable m_mainWake;
    std::condition_variable m_workerWake;
    std::condition_variable m_changed;
    Heap m_mainTasks;
    Heap m_delayed;
    std::deque<Entry> m_ready[4];
    uint64_t m_sequence { 0 };
    bool m_stopRequested { false };
    std::thread::id m_mainThread;
    const size_t m_maximumWorkers;
    size_t m_idleWorkers { 0 };
    std::vector<std::thread> m_workers;
    // Workers started and not yet returned; those that returned stay in m_workers until joined.
    size_t m_liveWorkers { 0 };
    // Calls of endWorkers() under way; the pool ends while there is one.
    size_t m_endingCalls { 0 };
    // Workers that an end has taken from m_workers and is joining.
    size_t m_workersBeingJoined { 0 };
    std::condition_variable m_workersJoined;
    bool m_mainThreadEndsWorkers { false };
    // Made once and kept, since other threads may still read it after the real clock is back.
    std::unique_ptr<LeapingClock> m_virtualClock;
    bool m_isVirtual { false };
    size_t m_outsideWork { 0 };
    // What the main thread does: a task, waits for its next task in its loop, or waits in
    // waitUntil (where its due tasks cannot run until the wait ends). Workers wait in waitUntil.
    enum class MainState { Working, WaitingInLoop, Blocked };
    MainState m_mainState { MainState::Working };
    size_t m_waitingWorkers { 0 };
    std::multiset<TimeInterval> m_waitDeadlines;
    // Changes signalled so far (signalChange), and for each thread of the pool or the main thread
    // blocked in waitUntil, how many it had seen when it last looked at its condition. One that has
    // not looked since the last change may have its condition met and work to do, however long a
    // starved machine keeps it from waking: it is not idle, and the clock does not leap past it.
    uint64_t m_changesSignalled { 0 };
    std::multiset<uint64_t> m_changesSeenByBlocked;
    // The main thread waits in runMainLoopUntilQuiet, and how many ends in failure it had seen
    // (Progress::endsInFailure) when it last looked: the clock does not leap past a later one.
    bool m_isQuietWaiting { false };
    uint64_t m_endsInFailureSeen { 0 };
};

} // namespace platform
