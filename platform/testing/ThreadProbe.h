#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace platform {

// Runs a touch on a real thread of its own and tells whether it finished in time. Called from inside
// a call out (a listener, an observer, a registration hook), it shows whether the caller still holds
// a lock the touch takes. A touch that did not finish in time finishes once the caller lets go; its
// thread is joined when the probe goes, so the probe is made before what it is handed to.
class ThreadProbe {
public:
    ThreadProbe() = default;
    ThreadProbe(const ThreadProbe&) = delete;
    ThreadProbe& operator=(const ThreadProbe&) = delete;
    ~ThreadProbe()
    {
        for (auto& thread : m_threads)
            thread.join();
    }

    bool finishesInTime(std::function<void()> touch, std::chrono::milliseconds limit = std::chrono::seconds(5))
    {
        auto finished = std::make_shared<std::promise<void>>();
        auto future = finished->get_future();
        m_threads.emplace_back([touch = std::move(touch), finished]() mutable {
            // What the touch holds goes before it is said to be finished: the last hold on an object
            // that owns this probe must not be let go on the probe's own thread.
            std::exchange(touch, nullptr)();
            finished->set_value();
        });
        return future.wait_for(limit) == std::future_status::ready;
    }

private:
    std::vector<std::thread> m_threads;
};

} // namespace platform
