#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace platform::testing {

// The control of a test that bounds a wait in real time. Made just before the wait under test and
// ended just after it (`end()`), it sleeps plain timed waits all through the wait, however long the
// wait lasts, and tells how late they woke: how far this machine held a thread back while the wait
// ran. A loaded machine holds back the tested wait and the control alike, so a bound of the wait's
// nominal length, the control's lateness and a small fixed margin holds on a busy machine without
// growing with the bound, and a wait that is really stretched (to twice its length, say) still
// fails it. A control that stopped at the wait's nominal length could not see a stall that came
// after it, which is just when an overrun happens. One wake at the end would sample the machine
// once, and a waking thread is let on a processor sooner than one that runs on (a main loop busy
// with what is due): the control wakes every few milliseconds and keeps its longest delay, which a
// thread held off the processor at any moment of the wait meets as well. A sleeper that may run
// anywhere wakes on whichever processor is least busy, while a thread of the wait may sit behind
// others on a crowded one for far longer: so the control sleeps on each processor the process may
// run on, one sleeper held to each.
class TimedWaitControl {
public:
    // The few wakes and short tasks a wait makes beyond the one the control makes.
    static constexpr double kMargin = 0.25;

    TimedWaitControl()
        : m_waiter(::gettid())
        , m_waiterHeldAtStart(secondsKeptFromAProcessor(m_waiter))
        , m_start(Clock::now())
    {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        if (::sched_getaffinity(0, sizeof allowed, &allowed))
            CPU_SET(0, &allowed);
        std::lock_guard guard(m_lock);
        for (int processor = 0; processor < CPU_SETSIZE; ++processor) {
            if (CPU_ISSET(processor, &allowed))
                m_sleepers.push_back({ processor, m_start + kSlice });
        }
        // Each sleeper stays where it is in the list: the threads are started once it is whole.
        for (size_t index = 0; index < m_sleepers.size(); ++index)
            m_threads.emplace_back([this, index] { sleep(index); });
    }
    // A test that ends before it ended the control (a failed assertion) ends it here.
    ~TimedWaitControl() { end(); }
    TimedWaitControl(const TimedWaitControl&) = delete;
    TimedWaitControl& operator=(const TimedWaitControl&) = delete;

    // The measured wait has ended: the control stops reading the machine. Answers the real seconds
    // since the control was made; later calls answer the same.
    double end()
    {
        {
            std::lock_guard guard(m_lock);
            if (!m_isEnding) {
                m_isEnding = true;
                m_end = Clock::now();
                m_waiterHeld = waiterHeldSinceStart();
            }
        }
        m_changed.notify_all();
        for (auto& thread : m_threads) {
            if (thread.joinable())
                thread.join();
        }
        return Seconds(m_end - m_start).count();
    }
    // The most seconds that one of its sleeps woke late, read until the wait ended, or until now
    // while it goes on (a sleep overdue now counting as late as it is).
    double lateness()
    {
        std::lock_guard guard(m_lock);
        if (m_isEnding)
            return m_lateness;
        double lateness = m_lateness;
        auto now = Clock::now();
        for (auto& sleeper : m_sleepers)
            lateness = std::max(lateness, Seconds(now - sleeper.due).count());
        return lateness;
    }
    // The real seconds it has read the machine for.
    double realSeconds()
    {
        std::lock_guard guard(m_lock);
        return Seconds((m_isEnding ? m_end : Clock::now()) - m_start).count();
    }
    // The seconds that the thread that made the control was ready but kept off the processors, read
    // until the wait ended or until now while it goes on; below 0 where the kernel does not tell.
    double waiterHeld()
    {
        std::lock_guard guard(m_lock);
        return m_isEnding ? m_waiterHeld : waiterHeldSinceStart();
    }
    // What a wait of `nominal` seconds may last in real time, as far as the machine held it back.
    double bound(double nominal) { return nominal + lateness() + kMargin; }

    // Whether a wait that lasted `real` seconds of real time kept to its `nominal` length as far as
    // the machine let it; a failure says whether the machine or the wait was late. The machine was
    // late also when the thread that made the control (the one that waits, in most tests) was kept
    // off the processors for longer than the wait overran: a busy thread's turn comes after a waking
    // one's, so a machine may hold it back further than it held the control's sleeps.
    ::testing::AssertionResult lastedWithin(double real, double nominal)
    {
        double limit = bound(nominal);
        if (real < limit)
            return ::testing::AssertionSuccess() << describe(real, nominal);
        return ::testing::AssertionFailure() << describe(real, nominal) << ", past its bound of " << format(limit)
                                             << " s (nominal, the machine's lateness and a margin of " << kMargin
                                             << " s): " << whoWasLate(real - nominal - kMargin, real - limit);
    }
    // How far past `nominal` a measure of the run's clock (a span of a virtual clock, say) that
    // moves with the real one while the machine holds the process back may go: the machine's lateness
    // on top of the test's own `tolerance`. A failure says whether the clock fell short, or whether
    // the machine or the wait was late, as `lastedWithin` does.
    ::testing::AssertionResult movedWithin(double moved, double nominal, double tolerance)
    {
        double late = lateness();
        double limit = nominal + tolerance + late;
        bool isShort = moved < nominal - tolerance;
        auto result = moved <= limit && !isShort ? ::testing::AssertionSuccess() : ::testing::AssertionFailure();
        result << "the clock moved " << format(moved) << " s for " << format(nominal) << " +- " << format(tolerance)
               << " s, while a plain timed sleep beside it woke at most " << format(late) << " s late in the "
               << format(realSeconds()) << " s of real time it read" << describeWaiterHeld(waiterHeld());
        if (!result)
            result << ": " << (isShort ? "the clock fell short" : whoWasLate(moved - nominal - tolerance, moved - limit));
        return result;
    }

