/*
 * Describes a place record and how it maps to the service's JSON. The field table names the
 * properties, the key-path map gives the JSON name for those that are read from it, and a
 * transformer converts the parent key in both directions. Whether fine-grid data may exist is not
 * stored but worked out from the country code.
 */
#include "kzcore/weather/KZLocation.h"

#include "platform/base/Format.h"

#include <algorithm>

const std::vector<KZRecordField<KZLocation>>& KZLocation::fields()
{
    // finegridDataMayBeAvailable is the one computed entry: it is backed by a method, so there is
    // no member to write.
    static const std::vector<KZRecordField<KZLocation>> fields {
        recordField("type", &KZLocation::m_type),
        recordField("key", &KZLocation::m_key),
        recordField("name", &KZLocation::m_name),
        recordField("city", &KZLocation::m_city),
        recordField("state", &KZLocation::m_state),
        recordField("postalCode", &KZLocation::m_postalCode),
        recordField("countryCode", &KZLocation::m_countryCode),
        recordField("countryName", &KZLocation::m_countryName),
        recordField("dma", &KZLocation::m_dma),
        recordField("region4Code", &KZLocation::m_region4Code),
        recordField("region9Code", &KZLocation::m_region9Code),
        recordField("observationID", &KZLocation::m_observationID),
        recordField("forecastID", &KZLocation::m_forecastID),
        recordField("claritasID", &KZLocation::m_claritasID),
        recordField("zoneID", &KZLocation::m_zoneID),
        recordField("countyID", &KZLocation::m_countyID),
        recordField("parentLocationKey", &KZLocation::m_parentLocationKey),
        recordField("latitude", &KZLocation::m_latitude),
        recordField("longitude", &KZLocation::m_longitude),
        recordField("elevation", &KZLocation::m_elevation),
        recordField("timeZoneName", &KZLocation::m_timeZoneName),
        recordField("timeZoneOffset", &KZLocation::m_timeZoneOffset),
        recordField("marineDataMayBeAvailable", &KZLocation::m_marineDataMayBeAvailable),
        computedRecordField("finegridDataMayBeAvailable", &KZLocation::finegridDataMayBeAvailable),
    };
    return fields;
}

// Properties are on the left and JSON names on the right, so postalCode is read from "zip" and
// longitude from "lng". A property added to fields() also needs an entry here if it comes from the
// JSON. The computed fine-grid property has none, as it follows from countryCode.
platform::Value::Dictionary KZLocation::externalKeyPathsByPropertyKey(platform::Value::Dictionary base)
{
    static const platform::Value::Dictionary keyPaths {
        { "type", "type" },
        { "key", "key" },
        { "name", "name" },
        { "city", "city" },
        { "state", "state" },
        { "postalCode", "zip" },
        { "countryCode", "countryCode" },
        { "countryName", "country" },
        { "dma", "dma" },
        { "region4Code", "rgn4" },
        { "region9Code", "rgn9" },
        { "observationID", "obsID" },
        { "forecastID", "forecastID" },
        { "claritasID", "cID" },
        { "zoneID", "zoneId" },
        { "countyID", "countyId" },
        { "parentLocationKey", "parentLoc" },
        { "latitude", "lat" },
        { "longitude", "lng" },
        { "elevation", "elv" },
        { "timeZoneName", "timezone" },
        { "timeZoneOffset", "tz" },
        { "marineDataMayBeAvailable", "isMarineSurf" },
    };
    // Adds to the map passed in, so entries of the base for other properties are kept.
    for (auto& [property, keyPath] : keyPaths)
        base.set(property, keyPath);
    return base;
}

// Only the parent key needs converting; for other properties a null pointer says that there is no
// transformer.
std::shared_ptr<const KZValueTransformer> KZLocation::externalTransformerForKey(const std::string& key)
{
    if (key == "parentLocationKey")
        return parentLocationKeyJSONTransformer();
    return nullptr;
}

std::shared_ptr<const KZValueTransformer> KZLocation::parentLocationKeyJSONTransformer()
{
    // One shared instance serves all callers; the two functions capture nothing and so carry no
    // state between calls. The first runs from JSON to record, the second from record to JSON.
    static const auto transformer = std::make_shared<const KZValueTransformer>(
        [](const platform::Value& value) -> std::optional<platform::Value> {
            // The type is always written as 1, so "12345" becomes "12345:1".
            return platform::Value(platform::format("%@:%i", value, 1));
        },
        [](const platform::Value& value) -> std::optional<platform::Value> {
            // A value that is not a string has no type to strip and is passed through unchanged.
            auto* key = value.string();
            if (!key)
                return value;
            // Cuts at the first colon: "12345:1" goes back to "12345", and a key without a colon
            // is returned whole.
            auto colon = key->find(':');
            if (colon == std::string::npos)
                return value;
            return platform::Value(key->substr(0, colon));
        });
    return transformer;
}

const std::vector<std::string>& KZLocation::finegridCountryCodes()
{
    // Codes are compared exactly with the record's country code, so they must be spelled as the
    // service sends them, in capitals.
    static const std::vector<std::string> codes { "US", "UK" };
    return codes;
}

bool KZLocation::finegridDataMayBeAvailable() const
{
    auto& codes = finegridCountryCodes();
    // The test for a present code comes first, because dereferencing an empty optional is
    // undefined; a place without a country code gives false.
    return m_countryCode && std::find(codes.begin(), codes.end(), *m_countryCode) != codes.end();
}
