#pragma once

#include "platform/base/Object.h"
#include "platform/values/Date.h"

#include <memory>
#include <mutex>
#include <optional>

// The process-wide stopwatch: the seconds since a start time its user sets.
class NRVTimeLogger : public platform::Object {
    PLATFORM_OBJECT(NRVTimeLogger, platform::Object)
public:
    static std::shared_ptr<NRVTimeLogger> sharedInstance();

    NRVTimeLogger() = default;
    NRVTimeLogger(const NRVTimeLogger&) = delete;
    NRVTimeLogger& operator=(const NRVTimeLogger&) = delete;

    std::optional<platform::Date> startTime() const;
    void setStartTime(std::optional<platform::Date>); // setStartTime:
    // Seconds from the start time to now, positive for a start in the past; 0 without a start time.
    double elapsedTime() const;

private:
    mutable std::mutex m_lock;
    std::optional<platform::Date> m_startTime;
};
