#pragma once

#include "app/data/NRVArchiveField.h"
#include "app/data/NRVDataObject.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

// One pollen level of one index type on one date; higher is more pollen.
class NRVPollenEntry : public NRVDataObject {
    PLATFORM_OBJECT(NRVPollenEntry, NRVDataObject)
public:
    NRVPollenEntry() = default;
    NRVPollenEntry(uint32_t value, std::string description); // initWithValue:description:

    void encodeWithCoder(platform::KeyedArchiver&) const override;
    void initWithCoder(platform::KeyedUnarchiver&) override;

    uint32_t value() const { return m_value; }
    void setValue(uint32_t value) { m_value = value; }

    // The level text; it stands in for the object's own description.
    std::string description() const override { return m_description.value_or(""); }
    void setDescription(std::optional<std::string> description) { m_description = std::move(description); }

protected:
    std::optional<platform::Value> valueForDefinedKey(std::string_view) const override;

private:
    static std::span<const NRVArchiveField<NRVPollenEntry>> archiveFields();

    uint32_t m_value { 0 };
    std::optional<std::string> m_description;
};
