#include "platform/runloop/SystemScheduler.h"

#include "platform/base/Check.h"
#include "platform/base/ProcessThreads.h"
#include "platform/base/Progress.h"
#include "platform/runloop/DispatchQueue.h"
#include "platform/runloop/QuietCount.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <utility>

namespace platform {

namespace {

    std::chrono::duration<double> untilDue(TimeInterval due, TimeInterval now)
    {
        return std::chrono::duration<double>(std::max(0.0, std::min(due - now, 3600.0)));
    }

    // On the virtual clock an idle wait also looks again after this much real time, for a change
    // that nothing signalled (a condition that a worker made true without posting).
    constexpr std::chrono::milliseconds kVirtualClockPoll { 20 };

    // A wait on a condition that it looks at unlocked looks again after at most this long, in case
    // the condition changed between the look and the wait.
    constexpr TimeInterval kConditionPoll = 0.05;

    // How far past its deadline the clock may be for a main loop's wait still to run what was due
    // by it: a leap lands on the deadline to within rounding, and brief work there sees the clock
    // stand still, so what is due at the deadline runs as it would at any other leap.
    constexpr TimeInterval kDeadlineSlack = 0.001;

    thread_local bool t_isWorker = false;

} // namespace

// Marks the calling thread as waiting, not working, for the virtual clock, with the deadline of its
// wait as one of the times the clock may jump to. A blocking wait of the main thread or of a worker
// tells how many changes it had seen when it last looked at its condition: signalled a later one, it
// counts as working again until it has looked. Made and ended with the scheduler's lock held.
class SystemScheduler::IdleWait {
public:
    enum class Kind { MainLoop, Blocking };
    IdleWait(SystemScheduler& scheduler, TimeInterval deadline, Kind kind = Kind::Blocking, uint64_t changesSeen = 0)
        : m_scheduler(scheduler)
        , m_isMain(std::this_thread::get_id() == scheduler.m_mainThread)
    {
        if (kind == Kind::Blocking && (m_isMain || t_isWorker))
            m_changesSeen = m_scheduler.m_changesSeenByBlocked.insert(changesSeen);
        if (m_isMain) {
            m_scheduler.m_mainState = kind == Kind::MainLoop ? MainState::WaitingInLoop : MainState::Blocked;
            // While it ends the pool, what the main thread waits for still needs a worker to run it.
            if (m_scheduler.isEndingLocked())
                m_scheduler.startWorkerIfNeededLocked();
        } else if (t_isWorker) {
            ++m_scheduler.m_waitingWorkers;
            // Delayed tasks need a worker to watch them while this one is blocked.
            m_scheduler.startWorkerIfNeededLocked();
        }
        if (deadline != kWaitForever)
            m_deadline = m_scheduler.m_waitDeadlines.insert(deadline);
    }
    ~IdleWait()
    {
        if (m_isMain) {
            m_scheduler.m_mainState = MainState::Working;
            // This wait may have been all that kept an ending pool: its idle workers look again, and
            // go.
            if (m_scheduler.isEndingLocked())
                m_scheduler.m_workerWake.notify_all();
        } else if (t_isWorker) {
            --m_scheduler.m_waitingWorkers;
            // Nor does a worker's wait that kept the ending pool.
            if (m_scheduler.isEndingLocked())
                m_scheduler.m_workerWake.notify_all();
        }
        if (m_deadline)
            m_scheduler.m_waitDeadlines.erase(*m_deadline);
        if (m_changesSeen)
            m_scheduler.m_changesSeenByBlocked.erase(*m_changesSeen);
    }
    IdleWait(const IdleWait&) = delete;
    IdleWait& operator=(const IdleWait&) = delete;

private:
    SystemScheduler& m_scheduler;
    bool m_isMain;
    std::optional<std::multiset<TimeInterval>::iterator> m_deadline;
    std::optional<std::multiset<uint64_t>::iterator> m_changesSeen;
};

SystemScheduler& SystemScheduler::shared()
{
    static SystemScheduler* scheduler = new SystemScheduler;
    return *scheduler;
}

SystemScheduler::SystemScheduler()
    : m_mainThread(std::this_thread::get_id())
    // Blocking waits inside queued work are allowed, so the pool may grow past the core count.
    , m_maximumWorkers(std::max(8u, 2 * std::thread::hardware_concurrency()))
{
    ProcessThreads::addEnder([this] { endWorkers(); });
}

bool SystemScheduler::isBlockedThreadKeepingThePoolLocked() const
{
    return m_waitingWorkers > 0 || (m_mainState == MainState::Blocked && m_mainThreadEndsWorkers);
}

// Workers start when work comes and no idle one is left to take it, up to the pool's size; they
// then stay until the pool is ended. While it ends, one starts only for a thread blocked in a wait
// that keeps the pool, whose wait may be for work that no other worker is left to run.
void SystemScheduler::startWorkerIfNeededLocked()
{
    if (isEndingLocked() && !isBlockedThreadKeepingThePoolLocked())
        return;
    size_t ready = 0;
    for (auto& list : m_ready)
        ready += list.size();
    // Workers busy with a task come back to the delayed ones; those blocked in a wait may not for
    // long.
    bool needsWatcher
        = !m_delayed.empty() && m_idleWorkers == 0 && m_liveWorkers <= m_waitingWorkers;
    if ((ready > m_idleWorkers || needsWatcher) && m_liveWorkers < m_maximumWorkers) {
        ++m_liveWorkers;
        m_workers.emplace_back([this] {
            t_isWorker = true;
            ProcessThreads::nameCurrentThread("nrv-worker");
            workerLoop();
        });
    }
}

void SystemScheduler::useVirtualClock()
{
    std::lock_guard lock(m_lock);
    if (m_isVirtual)
        return;
    if (!m_virtualClock)
        m_virtualClock = std::make_unique<LeapingClock>(kVirtualClockGrace);
    m_virtualClock->restart();
    m_isVirtual = true;
    Clock::setCurrent(m_virtualClock.get());
}

void SystemScheduler::useRealClock()
{
    std::lock_guard lock(m_lock);
    if (!m_isVirtual)
        return;
    m_isVirtual = false;
    Clock::setCurrent(nullptr);
}

bool SystemScheduler::usesVirtualClock() const
{
    std::lock_guard lock(m_lock);
    return m_isVirtual;
}

void SystemScheduler::beginOutsideWork()
{
    std::lock_guard lock(m_lock);
    ++m_outsideWork;
}

void SystemScheduler::endOutsideWork()
{
    std::lock_guard lock(m_lock);
    if (m_outsideWork > 0 && --m_outsideWork == 0)
        advanceVirtualClockLocked();
}

void SystemScheduler::promoteDueDelayedTasksLocked(TimeInterval current)
{
    while (!m_delayed.empty() && m_delayed.top().due <= current) {
        Entry entry = std::move(const_cast<Entry&>(m_delayed.top()));
        m_delayed.pop();
        enqueueReadyLocked(std::move(entry));
    }
}

bool SystemScheduler::hasBlockedWaitToLookAgainLocked() const
{
    return !m_changesSeenByBlocked.empty() && *m_changesSeenByBlocked.begin() != m_changesSignalled;
}

bool SystemScheduler::advanceVirtualClockLocked()
{
    if (!m_isVirtual || m_mainState == MainState::Working || m_outsideWork > 0)
        return false;
    if (m_liveWorkers > m_idleWorkers + m_waitingWorkers)
        return false;
    // A blocked wait whose condition may have been met by a change it has not looked at yet (its
    // thread woken but not yet run on a busy machine) has work of its own to do.
    if (hasBlockedWaitToLookAgainLocked())
        return false;
    TimeInterval current = now();
    // A delayed task that has come due goes to the ready lists here, as the worker that watches
    // the delayed tasks may be blocked in a wait; a new worker takes it if the pool has room.
    if (!m_delayed.empty() && m_delayed.top().due <= current) {
        promoteDueDelayedTasksLocked(current);
        return true;
    }
    for (auto& list : m_ready) {
        // A ready task waits for a worker only when every worker is blocked and the pool is full;
        // then only the end of a wait can run it.
        if (!list.empty() && (m_idleWorkers > 0 || m_liveWorkers < m_maximumWorkers)) {
            startWorkerIfNeededLocked();
            return false;
        }
    }
    // A quiet wait of the main thread looks at what it waits for before the clock leaps past the
    // failure that ended it: the wait ends at the failure, not at its deadline.
    if (m_isQuietWaiting && Progress::endsInFailure() != m_endsInFailureSeen) {
        m_mainWake.notify_all();
        return false;
    }
    TimeInterval target = kWaitForever;
    // A main thread blocked in a wait runs none of its tasks before the wait ends.
    if (m_mainState == MainState::WaitingInLoop && !m_mainTasks.empty()) {
        if (m_mainTasks.top().due <= current)
            return false;
        target = m_mainTasks.top().due;
    }
    if (!m_delayed.empty())
        target = std::min(target, m_delayed.top().due);
    if (!m_waitDeadlines.empty())
        target = std::min(target, *m_waitDeadlines.begin());
    if (target == kWaitForever || target <= current)
        return false;
    m_virtualClock->leap(target - current);
    m_mainWake.notify_all();
    m_workerWake.notify_all();
    m_changed.notify_all();
    return true;
}

TimeInterval SystemScheduler::now() const { return Clock::current().monotonicNow(); }

void SystemScheduler::adoptCurrentThreadAsMain()
{
    std::lock_guard lock(m_lock);
    m_mainThread = std::this_thread::get_id();
}

bool SystemScheduler::isMainThread() const
{
    std::lock_guard lock(m_lock);
    return std::this_thread::get_id() == m_mainThread;
}

void SystemScheduler::post(DispatchQueue& queue, Task task, TimeInterval delay, TaskToken token, TaskOrigin origin)
{
    Entry entry { now() + std::max(0.0, delay), 0, queue.shared_from_this(), std::move(task), std::move(token), origin,
        delay > 0, workOfPost(delay) };
    std::lock_guard lock(m_lock);
    entry.sequence = ++m_sequence;
    if (queue.kind() == DispatchQueue::Kind::Main) {
        m_mainTasks.push(std::move(entry));
        m_mainWake.notify_one();
        return;
    }
    if (delay > 0) {
        m_delayed.push(std::move(entry));
        startWorkerIfNeededLocked();
        m_workerWake.notify_all();
        return;
    }
    enqueueReadyLocked(std::move(entry));
}

// A serial queue's tasks wait in the queue itself; one drain entry at a time stands for them in
// the ready lists, so they run one after another in order.
void SystemScheduler::enqueueReadyLocked(Entry&& entry)
{
    int priority = static_cast<int>(entry.queue->priority());
    if (entry.queue->kind() == DispatchQueue::Kind::Serial) {
        auto& serial = entry.queue->serialState();
        // Each task of the queue keeps its own activity's work.
        serial.tasks.push_back({ std::move(entry.task), std::move(entry.token), entry.origin, std::move(entry.work),
            entry.isTimed });
        if (serial.running)
            return;
        serial.running = true;
        entry.task = nullptr;
        entry.token = nullptr;
    }
    m_ready[priority].push_back(std::move(entry));
    startWorkerIfNeededLocked();
    m_workerWake.notify_one();
}

void SystemScheduler::runEntry(Entry& entry)
{
    CurrentQueueScope scope(entry.queue.get());
    if (entry.queue->kind() != DispatchQueue::Kind::Serial) {
        // A task dropped by its token ends its work with the entry.
        if (!entry.token || !entry.token->load())
            runPosted(*entry.queue, entry.task, entry.origin, entry.work, entry.isTimed);
        return;
    }
    DispatchQueue::SerialState::Waiting next;
    {
        std::lock_guard lock(m_lock);
        auto& serial = entry.queue->serialState();
        next = std::move(serial.tasks.front());
        serial.tasks.pop_front();
    }
    if (!next.token || !next.token->load())
        runPosted(*entry.queue, next.task, next.origin, next.work, next.isTimed);
    // What the task held goes before the lock is taken.
    next = {};
    std::lock_guard lock(m_lock);
    auto& serial = entry.queue->serialState();
    if (serial.tasks.empty()) {
        serial.running = false;
    } else {
        m_ready[static_cast<int>(entry.queue->priority())].push_back(std::move(entry));
        startWorkerIfNeededLocked();
        m_workerWake.notify_one();
    }
}

size_t SystemScheduler::workerCount() const
{
    std::lock_guard lock(m_lock);
    return m_workers.size() + m_workersBeingJoined;
}

void SystemScheduler::endWorkers()
{
    PLATFORM_CHECK(!t_isWorker);
    bool onMainThread;
    {
        std::lock_guard lock(m_lock);
        ++m_endingCalls;
        onMainThread = std::this_thread::get_id() == m_mainThread;
        if (onMainThread)
            m_mainThreadEndsWorkers = true;
        m_workerWake.notify_all();
    }
    // A worker may still wait for a task of the main queue, which only this thread runs.
    if (onMainThread) {
        while (!runMainLoopUntil(
            [this] {
                std::lock_guard lock(m_lock);
                return m_liveWorkers == 0;
            },
            kWaitForever)) { }
    }
    // A worker blocked in a wait may have started another for what it waits on: joined in turn. Ends
    // called on several threads at once share the joining out, and each waits until every worker
    // taken by another is joined too, so that none returns (and lets the pool start again) while the
    // pool still stands.
    std::unique_lock lock(m_lock);
    while (true) {
        if (!m_workers.empty()) {
            std::vector<std::thread> workers;
            workers.swap(m_workers);
            m_workersBeingJoined += workers.size();
            lock.unlock();
            for (auto& worker : workers)
                worker.join();
            lock.lock();
            m_workersBeingJoined -= workers.size();
            m_workersJoined.notify_all();
            continue;
        }
        if (m_workersBeingJoined == 0)
            break;
        m_workersJoined.wait(lock);
    }
    --m_endingCalls;
    if (onMainThread)
        m_mainThreadEndsWorkers = false;
    // A task made ready while they ended runs on a new pool once the last end is over; delayed tasks
    // wait for the next post.
    if (m_endingCalls == 0
        && std::any_of(std::begin(m_ready), std::end(m_ready), [](auto& list) { return !list.empty(); }))
        startWorkerIfNeededLocked();
}

void SystemScheduler::workerLoop()
{
    std::unique_lock lock(m_lock);
    while (true) {
        TimeInterval current = now();
        promoteDueDelayedTasksLocked(current);
        Entry* ready = nullptr;
        int readyPriority = 0;
        for (int p = 0; p < 4 && !ready; ++p) {
            if (!m_ready[p].empty()) {
                ready = &m_ready[p].front();
                readyPriority = p;
            }
        }
        if (ready) {
            Entry entry = std::move(*ready);
            m_ready[readyPriority].pop_front();
            lock.unlock();
            runEntry(entry);
            entry = {};
            lock.lock();
            continue;
        }
        // While the pool ends, a worker stays for as long as a thread blocked in a wait keeps the
        // pool: what it waits for may be a task that is yet to be posted or to come due.
        if (isEndingLocked() && !isBlockedThreadKeepingThePoolLocked()) {
            --m_liveWorkers;
            // The others idle may now go too, and the ending main thread sees the pool gone.
            m_workerWake.notify_all();
            m_mainWake.notify_all();
            return;
        }
        ++m_idleWorkers;
        // The last one to go idle may find everything else waiting for time to pass.
        if (advanceVirtualClockLocked()) {
            --m_idleWorkers;
            continue;
        }
        // While the pool ends, a worker kept for a blocked thread looks again within a bound, so
        // that no change to what keeps it (a wait that ended) leaves it asleep and its end waiting.
        if (m_delayed.empty() && isEndingLocked())
            m_workerWake.wait_for(lock, std::chrono::duration<double>(kConditionPoll));
        else if (m_delayed.empty())
            m_workerWake.wait(lock);
        else
            m_workerWake.wait_for(lock, untilDue(m_delayed.top().due, current));
        --m_idleWorkers;
    }
}

bool SystemScheduler::runMainLoopUntil(const std::function<bool()>& done, TimeInterval timeout)
{
    TimeInterval deadline = timeout == kWaitForever ? kWaitForever : now() + timeout;
    std::unique_lock lock(m_lock);
    m_stopRequested = false;
    while (true) {
        lock.unlock();
        if (done && done())
            return true;
        lock.lock();
        if (m_stopRequested)
            return false;
        TimeInterval current = now();
        // Past the deadline only what was due by it runs, and only while the clock stands at it (as
        // where a leap lands): tasks that keep coming due, or a backlog behind slow work, never
        // hold the wait past its bound.
        if (!m_mainTasks.empty() && m_mainTasks.top().due <= current
            && (current < deadline || (m_mainTasks.top().due <= deadline && current <= deadline + kDeadlineSlack))) {
            runNextMainTask(lock);
            continue;
        }
        if (current >= deadline) {
            // The last look is taken unlocked like every other: the condition may post or run
            // main-thread work of its own.
            lock.unlock();
            return done && done();
        }
        TimeInterval wakeAt = deadline;
        if (!m_mainTasks.empty())
            wakeAt = std::min(wakeAt, m_mainTasks.top().due);
        if (m_isVirtual) {
            IdleWait idle(*this, deadline, IdleWait::Kind::MainLoop);
            if (!advanceVirtualClockLocked())
                m_mainWake.wait_for(
                    lock, std::min<std::chrono::duration<double>>(untilDue(wakeAt, current), kVirtualClockPoll));
            continue;
        }
        // The condition is looked at unlocked, so a change made between that look and this wait (the
        // last worker of an ending pool leaving, say) is seen within a bound, as waitUntil sees it.
        if (done)
            wakeAt = std::min(wakeAt, current + kConditionPoll);
        if (wakeAt == kWaitForever)
            m_mainWake.wait(lock);
        else
            m_mainWake.wait_for(lock, untilDue(wakeAt, current));
    }
}

QuietWaitResult SystemScheduler::runMainLoopUntilQuiet(
    const std::function<bool()>& done, TimeInterval silence, const ProgressWatch& watch)
{
    if (silence == kWaitForever)
        return { runMainLoopUntil(done, kWaitForever) };
    silence = std::max(0.0, silence);
    ProgressWatch hear = watch ? watch : [activity = Progress::current()] { return Progress::heard(activity); };
    std::unique_lock lock(m_lock);
    // While it waits, the clock leaps past no failure that ended what it waits for before it looked.
    // Put back as it returns, with the lock let go.
    struct Restore {
        SystemScheduler& scheduler;
        bool wasQuietWaiting;
        ~Restore()
        {
            std::lock_guard lock(scheduler.m_lock);
            scheduler.m_isQuietWaiting = wasQuietWaiting;
        }
    } restore { *this, std::exchange(m_isQuietWaiting, true) };
    // Looks at what it waits for with the lock let go: the watch may take locks of its own.
    auto look = [&] {
        m_endsInFailureSeen = Progress::endsInFailure();
        lock.unlock();
        auto heard = hear();
        lock.lock();
        return heard;
    };
    auto heard = look();
    QuietCount count(silence, silence * kQuietWaitCeiling, heard.lastMovedAt);
    m_stopRequested = false;
    lock.unlock();
    while (true) {
        if (done && done())
            return { true };
        lock.lock();
        heard = look();
        count.heard(heard.lastMovedAt);
        if (heard.hasEndedInFailure())
            count.heardItFail();
        if (m_stopRequested) {
            lock.unlock();
            return { false };
        }
        if (count.isOver()) {
            lock.unlock();
            return { done && done(), count.end() };
        }
        TimeInterval current = now();
        // Due work runs however long the wait has been quiet: its time is the main thread's own,
        // which the bound does not count, and the ceiling counts only a little of.
        if (!m_mainTasks.empty() && m_mainTasks.top().due <= current) {
            runNextMainTask(lock);
            count.countTask(now() - current);
            lock.unlock();
            continue;
        }
        // Where the silence or the ceiling would run out: an idle process leaps there, as to any
        // deadline.
        TimeInterval deadline = current + count.remaining();
        TimeInterval wakeAt = deadline;
        if (!m_mainTasks.empty())
            wakeAt = std::min(wakeAt, m_mainTasks.top().due);
        TimeInterval leaptBefore = m_isVirtual ? m_virtualClock->leaptInAll() : 0;
        TimeInterval meant;
        if (m_isVirtual) {
            IdleWait idle(*this, deadline, IdleWait::Kind::MainLoop);
            meant = 0;
            if (!advanceVirtualClockLocked()) {
                auto wait = std::min<std::chrono::duration<double>>(untilDue(wakeAt, current), kVirtualClockPoll);
                meant = wait.count();
                m_mainWake.wait_for(lock, wait);
            }
        } else {
            if (done)
                wakeAt = std::min(wakeAt, current + kConditionPoll);
            auto wait = untilDue(wakeAt, current);
            meant = wait.count();
            m_mainWake.wait_for(lock, wait);
        }
        TimeInterval leapt = m_isVirtual ? m_virtualClock->leaptInAll() - leaptBefore : 0;
        TimeInterval lookedUntil = now();
        heard = look();
        count.countLook(lookedUntil - current, leapt, meant, heard.lastMovedAt, lookedUntil);
        lock.unlock();
    }
}

void SystemScheduler::runNextMainTask(std::unique_lock<std::mutex>& lock)
{
    Entry entry = std::move(const_cast<Entry&>(m_mainTasks.top()));
    m_mainTasks.pop();
    lock.unlock();
    runEntry(entry);
    entry = {};
    lock.lock();
}

void SystemScheduler::runMainLoop(TimeInterval timeout) { runMainLoopUntil(nullptr, timeout); }

void SystemScheduler::stopMainLoop()
{
    std::lock_guard lock(m_lock);
    m_stopRequested = true;
    m_mainWake.notify_all();
}

bool SystemScheduler::waitUntil(const std::function<bool()>& ready, TimeInterval timeout)
{
    TimeInterval deadline = timeout == kWaitForever ? kWaitForever : now() + timeout;
    std::unique_lock lock(m_lock);
    bool hasLookedAgain = false;
    while (true) {
        // The changes this look at the condition takes in.
        uint64_t changesSeen = m_changesSignalled;
        lock.unlock();
        if (ready())
            return true;
        lock.lock();
        TimeInterval current = now();
        if (current >= deadline) {
            lock.unlock();
            return ready();
        }
        // A change signalled while it looked is looked at at once; once in a row, should the
        // condition itself signal one.
        if (changesSeen != m_changesSignalled && !std::exchange(hasLookedAgain, true))
            continue;
        hasLookedAgain = false;
        IdleWait idle(*this, deadline, IdleWait::Kind::Blocking, changesSeen);
        if (advanceVirtualClockLocked())
            continue;
        // Woken by signalChange(); the bound also covers a change signalled between the check and the wait.
        m_changed.wait_for(lock, untilDue(std::min(deadline, current + kConditionPoll), current));
    }
}

void SystemScheduler::signalChange()
{
    std::lock_guard lock(m_lock);
    ++m_changesSignalled;
    m_changed.notify_all();
    m_mainWake.notify_all();
}

} // namespace platform
