/*
 * Keeps the wording for one part of a day together with its weather code, icon and UV index,
 * offering getters only.
 */
#pragma once

#include "kzcore/weather/KZWeatherRecord.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The worded forecast of one part of a day.
class KZNarrativeForecast : public KZWeatherRecord<KZNarrativeForecast> {
    PLATFORM_OBJECT(KZNarrativeForecast, KZObject)
public:
    static const std::vector<KZRecordField<KZNarrativeForecast>>& fields();

    unsigned cacheTimeToLiveInMinutes() const override { return 15; }

    std::optional<platform::Date> date() const { return m_date; }
    // Kept as the text received; unlike the marine forecast, this class derives no number from it.
    const std::optional<std::string>& dayPart() const { return m_dayPart; }
    const std::optional<std::string>& phrase() const { return m_phrase; }
    std::optional<double> uvIndex() const { return m_uvIndex; }
    const std::optional<std::string>& weatherCode() const { return m_weatherCode; }
    // Defaults to 0, so test weatherCode() rather than this to see whether a value is absent.
    uint32_t weatherIcon() const { return m_weatherIcon; }

private:
    std::optional<platform::Date> m_date;
    std::optional<std::string> m_dayPart;
    std::optional<std::string> m_phrase;
    std::optional<double> m_uvIndex;
    std::optional<std::string> m_weatherCode;
    uint32_t m_weatherIcon { 0 };
};
