/*
 * Builds a targeting pair from a configuration dictionary; the result is never null, but its name
 * and value may be unset.
 */
#include "app/ads/NRVParameter.h"

#include "app/ads/NRVAdConfigValues.h"

std::shared_ptr<NRVParameter> NRVParameter::instanceFromDictionary(const platform::Value& dictionary)
{
    auto parameter = std::make_shared<NRVParameter>();
    parameter->setAttributesFromDictionary(dictionary);
    return parameter;
}

void NRVParameter::setAttributesFromDictionary(const platform::Value& dictionary)
{
    if (!dictionary.isDictionary())
        return;
    // Either member may be missing, and the field it would fill then keeps its earlier content.
    if (auto* name = dictionary.find("name"))
        m_name = NRVAdConfigValues::text(*name);
    if (auto* value = dictionary.find("value"))
        m_value = NRVAdConfigValues::text(*value);
}
