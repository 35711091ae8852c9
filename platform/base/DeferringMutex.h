#pragma once

#include <exception>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace platform {

// A re-entrant lock for an object that tells others of its changes. What it tells while the lock is
// held (listeners, observers, notifications, calls into other objects) is queued with `defer` and
// run, in order, by the holding thread once its outermost `Section` has let the lock go. No call out
// is ever made with the lock held, so no lock order forms through the calls, whatever the called code
// takes. A section left by an exception tells nobody of the change that failed.
class DeferringMutex {
public:
    // Holds the lock for a scope; leaving the outermost one runs what was deferred. A deferred call
    // that throws passes its exception on, and the calls queued after it are dropped.
    class Section {
    public:
        explicit Section(DeferringMutex& mutex)
            : m_mutex(mutex)
        {
            m_mutex.lock();
        }
        ~Section() noexcept(false) { m_mutex.unlock(); }
        Section(const Section&) = delete;
        Section& operator=(const Section&) = delete;

    private:
        DeferringMutex& m_mutex;
    };

    // Only while a section holds the lock.
    void defer(std::function<void()> call) { m_deferred.push_back(std::move(call)); }

    void lock()
    {
        m_mutex.lock();
        if (m_depth++ == 0)
            m_exceptions = std::uncaught_exceptions();
    }

    void unlock()
    {
        std::vector<std::function<void()>> deferred;
        bool tell = false;
        if (--m_depth == 0) {
            deferred.swap(m_deferred);
            tell = std::uncaught_exceptions() <= m_exceptions;
        }
        m_mutex.unlock();
        if (tell) {
            for (auto& call : deferred)
                call();
        }
    }

private:
    std::recursive_mutex m_mutex;
    // Touched only by the thread that holds the lock.
    int m_depth { 0 };
    int m_exceptions { 0 };
    std::vector<std::function<void()>> m_deferred;
};

} // namespace platform
