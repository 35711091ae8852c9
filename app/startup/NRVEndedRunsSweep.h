#pragma once

#include <cstddef>
#include <memory>

// The sweep of what runs that ended left in the temporary folder
// (`NRVRunHousekeeping::sweepFoldersOfEndedRuns`), started on a worker with the run. No screen waits
// for it, so it runs as housekeeping (`platform::SystemScheduler::Housekeeping`): the run's virtual
// clock leaps past it as past idle time. With a thousand folders it takes seconds, so the run's end
// stops it at the next folder rather than waiting for all of it; what is left goes at the next run.
class NRVEndedRunsSweep {
public:
    NRVEndedRunsSweep();
    // Stops it as `stop` does: whatever way the run ends, no worker is left sweeping.
    ~NRVEndedRunsSweep();
    NRVEndedRunsSweep(const NRVEndedRunsSweep&) = delete;
    NRVEndedRunsSweep& operator=(const NRVEndedRunsSweep&) = delete;

    // Tells the sweep to stop before its next folder and waits for the one in hand; answers how many
    // folders went.
    size_t stop();

private:
    struct State;
    std::shared_ptr<State> m_state;
    bool m_isStopped { false };
};
