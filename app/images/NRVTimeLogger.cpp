/*
 * Measures seconds from one optional start time, guarded by a lock so that threads can share it.
 */
#include "app/images/NRVTimeLogger.h"

#include "platform/base/SingletonRegistry.h"

std::shared_ptr<NRVTimeLogger> NRVTimeLogger::sharedInstance()
{
    return platform::singletonMadeOnce<NRVTimeLogger>([] { return std::make_shared<NRVTimeLogger>(); });
}

std::optional<platform::Date> NRVTimeLogger::startTime() const
{
    std::lock_guard lock(m_lock);
    return m_startTime;
}

void NRVTimeLogger::setStartTime(std::optional<platform::Date> startTime)
{
    std::lock_guard lock(m_lock);
    m_startTime = startTime;
}

double NRVTimeLogger::elapsedTime() const
{
    // Copied out once, so the check and the subtraction use the same start even if another thread
    // changes it.
    auto start = startTime();
    if (!start)
        return 0;
    return platform::Date::now().timeIntervalSinceDate(*start);
}
