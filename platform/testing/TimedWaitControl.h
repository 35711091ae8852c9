#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace platform::testing {

// The control of a test that bounds a wait in real time. Made just before the wait under test, it
// sleeps plain timed waits over the same length on a thread of its own and tells how late they woke:
// how far this machine holds a thread back right then. A loaded machine holds back the tested wait
// and the control alike, so a bound of the wait's nominal length, the control's lateness and a small
// fixed margin holds on a busy machine without growing with the bound, and a wait that is really
// stretched (to twice its length, say) still fails it. One wake at the end would sample the machine
// once, and a waking thread is let on a processor sooner than one that runs on (a main loop busy
// with what is due): the control wakes every few milliseconds and keeps its longest delay, which a
// thread held off the processor at any moment of the stretch meets as well.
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

    // Waits for the control to end; answers the most seconds that one of its waits woke late.
    double lateness()
    {
        if (m_thread.joinable())
            m_thread.join();
        return m_lateness;
    }
    // What a wait of `nominal` seconds may last in real time just now.
    double bound(double nominal) { return nominal + lateness() + kMargin; }

private:
    using Clock = std::chrono::steady_clock;
    using Seconds = std::chrono::duration<double>;

    static constexpr auto kSlice = std::chrono::milliseconds(10);

    void sleep()
    {
        std::unique_lock guard(m_lock);
        for (auto now = Clock::now(); now < m_deadline && !m_isEnding;) {
            auto due = std::min<Clock::time_point>(now + kSlice, m_deadline);
            // Woken early only by its end; a spurious wake sleeps again.
            m_changed.wait_until(guard, due, [this] { return m_isEnding; });
            now = Clock::now();
            if (!m_isEnding)
                m_lateness = std::max(m_lateness, Seconds(now - due).count());
        }
    }

    Clock::time_point m_deadline;
    double m_lateness { 0 };
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_isEnding { false };
    std::thread m_thread;
};

} // namespace platform::testing
