/*
 * Carries the figures for a whole day and shares ownership of two separate half-day records. The
 * day can be archived, but it does not derive from NRVDataObject and so offers no valueForKey
 * look-up. Its setters are independent: setting a half does not touch the day's own temperatures
 * or precipitation type.
 */
#pragma once

#include "app/data/NRVArchiveField.h"
#include "platform/base/Object.h"
#include "platform/values/Coding.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

// A forward declaration is enough for the shared pointers below; code that looks inside a half
// must include its header.
class NRVDayPartForecast;

// One day of the ten-day forecast with its day and night halves (either may be absent).
class NRVDailyForecast : public platform::Object, public platform::Coding {
    PLATFORM_OBJECT(NRVDailyForecast, platform::Object)
public:
    NRVDailyForecast() = default;

    void encodeWithCoder(platform::KeyedArchiver&) const override;
    void initWithCoder(platform::KeyedUnarchiver&) override;

    const std::optional<std::string>& key() const { return m_key; }
    void setKey(std::optional<std::string> key) { m_key = std::move(key); }
    const std::optional<platform::Date>& date() const { return m_date; }
    void setDate(std::optional<platform::Date> date) { m_date = std::move(date); }
    int32_t highTemperature() const { return m_highTemperature; }
    void setHighTemperature(int32_t highTemperature) { m_highTemperature = highTemperature; }
    int32_t lowTemperature() const { return m_lowTemperature; }
    void setLowTemperature(int32_t lowTemperature) { m_lowTemperature = lowTemperature; }
    const std::optional<std::string>& precipitationType() const { return m_precipitationType; }
    void setPrecipitationType(std::optional<std::string> precipitationType)
    {
        m_precipitationType = std::move(precipitationType);
    }
    // Null when the day has no such half, so check before use. The pointer is shared, so a change
    // made through it shows up for every holder of that half.
    const std::shared_ptr<NRVDayPartForecast>& dayForecast() const { return m_dayForecast; }
    void setDayForecast(std::shared_ptr<NRVDayPartForecast> dayForecast) { m_dayForecast = std::move(dayForecast); }
    const std::shared_ptr<NRVDayPartForecast>& nightForecast() const { return m_nightForecast; }
    void setNightForecast(std::shared_ptr<NRVDayPartForecast> nightForecast)
    {
        m_nightForecast = std::move(nightForecast);
    }

private:
    static std::span<const NRVArchiveField<NRVDailyForecast>> archiveFields();

    std::optional<std::string> m_key;
    std::optional<platform::Date> m_date;
    // Both temperatures read 0 until set, which looks the same as a real 0.
    int32_t m_highTemperature { 0 };
    int32_t m_lowTemperature { 0 };
    std::optional<std::string> m_precipitationType;
    std::shared_ptr<NRVDayPartForecast> m_dayForecast;
    std::shared_ptr<NRVDayPartForecast> m_nightForecast;
};
