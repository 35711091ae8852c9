/*
 * Holds one weather observation: temperatures, wind, pressure, phrases and, for some observations,
 * totals over the last hour or day. Most values are optional, so a reading that was not supplied
 * stays distinct from 0. Setting the forecast date can also move the cache expiry, and the
 * presence of the fine-grid fields decides how long the observation counts as current. Both depend
 * on the record's contents, so the answers can change as its fields are filled.
 */
#pragma once

#include "kzcore/weather/KZWeatherRecord.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The conditions observed now at a place.
class KZCurrentConditions : public KZWeatherRecord<KZCurrentConditions> {
    PLATFORM_OBJECT(KZCurrentConditions, KZObject)
public:
    static const std::vector<KZRecordField<KZCurrentConditions>>& fields();

    // Only the fine-grid observations carry the 24-hour and severity fields.
    bool isFinegrid() const;
    // A new forecast date moves the stale-after date with it; the same date again changes nothing.
    void setForecastDate(std::optional<platform::Date>); // setForecastDate:
    std::optional<platform::Date> forecastDate() const { return m_forecastDate; }
    const std::optional<std::string>& observationStation() const { return m_observationStation; }
    // Not optional, unlike the other readings: 0 is also what an observation without an icon
    // number returns.
    uint32_t weatherIcon() const { return m_weatherIcon; }
    std::optional<double> temperature() const { return m_temperature; }
    std::optional<double> feelsLike() const { return m_feelsLike; }
    std::optional<double> dewPoint() const { return m_dewPoint; }
    std::optional<double> humidityPercent() const { return m_humidityPercent; }
    std::optional<double> uvIndex() const { return m_uvIndex; }
    // Separate from the numeric uvIndex; either may be present without the other, as nothing here
    // derives one from the other.
    const std::optional<std::string>& uvText() const { return m_uvText; }
    const std::optional<platform::Decimal>& visibility() const { return m_visibility; }
    std::optional<double> pressure() const { return m_pressure; }
    const std::optional<std::string>& pressureDescription() const { return m_pressureDescription; }
    std::optional<double> pressureTendency() const { return m_pressureTendency; }
    std::optional<double> heatIndex() const { return m_heatIndex; }
    std::optional<double> windChill() const { return m_windChill; }
    std::optional<double> windSpeed() const { return m_windSpeed; }
    std::optional<double> windGust() const { return m_windGust; }
    // The number and the text of the wind direction are stored apart, so a caller that needs one
    // should not assume it from the other.
    std::optional<double> windDirection() const { return m_windDirection; }
    const std::optional<std::string>& windDirectionText() const { return m_windDirectionText; }
    const std::optional<std::string>& phrase() const { return m_phrase; }
    const std::optional<std::string>& bluntPhrase() const { return m_bluntPhrase; }
    const std::optional<std::string>& tersePhrase() const { return m_tersePhrase; }
    const std::optional<std::string>& qualifier() const { return m_qualifier; }
    // This field and the five after it are the ones isFinegrid looks at. Filling just one, even
    // with 0, turns the result true and raises timeToLive from 5 to 10 minutes.
    const std::optional<platform::Decimal>& maxTemperatureLast24() const { return m_maxTemperatureLast24; }
    const std::optional<platform::Decimal>& minTemperatureLast24() const { return m_minTemperatureLast24; }
    const std::optional<platform::Decimal>& precipitationInLastHour() const { return m_precipitationInLastHour; }
    const std::optional<platform::Decimal>& precipitationLast24() const { return m_precipitationLast24; }
    const std::optional<platform::Decimal>& snowInLastHour() const { return m_snowInLastHour; }
    std::optional<double> severityQualifier() const { return m_severityQualifier; }
    // How long the observation counts as current, in minutes.
    double timeToLive() const { return isFinegrid() ? 10.0 : 5.0; }

private:
    // Change it through setForecastDate; a direct write would leave the expiry based on the
    // earlier date.
    std::optional<platform::Date> m_forecastDate;
    std::optional<std::string> m_observationStation;
    uint32_t m_weatherIcon { 0 };
    std::optional<double> m_temperature;
    std::optional<double> m_feelsLike;
    std::optional<double> m_dewPoint;
    std::optional<double> m_humidityPercent;
    std::optional<double> m_uvIndex;
    std::optional<std::string> m_uvText;
    std::optional<platform::Decimal> m_visibility;
    std::optional<double> m_pressure;
    std::optional<std::string> m_pressureDescription;
    std::optional<double> m_pressureTendency;
    std::optional<double> m_heatIndex;
    std::optional<double> m_windChill;
    std::optional<double> m_windSpeed;
    std::optional<double> m_windGust;
    std::optional<double> m_windDirection;
    std::optional<std::string> m_windDirectionText;
    std::optional<std::string> m_phrase;
    std::optional<std::string> m_bluntPhrase;
    std::optional<std::string> m_tersePhrase;
    std::optional<std::string> m_qualifier;
    // The six members from here down must stay empty when not reported. Giving one a default value
    // such as 0 would make every observation fine-grid. A new member belonging to this group also
    // has to be added to the test in isFinegrid.
    std::optional<platform::Decimal> m_maxTemperatureLast24;
    std::optional<platform::Decimal> m_minTemperatureLast24;
    std::optional<platform::Decimal> m_precipitationInLastHour;
    std::optional<platform::Decimal> m_precipitationLast24;
    std::optional<platform::Decimal> m_snowInLastHour;
    // A double, while the other five fine-grid members are Decimals; the presence test treats them
    // alike.
    std::optional<double> m_severityQualifier;
};
