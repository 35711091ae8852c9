#pragma once

#include "platform/base/Object.h"
#include "platform/values/Value.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class NRVBeaconURL;

// One configured usage beacon: the addresses requested when it fires, the substitution variables
// set before and after, how often it may fire, and what it logs or shows.
//
// A beacon is filled while its document is read and only read afterwards; the service swaps whole
// configurations, so a beacon in force is never changed.
class NRVBeacon : public platform::Object {
    PLATFORM_OBJECT(NRVBeacon, platform::Object)
public:
    static constexpr double kDefaultRateLimit = 0.5;

    NRVBeacon();

    const std::vector<std::shared_ptr<NRVBeaconURL>>& urls() const { return m_urls; }
    void addUrlsObject(std::shared_ptr<NRVBeaconURL>); // addUrlsObject:

    const std::optional<std::string>& baseUrlId() const { return m_baseUrlId; }
    void setBaseUrlId(std::optional<std::string> value) { m_baseUrlId = std::move(value); }
    const std::optional<std::string>& alertMessage() const { return m_alertMessage; }
    void setAlertMessage(std::optional<std::string> value) { m_alertMessage = std::move(value); }
    const std::optional<std::string>& logMessage() const { return m_logMessage; }
    void setLogMessage(std::optional<std::string> value) { m_logMessage = std::move(value); }

    // Variable name to text. While a variable's element is being read its entry holds the null
    // value, which the substitution treats as the empty text.
    platform::Value& setBefore() { return m_setBefore; }
    const platform::Value& setBefore() const { return m_setBefore; }
    platform::Value& setAfter() { return m_setAfter; }
    const platform::Value& setAfter() const { return m_setAfter; }
    void setBeforeStringForKey(const std::string& value, const std::string& key); // setBeforeString:forKey:
    void setAfterStringForKey(const std::string& value, const std::string& key); // setAfterString:forKey:

    double rateLimit() const { return m_rateLimit; }
    void setRateLimit(double seconds) { m_rateLimit = seconds; }

private:
    std::vector<std::shared_ptr<NRVBeaconURL>> m_urls;
    std::optional<std::string> m_baseUrlId;
    std::optional<std::string> m_alertMessage;
    std::optional<std::string> m_logMessage;
    platform::Value m_setBefore;
    platform::Value m_setAfter;
    double m_rateLimit { kDefaultRateLimit };
};
