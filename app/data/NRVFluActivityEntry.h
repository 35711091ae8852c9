#pragma once

#include "app/data/NRVArchiveField.h"
#include "app/data/NRVDataObject.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

// One weekly flu-activity report: its date and its level text ("No Activity", "Sporadic", "Local Activity", "Regional",
// "Widespread").
class NRVFluActivityEntry : public NRVDataObject {
    PLATFORM_OBJECT(NRVFluActivityEntry, NRVDataObject)
public:
    NRVFluActivityEntry() = default;
    NRVFluActivityEntry(platform::Date date, std::string description); // initWithDate:description:

    void encodeWithCoder(platform::KeyedArchiver&) const override;
    void initWithCoder(platform::KeyedUnarchiver&) override;

    const std::optional<platform::Date>& date() const { return m_date; }
    void setDate(std::optional<platform::Date> date) { m_date = std::move(date); }

    // The level text; it stands in for the object's own description.
    std::string description() const override { return m_description.value_or(""); }
    void setDescription(std::optional<std::string> description) { m_description = std::move(description); }

protected:
    std::optional<platform::Value> valueForDefinedKey(std::string_view) const override;

private:
    static std::span<const NRVArchiveField<NRVFluActivityEntry>> archiveFields();

    std::optional<platform::Date> m_date;
    std::optional<std::string> m_description;
};
