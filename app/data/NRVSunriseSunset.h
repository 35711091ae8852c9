/*
 * Holds an optional text key and the optional moments of sunrise and sunset, with accessors that
 * store and return them unchanged. Its overrides tie the record into NRVDataObject's archiving and
 * look-up by name, both driven by the table from archiveFields().
 */
#pragma once

#include "app/data/NRVArchiveField.h"
#include "app/data/NRVDataObject.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Sunrise and sunset of one day at a place.
class NRVSunriseSunset : public NRVDataObject {
    PLATFORM_OBJECT(NRVSunriseSunset, NRVDataObject)
public:
    NRVSunriseSunset() = default;

    void encodeWithCoder(platform::KeyedArchiver&) const override;
    void initWithCoder(platform::KeyedUnarchiver&) override;

    const std::optional<std::string>& key() const { return m_key; }
    void setKey(std::optional<std::string> key) { m_key = std::move(key); }
    // Absent until set; nothing here checks that sunrise comes before sunset or that both fall on
    // one day.
    const std::optional<platform::Date>& sunrise() const { return m_sunrise; }
    void setSunrise(std::optional<platform::Date> sunrise) { m_sunrise = std::move(sunrise); }
    const std::optional<platform::Date>& sunset() const { return m_sunset; }
    void setSunset(std::optional<platform::Date> sunset) { m_sunset = std::move(sunset); }

protected:
    std::optional<platform::Value> valueForDefinedKey(std::string_view) const override;

private:
    // The span refers to a static table, so it stays valid after the call.
    static std::span<const NRVArchiveField<NRVSunriseSunset>> archiveFields();

    std::optional<std::string> m_key;
    std::optional<platform::Date> m_sunrise;
    std::optional<platform::Date> m_sunset;
};
