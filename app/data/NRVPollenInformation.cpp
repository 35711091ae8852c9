/*
 * Collects pollen levels by date and index type, works out one summary level from them, and
 * carries the whole through an archive. Adding a value keeps two members in step: the map holds
 * the entries sorted by date, while the vector remembers which date came first. The summary
 * depends on that order, so the archive stores both, and each date's entries are wrapped in a
 * helper record on the way out and unwrapped on the way in.
 */
#include "app/data/NRVPollenInformation.h"

#include "app/data/NRVArchiveCoding.h"
#include "app/data/NRVPollenEntry.h"

#include "platform/values/Coding.h"

#include <algorithm>

namespace {

// The entries of one date inside the archive. The archiver stores dictionaries of records but not
// dictionaries of such dictionaries, so each date's entries travel in a record of their own.
class NRVPollenForecastDay : public platform::Object, public platform::Coding {
    PLATFORM_OBJECT(NRVPollenForecastDay, platform::Object)
public:
    NRVPollenInformation::EntriesByType entries;

    void encodeWithCoder(platform::KeyedArchiver& coder) const override
    {
        platform::KeyedArchiver::RecordsByKey records;
        for (auto& [type, entry] : entries)
            records.emplace_back(platform::Value(type), entry);
        coder.encodeRecordsByKeyForKey(records, "entries");
    }
    void initWithCoder(platform::KeyedUnarchiver& coder) override
    {
        // An absent key yields an empty list, and a pair whose key is no string or whose record is
        // no pollen entry is skipped, so one bad pair doesn't cost the others.
        for (auto& [type, record] :
            coder.decodeRecordsByKeyForKey("entries").value_or(platform::KeyedUnarchiver::RecordsByKey {})) {
            auto entry = std::dynamic_pointer_cast<NRVPollenEntry>(record);
            if (type.string() && entry)
                entries[*type.string()] = std::move(entry);
        }
    }
};

} // namespace

void NRVPollenInformation::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    NRVDataObject::encodeWithCoder(coder);
    NRVArchiveCoding<std::vector<platform::Date>>::encode(coder, "dates", m_dates);
    platform::KeyedArchiver::RecordsByKey days;
    for (auto& [date, entries] : m_forecasts) {
        auto day = std::make_shared<NRVPollenForecastDay>();
        day->entries = entries;
        days.emplace_back(platform::Value(date), std::move(day));
    }
    coder.encodeRecordsByKeyForKey(days, "forecasts");
}

void NRVPollenInformation::initWithCoder(platform::KeyedUnarchiver& coder)
{
    NRVDataObject::initWithCoder(coder);
    m_dates = NRVArchiveCoding<std::vector<platform::Date>>::decode(coder, "dates");
    // The loop below only inserts, so entries from before the decoding would otherwise survive.
    m_forecasts.clear();
    for (auto& [date, record] :
        coder.decodeRecordsByKeyForKey("forecasts").value_or(platform::KeyedUnarchiver::RecordsByKey {})) {
        auto day = std::dynamic_pointer_cast<NRVPollenForecastDay>(record);
        if (date.dateValue() && day)
            m_forecasts[*date.dateValue()] = std::move(day->entries);
    }
}

void NRVPollenInformation::addPollenValueDescriptionTypeForDate(
    uint32_t value, std::string description, std::string type, platform::Date date)
{
    std::lock_guard lock(m_lock);
    // The insertion reports whether the date is new, which is what keeps a date from entering the
    // vector twice.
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
    // The vector's first date counts, not the map's earliest. The two members are decoded
    // separately, so a date may have no entries here; the result is then 0.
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
