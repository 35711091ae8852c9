#pragma once

#include "kzcore/foundation/KZJSONObject.h"

#include <memory>
#include <optional>
#include <string>

// One geographic target of a campaign: its type ("country", "state", "dma" or "homedma"), the
// country, and the target within it.
class KZSponsoredBackgroundGeoTarget : public KZJSONObject {
    PLATFORM_OBJECT(KZSponsoredBackgroundGeoTarget, KZJSONObject)
public:
    // The keys in the order they count: the first present one gives the target.
    static constexpr const char* kTargetKeys[] = { "country", "state", "dma", "homedma" };

    // Nothing for an element that is not an object or names none of the four keys.
    static std::shared_ptr<KZSponsoredBackgroundGeoTarget> sponsoredBackgroundGeoTargetWithJSON(
        const platform::Value&); // sponsoredBackgroundGeoTargetWithJSON:
    bool populateWithJSON(const platform::Value&); // populateWithJSON:

    const std::optional<std::string>& targetType() const { return m_targetType; }
    void setTargetType(std::optional<std::string> type) { m_targetType = std::move(type); }
    const std::optional<std::string>& country() const { return m_country; }
    void setCountry(std::optional<std::string> country) { m_country = std::move(country); }
    const std::optional<std::string>& targetValue() const { return m_targetValue; }
    void setTargetValue(std::optional<std::string> value) { m_targetValue = std::move(value); }

private:
    std::optional<std::string> m_targetType;
    std::optional<std::string> m_country;
    std::optional<std::string> m_targetValue;
};
