/*
 * Archives a precipitation event through a table that ties each member to its names. Encoding and
 * decoding walk the same table, so they can't disagree about a key, and a member without a row is
 * not stored. The class has no data-object base, so no base part is written or read around the
 * table.
 */
#include "app/data/NRVPrecipitationForecast.h"

#include "app/data/NRVArchiveCoding.h"

std::span<const NRVArchiveField<NRVPrecipitationForecast>> NRVPrecipitationForecast::archiveFields()
{
    // Built once, at the first call, and shared by all events; the returned span stays valid
    // because the array is static.
    static const NRVArchiveField<NRVPrecipitationForecast> fields[] = {
        archiveField("eventNo", "eventNo", &NRVPrecipitationForecast::m_eventNo),
        archiveField("startTime", "startTime", &NRVPrecipitationForecast::m_startTime),
        archiveField("endTime", "endTime", &NRVPrecipitationForecast::m_endTime),
        archiveField("eventType", "eventType", &NRVPrecipitationForecast::m_eventType),
        archiveField("intensity", "intensity", &NRVPrecipitationForecast::m_intensity),
        archiveField("severity", "severity", &NRVPrecipitationForecast::m_severity),
        archiveField("characteristic", "characteristic", &NRVPrecipitationForecast::m_characteristic),
        archiveField("imminence", "imminence", &NRVPrecipitationForecast::m_imminence),
        archiveField("confidence", "confidence", &NRVPrecipitationForecast::m_confidence),
    };
    return fields;
}

void NRVPrecipitationForecast::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    encodeArchiveFields(*this, archiveFields(), coder);
}

void NRVPrecipitationForecast::initWithCoder(platform::KeyedUnarchiver& coder)
{
    decodeArchiveFields(*this, archiveFields(), coder);
}
