#pragma once

#include "app/data/NRVArchiveField.h"
#include "app/data/NRVDataObject.h"
#include "platform/intl/TimeZone.h"
#include "platform/intl/UnicodeText.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

// One high or low tide. Its day-part name is set from its date in a time zone when a screen asks.
class NRVTide : public NRVDataObject {
    PLATFORM_OBJECT(NRVTide, NRVDataObject)
public:
    // A new tide has no date yet, so it has no name either.
    NRVTide() { initName(); }

    void encodeWithCoder(platform::KeyedArchiver&) const override;
    void initWithCoder(platform::KeyedUnarchiver&) override;

    const std::optional<platform::Date>& date() const { return m_date; }
    void setDate(std::optional<platform::Date> date) { m_date = std::move(date); }
    const std::optional<platform::Decimal>& height() const { return m_height; }
    void setHeight(std::optional<platform::Decimal> height) { m_height = std::move(height); }
    bool isLow() const { return m_low; }
    void setLow(bool low) { m_low = low; }
    bool isHigh() const { return !m_low; }
    void setHigh(bool high) { m_low = !high; }
    const std::optional<std::string>& name() const { return m_name; }
    void setName(std::optional<std::string> name) { m_name = std::move(name); }

    // Names the tide after the part of the day of its time: in GMT, or in the place's zone.
    void initName();
    void initNameWithTimeZone(const platform::TimeZone&); // initNameWithTimeZone:
    // Earlier date first; equal dates compare as the same.
    platform::ComparisonResult compareTide(const NRVTide&) const; // compareTide:

protected:
    std::optional<platform::Value> valueForDefinedKey(std::string_view) const override;

private:
    static std::span<const NRVArchiveField<NRVTide>> archiveFields();

    std::optional<platform::Date> m_date;
    std::optional<platform::Decimal> m_height;
    bool m_low { false };
    std::optional<std::string> m_name;
};
