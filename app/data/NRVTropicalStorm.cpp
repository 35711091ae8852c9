#include "app/data/NRVTropicalStorm.h"

#include "app/data/NRVArchiveCoding.h"

std::span<const NRVArchiveField<NRVTropicalStorm>> NRVTropicalStorm::archiveFields()
{
    static const NRVArchiveField<NRVTropicalStorm> fields[] = {
        archiveField("stormId", "stormId", &NRVTropicalStorm::m_stormId),
        archiveField("stormName", "stormName", &NRVTropicalStorm::m_stormName),
        archiveField("active", "active", &NRVTropicalStorm::m_active),
        archiveField("reportTime", "reportTime", &NRVTropicalStorm::m_reportTime),
        archiveField("nextUpdate", "nextUpdate", &NRVTropicalStorm::m_nextUpdate),
        archiveField("category", "category", &NRVTropicalStorm::m_category),
        archiveField("latitude", "latitude", &NRVTropicalStorm::m_latitude),
        archiveField("longitude", "longitude", &NRVTropicalStorm::m_longitude),
        archiveField("pressure", "pressure", &NRVTropicalStorm::m_pressure),
        archiveField("windSpeed", "windSpeed", &NRVTropicalStorm::m_windSpeed),
        archiveField("windGusts", "windGusts", &NRVTropicalStorm::m_windGusts),
        archiveField("movingHeading", "movingHeading", &NRVTropicalStorm::m_movingHeading),
        archiveField("movingDirectionText", "movingDirectionText", &NRVTropicalStorm::m_movingDirectionText),
        archiveField("movingSpeed", "movingSpeed", &NRVTropicalStorm::m_movingSpeed),
        archiveField("nearDistance", "nearDistance", &NRVTropicalStorm::m_nearDistance),
        archiveField("maxType", "maxType", &NRVTropicalStorm::m_maxType),
        archiveField("createdDate", "createdDate", &NRVTropicalStorm::m_createdDate),
        lookUpField("isAtlanticStorm", &NRVTropicalStorm::m_isAtlanticStorm),
    };
    return fields;
}

void NRVTropicalStorm::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    encodeArchiveFields(*this, archiveFields(), coder);
}

void NRVTropicalStorm::initWithCoder(const platform::KeyedUnarchiver& coder)
{
    decodeArchiveFields(*this, archiveFields(), coder);
}
