/*
 * Holds one buoy's name, temperatures and wave figures, each of them optional. Some measurements
 * are numbers and others are text, so a getter's type has to be checked before its value is used
 * in arithmetic.
 */
#pragma once

#include "kzcore/weather/KZWeatherRecord.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The latest report of one buoy.
class KZBuoyStation : public KZWeatherRecord<KZBuoyStation> {
    PLATFORM_OBJECT(KZBuoyStation, KZObject)
public:
    static const std::vector<KZRecordField<KZBuoyStation>>& fields();

    // A quarter of an hour.
    unsigned cacheTimeToLiveInMinutes() const override { return 15; }

    const std::optional<std::string>& name() const { return m_name; }
    std::optional<double> airTemperature() const { return m_airTemperature; }
    const std::optional<std::string>& waterTemperature() const { return m_waterTemperature; }
    std::optional<double> sHeight() const { return m_sHeight; }
    std::optional<double> waveHeight() const { return m_waveHeight; }
    const std::optional<std::string>& wavePeriod() const { return m_wavePeriod; }
    const std::optional<std::string>& iconNumber() const { return m_iconNumber; }

private:
    std::optional<std::string> m_name;
    std::optional<double> m_airTemperature;
    // Text, while the air temperature is a number: the two can't be compared or converted alike
    // without parsing this one first.
    std::optional<std::string> m_waterTemperature;
    std::optional<double> m_sHeight;
    std::optional<double> m_waveHeight;
    std::optional<std::string> m_wavePeriod;
    std::optional<std::string> m_iconNumber;
};
