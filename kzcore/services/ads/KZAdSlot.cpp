/*
 * Turns an ad slot's configured parameters into templates once, at construction, and fills them
 * from a data source each time a request needs values. The constructor checks the ad unit, then
 * files the usable parameters by name; parametersWithDataSource walks that map without changing
 * it, so one slot can serve requests with different data.
 */
#include "kzcore/services/ads/KZAdSlot.h"

#include "kzcore/foundation/KZTokenizedString.h"
#include "kzcore/foundation/KZTokenizedStringFactory.h"
#include "platform/base/Exception.h"
#include "platform/base/Log.h"

namespace {

std::shared_ptr<KZTokenizedStringFactory> slotTokenFactory()
{
    // Built on first use and then shared by the slots that need it.
    static auto factory = KZTokenizedStringFactory::factoryUsingPercentEscapes();
    return factory;
}

} // namespace

KZAdSlot::KZAdSlot(const std::optional<std::string>& adUnit, const Parameters& parameters, bool requiresRefresh)
    : m_requiresAdRefresh(requiresRefresh)
{
    PLATFORM_ASSERT(adUnit.has_value(), "Ad Unit may not be nil");
    PLATFORM_ASSERT(!adUnit->empty(), "Ad Unit may not be empty");
    m_adUnit = *adUnit;
    for (auto& [name, value] : parameters) {
        if (auto* tokenized = std::get_if<std::shared_ptr<KZTokenizedString>>(&value)) {
            // A null template is dropped without a log line, as parametersWithDataSource
            // dereferences what the map holds.
            if (*tokenized)
                m_parameterDictionary[name] = *tokenized;
            continue;
        }
        auto& plain = std::get<platform::Value>(value);
        auto text = plain.string() ? std::optional<std::string>(*plain.string()) : plain.numberStringValue();
        if (!text) {
            platform::logFormat("Can't use < %@ > as an ad slot parameter", plain);
            continue;
        }
        // When a name comes twice, the last usable value wins.
        m_parameterDictionary[name] = slotTokenFactory()->tokenizeString(*text);
    }
}

std::shared_ptr<KZAdSlot> KZAdSlot::adSlotWithAdUnitParametersRequiresRefresh(
    const std::optional<std::string>& adUnit, const Parameters& parameters, bool requiresRefresh)
{
    return std::make_shared<KZAdSlot>(adUnit, parameters, requiresRefresh);
}

std::map<std::string, std::string> KZAdSlot::parametersWithDataSource(KZTokenDatasource* dataSource) const
{
    PLATFORM_ASSERT(dataSource, "Datasouce cannot be nil");
    std::map<std::string, std::string> parameters;
    for (auto& [name, tokenized] : m_parameterDictionary)
        parameters[name] = tokenized->valueUsingDatasource(dataSource);
    return parameters;
}
