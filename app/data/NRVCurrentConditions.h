/*
 * Holds one weather observation as a record that can be archived and read by property name. Plain
 * setters fill the fields one at a time, and nothing is checked, converted or worked out from
 * another field on the way in. Texts, date and pressure are optionals that can show a reading is
 * absent, while the whole numbers start at 0 and cannot. A look-up by name enters through
 * valueForKey in NRVDataObject, which calls the valueForDefinedKey override here.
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

// The latest observation of a place, as delivered: whole degrees Fahrenheit, miles per hour, miles, and the pressure in
// inches of mercury with its digits kept.
class NRVCurrentConditions : public NRVDataObject {
    PLATFORM_OBJECT(NRVCurrentConditions, NRVDataObject)
public:
    NRVCurrentConditions() = default;

    // These two replace the base's empty versions, so a field survives a save and load only if
    // both handle it under the same key.
    void encodeWithCoder(platform::KeyedArchiver&) const override;
    void initWithCoder(platform::KeyedUnarchiver&) override;

    // The reference points into the record: a later setDate changes what the caller sees, and it
    // must not outlive the record. Copy the value to keep it.
    const std::optional<platform::Date>& date() const { return m_date; }
    void setDate(std::optional<platform::Date> date) { m_date = std::move(date); }
    const std::optional<std::string>& obsName() const { return m_obsName; }
    void setObsName(std::optional<std::string> obsName) { m_obsName = std::move(obsName); }
    const std::optional<std::string>& key() const { return m_key; }
    void setKey(std::optional<std::string> key) { m_key = std::move(key); }
    int32_t weatherIconNumber() const { return m_weatherIconNumber; }
    void setWeatherIconNumber(int32_t weatherIconNumber) { m_weatherIconNumber = weatherIconNumber; }
    const std::optional<std::string>& text() const { return m_text; }
    void setText(std::optional<std::string> text) { m_text = std::move(text); }
    int32_t temperature() const { return m_temperature; }
    void setTemperature(int32_t temperature) { m_temperature = temperature; }
    int32_t feelsLike() const { return m_feelsLike; }
    void setFeelsLike(int32_t feelsLike) { m_feelsLike = feelsLike; }
    // Empty until a pressure is set, so test it before dereferencing.
    const std::optional<platform::Decimal>& pressure() const { return m_pressure; }
    void setPressure(std::optional<platform::Decimal> pressure) { m_pressure = std::move(pressure); }
    const std::optional<std::string>& pressureDescription() const { return m_pressureDescription; }
    void setPressureDescription(std::optional<std::string> pressureDescription)
    {
        m_pressureDescription = std::move(pressureDescription);
    }
    int32_t windSpeed() const { return m_windSpeed; }
    void setWindSpeed(int32_t windSpeed) { m_windSpeed = windSpeed; }
    int32_t windDirection() const { return m_windDirection; }
    void setWindDirection(int32_t windDirection) { m_windDirection = windDirection; }
    const std::optional<std::string>& windDirectionDescription() const { return m_windDirectionDescription; }
    void setWindDirectionDescription(std::optional<std::string> windDirectionDescription)
    {
        m_windDirectionDescription = std::move(windDirectionDescription);
    }
    int32_t windGust() const { return m_windGust; }
    void setWindGust(int32_t windGust) { m_windGust = windGust; }
    int32_t visibility() const { return m_visibility; }
    void setVisibility(int32_t visibility) { m_visibility = visibility; }
    int32_t humidity() const { return m_humidity; }
    void setHumidity(int32_t humidity) { m_humidity = humidity; }
    int32_t dewPoint() const { return m_dewPoint; }
    void setDewPoint(int32_t dewPoint) { m_dewPoint = dewPoint; }
    int32_t tend() const { return m_tend; }
    void setTend(int32_t tend) { m_tend = tend; }
    int32_t uvIndex() const { return m_uvIndex; }
    void setUvIndex(int32_t uvIndex) { m_uvIndex = uvIndex; }
    const std::optional<std::string>& uvText() const { return m_uvText; }
    void setUvText(std::optional<std::string> uvText) { m_uvText = std::move(uvText); }

protected:
    // A std::nullopt result sends valueForKey on to valueForUndefinedKey, whose base version
    // answers "nl".
    std::optional<platform::Value> valueForDefinedKey(std::string_view) const override;

private:
    // Static because the table describes the class and not one record. A span does not own its
    // rows, so the storage behind it must outlive every use.
    static std::span<const NRVArchiveField<NRVCurrentConditions>> archiveFields();

    std::optional<platform::Date> m_date;
    std::optional<std::string> m_obsName;
    std::optional<std::string> m_key;
    int32_t m_weatherIconNumber { 0 };
    std::optional<std::string> m_text;
    // A temperature that was never set reads as 0, the same as a real 0 degrees Fahrenheit, so
    // this field alone cannot tell the two apart.
    int32_t m_temperature { 0 };
    int32_t m_feelsLike { 0 };
    std::optional<platform::Decimal> m_pressure;
    std::optional<std::string> m_pressureDescription;
    int32_t m_windSpeed { 0 };
    int32_t m_windDirection { 0 };
    std::optional<std::string> m_windDirectionDescription;
    int32_t m_windGust { 0 };
    int32_t m_visibility { 0 };
    int32_t m_humidity { 0 };
    int32_t m_dewPoint { 0 };
    int32_t m_tend { 0 };
    int32_t m_uvIndex { 0 };
    std::optional<std::string> m_uvText;
};
