/*
 * Holds one set of forecast values as plain members with getters and setters, and saves and
 * restores them through a keyed archive. Both directions run over one private table of fields, so
 * the members below and that table have to change together. Nothing is checked or converted on the
 * way in: a setter stores what it is given.
 */
#pragma once

#include "app/data/NRVArchiveField.h"
#include "platform/base/Object.h"
#include "platform/values/Coding.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The fields that an hour of the forecast and a day part share, as the weather-data service delivers them: whole
// degrees Fahrenheit, whole miles per hour, whole percentages.
class NRVBasicForecast : public platform::Object, public platform::Coding {
    PLATFORM_OBJECT(NRVBasicForecast, platform::Object)
public:
    NRVBasicForecast() = default;

    void encodeWithCoder(platform::KeyedArchiver&) const override;
    // Overwrites every member that has a table entry, also where the archive lacks the key, so
    // values set earlier do not survive. A subclass that overrides the coding has to call both of
    // these, or the fields here are lost.
    void initWithCoder(platform::KeyedUnarchiver&) override;

    // Returns a reference into the record, which must not be used after the record is gone.
    const std::optional<std::string>& text() const { return m_text; }
    void setText(std::optional<std::string> text) { m_text = std::move(text); }
    int32_t weatherIconIndex() const { return m_weatherIconIndex; }
    void setWeatherIconIndex(int32_t weatherIconIndex) { m_weatherIconIndex = weatherIconIndex; }
    int32_t windSpeed() const { return m_windSpeed; }
    void setWindSpeed(int32_t windSpeed) { m_windSpeed = windSpeed; }
    int32_t windDirection() const { return m_windDirection; }
    void setWindDirection(int32_t windDirection) { m_windDirection = windDirection; }
    const std::optional<std::string>& windDirectionDescription() const { return m_windDirectionDescription; }
    void setWindDirectionDescription(std::optional<std::string> windDirectionDescription)
    {
        m_windDirectionDescription = std::move(windDirectionDescription);
    }
    int32_t humidity() const { return m_humidity; }
    void setHumidity(int32_t humidity) { m_humidity = humidity; }
    int32_t uvIndex() const { return m_uvIndex; }
    void setUvIndex(int32_t uvIndex) { m_uvIndex = uvIndex; }
    int32_t chanceOfPrecipitation() const { return m_chanceOfPrecipitation; }
    void setChanceOfPrecipitation(int32_t chanceOfPrecipitation) { m_chanceOfPrecipitation = chanceOfPrecipitation; }

private:
    // A member of the class because its entries point at private members.
    static std::span<const NRVArchiveField<NRVBasicForecast>> archiveFields();

    std::optional<std::string> m_text;
    // Zero is also what a missing key reads as, so an index or speed of 0 cannot be told from one
    // never delivered; the two texts can, since they are optional.
    int32_t m_weatherIconIndex { 0 };
    int32_t m_windSpeed { 0 };
    int32_t m_windDirection { 0 };
    std::optional<std::string> m_windDirectionDescription;
    int32_t m_humidity { 0 };
    int32_t m_uvIndex { 0 };
    int32_t m_chanceOfPrecipitation { 0 };
};
