#pragma once

#include "platform/base/Object.h"
#include "platform/values/Value.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

class KZTokenDatasource;
class KZTokenizedString;

// One ad slot of the core library's ad configuration: its full ad-unit identifier, whether showing
// it always asks for a new ad, and its targeting parameters as templates filled when a request is
// made.
class KZAdSlot : public platform::Object {
    PLATFORM_OBJECT(KZAdSlot, platform::Object)
public:
    // A parameter's value: a template already, or a value to be made one.
    using ParameterValue = std::variant<std::shared_ptr<KZTokenizedString>, platform::Value>;
    using Parameters = std::vector<std::pair<std::string, ParameterValue>>;

    // The ad unit is required and may not be empty (assertion failures). A text or a value with a
    // string form becomes a template; anything else is left out and logged.
    KZAdSlot(const std::optional<std::string>& adUnit, const Parameters& parameters,
        bool requiresRefresh); // initWithAdUnit:parameters:requiresRefresh:
    static std::shared_ptr<KZAdSlot> adSlotWithAdUnitParametersRequiresRefresh(const std::optional<std::string>& adUnit,
        const Parameters& parameters, bool requiresRefresh); // adSlotWithAdUnit:parameters:requiresRefresh:

    const std::string& adUnit() const { return m_adUnit; }
    bool requiresAdRefresh() const { return m_requiresAdRefresh; }
    const std::map<std::string, std::shared_ptr<KZTokenizedString>>& parameterDictionary() const
    {
        return m_parameterDictionary;
    }

    // Each parameter's template filled from the data source, which is required.
    std::map<std::string, std::string> parametersWithDataSource(KZTokenDatasource*) const; // parametersWithDataSource:

private:
    std::string m_adUnit;
    std::map<std::string, std::shared_ptr<KZTokenizedString>> m_parameterDictionary;
    bool m_requiresAdRefresh { false };
};
