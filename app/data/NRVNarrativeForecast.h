/*
 * Declares the record for one stretch of narrative forecast, which is filled through setters or
 * from an archive. Both archive overrides and the named look-up share one private field table, so
 * a new member needs an entry there to be kept.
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

// The narrative text of one day part; the 36-hour list shows `dayPart` upper-cased as a row title.
class NRVNarrativeForecast : public NRVDataObject {
    PLATFORM_OBJECT(NRVNarrativeForecast, NRVDataObject)
public:
    NRVNarrativeForecast() = default;

    void encodeWithCoder(platform::KeyedArchiver&) const override;
    void initWithCoder(platform::KeyedUnarchiver&) override;

    const std::optional<platform::Date>& date() const { return m_date; }
    void setDate(std::optional<platform::Date> date) { m_date = std::move(date); }
    const std::optional<std::string>& key() const { return m_key; }
    void setKey(std::optional<std::string> key) { m_key = std::move(key); }
    const std::optional<std::string>& dayPart() const { return m_dayPart; }
    void setDayPart(std::optional<std::string> dayPart) { m_dayPart = std::move(dayPart); }
    const std::optional<std::string>& text() const { return m_text; }
    void setText(std::optional<std::string> text) { m_text = std::move(text); }
    int32_t weatherIconIndex() const { return m_weatherIconIndex; }
    void setWeatherIconIndex(int32_t weatherIconIndex) { m_weatherIconIndex = weatherIconIndex; }
    int32_t uvIndex() const { return m_uvIndex; }
    void setUvIndex(int32_t uvIndex) { m_uvIndex = uvIndex; }

protected:
    // Extends the base class's look-up by name with the fields of this record.
    std::optional<platform::Value> valueForDefinedKey(std::string_view) const override;

private:
    // Private because it hands out pointers to private members.
    static std::span<const NRVArchiveField<NRVNarrativeForecast>> archiveFields();

    // Dates and texts can be unset, which differs from an empty string.
    std::optional<platform::Date> m_date;
    std::optional<std::string> m_key;
    std::optional<std::string> m_dayPart;
    std::optional<std::string> m_text;
    // The two indexes have no unset state, so a value of 0 may mean that nothing was ever
    // assigned.
    int32_t m_weatherIconIndex { 0 };
    int32_t m_uvIndex { 0 };
};