    // One line for the test's output, failed or passed.
    std::string describe(double real, double nominal)
    {
        // Ended first: what follows is read until the end.
        double read = end();
        return "a wait of " + format(nominal) + " s lasted " + format(real) + " s of real time; a plain timed sleep "
            + "beside it, read until it ended (" + format(read) + " s), woke at most " + format(lateness()) + " s late"
            + longestDelay() + describeWaiterHeld(m_waiterHeld);
    }

private:
    using Clock = std::chrono::steady_clock;
    using Seconds = std::chrono::duration<double>;

    static constexpr auto kSlice = std::chrono::milliseconds(10);

    static std::string format(double seconds)
    {
        char text[32];
        std::snprintf(text, sizeof text, "%.3f", seconds);
        return text;
    }
    std::string longestDelay() const
    {
        if (m_lateness <= 0)
            return {};
        return " (on processor " + std::to_string(m_latestOn) + ", from " + format(m_latestAt) + " s into the wait)";
    }

    // The seconds that the thread was ready to run but waited for a processor, from the kernel's
    // scheduler statistics, or nothing where they cannot be read.
    static double secondsKeptFromAProcessor(pid_t thread)
    {
        std::ifstream statistics("/proc/self/task/" + std::to_string(thread) + "/schedstat");
        unsigned long long running = 0;
        unsigned long long waiting = 0;
        if (!(statistics >> running >> waiting))
            return -1;
        return waiting / 1e9;
    }
    double waiterHeldSinceStart() const
    {
        double now = secondsKeptFromAProcessor(m_waiter);
        return m_waiterHeldAtStart < 0 || now < 0 ? -1 : now - m_waiterHeldAtStart;
    }
    // A wait on a thread that was ready but kept off the processors for long is held by the machine
    // in a way that a waking sleep may not meet: a busy thread's turn comes after a waking one's.
    static std::string describeWaiterHeld(double held)
    {
        if (held < 0)
            return {};
        return "; the thread that made the control was ready but kept off the processors for " + format(held)
            + " s of it";
    }
    // Which was late when a measure went `overrun` seconds past its nominal length and margin, and
    // `pastBound` past its bound: the machine, when it kept the waiting thread off the processors for
    // at least that long, else the wait.
    std::string whoWasLate(double overrun, double pastBound)
    {
        if (waiterHeld() >= overrun)
            return "the machine was late, for the waiting thread was kept off the processors for longer than the wait "
                   "overran (" + format(overrun) + " s)";
        return "the wait was late, by " + format(pastBound) + " s";
    }

    void sleep(size_t index)
    {
        cpu_set_t processor;
        CPU_ZERO(&processor);
        std::unique_lock guard(m_lock);
        auto& sleeper = m_sleepers[index];
        CPU_SET(sleeper.processor, &processor);
        // A processor taken from the process meanwhile leaves this sleeper where it may run.
        ::pthread_setaffinity_np(::pthread_self(), sizeof processor, &processor);
        sleeper.due = Clock::now() + kSlice;
        while (!m_isEnding) {
            // Woken early only by its end; a spurious wake sleeps again.
            m_changed.wait_until(guard, sleeper.due, [this] { return m_isEnding; });
            // A sleep that the end cut short still woke late when it woke past its due time.
            auto woke = m_isEnding ? std::min(Clock::now(), m_end) : Clock::now();
            double late = Seconds(woke - sleeper.due).count();
            if (late > m_lateness) {
                m_lateness = late;
                m_latestAt = Seconds(sleeper.due - m_start).count();
                m_latestOn = sleeper.processor;
            }
            sleeper.due = Clock::now() + kSlice;
        }
    }

    struct Sleeper {
        int processor;
        // When its sleep under way is due to wake.
        Clock::time_point due;
    };

    const pid_t m_waiter;
    const double m_waiterHeldAtStart;
    double m_waiterHeld { -1 };
    const Clock::time_point m_start;
    Clock::time_point m_end;
    double m_lateness { 0 };
    // Where and when the sleep that woke latest was due, from the control's start.
    double m_latestAt { 0 };
    int m_latestOn { 0 };
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_isEnding { false };
    std::vector<Sleeper> m_sleepers;
    std::vector<std::thread> m_threads;
};

} // namespace platform::testing
