#pragma once

#include "platform/base/Object.h"
#include "platform/values/Value.h"

#include <memory>
#include <optional>

// The refresh timers of the ad configuration, in seconds as the document gives them; the banner-ad
// manager uses their integer parts.
class NRVAdConfigTimers : public platform::Object {
    PLATFORM_OBJECT(NRVAdConfigTimers, platform::Object)
public:
    NRVAdConfigTimers() = default;

    static std::shared_ptr<NRVAdConfigTimers> instanceFromDictionary(const platform::Value&); // instanceFromDictionary:
    // Does nothing unless given a dictionary; unknown members are ignored.
    void setAttributesFromDictionary(const platform::Value&); // setAttributesFromDictionary:

    const std::optional<double>& autoRefreshSeconds() const { return m_autoRefreshSeconds; }
    void setAutoRefreshSeconds(std::optional<double> seconds) { m_autoRefreshSeconds = seconds; }
    const std::optional<double>& mininumRefreshIntervalSeconds() const { return m_mininumRefreshIntervalSeconds; }
    void setMininumRefreshIntervalSeconds(std::optional<double> seconds) { m_mininumRefreshIntervalSeconds = seconds; }

private:
    std::optional<double> m_autoRefreshSeconds;
    std::optional<double> m_mininumRefreshIntervalSeconds;
};
