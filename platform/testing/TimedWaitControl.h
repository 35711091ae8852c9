#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace platform::testing {

// The control of a test that bounds a wait in real time. Made just before the wait under test, it
// sleeps a plain timed wait of the same length on a thread of its own and tells how late that woke:
// how far this machine stretches a wait right then. A loaded machine stretches the tested wait and
// the control alike, so a bound of the wait's nominal length, the control's lateness and a small
// fixed margin holds on a busy machine without growing with the bound, and a wait that is really
// stretched (to twice its length, say) still fails it.
class TimedWaitControl {
public:
    // The few wakes and short tasks a wait makes beyond the one the control makes.
    static constexpr double kMargin = 0.25;

    explicit TimedWaitControl(double seconds)
        : m_deadline(std::chrono::steady_clock::now() + std::chrono::duration_cast<Clock::duration>(Seconds(seconds)))
        , m_thread([this] { sleep(); })
    {
    }
    // A test that ends before the control woke (a failed assertion) does not wait out its length.
    ~TimedWaitControl()
    {
        {
            std::lock_guard guard(m_lock);
            m_isEnding = true;
        }
        m_changed.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }
    TimedWaitControl(const TimedWaitControl&) = delete;
    TimedWaitControl& operator=(const TimedWaitControl&) = delete;

    // Waits for the control to wake; answers how many seconds after its length it woke.
    double lateness()
    {
        if (m_thread.joinable())
            m_thread.join();
        return std::max(0.0, Seconds(m_woke - m_deadline).count());
    }
    // What a wait of `nominal` seconds may last in real time just now.
    double bound(double nominal) { return nominal + lateness() + kMargin; }

private:
    using Clock = std::chrono::steady_clock;
    using Seconds = std::chrono::duration<double>;

    void sleep()
    {
        std::unique_lock guard(m_lock);
        // Woken early only by its end; a spurious wake sleeps again.
        m_changed.wait_until(guard, m_deadline, [this] { return m_isEnding; });
        m_woke = Clock::now();
    }

    Clock::time_point m_deadline;
    Clock::time_point m_woke;
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_isEnding { false };
    std::thread m_thread;
};

} // namespace platform::testing
