/*
 * Builds a geographic target from one JSON object: the factory fills a new target through
 * populateWithJSON and hands out null when that finds no usable key.
 */
#include "kzcore/ads/KZSponsoredBackgroundGeoTarget.h"

#include "platform/intl/UnicodeText.h"

std::shared_ptr<KZSponsoredBackgroundGeoTarget> KZSponsoredBackgroundGeoTarget::sponsoredBackgroundGeoTargetWithJSON(
    const platform::Value& json)
{
    auto target = std::make_shared<KZSponsoredBackgroundGeoTarget>();
    return target->populateWithJSON(json) ? target : nullptr;
}

bool KZSponsoredBackgroundGeoTarget::populateWithJSON(const platform::Value& json)
{
    if (!ensureObjectIsDictionary(json))
        return false;
    for (const char* key : kTargetKeys) {
        auto value = stringNamedFromDictionaryDefaultValue(key, json, std::string("nil"));
        // An empty value reads as none and still counts as present.
        if (value == std::optional<std::string>("nil"))
            continue;
        m_targetType = key;
        if (value) {
            // For "US, CA, x" the country becomes "US" and the target value "CA"; text after a
            // second comma is dropped. With no comma the whole trimmed value is the country and
            // the target value is left as it was.
            auto comma = value->find(',');
            m_country = platform::trimWhitespaceAndNewlines(std::string_view(*value).substr(0, comma));
            if (comma != std::string::npos) {
                auto rest = std::string_view(*value).substr(comma + 1);
                m_targetValue = platform::trimWhitespaceAndNewlines(rest.substr(0, rest.find(',')));
            }
        }
        return true;
    }
    return false;
}
