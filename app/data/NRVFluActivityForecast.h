#pragma once

#include "app/data/NRVDataObject.h"

#include <memory>
#include <vector>

class NRVFluActivityEntry;

// The weekly flu-activity reports of a place: at most six entries, newest date first.
class NRVFluActivityForecast : public NRVDataObject {
    PLATFORM_OBJECT(NRVFluActivityForecast, NRVDataObject)
public:
    static constexpr size_t kMaximumEntryCount = 6;

    NRVFluActivityForecast() = default;

    // Only the entries are archived.
    void encodeWithCoder(platform::KeyedArchiver&) const override;
    void initWithCoder(platform::KeyedUnarchiver&) override;

    // Inserts an entry by date, newest first; into a full list only an entry newer than one of
    // the six goes in, and the oldest falls off.
    void addFluForecastEntry(std::shared_ptr<NRVFluActivityEntry>); // addFluForecastEntry:

    const std::vector<std::shared_ptr<NRVFluActivityEntry>>& fluForecasts() const { return m_fluForecasts; }

private:
    std::vector<std::shared_ptr<NRVFluActivityEntry>> m_fluForecasts;
};
