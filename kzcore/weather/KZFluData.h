#pragma once

#include "kzcore/weather/KZWeatherRecord.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The flu activity of one state on one day.
class KZFluData : public KZWeatherRecord<KZFluData> {
    PLATFORM_OBJECT(KZFluData, KZObject)
public:
    static const std::vector<KZRecordField<KZFluData>>& fields();

    unsigned cacheTimeToLiveInMinutes() const override { return 120; }

    std::optional<platform::Date> date() const { return m_date; }
    const std::optional<std::string>& state() const { return m_state; }
    // The activity level in words; setting it sets `value` to the level it names (0 for none).
    const std::optional<std::string>& valueDescription() const { return m_valueDescription; }
    void setValueDescription(std::optional<std::string>); // setValueDescription:
    // 4 widespread, 3 regional, 2 local activity, 1 sporadic, 0 none or unknown.
    int32_t value() const { return m_value; }

private:
    std::optional<platform::Date> m_date;
    std::optional<std::string> m_state;
    std::optional<std::string> m_valueDescription;
    int32_t m_value { 0 };
};
