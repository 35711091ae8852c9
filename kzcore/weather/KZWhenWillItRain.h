/*
 * Declares a cacheable weather record that holds two optional phrases, with a field table that
 * ties each record name to its member.
 */
#pragma once

#include "kzcore/weather/KZWeatherRecord.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// When rain is next expected, in words.
class KZWhenWillItRain : public KZWeatherRecord<KZWhenWillItRain> {
    PLATFORM_OBJECT(KZWhenWillItRain, KZObject)
public:
    static const std::vector<KZRecordField<KZWhenWillItRain>>& fields();

    // Counted in minutes: 15 stands for 900 seconds.
    unsigned cacheTimeToLiveInMinutes() const override { return 15; }

    const std::optional<std::string>& phrase() const { return m_phrase; }
    const std::optional<std::string>& bluntPhrase() const { return m_bluntPhrase; }

private:
    std::optional<std::string> m_phrase;
    std::optional<std::string> m_bluntPhrase;
};
