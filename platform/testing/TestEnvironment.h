#pragma once

#include "platform/base/Clock.h"
#include "platform/base/Log.h"
#include "platform/runloop/ManualScheduler.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace platform {

class FakeTransport;

// Everything a test needs fixed: a manual clock starting at a known date, the manual scheduler,
// a fresh temporary sandbox, the captured log, a fake transport in place of the network, and every
// singleton and settable fact put back as new when the test ends. One at a time:
// `TestEnvironment env;` at the top of a test. A test that needs the real transport (against a
// loopback server) installs it itself.
class TestEnvironment {
public:
    // 2025-06-15 12:00:00 UTC (a Sunday; 08:00 in US-Eastern daylight time).
    static constexpr TimeInterval kStartDate = 1749988800.0;

    explicit TestEnvironment(TimeInterval startDate = kStartDate);
    ~TestEnvironment();
    TestEnvironment(const TestEnvironment&) = delete;
    TestEnvironment& operator=(const TestEnvironment&) = delete;

    ManualClock& clock() { return m_clock; }
    ManualScheduler& scheduler() { return *m_scheduler; }
    LogCapture& log() { return *m_log; }
    const std::filesystem::path& sandbox() const { return m_sandbox; }
    // The fake transport installed at the start; a test that installs another one uses that instead.
    const std::shared_ptr<FakeTransport>& transport() const { return m_transport; }

    TimeInterval now() const { return m_clock.now(); }
    void runUntilIdle() { m_scheduler->runUntilIdle(); }
    void fastForwardBy(TimeInterval seconds) { m_scheduler->fastForwardBy(seconds); }
    void fastForwardUntilNoTasksRemain(TimeInterval limit = 24 * 3600.0)
    {
        m_scheduler->fastForwardUntilNoTasksRemain(limit);
    }
    // A main loop's bounded wait as the program runs one: `done` is looked at between steps of
    // virtual time, until it holds or `limit` seconds have passed; answers `done`.
    bool fastForwardUntil(const std::function<bool()>& done, TimeInterval limit, TimeInterval step)
    {
        for (TimeInterval waited = 0;; waited += step) {
            if (done())
                return true;
            if (waited >= limit)
                return false;
            fastForwardBy(step);
        }
    }
    // Moves the clock without running anything (time passing while nothing was scheduled to wake).
    void advanceClock(TimeInterval seconds) { m_clock.advance(seconds); }
    size_t pendingTaskCount() const { return m_scheduler->pendingTaskCount(); }
    std::string describePendingTasks() const { return m_scheduler->describePendingTasks(); }
    // For work finished by a real thread (loopback servers): runs tasks and waits in real time.
    bool runUntil(const std::function<bool()>& done, double realSeconds = 10)
    {
        return m_scheduler->runUntil(done, realSeconds);
    }

private:
    ManualClock m_clock;
    std::unique_ptr<ManualScheduler> m_scheduler;
    std::unique_ptr<LogCapture> m_log;
    std::filesystem::path m_sandbox;
    std::shared_ptr<FakeTransport> m_transport;
};

} // namespace platform
