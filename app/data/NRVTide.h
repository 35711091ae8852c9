#pragma once

#include "app/data/NRVArchiveField.h"
#include "app/data/NRVDataObject.h"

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
    NRVTide() = default;

    void encodeWithCoder(platform::KeyedArchiver&) const override;
    void initWithCoder(const platform::KeyedUnarchiver&) override;

    const std::optional<platform::Date>& date() const { return m_date; }
    void setDate(std::optional<platform::Date> date) { m_date = std::move(date); }
    const std::optional<platform::Decimal>& height() const { return m_height; }
    void setHeight(std::optional<platform::Decimal> height) { m_height = std::move(height); }
    bool isLow() const { return m_low; }
    void setLow(bool low) { m_low = low; }
    const std::optional<std::string>& name() const { return m_name; }
    void setName(std::optional<std::string> name) { m_name = std::move(name); }

protected:
    std::optional<platform::Value> valueForDefinedKey(std::string_view) const override;

private:
    static std::span<const NRVArchiveField<NRVTide>> archiveFields();

    std::optional<platform::Date> m_date;
    std::optional<platform::Decimal> m_height;
    bool m_low { false };
    std::optional<std::string> m_name;
};
