#include "platform/runloop/ManualScheduler.h"

#include "platform/base/Exception.h"
#include "platform/base/Format.h"
#include "platform/base/Progress.h"
#include "platform/runloop/DispatchQueue.h"
#include "platform/runloop/SchedulerHandle.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace platform {

namespace {
    // A task that keeps posting itself for "now" would otherwise spin forever.
    constexpr size_t kMaxTasksPerTurn = 1000000;
}

ManualScheduler::ManualScheduler(ManualClock& clock)
    : m_clock(clock)
    , m_thread(std::this_thread::get_id())
{
}

void ManualScheduler::post(DispatchQueue& queue, Task task, TimeInterval delay, TaskToken token, TaskOrigin origin)
{
    // The task runs in the activity it was posted in, none included, and ends its work as on the
    // program's scheduler.
    auto work = workOfPost(delay);
    std::lock_guard lock(m_lock);
    m_tasks.push_back(Entry { m_clock.monotonicNow() + std::max(0.0, delay), ++m_sequence, queue.shared_from_this(),
        std::move(task), std::move(token), origin, std::move(work), delay > 0 });
    m_posted.notify_all();
}

ManualScheduler::~ManualScheduler() { handle()->schedulerWillEnd(); }

bool ManualScheduler::isMainThread() const { return std::this_thread::get_id() == m_thread; }

void ManualScheduler::signalChange()
{
    std::lock_guard lock(m_lock);
    m_posted.notify_all();
}

void ManualScheduler::dropCancelledLocked() const
{
    std::erase_if(m_tasks, [](const Entry& e) { return e.token && e.token->load(); });
}

std::optional<TimeInterval> ManualScheduler::nextDueTime() const
{
    std::lock_guard lock(m_lock);
    dropCancelledLocked();
    if (m_tasks.empty())
        return std::nullopt;
    TimeInterval earliest = m_tasks.front().due;
    for (auto& e : m_tasks)
        earliest = std::min(earliest, e.due);
    return earliest;
}

bool ManualScheduler::runOneTaskDueBy(TimeInterval time)
{
    Entry entry;
    {
        std::lock_guard lock(m_lock);
        dropCancelledLocked();
        auto best = m_tasks.end();
        for (auto it = m_tasks.begin(); it != m_tasks.end(); ++it) {
            if (it->due > time)
                continue;
            if (best == m_tasks.end() || it->due < best->due || (it->due == best->due && it->sequence < best->sequence))
                best = it;
        }
        if (best == m_tasks.end())
            return false;
        entry = std::move(*best);
        m_tasks.erase(best);
    }
    CurrentQueueScope scope(entry.queue.get());
    runPosted(*entry.queue, entry.task, entry.origin, entry.work, entry.isTimed);
    return true;
}

void ManualScheduler::runUntilIdle()
{
    size_t count = 0;
    while (runOneTaskDueBy(m_clock.monotonicNow())) {
        if (++count > kMaxTasksPerTurn)
            throw Exception(
                "SchedulerException", "runUntilIdle ran more than a million tasks; a task keeps reposting itself");
    }
}

void ManualScheduler::fastForwardBy(TimeInterval seconds)
{
    TimeInterval end = m_clock.monotonicNow() + std::max(0.0, seconds);
    while (true) {
        runUntilIdle();
        auto next = nextDueTime();
        if (!next || *next > end)
            break;
        m_clock.advance(*next - m_clock.monotonicNow());
    }
    m_clock.advance(end - m_clock.monotonicNow());
}

void ManualScheduler::fastForwardUntilNoTasksRemain(TimeInterval limit)
{
    TimeInterval end = m_clock.monotonicNow() + std::max(0.0, limit);
    while (true) {
        runUntilIdle();
        auto next = nextDueTime();
        if (!next || *next > end)
            break;
        m_clock.advance(*next - m_clock.monotonicNow());
    }
}

bool ManualScheduler::waitUntil(const std::function<bool()>& ready, TimeInterval timeout)
{
    TimeInterval deadline = std::isinf(timeout) ? kWaitForever : m_clock.monotonicNow() + std::max(0.0, timeout);
    size_t count = 0;
    while (true) {
        if (ready())
            return true;
        if (runOneTaskDueBy(m_clock.monotonicNow())) {
            if (++count > kMaxTasksPerTurn)
                throw Exception("SchedulerException", "a wait ran more than a million tasks");
            continue;
        }
        auto next = nextDueTime();
        if (next && *next <= deadline) {
            m_clock.advance(*next - m_clock.monotonicNow());
            continue;
        }
        if (std::isinf(deadline))
            throw Exception("SchedulerException", "a wait without a time-out can never end: no task remains to run");
        m_clock.advance(deadline - m_clock.monotonicNow());
        return ready();
    }
}

bool ManualScheduler::runUntil(const std::function<bool()>& done, double realSeconds)
{
    auto realDeadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(realSeconds);
    while (true) {
        runUntilIdle();
        if (done())
            return true;
        std::unique_lock lock(m_lock);
        bool due = std::any_of(
            m_tasks.begin(), m_tasks.end(), [&](const Entry& e) { return e.due <= m_clock.monotonicNow(); });
        if (due)
            continue;
        if (m_posted.wait_until(lock, realDeadline) == std::cv_status::timeout) {
            lock.unlock();
            runUntilIdle();
            return done();
        }
    }
}

size_t ManualScheduler::pendingTaskCount() const
{
    std::lock_guard lock(m_lock);
    dropCancelledLocked();
    return m_tasks.size();
}

std::string ManualScheduler::describePendingTasks() const
{
    std::lock_guard lock(m_lock);
    dropCancelledLocked();
    std::vector<const Entry*> sorted;
    for (auto& e : m_tasks)
        sorted.push_back(&e);
    std::sort(sorted.begin(), sorted.end(),
        [](auto* a, auto* b) { return a->due != b->due ? a->due < b->due : a->sequence < b->sequence; });
    std::string text;
    TimeInterval now = m_clock.monotonicNow();
    for (auto* e : sorted)
        text += format("task on %@ due in %.3f s\n", e->queue->label(), e->due - now);
    return text;
}

void ManualScheduler::discardPendingTasks()
{
    std::vector<Entry> dropped;
    {
        std::lock_guard lock(m_lock);
        dropped.swap(m_tasks);
    }
}

} // namespace platform
