/*
 * Carries one day's sun times as three independent optional dates, filled by name through the base
 * record.
 */
#pragma once

#include "kzcore/weather/KZWeatherRecord.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Sunrise and sunset of one day.
class KZSunriseSunset : public KZWeatherRecord<KZSunriseSunset> {
    PLATFORM_OBJECT(KZSunriseSunset, KZObject)
public:
    static const std::vector<KZRecordField<KZSunriseSunset>>& fields();

    // 1440 * 60 = 86400 seconds, counted from the record's creation and not from midnight or from
    // its own date.
    unsigned cacheTimeToLiveInMinutes() const override { return 1440; }

    std::optional<platform::Date> date() const { return m_date; }
    std::optional<platform::Date> sunriseTime() const { return m_sunriseTime; }
    std::optional<platform::Date> sunsetTime() const { return m_sunsetTime; }

private:
    std::optional<platform::Date> m_date;
    std::optional<platform::Date> m_sunriseTime;
    std::optional<platform::Date> m_sunsetTime;
};
