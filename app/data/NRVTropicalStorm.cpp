/*
 * Archives a tropical storm, marks it as Atlantic or not from its id, and orders storms against
 * each other. The flag is derived in setStormId(), which initWithCoder() calls again because the
 * flag is left out of the archive. stormCompare() rests on isWithinCoordinateBounds(), which
 * separates storms inside the bounds from those outside before names are compared.
 */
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

void NRVTropicalStorm::initWithCoder(platform::KeyedUnarchiver& coder)
{
    decodeArchiveFields(*this, archiveFields(), coder);
    // The Atlantic flag is not archived; it follows from the id again.
    auto stormId = std::move(m_stormId);
    // A moved-from optional still holds a value, so it has to be emptied by hand. Otherwise
    // setStormId() could find the new id equal to what is left there and return before setting the
    // flag.
    m_stormId.reset();
    setStormId(std::move(stormId));
}

NRVTropicalStorm::NRVTropicalStorm()
    : m_createdDate(platform::Date::now())
{
}

void NRVTropicalStorm::setStormId(std::optional<std::string> stormId)
{
    // An unchanged id leaves the flag alone, even one set through setIsAtlanticStorm(). Two absent
    // ids do not take this exit, so setting no id on a storm without one still marks it Atlantic.
    if (stormId && m_stormId && *stormId == *m_stormId)
        return;
    // The match is case-sensitive and may sit anywhere in the id: "AL022025" gives true,
    // "EP052025" and "al022025" give false.
    m_isAtlanticStorm = !stormId || stormId->find("AL") != std::string::npos;
    m_stormId = std::move(stormId);
}

bool NRVTropicalStorm::isWithinCoordinateBounds() const
{
    if (!m_latitude || !m_longitude)
        return false;
    // Both edges count as inside. The cast rounds values very close to an edge onto it: 14.9999999
    // becomes 15.0f and passes. Eastern longitudes are positive and fail.
    return static_cast<float>(*m_latitude) >= 15.0f && static_cast<float>(*m_longitude) <= -60.0f;
}

platform::ComparisonResult NRVTropicalStorm::stormCompare(const NRVTropicalStorm& other) const
{
    bool isInside = isWithinCoordinateBounds();
    bool isOtherInside = other.isWithinCoordinateBounds();
    if (isInside && !isOtherInside)
        return platform::ComparisonResult::OrderedAscending;
    if (!isInside && isOtherInside)
        return platform::ComparisonResult::OrderedDescending;
    // Reached when both storms are inside or both outside. A missing name compares as an empty
    // one.
    return platform::caseInsensitiveCompare(m_stormName.value_or(""), other.m_stormName.value_or(""));
}

NRVTropicalStorm::Coordinate NRVTropicalStorm::coordinate() const
{
    // A missing part becomes 0, so a result of 0, 0 may mean no position; latitude() and
    // longitude() tell the two apart.
    return { m_latitude.value_or(0), m_longitude.value_or(0) };
}
