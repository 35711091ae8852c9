#include "app/data/NRVPOIList.h"

#include "app/data/NRVArchiveCoding.h"
#include "app/data/NRVPointOfInterest.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

NRVPOIList::NRVPOIList()
    : m_createdDate(platform::Date::now())
{
}

// A decoded list keeps the creation moment of its archive, or has none when the archive lacks it.
void NRVPOIList::initWithCoder(platform::KeyedUnarchiver& coder)
{
    m_poiLocations = NRVArchiveCoding<std::vector<std::shared_ptr<NRVPointOfInterest>>>::decode(coder, "poiLocations");
    m_quadKey = NRVArchiveCoding<std::optional<std::string>>::decode(coder, "quadKey");
    m_type = NRVArchiveCoding<uint32_t>::decode(coder, "type");
    m_createdDate = NRVArchiveCoding<std::optional<platform::Date>>::decode(coder, "createdDate");
}

void NRVPOIList::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    NRVArchiveCoding<std::vector<std::shared_ptr<NRVPointOfInterest>>>::encode(coder, "poiLocations", m_poiLocations);
    NRVArchiveCoding<std::optional<std::string>>::encode(coder, "quadKey", m_quadKey);
    NRVArchiveCoding<uint32_t>::encode(coder, "type", m_type);
    NRVArchiveCoding<std::optional<platform::Date>>::encode(coder, "createdDate", m_createdDate);
}

platform::TimeInterval NRVPOIList::age() const { return m_createdDate ? m_createdDate->timeIntervalSinceNow() : 0; }

bool NRVPOIList::isStale() const
{
    // Whole seconds, fraction dropped; an age beyond the 32-bit range (a far-off clock) counts as
    // the largest one rather than wrapping.
    double seconds = std::trunc(age());
    constexpr double limit = std::numeric_limits<int32_t>::max();
    int64_t whole = static_cast<int64_t>(std::clamp(seconds, -limit, limit));
    return std::llabs(whole) > kStaleAge;
}
