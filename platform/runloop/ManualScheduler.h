#pragma once

#include "platform/base/Clock.h"
#include "platform/runloop/Scheduler.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace platform {

// The tests' scheduler: every queue's tasks run on the one test thread, in order of due time and,
// among equal due times, in the order they were posted. Virtual time moves only when the test
// drives it, and only to the next due task.
class ManualScheduler final : public Scheduler {
public:
    explicit ManualScheduler(ManualClock&);
    ~ManualScheduler() override;

    void post(DispatchQueue&, Task, TimeInterval delay, TaskToken = nullptr,
        TaskOrigin = TaskOrigin::current()) override;
    bool isMainThread() const override;
    bool waitUntil(const std::function<bool()>& ready, TimeInterval timeout) override;
    void signalChange() override;

    // Runs every task due now, including those they post for now.
    void runUntilIdle();
    // Moves virtual time forward by `seconds`, running each task at its due time.
    void fastForwardBy(TimeInterval seconds);
    // Runs tasks and moves time until none remain, or `limit` seconds of virtual time have passed.
    void fastForwardUntilNoTasksRemain(TimeInterval limit);
    // Runs due tasks and waits in real time for tasks posted from other threads (a real network
    // thread in loopback tests) until `done` answers true or `realSeconds` pass.
    bool runUntil(const std::function<bool()>& done, double realSeconds);

    size_t pendingTaskCount() const;
    std::string describePendingTasks() const;
    // Forgets every pending task (teardown).
    void discardPendingTasks();

private:
    struct Entry {
        TimeInterval due;
        uint64_t sequence;
        std::shared_ptr<DispatchQueue> queue;
        Task task;
        TaskToken token;
        TaskOrigin origin;
        // Its activity's work, taken at the post (Scheduler::runPosted).
        Progress::Work work;
        bool isTimed { false };
    };

    bool runOneTaskDueBy(TimeInterval time);
    std::optional<TimeInterval> nextDueTime() const;
    void dropCancelledLocked() const;

    ManualClock& m_clock;
    std::thread::id m_thread;
    mutable std::mutex m_lock;
    std::condition_variable m_posted;
    mutable std::vector<Entry> m_tasks;
    uint64_t m_sequence { 0 };
};

} // namespace platform
