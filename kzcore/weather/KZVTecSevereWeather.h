/*
 * Stores one bulletin as optional values that the base record fills from the field table. Since
 * each field starts empty, a partly filled bulletin shows which parts are absent, and code that
 * reads a value has to test for it first.
 */
#pragma once

#include "kzcore/weather/KZWeatherRecord.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One severe-weather bulletin for an area.
class KZVTecSevereWeather : public KZWeatherRecord<KZVTecSevereWeather> {
    PLATFORM_OBJECT(KZVTecSevereWeather, KZObject)
public:
    static const std::vector<KZRecordField<KZVTecSevereWeather>>& fields();

    // Stale 5 * 60 = 300 seconds after creation.
    unsigned cacheTimeToLiveInMinutes() const override { return 5; }

    const std::optional<std::string>& areaID() const { return m_areaID; }
    const std::optional<std::string>& areaName() const { return m_areaName; }
    const std::optional<std::string>& issuingOffice() const { return m_issuingOffice; }
    // Dates and numbers are returned as copies, while the text getters return references that last
    // only as long as the record.
    std::optional<platform::Date> endTime() const { return m_endTime; }
    // Kept as text, so leading zeros survive: "0012" would become 12 as a number.
    const std::optional<std::string>& eventTrackingNumber() const { return m_eventTrackingNumber; }
    const std::optional<std::string>& headline() const { return m_headline; }
    const std::optional<std::string>& alertDescription() const { return m_alertDescription; }
    const std::optional<std::string>& textID() const { return m_textID; }
    const std::optional<std::string>& text() const { return m_text; }
    const std::optional<std::string>& phenomenaCode() const { return m_phenomenaCode; }
    std::optional<double> severity() const { return m_severity; }
    const std::optional<std::string>& significance() const { return m_significance; }

private:
    std::optional<std::string> m_areaID;
    std::optional<std::string> m_areaName;
    std::optional<std::string> m_issuingOffice;
    std::optional<platform::Date> m_endTime;
    std::optional<std::string> m_eventTrackingNumber;
    std::optional<std::string> m_headline;
    std::optional<std::string> m_alertDescription;
    std::optional<std::string> m_textID;
    std::optional<std::string> m_text;
    std::optional<std::string> m_phenomenaCode;
    // A number, unlike the codes around it; empty is distinct from a severity of 0.
    std::optional<double> m_severity;
    std::optional<std::string> m_significance;
};
