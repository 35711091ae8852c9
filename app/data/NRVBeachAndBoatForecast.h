/*
 * Groups two lists of shared records that are set, archived and tested for presence together. The
 * lists are independent: entries at the same position need not belong together.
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

// Declared only, which is enough for lists of shared pointers; code that looks inside an entry
// needs the full header.
class NRVMarineForecast;
class NRVTide;

// The marine data of a place: forecast periods and tide events, in the service's order.
class NRVBeachAndBoatForecast : public NRVDataObject {
    PLATFORM_OBJECT(NRVBeachAndBoatForecast, NRVDataObject)
public:
    NRVBeachAndBoatForecast() = default;

    void encodeWithCoder(platform::KeyedArchiver&) const override;
    void initWithCoder(platform::KeyedUnarchiver&) override;

    // Both lists hold at least one entry.
    bool isValid() const;

    // A reference to the list itself: replacing the list through the setter changes what it shows,
    // so copy it to keep the old entries.
    const std::vector<std::shared_ptr<NRVMarineForecast>>& marineForecastArray() const { return m_marineForecastArray; }
    void setMarineForecastArray(std::vector<std::shared_ptr<NRVMarineForecast>> marineForecastArray)
    {
        m_marineForecastArray = std::move(marineForecastArray);
    }
    const std::vector<std::shared_ptr<NRVTide>>& tideArray() const { return m_tideArray; }
    void setTideArray(std::vector<std::shared_ptr<NRVTide>> tideArray) { m_tideArray = std::move(tideArray); }

protected:
    // Asked for a property by name; an empty result means that neither this class nor its base
    // offers a value.
    std::optional<platform::Value> valueForDefinedKey(std::string_view) const override;

private:
    static std::span<const NRVArchiveField<NRVBeachAndBoatForecast>> archiveFields();

    std::vector<std::shared_ptr<NRVMarineForecast>> m_marineForecastArray;
    std::vector<std::shared_ptr<NRVTide>> m_tideArray;
};
