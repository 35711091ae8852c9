#pragma once

#include "platform/runloop/Scheduler.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <queue>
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
    void stopMainLoop();
    // Worker threads started so far.
    size_t workerCount() const;

private:
    SystemScheduler();

    struct Entry {
        TimeInterval due;
        uint64_t sequence;
        std::shared_ptr<DispatchQueue> queue;
        Task task;
        TaskToken token;
        TaskOrigin origin;
        bool operator>(const Entry& other) const
        {
            return due != other.due ? due > other.due : sequence > other.sequence;
        }
    };
    using Heap = std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>>;

    void enqueueReadyLocked(Entry&&);
    void startWorkerIfNeededLocked();
    void workerLoop();
    void runEntry(Entry&);
    TimeInterval now() const;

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
};

} // namespace platform
