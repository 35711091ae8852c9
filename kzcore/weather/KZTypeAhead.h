/*
 * Holds one search suggestion, with text that may be absent and a type and city flag that have a
 * value from the start. The base record fills it by key.
 */
#pragma once

#include "kzcore/weather/KZWeatherRecord.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One place offered while the user types a search.
class KZTypeAhead : public KZWeatherRecord<KZTypeAhead> {
    PLATFORM_OBJECT(KZTypeAhead, KZObject)
public:
    static const std::vector<KZRecordField<KZTypeAhead>>& fields();

    // The suggestion is stale 60 seconds after it is made.
    unsigned cacheTimeToLiveInMinutes() const override { return 1; }

    int32_t type() const { return m_type; }
    // The text getters return references into the record, so a caller that outlives it or sets the
    // field again needs a copy.
    const std::optional<std::string>& key() const { return m_key; }
    const std::optional<std::string>& name() const { return m_name; }
    const std::optional<std::string>& state() const { return m_state; }
    const std::optional<std::string>& countryCode() const { return m_countryCode; }
    const std::optional<std::string>& countryName() const { return m_countryName; }
    bool bigCity() const { return m_bigCity; }

private:
    int32_t m_type { 0 };
    std::optional<std::string> m_key;
    std::optional<std::string> m_name;
    std::optional<std::string> m_state;
    std::optional<std::string> m_countryCode;
    std::optional<std::string> m_countryName;
    bool m_bigCity { false };
};
