/*
 * Implements a place search result that ages from the moment it is created. Its age drives two
 * limits and a confidence value, while the display name is put together from whichever place texts
 * are present. Archiving and lookup handle the result's own fields through one table and pass the
 * rest to the place identity.
 */
#include "app/data/NRVTypeAheadLocation.h"

#include "app/data/NRVArchiveCoding.h"
#include "platform/base/Format.h"

NRVTypeAheadLocation::NRVTypeAheadLocation()
    : m_creationDate(platform::Date::now())
{
}

std::span<const NRVArchiveField<NRVTypeAheadLocation>> NRVTypeAheadLocation::archiveFields()
{
    static const NRVArchiveField<NRVTypeAheadLocation> fields[] = {
        archiveField("name", "name", &NRVTypeAheadLocation::m_name),
        archiveField("creationDate", "creationDate", &NRVTypeAheadLocation::m_creationDate),
        archiveField("nickName", "nickName", &NRVTypeAheadLocation::m_nickName),
        archiveField("city", "city", &NRVTypeAheadLocation::m_city),
        archiveField("state", "state", &NRVTypeAheadLocation::m_state),
        archiveField("postalCode", "postalCode", &NRVTypeAheadLocation::m_postalCode),
        archiveField("country", "country", &NRVTypeAheadLocation::m_country),
        archiveField("countryCode", "countryCode", &NRVTypeAheadLocation::m_countryCode),
        lookUpField("bigCity", &NRVTypeAheadLocation::m_bigCity),
    };
    return fields;
}

void NRVTypeAheadLocation::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    NRVLocationIdentity::encodeWithCoder(coder);
    encodeArchiveFields(*this, archiveFields(), coder);
}

void NRVTypeAheadLocation::initWithCoder(platform::KeyedUnarchiver& coder)
{
    // The identity is restored before the result's own fields, matching the order of encoding.
    NRVLocationIdentity::initWithCoder(coder);
    decodeArchiveFields(*this, archiveFields(), coder);
}

std::optional<platform::Value> NRVTypeAheadLocation::valueForDefinedKey(std::string_view name) const
{
    if (auto value = lookUpArchiveField(*this, archiveFields(), name))
        return value;
    return NRVLocationIdentity::valueForDefinedKey(name);
}

platform::TimeInterval NRVTypeAheadLocation::age() const { return recordAge(m_creationDate); }

// Inclusive: at exactly 300 seconds the result is already stale.
bool NRVTypeAheadLocation::isStale() const { return age() >= kStaleAge; }

bool NRVTypeAheadLocation::isInvalid() const { return age() >= kInvalidAge; }

float NRVTypeAheadLocation::confidence() const
{
    double age = this->age();
    if (age < kStaleAge)
        return 1.0f;
    // Exactly 3600 goes on to the formula, which also gives 0.25, so there is no jump at the
    // limit.
    if (age > kInvalidAge)
        return 0.25f;
    float elapsed = static_cast<float>(age - kStaleAge);
    // The divisor is negative (300 - 3600 = -3300), which makes the value fall. At age 1950
    // elapsed is 1650, so 1 - 0.75 * 1650 / 3300 = 0.625.
    return 1.0f + 0.75f * elapsed / static_cast<float>(kStaleAge - kInvalidAge);
}

namespace {

bool hasText(const std::optional<std::string>& text) { return text && !text->empty(); }

} // namespace

std::string NRVTypeAheadLocation::displayName() const
{
    // A nickname that is set but empty is still returned as it is.
    if (m_nickName)
        return *m_nickName;
    auto& place = hasText(m_city) ? m_city : m_name;
    // The comparison is case-sensitive, and the state is added even when empty, giving "Atlanta,
    // "; "us" takes the general path below, which skips empty parts.
    if (m_countryCode == "US")
        return platform::format("%@, %@", textArg(place), textArg(m_state));
    std::string name = place.value_or("");
    if (hasText(m_state))
        name += ", " + *m_state;
    if (hasText(m_country))
        name += ", " + *m_country;
    return name;
}
