/*
 * Passes the thread's stop check into the sweep, and reads the count only once the thread has been
 * stopped.
 */
#include "app/startup/NRVEndedRunsSweep.h"

#include "app/startup/NRVRunHousekeeping.h"

NRVEndedRunsSweep::NRVEndedRunsSweep()
    : m_thread([this](const std::function<bool()>& isStopped) {
        m_removed = NRVRunHousekeeping::sweepFoldersOfEndedRuns(isStopped);
    })
{
}

NRVEndedRunsSweep::~NRVEndedRunsSweep() { stop(); }

size_t NRVEndedRunsSweep::stop()
{
    m_thread.stop();
    return m_removed;
}
