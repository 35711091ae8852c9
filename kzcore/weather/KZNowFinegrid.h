/*
 * Declares a weather record whose values are read through plain getters and filled through the
 * table that fields() returns. Most values are optional, so a missing one stays distinct from zero
 * or empty text. The forecast date is the one value with a public setter, since it also drives the
 * cache expiry.
 */
#pragma once

#include "kzcore/weather/KZWeatherRecord.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The fine-grid nowcast: what the next hours hold at a place.
class KZNowFinegrid : public KZWeatherRecord<KZNowFinegrid> {
    PLATFORM_OBJECT(KZNowFinegrid, KZObject)
public:
    static const std::vector<KZRecordField<KZNowFinegrid>>& fields();

    // A quarter of an hour, against a full day for KZPastWeather.
    unsigned cacheTimeToLiveInMinutes() const override { return 15; }

    // A new forecast date moves the stale-after date with it; the same date again changes nothing.
    void setForecastDate(std::optional<platform::Date>); // setForecastDate:
    std::optional<platform::Date> forecastDate() const { return m_forecastDate; }
    const std::optional<std::string>& alternativePhrase() const { return m_alternativePhrase; }
    const std::optional<std::string>& metricPhrase() const { return m_metricPhrase; }
    std::optional<double> peakSeverity() const { return m_peakSeverity; }
    std::optional<double> peakWind() const { return m_peakWind; }
    const std::optional<std::string>& phrase() const { return m_phrase; }
    std::optional<double> quantitativePrecipitationForecast() const { return m_quantitativePrecipitationForecast; }
    std::optional<double> severity() const { return m_severity; }
    std::optional<double> snowFall() const { return m_snowFall; }
    const std::optional<std::string>& vocalCD() const { return m_vocalCD; }
    uint32_t weatherIcon() const { return m_weatherIcon; }
    std::optional<double> windSpeed() const { return m_windSpeed; }

private:
    // Change this through setForecastDate; a direct write leaves the expiry date behind.
    std::optional<platform::Date> m_forecastDate;
    std::optional<std::string> m_alternativePhrase;
    std::optional<std::string> m_metricPhrase;
    std::optional<double> m_peakSeverity;
    std::optional<double> m_peakWind;
    std::optional<std::string> m_phrase;
    std::optional<double> m_quantitativePrecipitationForecast;
    std::optional<double> m_severity;
    std::optional<double> m_snowFall;
    std::optional<std::string> m_vocalCD;
    // Unlike the optional fields, this one cannot say "absent": a null value is read as 0, the
    // same as the initial value.
    uint32_t m_weatherIcon { 0 };
    std::optional<double> m_windSpeed;
};
