/*
 * Stores one day's sun and moon times together with a phrase and an icon number, each of them
 * optional. The values have getters but no public setters; the static field table is what links
 * them to their names.
 */
#pragma once

#include "kzcore/weather/KZWeatherRecord.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Sun and moon times of one day.
class KZAstronomicalData : public KZWeatherRecord<KZAstronomicalData> {
    PLATFORM_OBJECT(KZAstronomicalData, KZObject)
public:
    static const std::vector<KZRecordField<KZAstronomicalData>>& fields();

    // 1440 minutes is 24 hours, a full day for a record that describes a single day.
    unsigned cacheTimeToLiveInMinutes() const override { return 1440; }

    std::optional<platform::Date> date() const { return m_date; }
    std::optional<platform::Date> sunriseTime() const { return m_sunriseTime; }
    std::optional<platform::Date> sunsetTime() const { return m_sunsetTime; }
    std::optional<platform::Date> moonriseTime() const { return m_moonriseTime; }
    std::optional<platform::Date> moonsetTime() const { return m_moonsetTime; }
    const std::optional<std::string>& phrase() const { return m_phrase; }
    std::optional<double> moonIcon() const { return m_moonIcon; }

private:
    std::optional<platform::Date> m_date;
    std::optional<platform::Date> m_sunriseTime;
    std::optional<platform::Date> m_sunsetTime;
    // May be empty even for a valid day, since the moon does not rise or set on every calendar
    // day. Check before use.
    std::optional<platform::Date> m_moonriseTime;
    std::optional<platform::Date> m_moonsetTime;
    std::optional<std::string> m_phrase;
    std::optional<double> m_moonIcon;
};
