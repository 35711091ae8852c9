/*
 * Archives a tide, answers look-ups of its fields by name, orders tides by date and names a tide
 * after the part of the day it falls in. The name is not archived but worked out from the date, so
 * initName() or initNameWithTimeZone() has to run again after a tide is read back or its date
 * changes.
 */
#include "app/data/NRVTide.h"

#include "app/data/NRVArchiveCoding.h"
#include "platform/intl/Calendar.h"

std::span<const NRVArchiveField<NRVTide>> NRVTide::archiveFields()
{
    static const NRVArchiveField<NRVTide> fields[] = {
        archiveField("date", "DateKey", &NRVTide::m_date),
        archiveField("height", "HeightKey", &NRVTide::m_height),
        archiveFlagAsIntegerField("low", "LowKey", &NRVTide::m_low),
        lookUpField("name", &NRVTide::m_name),
    };
    return fields;
}

void NRVTide::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    NRVDataObject::encodeWithCoder(coder);
    encodeArchiveFields(*this, archiveFields(), coder);
}

void NRVTide::initWithCoder(platform::KeyedUnarchiver& coder)
{
    NRVDataObject::initWithCoder(coder);
    decodeArchiveFields(*this, archiveFields(), coder);
}

std::optional<platform::Value> NRVTide::valueForDefinedKey(std::string_view property) const
{
    if (auto value = lookUpArchiveField(*this, archiveFields(), property))
        return value;
    return NRVDataObject::valueForDefinedKey(property);
}

void NRVTide::initName() { initNameWithTimeZone(platform::TimeZone::gmt()); }

void NRVTide::initNameWithTimeZone(const platform::TimeZone& zone)
{
    // Without a date the name is left as it was, not cleared.
    if (!m_date)
        return;
    // Only the hour in the given zone counts: 12:59 is still Morning, 18:59 Afternoon, and 0:30
    // Evening, since hour 0 falls through together with 19 to 23. A tide at 05:00 GMT is Night in
    // GMT but Evening in a zone five hours behind, where the hour is 0.
    int hour = platform::Calendar(zone).components(*m_date).hour.value_or(0);
    if (hour >= 7 && hour <= 12)
        m_name = "Morning";
    else if (hour >= 13 && hour <= 18)
        m_name = "Afternoon";
    else if (hour >= 1 && hour <= 6)
        m_name = "Night";
    else
        m_name = "Evening";
}

platform::ComparisonResult NRVTide::compareTide(const NRVTide& other) const
{
    return compareRecordDates(m_date, other.m_date);
}
