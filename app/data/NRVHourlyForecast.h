/*
 * Declares the hourly weather record, a plain holder of values on top of the basic forecast.
 * Setters store what they are given without checks, and the private field table lets the two
 * archive overrides read and write the members directly.
 */
#pragma once

#include "app/data/NRVArchiveField.h"
#include "app/data/NRVBasicForecast.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

// One hour of a place's forecast.
class NRVHourlyForecast : public NRVBasicForecast {
    PLATFORM_OBJECT(NRVHourlyForecast, NRVBasicForecast)
public:
    NRVHourlyForecast() = default;

    void encodeWithCoder(platform::KeyedArchiver&) const override;
    void initWithCoder(platform::KeyedUnarchiver&) override;

    const std::optional<std::string>& key() const { return m_key; }
    void setKey(std::optional<std::string> key) { m_key = std::move(key); }
    const std::optional<platform::Date>& date() const { return m_date; }
    void setDate(std::optional<platform::Date> date) { m_date = std::move(date); }
    int32_t temperature() const { return m_temperature; }
    void setTemperature(int32_t temperature) { m_temperature = temperature; }
    int32_t feelsLike() const { return m_feelsLike; }
    void setFeelsLike(int32_t feelsLike) { m_feelsLike = feelsLike; }
    int32_t dewPoint() const { return m_dewPoint; }
    void setDewPoint(int32_t dewPoint) { m_dewPoint = dewPoint; }

private:
    // A member function, so that it can name the private fields below.
    static std::span<const NRVArchiveField<NRVHourlyForecast>> archiveFields();

    std::optional<std::string> m_key;
    std::optional<platform::Date> m_date;
    // The three readings are plain integers without an absent state: 0 may be a real reading or
    // one that was never set.
    int32_t m_temperature { 0 };
    int32_t m_feelsLike { 0 };
    int32_t m_dewPoint { 0 };
};
