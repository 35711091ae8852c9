/*
 * Adds wording, a weather code and precipitation details to the fields that NRVBasicForecast
 * provides. All the fields added here are optional strings, so an absent value stays distinct from
 * an empty one. NRVDailyForecast holds up to two of these records, one for each half of the day.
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

// The day or the night half of one day of the forecast.
class NRVDayPartForecast : public NRVBasicForecast {
    PLATFORM_OBJECT(NRVDayPartForecast, NRVBasicForecast)
public:
    NRVDayPartForecast() = default;

    // Each override runs the base's version before its own table, and a subclass of this one would
    // have to do the same to keep these fields.
    void encodeWithCoder(platform::KeyedArchiver&) const override;
    void initWithCoder(platform::KeyedUnarchiver&) override;

    const std::optional<std::string>& shortText() const { return m_shortText; }
    void setShortText(std::optional<std::string> shortText) { m_shortText = std::move(shortText); }
    // The code is text and not a number, so compare it as a string, and only after checking that
    // it is present.
    const std::optional<std::string>& weatherCode() const { return m_weatherCode; }
    void setWeatherCode(std::optional<std::string> weatherCode) { m_weatherCode = std::move(weatherCode); }
    const std::optional<std::string>& precipitationType() const { return m_precipitationType; }
    void setPrecipitationType(std::optional<std::string> precipitationType)
    {
        m_precipitationType = std::move(precipitationType);
    }
    const std::optional<std::string>& snowAccumulationPhrase() const { return m_snowAccumulationPhrase; }
    void setSnowAccumulationPhrase(std::optional<std::string> snowAccumulationPhrase)
    {
        m_snowAccumulationPhrase = std::move(snowAccumulationPhrase);
    }
    const std::optional<std::string>& snowAccumulationTersePhrase() const { return m_snowAccumulationTersePhrase; }
    void setSnowAccumulationTersePhrase(std::optional<std::string> snowAccumulationTersePhrase)
    {
        m_snowAccumulationTersePhrase = std::move(snowAccumulationTersePhrase);
    }
    const std::optional<std::string>& extendedQualifier() const { return m_extendedQualifier; }
    void setExtendedQualifier(std::optional<std::string> extendedQualifier)
    {
        m_extendedQualifier = std::move(extendedQualifier);
    }

private:
    // Private, as its rows hold pointers to the private members below. A new member is neither
    // saved nor loaded until it has a row there.
    static std::span<const NRVArchiveField<NRVDayPartForecast>> archiveFields();

    std::optional<std::string> m_shortText;
    std::optional<std::string> m_weatherCode;
    std::optional<std::string> m_precipitationType;
    std::optional<std::string> m_snowAccumulationPhrase;
    std::optional<std::string> m_snowAccumulationTersePhrase;
    std::optional<std::string> m_extendedQualifier;
};
