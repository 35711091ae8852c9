/*
 * Keeps one fine-grid precipitation event, with its times, ratings and amounts, and a lifetime of
 * ten minutes. The forecast date is the one value with a public setter here, since it also decides
 * when the record goes stale. The other values have getters only and are reached by generic code
 * through fields().
 */
#pragma once

#include "kzcore/weather/KZWeatherRecord.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One precipitation event of the fine-grid forecast.
class KZFinegridPrecipitation : public KZWeatherRecord<KZFinegridPrecipitation> {
    PLATFORM_OBJECT(KZFinegridPrecipitation, KZObject)
public:
    // One table for the whole class, shared by its records; callers get a const reference and
    // cannot change it.
    static const std::vector<KZRecordField<KZFinegridPrecipitation>>& fields();

    // setForecastDate multiplies this by 60 to get seconds, so a change here also moves the
    // stale-after date it computes.
    unsigned cacheTimeToLiveInMinutes() const override { return 10; }

    // A new forecast date makes the record stale one lifetime after it (after creation when absent),
    // without the minute's grace of the other records; the same date again changes nothing.
    void setForecastDate(std::optional<platform::Date>); // setForecastDate:
    std::optional<platform::Date> forecastDate() const { return m_forecastDate; }
    std::optional<double> eventNumber() const { return m_eventNumber; }
    // Start and end are independent optionals: nothing here ensures that both are present or that
    // the end follows the start.
    std::optional<platform::Date> startTime() const { return m_startTime; }
    std::optional<platform::Date> endTime() const { return m_endTime; }
    std::optional<double> eventType() const { return m_eventType; }
    std::optional<double> intensity() const { return m_intensity; }
    std::optional<double> severity() const { return m_severity; }
    std::optional<double> characteristic() const { return m_characteristic; }
    std::optional<double> imminence() const { return m_imminence; }
    std::optional<double> confidence() const { return m_confidence; }
    // The two precipitation amounts are decimals, not doubles like the ratings; the reference is
    // valid only as long as the record.
    const std::optional<platform::Decimal>& quantitativePrecipitationForecast() const
    {
        return m_quantitativePrecipitationForecast;
    }
    const std::optional<platform::Decimal>& snowQuantitativePrecipitationForecast() const
    {
        return m_snowQuantitativePrecipitationForecast;
    }

private:
    // Change this through setForecastDate; a direct write would not update the stale-after date.
    std::optional<platform::Date> m_forecastDate;
    std::optional<double> m_eventNumber;
    std::optional<platform::Date> m_startTime;
    std::optional<platform::Date> m_endTime;
    std::optional<double> m_eventType;
    std::optional<double> m_intensity;
    std::optional<double> m_severity;
    std::optional<double> m_characteristic;
    std::optional<double> m_imminence;
    std::optional<double> m_confidence;
    std::optional<platform::Decimal> m_quantitativePrecipitationForecast;
    std::optional<platform::Decimal> m_snowQuantitativePrecipitationForecast;
};
