/*
 * Holds the forecast values for one half of a day and gives read-only access to them. The class
 * declares no setters of its own; the field table from fields() names the members for the record
 * base. Except for the icon number, a value can be absent, and callers must test for that before
 * using it.
 */
#pragma once

#include "kzcore/weather/KZWeatherRecord.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The forecast of the day or the night half of a day.
class KZDayPartForecast : public KZWeatherRecord<KZDayPartForecast> {
    PLATFORM_OBJECT(KZDayPartForecast, KZObject)
public:
    // Static, because the table describes the class and not one record; the base gets the class as
    // its template argument and so can name this function.
    static const std::vector<KZRecordField<KZDayPartForecast>>& fields();

    unsigned cacheTimeToLiveInMinutes() const override { return 15; }

    // The text getters return references into the record, so a caller that needs the text for
    // longer than the record lives must copy it.
    const std::optional<std::string>& bluntPhrase() const { return m_bluntPhrase; }
    const std::optional<std::string>& extendedQualifier() const { return m_extendedQualifier; }
    std::optional<double> humidityPercent() const { return m_humidityPercent; }
    std::optional<double> percentOfPrecipitation() const { return m_percentOfPrecipitation; }
    const std::optional<std::string>& phrase() const { return m_phrase; }
    const std::optional<std::string>& precipitationType() const { return m_precipitationType; }
    const std::optional<std::string>& snowAccumulationPhrase() const { return m_snowAccumulationPhrase; }
    const std::optional<std::string>& snowAccumulationTersePhrase() const { return m_snowAccumulationTersePhrase; }
    std::optional<double> uvIndex() const { return m_uvIndex; }
    const std::optional<std::string>& weatherCode() const { return m_weatherCode; }
    // Not optional: 0 is returned both for a record without an icon and for one where 0 was
    // stored.
    uint32_t weatherIcon() const { return m_weatherIcon; }
    std::optional<double> windDirection() const { return m_windDirection; }
    const std::optional<std::string>& windDirectionText() const { return m_windDirectionText; }
    std::optional<double> windSpeed() const { return m_windSpeed; }

private:
    std::optional<std::string> m_bluntPhrase;
    std::optional<std::string> m_extendedQualifier;
    std::optional<double> m_humidityPercent;
    std::optional<double> m_percentOfPrecipitation;
    std::optional<std::string> m_phrase;
    std::optional<std::string> m_precipitationType;
    std::optional<std::string> m_snowAccumulationPhrase;
    std::optional<std::string> m_snowAccumulationTersePhrase;
    std::optional<double> m_uvIndex;
    std::optional<std::string> m_weatherCode;
    uint32_t m_weatherIcon { 0 };
    std::optional<double> m_windDirection;
    std::optional<std::string> m_windDirectionText;
    std::optional<double> m_windSpeed;
};
