/*
 * Keeps a short list of flu reports sorted by date, both when entries are added and when a list is
 * loaded. Both paths compare entries through entryDate, so they treat undated reports alike.
 */
#include "app/data/NRVFluActivityForecast.h"

#include "app/data/NRVArchiveCoding.h"
#include "app/data/NRVFluActivityEntry.h"

#include <algorithm>

namespace {

constexpr const char* kFluForecastsKey = "fluForecasts";

// The entry must not be null. An undated one counts as the distant past, so it sorts last and is
// the first to be dropped.
platform::Date entryDate(const std::shared_ptr<NRVFluActivityEntry>& entry)
{
    return entry->date().value_or(platform::Date::distantPast());
}

} // namespace

void NRVFluActivityForecast::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    NRVDataObject::encodeWithCoder(coder);
    NRVArchiveCoding<std::vector<std::shared_ptr<NRVFluActivityEntry>>>::encode(
        coder, kFluForecastsKey, m_fluForecasts);
}

void NRVFluActivityForecast::initWithCoder(platform::KeyedUnarchiver& coder)
{
    NRVDataObject::initWithCoder(coder);
    m_fluForecasts
        = NRVArchiveCoding<std::vector<std::shared_ptr<NRVFluActivityEntry>>>::decode(coder, kFluForecastsKey);
    // A stored list is held to the same rule as a built one: newest first, at most six, so the
    // page's six bars can never be overrun by a file.
    std::erase(m_fluForecasts, nullptr);
    // Nulls had to go first because entryDate dereferences each entry. Sorting before the cut
    // makes the oldest entries the ones removed, and entries with equal dates keep their stored
    // order.
    std::stable_sort(
        m_fluForecasts.begin(), m_fluForecasts.end(), [](auto& a, auto& b) { return entryDate(a) > entryDate(b); });
    if (m_fluForecasts.size() > kMaximumEntryCount)
        m_fluForecasts.resize(kMaximumEntryCount);
}

void NRVFluActivityForecast::addFluForecastEntry(std::shared_ptr<NRVFluActivityEntry> entry)
{
    if (!entry)
        return;
    auto date = entryDate(entry);
    // Strictly earlier, so a new entry lands after existing ones of the same date.
    auto isEarlier = [&](auto& existing) { return entryDate(existing) < date; };
    if (m_fluForecasts.size() < kMaximumEntryCount) {
        m_fluForecasts.insert(std::find_if(m_fluForecasts.begin(), m_fluForecasts.end(), isEarlier), std::move(entry));
        return;
    }
    if (date < entryDate(m_fluForecasts.back()))
        return;
    auto firstSix = m_fluForecasts.begin() + kMaximumEntryCount;
    auto position = std::find_if(m_fluForecasts.begin(), firstSix, isEarlier);
    // Reached when the date equals the oldest one: the entry is not newer than any, so the list
    // stays as it is.
    if (position == firstSix)
        return;
    // With days 10, 9, 8, 7, 6, 5 stored, a new 8 goes in before 7, and the resize then drops 5.
    m_fluForecasts.insert(position, std::move(entry));
    m_fluForecasts.resize(kMaximumEntryCount);
}
