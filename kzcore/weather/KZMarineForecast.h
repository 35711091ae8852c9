/*
 * Carries the surf and wind values for one named part of a day. The day part is stored only as its
 * name, from which timeframe() derives a number on demand. Other values are plain optionals, read
 * through getters and listed in fields().
 */
#pragma once

#include "kzcore/weather/KZWeatherRecord.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The marine forecast of one part of a day.
class KZMarineForecast : public KZWeatherRecord<KZMarineForecast> {
    PLATFORM_OBJECT(KZMarineForecast, KZObject)
public:
    static const std::vector<KZRecordField<KZMarineForecast>>& fields();

    // The same 15 minutes for each part of the day.
    unsigned cacheTimeToLiveInMinutes() const override { return 15; }

    std::optional<platform::Date> date() const { return m_date; }
    const std::optional<std::string>& name() const { return m_name; }
    // The part of the day that `name` stands for: 1 morning, 2 afternoon, 3 evening, 4 night, 0 none.
    int32_t timeframe() const;
    const std::optional<std::string>& surfState() const { return m_surfState; }
    // Empty means no reading, which is different from a temperature of 0.
    std::optional<double> surfTemperature() const { return m_surfTemperature; }
    const std::optional<std::string>& surfDescription() const { return m_surfDescription; }
    std::optional<double> windSpeed() const { return m_windSpeed; }
    std::optional<double> windDirection() const { return m_windDirection; }
    const std::optional<std::string>& windDescription() const { return m_windDescription; }

private:
    std::optional<platform::Date> m_date;
    // The source of timeframe(); a changed name shows there at the next call, with nothing else to
    // update.
    std::optional<std::string> m_name;
    std::optional<std::string> m_surfState;
    std::optional<double> m_surfTemperature;
    std::optional<std::string> m_surfDescription;
    std::optional<double> m_windSpeed;
    std::optional<double> m_windDirection;
    std::optional<std::string> m_windDescription;
};
