/*
 * Keeps one process-wide pointer to the newest recorder, with m_previous linking back to the one
 * before, so recorders must end in the reverse order of their making.
 */
#include "platform/base/CallRecorder.h"

namespace platform {

namespace {

    std::mutex& currentLock()
    {
        static std::mutex lock;
        return lock;
    }

    CallRecorder*& current()
    {
        static CallRecorder* recorder = nullptr;
        return recorder;
    }

} // namespace

CallRecorder::CallRecorder()
{
    std::lock_guard lock(currentLock());
    m_previous = current();
    current() = this;
}

CallRecorder::~CallRecorder()
{
    std::lock_guard lock(currentLock());
    current() = m_previous;
}

std::vector<std::string> CallRecorder::calls() const
{
    std::lock_guard lock(m_lock);
    return m_calls;
}

void CallRecorder::clear()
{
    std::lock_guard lock(m_lock);
    m_calls.clear();
}

void CallRecorder::record(const std::string& call)
{
    // Held while the call is added, so the recorder's destructor has to wait; this lock comes
    // before the recorder's own.
    std::lock_guard lock(currentLock());
    if (auto* recorder = current()) {
        std::lock_guard own(recorder->m_lock);
        recorder->m_calls.push_back(call);
    }
}

} // namespace platform
