#include "app/data/NRVPollenInformation.h"

#include "app/data/NRVArchiveCoding.h"
#include "app/data/NRVPollenEntry.h"

#include <algorithm>

void NRVPollenInformation::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    NRVDataObject::encodeWithCoder(coder);
    NRVArchiveCoding<std::vector<platform::Date>>::encode(coder, "dates", m_dates);
    NRVArchiveCoding<Forecasts>::encode(coder, "forecasts", m_forecasts);
}

void NRVPollenInformation::initWithCoder(const platform::KeyedUnarchiver& coder)
{
    NRVDataObject::initWithCoder(coder);
    m_dates = NRVArchiveCoding<std::vector<platform::Date>>::decode(coder, "dates");
    m_forecasts = NRVArchiveCoding<Forecasts>::decode(coder, "forecasts");
}

void NRVPollenInformation::addPollenValueDescriptionTypeForDate(
    uint32_t value, std::string description, std::string type, platform::Date date)
{
    std::lock_guard lock(m_lock);
    auto [entries, isNewDate] = m_forecasts.try_emplace(date);
    if (isNewDate)
        m_dates.push_back(date);
    entries->second[std::move(type)] = std::make_shared<NRVPollenEntry>(value, std::move(description));
}

uint32_t NRVPollenInformation::basicPollenValue() const
{
    std::lock_guard lock(m_lock);
    if (m_dates.empty())
        return 0;
    auto found = m_forecasts.find(m_dates.front());
    if (found == m_forecasts.end())
        return 0;
    uint32_t highest = 0;
    for (auto& [type, entry] : found->second) {
        if (entry)
            highest = std::max(highest, entry->value());
    }
    return highest;
}

std::optional<platform::Value> NRVPollenInformation::valueForDefinedKey(std::string_view key) const
{
    if (key == "basicPollenValue")
        return platform::Value(basicPollenValue());
    return NRVDataObject::valueForDefinedKey(key);
}
