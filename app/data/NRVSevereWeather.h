/*
 * Carries one severe-weather alert as a plain record: setters fill it, getters read it back, and
 * formattedText() turns the area name, headline and text into one string for display. Text and
 * date fields are optional, so an absent value stays distinct from an empty one, while the two
 * numbers start at 0. The record can also be written to and read from a keyed archive and asked
 * for a field by name, through its overrides of NRVDataObject.
 */
#pragma once

#include "app/data/NRVArchiveField.h"
#include "app/data/NRVDataObject.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

// One severe-weather alert in force for a place. Severity 1 is the most severe; larger numbers are milder.
class NRVSevereWeather : public NRVDataObject {
    PLATFORM_OBJECT(NRVSevereWeather, NRVDataObject)
public:
    NRVSevereWeather() = default;

    // The display form of the alert: the area name, the headline and the text split at every
    // "...", built anew at every call from the fields.
    std::string formattedText() const;

    void encodeWithCoder(platform::KeyedArchiver&) const override;
    void initWithCoder(platform::KeyedUnarchiver&) override;

    // The getters of the optional fields return a reference into the alert, so copy the value if
    // it must outlive the alert or the next call of the setter.
    const std::optional<std::string>& areaId() const { return m_areaId; }
    // Taking the optional by value lets one setter store a text or, given std::nullopt, clear the
    // field.
    void setAreaId(std::optional<std::string> areaId) { m_areaId = std::move(areaId); }
    const std::optional<std::string>& areaName() const { return m_areaName; }
    void setAreaName(std::optional<std::string> areaName) { m_areaName = std::move(areaName); }
    const std::optional<std::string>& issueOffice() const { return m_issueOffice; }
    void setIssueOffice(std::optional<std::string> issueOffice) { m_issueOffice = std::move(issueOffice); }
    const std::optional<platform::Date>& endTime() const { return m_endTime; }
    void setEndTime(std::optional<platform::Date> endTime) { m_endTime = std::move(endTime); }
    const std::optional<std::string>& etn() const { return m_etn; }
    void setEtn(std::optional<std::string> etn) { m_etn = std::move(etn); }
    int32_t severity() const { return m_severity; }
    void setSeverity(int32_t severity) { m_severity = severity; }
    const std::optional<std::string>& significance() const { return m_significance; }
    void setSignificance(std::optional<std::string> significance) { m_significance = std::move(significance); }
    const std::optional<std::string>& headline() const { return m_headline; }
    void setHeadline(std::optional<std::string> headline) { m_headline = std::move(headline); }
    const std::optional<std::string>& shortDescription() const { return m_shortDescription; }
    void setShortDescription(std::optional<std::string> shortDescription)
    {
        m_shortDescription = std::move(shortDescription);
    }
    int32_t textId() const { return m_textId; }
    void setTextId(int32_t textId) { m_textId = textId; }
    // Absent and empty text differ in formattedText(): empty text still adds one blank paragraph,
    // absent text adds none and logs a message.
    const std::optional<std::string>& text() const { return m_text; }
    void setText(std::optional<std::string> text) { m_text = std::move(text); }
    const std::optional<std::string>& phenomenaCode() const { return m_phenomenaCode; }
    void setPhenomenaCode(std::optional<std::string> phenomenaCode) { m_phenomenaCode = std::move(phenomenaCode); }

protected:
    std::optional<platform::Value> valueForDefinedKey(std::string_view) const override;

private:
    static std::span<const NRVArchiveField<NRVSevereWeather>> archiveFields();

    std::optional<std::string> m_areaId;
    std::optional<std::string> m_areaName;
    std::optional<std::string> m_issueOffice;
    std::optional<platform::Date> m_endTime;
    std::optional<std::string> m_etn;
    // 0 lies below the scale, which starts at 1, so an alert whose severity was never set comes
    // ahead of the most severe one in plain ascending order.
    int32_t m_severity { 0 };
    std::optional<std::string> m_significance;
    std::optional<std::string> m_headline;
    std::optional<std::string> m_shortDescription;
    int32_t m_textId { 0 };
    std::optional<std::string> m_text;
    std::optional<std::string> m_phenomenaCode;
};
