/*
 * Keeps the usual and the extreme weather values of a calendar day, each optional so that a
 * missing figure differs from a real 0. The field table gives the members their names, and the
 * getters are the public way to read them.
 */
#pragma once

#include "kzcore/weather/KZWeatherRecord.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The climate of one calendar day: averages and records.
class KZAverageClimatology : public KZWeatherRecord<KZAverageClimatology> {
    PLATFORM_OBJECT(KZAverageClimatology, KZObject)
public:
    static const std::vector<KZRecordField<KZAverageClimatology>>& fields();

    // 1440 minutes, or 24 hours.
    unsigned cacheTimeToLiveInMinutes() const override { return 1440; }

    std::optional<platform::Date> date() const { return m_date; }
    std::optional<double> averageHighTemperature() const { return m_averageHighTemperature; }
    std::optional<double> averageLowTemperature() const { return m_averageLowTemperature; }
    std::optional<double> meanTemperature() const { return m_meanTemperature; }
    const std::optional<platform::Decimal>& averagePrecipitation() const { return m_averagePrecipitation; }
    std::optional<double> recordHighTemperature() const { return m_recordHighTemperature; }
    std::optional<double> recordHighYear() const { return m_recordHighYear; }
    std::optional<double> recordLowTemperature() const { return m_recordLowTemperature; }
    std::optional<double> recordLowYear() const { return m_recordLowYear; }

private:
    std::optional<platform::Date> m_date;
    std::optional<double> m_averageHighTemperature;
    std::optional<double> m_averageLowTemperature;
    std::optional<double> m_meanTemperature;
    // Held as a Decimal, unlike the temperatures, which are doubles; code handling both needs to
    // treat the two types apart.
    std::optional<platform::Decimal> m_averagePrecipitation;
    std::optional<double> m_recordHighTemperature;
    // The year is a double like its temperature. Whole years are exact in a double, but convert it
    // before printing it as an integer.
    std::optional<double> m_recordHighYear;
    std::optional<double> m_recordLowTemperature;
    std::optional<double> m_recordLowYear;
};
