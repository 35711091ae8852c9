/*
 * Stores one index value with its type, date and duration, read-only to callers and listed for
 * generic code by fields().
 */
#pragma once

#include "kzcore/weather/KZWeatherRecord.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One forecast index (how good a day is for something) over a period.
class KZIndexForecast : public KZWeatherRecord<KZIndexForecast> {
    PLATFORM_OBJECT(KZIndexForecast, KZObject)
public:
    static const std::vector<KZRecordField<KZIndexForecast>>& fields();

    // Fifteen minutes, whatever the type or duration of the index.
    unsigned cacheTimeToLiveInMinutes() const override { return 15; }

    std::optional<platform::Date> date() const { return m_date; }
    const std::optional<std::string>& type() const { return m_type; }
    std::optional<double> duration() const { return m_duration; }
    // Empty means that no value was given, which differs from an index of 0.
    std::optional<double> value() const { return m_value; }
    std::optional<platform::Date> valueDescription() const { return m_valueDescription; }

private:
    std::optional<platform::Date> m_date;
    std::optional<std::string> m_type;
    std::optional<double> m_duration;
    std::optional<double> m_value;
    std::optional<platform::Date> m_valueDescription;
};
