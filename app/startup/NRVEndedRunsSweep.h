#pragma once

#include "platform/base/HousekeepingThread.h"

#include <cstddef>

// The sweep of what runs that ended left in the temporary folder
// (`NRVRunHousekeeping::sweepFoldersOfEndedRuns`), started with the run on a housekeeping thread
// (`platform::HousekeepingThread`). No screen waits for it: it runs at the lowest priority, so that
// a thousand folders cost the run nothing it would use, and the run's virtual clock leaps past it
// as past idle time. The run's end stops it at its next entry, inside a folder too, rather than
// waiting for all of it; what is left goes at the next run.
class NRVEndedRunsSweep {
public:
    NRVEndedRunsSweep();
    // Stops it as `stop` does: whatever way the run ends, nothing is left sweeping.
    ~NRVEndedRunsSweep();
    NRVEndedRunsSweep(const NRVEndedRunsSweep&) = delete;
    NRVEndedRunsSweep& operator=(const NRVEndedRunsSweep&) = delete;

    // Tells the sweep to stop before its next entry and waits for the one in hand; answers how many
    // folders went.
    size_t stop();

private:
    // Written by the sweep's thread, read once it has been joined.
    size_t m_removed { 0 };
    platform::HousekeepingThread m_thread;
};
