/*
 * Holds the forecast values of one hour, for ordinary and fine-grid data alike. A flag tells the
 * two kinds apart and selects the cache lifetime, but the constructor stores a stale-after date
 * before the flag can be filled in. Values are read through getters and described to generic code
 * by fields(). Apart from the flag and the icon number, they may be absent.
 */
#pragma once

#include "kzcore/weather/KZWeatherRecord.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The forecast of one hour.
class KZHourlyForecast : public KZWeatherRecord<KZHourlyForecast> {
    PLATFORM_OBJECT(KZHourlyForecast, KZObject)
public:
    // Also lists isFinegrid, so the flag is treated as a record value like the others.
    static const std::vector<KZRecordField<KZHourlyForecast>>& fields();

    // The stale-after date is fixed when the record is made, while it is not yet known to be a
    // fine-grid hour, so it keeps the longer lifetime.
    KZHourlyForecast();

    // Evaluated on each call, so the answer changes from 15 to 10 once the flag is set, while the
    // date stored by the constructor does not follow by itself.
    unsigned cacheTimeToLiveInMinutes() const override { return m_isFinegrid ? 10 : 15; }

    bool isFinegrid() const { return m_isFinegrid; }
    std::optional<platform::Date> date() const { return m_date; }
    std::optional<double> dewPoint() const { return m_dewPoint; }
    std::optional<double> feelsLike() const { return m_feelsLike; }
    std::optional<double> humidityPercent() const { return m_humidityPercent; }
    std::optional<double> percentOfPrecipitation() const { return m_percentOfPrecipitation; }
    std::optional<double> temperature() const { return m_temperature; }
    const std::optional<std::string>& phrase() const { return m_phrase; }
    std::optional<double> uvIndex() const { return m_uvIndex; }
    // A plain number that starts at 0, so a missing icon cannot be told from a stored 0.
    uint32_t weatherIcon() const { return m_weatherIcon; }
    std::optional<double> windDirection() const { return m_windDirection; }
    const std::optional<std::string>& windDirectionText() const { return m_windDirectionText; }
    std::optional<double> windSpeed() const { return m_windSpeed; }
    // The precipitation and snow rates are decimals and are returned by reference; copy them if
    // they must outlive the record.
    const std::optional<platform::Decimal>& precipitationRate() const { return m_precipitationRate; }
    std::optional<double> severity() const { return m_severity; }
    const std::optional<platform::Decimal>& snowRate() const { return m_snowRate; }
    const std::optional<std::string>& uvText() const { return m_uvText; }
    std::optional<double> visibility() const { return m_visibility; }

private:
    // Must start as false: the constructor relies on it to get the 15-minute lifetime.
    bool m_isFinegrid { false };
    std::optional<platform::Date> m_date;
    std::optional<double> m_dewPoint;
    std::optional<double> m_feelsLike;
    std::optional<double> m_humidityPercent;
    std::optional<double> m_percentOfPrecipitation;
    std::optional<double> m_temperature;
    std::optional<std::string> m_phrase;
    std::optional<double> m_uvIndex;
    uint32_t m_weatherIcon { 0 };
    std::optional<double> m_windDirection;
    std::optional<std::string> m_windDirectionText;
    std::optional<double> m_windSpeed;
    std::optional<platform::Decimal> m_precipitationRate;
    std::optional<double> m_severity;
    std::optional<platform::Decimal> m_snowRate;
    std::optional<std::string> m_uvText;
    std::optional<double> m_visibility;
};
