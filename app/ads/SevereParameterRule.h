#pragma once

#include "platform/base/Object.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class NRVSevereWeather;

// Maps a severe-weather alert to a targeting value by the alert's significance code.
class SevereParameterRule : public platform::Object {
    PLATFORM_OBJECT(SevereParameterRule, platform::Object)
public:
    SevereParameterRule() = default;
    SevereParameterRule(std::optional<std::string> value,
        std::vector<std::string> significanceCodes); // initWithValue:forSignificanceCodes:

    static std::shared_ptr<SevereParameterRule> ruleForValueForSignificanceCodes(std::optional<std::string> value,
        std::vector<std::string> significanceCodes); // ruleForValue:forSignificanceCodes:

    const std::optional<std::string>& value() const { return m_value; }
    const std::vector<std::string>& significanceCodes() const { return m_significanceCodes; }

    // The rule's value when the alert's significance is one of the codes; nothing otherwise.
    std::optional<std::string> valueForAlert(const NRVSevereWeather&) const; // valueForAlert:

private:
    std::optional<std::string> m_value;
    std::vector<std::string> m_significanceCodes;
};
