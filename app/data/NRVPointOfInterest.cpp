/*
 * Saves a map point to a keyed archive, reads it back, and derives its texts and its place
 * identity from the stored members. Saving and loading share nothing but the key strings, so a
 * field added to one method needs the same key and the same kind of value in the other.
 */
#include "app/data/NRVPointOfInterest.h"

#include "app/data/NRVLocationIdentity.h"
#include "app/data/NRVRecordKey.h"
#include "app/services/NRVFormattingService.h"
#include "platform/base/Format.h"
#include "platform/values/KeyedArchiver.h"
#include "platform/values/KeyedUnarchiver.h"

void NRVPointOfInterest::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    coder.encodeInt32ForKey(m_poiType, "poiType");
    coder.encodeStringForKey(m_pointId, "pointId");
    coder.encodeStringForKey(m_dnam, "dnam");
    coder.encodeFloatForKey(m_latitude, "latitude");
    coder.encodeFloatForKey(m_longitude, "longitude");
    coder.encodeStringForKey(m_lastUpdate, "lastUpdate");
    coder.encodeBoolForKey(m_severe, "severe");
    // The key is shorter than the member's name, and the decoder has to spell it "temp" as well.
    coder.encodeInt32ForKey(m_temperature, "temp");
}

void NRVPointOfInterest::initWithCoder(platform::KeyedUnarchiver& coder)
{
    m_poiType = coder.decodeInt32ForKey("poiType");
    m_pointId = coder.decodeStringForKey("pointId");
    m_dnam = coder.decodeStringForKey("dnam");
    m_latitude = coder.decodeFloatForKey("latitude");
    m_longitude = coder.decodeFloatForKey("longitude");
    m_lastUpdate = coder.decodeStringForKey("lastUpdate");
    m_severe = coder.decodeBoolForKey("severe");
    m_temperature = coder.decodeInt32ForKey("temp");
}

std::string NRVPointOfInterest::description() const
{
    return platform::format("<NRVPointOfInterest %p> id=%@, dnam=%@, lat=%f, long=%f, severe=%@, temp=%d",
        static_cast<const void*>(this), textArg(m_pointId), textArg(m_dnam), static_cast<double>(m_latitude),
        static_cast<double>(m_longitude), m_severe ? "YES" : "NO", m_temperature);
}

// Built anew on each call from the stored number, so a changed name or temperature shows at the
// next call.
std::string NRVPointOfInterest::title() const
{
    return platform::format(
        "%@ (%@)", textArg(m_dnam), NRVFormattingService::formatTemperatureSuppressUOM(m_temperature, true));
}

// Each call makes a separate identity, so a caller may change the result without touching the
// point.
std::shared_ptr<NRVLocationIdentity> NRVPointOfInterest::locationIdentity() const
{
    auto identity = std::make_shared<NRVLocationIdentity>();
    identity->setType(m_poiType);
    identity->setKey(m_pointId);
    return identity;
}
