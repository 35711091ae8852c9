#pragma once

#include "app/data/NRVArchiveField.h"
#include "app/data/NRVDataObject.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

class NRVPollenEntry;

// The pollen forecast of a place: for each date, one entry per index type ("TREEPOLLEN",
// "GRASSPOLLEN", "WEEDPOLLEN"). Every date of `forecasts` stands once in `dates`, in the order in
// which its first value was added.
class NRVPollenInformation : public NRVDataObject {
    PLATFORM_OBJECT(NRVPollenInformation, NRVDataObject)
public:
    using EntriesByType = std::map<std::string, std::shared_ptr<NRVPollenEntry>>;
    using Forecasts = std::map<platform::Date, EntriesByType>;

    NRVPollenInformation() = default;

    void encodeWithCoder(platform::KeyedArchiver&) const override;
    void initWithCoder(platform::KeyedUnarchiver&) override;

    // Adds a value, replacing an earlier one of the same type on the same date.
    void addPollenValueDescriptionTypeForDate(uint32_t value, std::string description, std::string type,
        platform::Date date); // addPollenValue:description:type:forDate:
    // The highest level of the first date; 0 without dates.
    uint32_t basicPollenValue() const;

    const std::vector<platform::Date>& dates() const { return m_dates; }
    const Forecasts& forecasts() const { return m_forecasts; }

protected:
    std::optional<platform::Value> valueForDefinedKey(std::string_view) const override;

private:
    mutable std::mutex m_lock;
    std::vector<platform::Date> m_dates;
    Forecasts m_forecasts;
};
