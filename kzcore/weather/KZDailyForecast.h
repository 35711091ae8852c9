/*
 * Joins the figures for a whole day with two separate part forecasts, one for the day and one for
 * the night. The high and low temperatures are stored here in their own right and are not worked
 * out from the parts.
 */
#pragma once

#include "kzcore/weather/KZDayPartForecast.h"
#include "kzcore/weather/KZWeatherRecord.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The forecast of one day, with its day and night parts.
class KZDailyForecast : public KZWeatherRecord<KZDailyForecast> {
    PLATFORM_OBJECT(KZDailyForecast, KZObject)
public:
    static const std::vector<KZRecordField<KZDailyForecast>>& fields();

    // Fifteen minutes, though the forecast covers a whole day.
    unsigned cacheTimeToLiveInMinutes() const override { return 15; }

    std::optional<platform::Date> date() const { return m_date; }
    std::optional<double> highTemperature() const { return m_highTemperature; }
    std::optional<double> lowTemperature() const { return m_lowTemperature; }
    const std::optional<std::string>& precipitationType() const { return m_precipitationType; }
    const std::shared_ptr<KZDayPartForecast>& dayForecast() const { return m_dayForecast; }
    const std::shared_ptr<KZDayPartForecast>& nightForecast() const { return m_nightForecast; }

private:
    std::optional<platform::Date> m_date;
    std::optional<double> m_highTemperature;
    std::optional<double> m_lowTemperature;
    std::optional<std::string> m_precipitationType;
    // Both parts start as null and either can stay so; check before following the pointer. Copying
    // it shares the same part object.
    std::shared_ptr<KZDayPartForecast> m_dayForecast;
    std::shared_ptr<KZDayPartForecast> m_nightForecast;
};
