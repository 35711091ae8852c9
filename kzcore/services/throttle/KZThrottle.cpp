/*
 * Builds a throttle from one JSON object, or yields null when that object has no usable name.
 */
#include "kzcore/services/throttle/KZThrottle.h"

std::shared_ptr<KZThrottle> KZThrottle::throttleWithJSON(const platform::Value& json)
{
    auto throttle = std::make_shared<KZThrottle>();
    if (!throttle->populateWithJSON(json))
        return nullptr;
    return throttle;
}

bool KZThrottle::populateWithJSON(const platform::Value& json)
{
    auto dictionary = ensureObjectIsDictionary(json);
    if (!dictionary)
        return false;
    auto name = stringNamedFromDictionary("name", *dictionary);
    if (!name)
        return false;
    // Fields are written only from here on, so a refused value leaves the object as it was.
    m_name = *name;
    // A percentage of 150 becomes 0, not 100.
    m_percentageEnabled = static_cast<uint32_t>(
        integerNamedFromDictionaryMinimumMaximumDefaultValue("percentageEnabled", *dictionary, 0, 100, 0));
    m_resetsOnUpgrade = booleanNamedFromDictionaryDefaultValue("resetsOnUpgrade", *dictionary, false);
    return true;
}
