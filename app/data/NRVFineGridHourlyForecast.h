/*
 * Extends an hourly forecast with severity, visibility, precipitation and snow rates, and a UV
 * text. The rates are optional decimals, so a missing rate differs from a rate of zero, while the
 * two integers start at 0 and cannot show that they were never set.
 */
#pragma once

#include "app/data/NRVArchiveField.h"
#include "app/data/NRVHourlyForecast.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

// One hour of the high-resolution forecast; rates and codes are kept as delivered.
class NRVFineGridHourlyForecast : public NRVHourlyForecast {
    PLATFORM_OBJECT(NRVFineGridHourlyForecast, NRVHourlyForecast)
public:
    NRVFineGridHourlyForecast() = default;

    // Both overrides also carry the inherited hourly fields by calling the base first.
    void encodeWithCoder(platform::KeyedArchiver&) const override;
    void initWithCoder(platform::KeyedUnarchiver&) override;

    int32_t severity() const { return m_severity; }
    void setSeverity(int32_t severity) { m_severity = severity; }
    int32_t visibility() const { return m_visibility; }
    void setVisibility(int32_t visibility) { m_visibility = visibility; }
    const std::optional<platform::Decimal>& precipitationRate() const { return m_precipitationRate; }
    void setPrecipitationRate(std::optional<platform::Decimal> precipitationRate)
    {
        m_precipitationRate = std::move(precipitationRate);
    }
    const std::optional<platform::Decimal>& snowRate() const { return m_snowRate; }
    void setSnowRate(std::optional<platform::Decimal> snowRate) { m_snowRate = std::move(snowRate); }
    const std::optional<std::string>& uvText() const { return m_uvText; }
    void setUvText(std::optional<std::string> uvText) { m_uvText = std::move(uvText); }

private:
    // A member added below also needs a row in this table, or it will be lost on saving.
    static std::span<const NRVArchiveField<NRVFineGridHourlyForecast>> archiveFields();

    int32_t m_severity { 0 };
    int32_t m_visibility { 0 };
    std::optional<platform::Decimal> m_precipitationRate;
    std::optional<platform::Decimal> m_snowRate;
    std::optional<std::string> m_uvText;
};
