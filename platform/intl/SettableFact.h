#pragma once

#include "platform/base/SingletonRegistry.h"

#include <functional>
#include <mutex>
#include <optional>
#include <utility>

namespace platform {

// A fact about the device (its locale, its time zone, its screen) that tests can fix. It answers
// the value set for it, else what the system reports. Each fact lives for the whole process and
// registers a reset hook when it is made, so `TestEnvironment` starts every test from the same
// ground: the fact's test value when it has one (a test runs in en_US whatever the machine's
// settings), otherwise the system's answer.
template <typename T> class SettableFact {
public:
    enum class SystemValue { Cached, AskedEachTime };

    // `testValue`, when given, is asked at each reset. The system's answer is kept until the next
    // reset unless it may change while the program runs.
    explicit SettableFact(
        std::function<T()> systemValue, std::function<T()> testValue = {}, SystemValue caching = SystemValue::Cached)
        : m_systemValue(std::move(systemValue))
        , m_testValue(std::move(testValue))
        , m_isSystemValueCached(caching == SystemValue::Cached)
    {
        SingletonRegistry::shared().addResetHook([this] { reset(); });
        // A fact first asked for inside a running test takes the test value at once.
        if (SingletonRegistry::shared().hasResetForTesting())
            reset();
    }
    SettableFact(const SettableFact&) = delete;
    SettableFact& operator=(const SettableFact&) = delete;

    T get() const
    {
        {
            std::lock_guard lock(m_lock);
            if (m_value)
                return *m_value;
            if (m_cachedSystemValue)
                return *m_cachedSystemValue;
        }
        // Asked outside the lock: the system's answer may read other facts.
        T value = m_systemValue();
        std::lock_guard lock(m_lock);
        if (m_value)
            return *m_value;
        if (!m_isSystemValueCached)
            return value;
        if (!m_cachedSystemValue)
            m_cachedSystemValue = value;
        return *m_cachedSystemValue;
    }

    // Nothing puts the system's answer back.
    void set(std::optional<T> value)
    {
        std::lock_guard lock(m_lock);
        m_value = std::move(value);
    }

    void reset()
    {
        auto value = m_testValue ? std::optional<T>(m_testValue()) : std::nullopt;
        std::lock_guard lock(m_lock);
        m_value = std::move(value);
        m_cachedSystemValue.reset();
    }

private:
    mutable std::mutex m_lock;
    std::function<T()> m_systemValue;
    std::function<T()> m_testValue;
    bool m_isSystemValueCached;
    std::optional<T> m_value;
    mutable std::optional<T> m_cachedSystemValue;
};

} // namespace platform
