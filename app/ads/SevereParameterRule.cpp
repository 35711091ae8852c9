/*
 * Turns an alert into a targeting value by looking up its significance code in the rule's own
 * list.
 */
#include "app/ads/SevereParameterRule.h"

#include "app/data/NRVSevereWeather.h"

#include <algorithm>

SevereParameterRule::SevereParameterRule(std::optional<std::string> value, std::vector<std::string> significanceCodes)
    : m_value(std::move(value))
    , m_significanceCodes(std::move(significanceCodes))
{
}

std::shared_ptr<SevereParameterRule> SevereParameterRule::ruleForValueForSignificanceCodes(
    std::optional<std::string> value, std::vector<std::string> significanceCodes)
{
    return std::make_shared<SevereParameterRule>(std::move(value), std::move(significanceCodes));
}

std::optional<std::string> SevereParameterRule::valueForAlert(const NRVSevereWeather& alert) const
{
    auto& significance = alert.significance();
    if (!significance)
        return std::nullopt;
    // The comparison is exact and case-sensitive: with the codes "W" and "Y", an alert with "w"
    // gets nothing. An empty code list matches no alert.
    if (std::find(m_significanceCodes.begin(), m_significanceCodes.end(), *significance) == m_significanceCodes.end())
        return std::nullopt;
    return m_value;
}
