#include "app/startup/NRVEndedRunsSweep.h"

#include "app/startup/NRVRunHousekeeping.h"
#include "platform/runloop/DispatchQueue.h"
#include "platform/runloop/Semaphore.h"
#include "platform/runloop/SystemScheduler.h"

#include <atomic>

struct NRVEndedRunsSweep::State {
    std::atomic<bool> isStopRequested { false };
    platform::Semaphore done;
    size_t removed { 0 };
};

NRVEndedRunsSweep::NRVEndedRunsSweep()
    : m_state(std::make_shared<State>())
{
    platform::DispatchQueue::global(platform::DispatchQueue::Priority::Background)->async([state = m_state] {
        platform::SystemScheduler::Housekeeping housekeeping;
        state->removed
            = NRVRunHousekeeping::sweepFoldersOfEndedRuns([&state] { return state->isStopRequested.load(); });
        state->done.signal();
    });
}

NRVEndedRunsSweep::~NRVEndedRunsSweep() { stop(); }

size_t NRVEndedRunsSweep::stop()
{
    if (!m_isStopped) {
        m_state->isStopRequested.store(true);
        m_state->done.wait();
        m_isStopped = true;
    }
    return m_state->removed;
}
