/*
 * Models one tide as a date, a whole-number type and a decimal height, set by key through its
 * field table.
 */
#pragma once

#include "kzcore/weather/KZWeatherRecord.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One high or low tide.
class KZTide : public KZWeatherRecord<KZTide> {
    PLATFORM_OBJECT(KZTide, KZObject)
public:
    static const std::vector<KZRecordField<KZTide>>& fields();

    unsigned cacheTimeToLiveInMinutes() const override { return 15; }

    std::optional<platform::Date> date() const { return m_date; }
    int32_t type() const { return m_type; }
    const std::optional<platform::Decimal>& height() const { return m_height; }

private:
    std::optional<platform::Date> m_date;
    // Not optional, so a type that was never set reads the same as a type of 0.
    int32_t m_type { 0 };
    std::optional<platform::Decimal> m_height;
};
