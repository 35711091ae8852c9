/*
 * Keeps the identity, codes and position of a place, and declares how they are translated from and
 * to the service's JSON. Generic code takes the properties from fields(), their JSON names from
 * externalKeyPathsByPropertyKey and any conversion from externalTransformerForKey, so the property
 * names in the three must agree. Texts may be absent, while numbers and flags have defaults
 * instead.
 */
#pragma once

#include "kzcore/weather/KZWeatherRecord.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A place of the weather-data service.
class KZLocation : public KZWeatherRecord<KZLocation> {
    PLATFORM_OBJECT(KZLocation, KZObject)
public:
    // The names used here are the ones that the key-path map and externalTransformerForKey look
    // for; rename a property in all three together.
    static const std::vector<KZRecordField<KZLocation>>& fields();
    // The base map with the JSON keys of the service's place documents added.
    static platform::Value::Dictionary externalKeyPathsByPropertyKey(platform::Value::Dictionary base);
    // Takes the property name, not the JSON name: "parentLocationKey" finds the transformer,
    // "parentLoc" does not.
    static std::shared_ptr<const KZValueTransformer> externalTransformerForKey(const std::string&);
    // The service names a parent place by its key alone; records keep place keys in the key:type
    // form, and parents are always of type 1. Back to JSON the type is dropped again.
    static std::shared_ptr<const KZValueTransformer> parentLocationKeyJSONTransformer();
    // The countries for which the service may have fine-grid data.
    static const std::vector<std::string>& finegridCountryCodes();

    // 1440 minutes are 24 hours.
    unsigned cacheTimeToLiveInMinutes() const override { return 1440; }

    // 0 until a type is stored.
    int32_t type() const { return m_type; }
    const std::optional<std::string>& key() const { return m_key; }
    const std::optional<std::string>& name() const { return m_name; }
    const std::optional<std::string>& city() const { return m_city; }
    const std::optional<std::string>& state() const { return m_state; }
    const std::optional<std::string>& postalCode() const { return m_postalCode; }
    const std::optional<std::string>& countryCode() const { return m_countryCode; }
    const std::optional<std::string>& countryName() const { return m_countryName; }
    const std::optional<std::string>& dma() const { return m_dma; }
    const std::optional<std::string>& region4Code() const { return m_region4Code; }
    const std::optional<std::string>& region9Code() const { return m_region9Code; }
    const std::optional<std::string>& observationID() const { return m_observationID; }
    const std::optional<std::string>& forecastID() const { return m_forecastID; }
    const std::optional<std::string>& claritasID() const { return m_claritasID; }
    const std::optional<std::string>& zoneID() const { return m_zoneID; }
    const std::optional<std::string>& countyID() const { return m_countyID; }
    // In key:type form, such as "12345:1", when it has come through the JSON transformer.
    const std::optional<std::string>& parentLocationKey() const { return m_parentLocationKey; }
    // Latitude and longitude are plain doubles, so a place without coordinates reads as 0, 0,
    // which is also a valid position; the record has no separate mark for missing ones.
    double latitude() const { return m_latitude; }
    double longitude() const { return m_longitude; }
    double elevation() const { return m_elevation; }
    const std::optional<std::string>& timeZoneName() const { return m_timeZoneName; }
    // 0 also when no offset was stored, so it does not prove that the place has a zero offset.
    double timeZoneOffset() const { return m_timeZoneOffset; }
    bool marineDataMayBeAvailable() const { return m_marineDataMayBeAvailable; }
    // Worked out from the country code on each call, so it cannot get out of step with it. True
    // means only that the country is on the list, not that data exists for this place.
    bool finegridDataMayBeAvailable() const;

private:
    // The numbers and flags have initialisers because, unlike the optionals, they would otherwise
    // start with indeterminate values.
    int32_t m_type { 0 };
    std::optional<std::string> m_key;
    std::optional<std::string> m_name;
    std::optional<std::string> m_city;
    std::optional<std::string> m_state;
    std::optional<std::string> m_postalCode;
    std::optional<std::string> m_countryCode;
    std::optional<std::string> m_countryName;
    std::optional<std::string> m_dma;
    std::optional<std::string> m_region4Code;
    std::optional<std::string> m_region9Code;
    std::optional<std::string> m_observationID;
    std::optional<std::string> m_forecastID;
    std::optional<std::string> m_claritasID;
    std::optional<std::string> m_zoneID;
    std::optional<std::string> m_countyID;
    std::optional<std::string> m_parentLocationKey;
    double m_latitude { 0 };
    double m_longitude { 0 };
    double m_elevation { 0 };
    std::optional<std::string> m_timeZoneName;
    double m_timeZoneOffset { 0 };
    bool m_marineDataMayBeAvailable { false };
};
