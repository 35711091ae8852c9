/*
 * Declares the record of one past day: its date, icon, temperatures, precipitation, sunrise and
 * sunset. Every value is optional and has only a getter, so filling goes through the table from
 * fields().
 */
#pragma once

#include "kzcore/weather/KZWeatherRecord.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The weather a place had on one past day.
class KZPastWeather : public KZWeatherRecord<KZPastWeather> {
    PLATFORM_OBJECT(KZPastWeather, KZObject)
public:
    static const std::vector<KZRecordField<KZPastWeather>>& fields();

    // 1440 minutes is 24 hours.
    unsigned cacheTimeToLiveInMinutes() const override { return 1440; }

    std::optional<platform::Date> date() const { return m_date; }
    std::optional<double> weatherIcon() const { return m_weatherIcon; }
    std::optional<double> highTemperature() const { return m_highTemperature; }
    std::optional<double> lowTemperature() const { return m_lowTemperature; }
    const std::optional<platform::Decimal>& accumulatedPrecipitation() const { return m_accumulatedPrecipitation; }
    std::optional<platform::Date> sunrise() const { return m_sunrise; }
    std::optional<platform::Date> sunset() const { return m_sunset; }

private:
    std::optional<platform::Date> m_date;
    // An optional double, where KZNowFinegrid has a uint32_t: a missing icon stays distinct from
    // 0, and a fraction is not cut off.
    std::optional<double> m_weatherIcon;
    std::optional<double> m_highTemperature;
    std::optional<double> m_lowTemperature;
    // Kept as a decimal, so the amount is not routed through a binary double when read.
    std::optional<platform::Decimal> m_accumulatedPrecipitation;
    std::optional<platform::Date> m_sunrise;
    std::optional<platform::Date> m_sunset;
};
