/*
 * Holds the moon's rise and set times, phase wording and icon for one day, all of them optional.
 */
#pragma once

#include "kzcore/weather/KZWeatherRecord.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Moon times and phase of one day.
class KZMoonData : public KZWeatherRecord<KZMoonData> {
    PLATFORM_OBJECT(KZMoonData, KZObject)
public:
    static const std::vector<KZRecordField<KZMoonData>>& fields();

    // 1440 minutes, a full day, which suits values given per day.
    unsigned cacheTimeToLiveInMinutes() const override { return 1440; }

    std::optional<platform::Date> date() const { return m_date; }
    // Callers must handle an empty time: there are days on which the moon does not rise or does
    // not set.
    std::optional<platform::Date> moonriseTime() const { return m_moonriseTime; }
    std::optional<platform::Date> moonsetTime() const { return m_moonsetTime; }
    const std::optional<std::string>& phrase() const { return m_phrase; }
    std::optional<double> moonIcon() const { return m_moonIcon; }

private:
    std::optional<platform::Date> m_date;
    std::optional<platform::Date> m_moonriseTime;
    std::optional<platform::Date> m_moonsetTime;
    std::optional<std::string> m_phrase;
    std::optional<double> m_moonIcon;
};
