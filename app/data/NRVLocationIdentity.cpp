/*
 * Implements the identity of a place: its text form, comparison, country tests, lookup by property
 * name and archiving. Key and type together decide both the identifier text and equality, while
 * country code and nickname only travel along. Country reads and writes go through virtual
 * accessors, so a subclass that overrides them also changes the country tests and the archive.
 */
#include "app/data/NRVLocationIdentity.h"

#include "app/data/NRVArchiveCoding.h"
#include "app/data/NRVRecordKey.h"
#include "platform/base/Format.h"

namespace {

// Serves lookup by name only; archiving lists its values separately below. The last row is
// computed on each request and is not stored.
const NRVRecordKey<NRVLocationIdentity> s_keys[] = {
    { "type", [](const NRVLocationIdentity& r) { return platform::Value(r.type()); } },
    { "key", [](const NRVLocationIdentity& r) { return recordValue(r.key()); } },
    { "countryCode", [](const NRVLocationIdentity& r) { return recordValue(r.countryCode()); } },
    { "nickname", [](const NRVLocationIdentity& r) { return recordValue(r.nickname()); } },
    { "identifierAsString", [](const NRVLocationIdentity& r) { return platform::Value(r.identifierAsString()); } },
};

} // namespace

std::string NRVLocationIdentity::description() const
{
    return platform::format("<NRVLocationIdentity: %p> key:%@ nick:%@", static_cast<const void*>(this), textArg(m_key),
        textArg(m_nickname));
}

// Key "30339" with type 4 gives "30339:4", so the same key under another type gets a different
// identifier.
std::string NRVLocationIdentity::identifierAsString() const
{
    return platform::format("%@:%i", textArg(m_key), m_type);
}

// Both keys are tested for presence first, because two empty optionals would otherwise compare
// equal.
bool NRVLocationIdentity::isEqualToLocation(const NRVLocationIdentity& other) const
{
    return m_key && other.m_key && *m_key == *other.m_key && m_type == other.m_type;
}

// A null pointer equals no place.
bool NRVLocationIdentity::isEqualToLocation(const std::shared_ptr<const NRVLocationIdentity>& other) const
{
    return other && isEqualToLocation(*other);
}

// Hands out this object itself, so changes made through the result are changes to this identity.
std::shared_ptr<NRVLocationIdentity> NRVLocationIdentity::identity() { return sharedAs<NRVLocationIdentity>(); }

// The comparison is exact, so "us" does not match "US", and a missing country code matches
// nothing.
bool NRVLocationIdentity::hasCountryCode(const char* code) const
{
    auto& country = countryCode();
    return country && *country == code;
}

bool NRVLocationIdentity::isCanada() const { return hasCountryCode("CA"); }
bool NRVLocationIdentity::isChina() const { return hasCountryCode("CN"); }
bool NRVLocationIdentity::isFrance() const { return hasCountryCode("FR"); }
bool NRVLocationIdentity::isIndia() const { return hasCountryCode("IN"); }
// Accepts both GB and UK as the code for the country.
bool NRVLocationIdentity::isUnitedKingdom() const { return hasCountryCode("GB") || hasCountryCode("UK"); }
bool NRVLocationIdentity::isUnitedStates() const { return hasCountryCode("US"); }

std::optional<platform::Value> NRVLocationIdentity::valueForDefinedKey(std::string_view name) const
{
    if (auto value = lookUpRecordKey<NRVLocationIdentity>(*this, s_keys, name))
        return value;
    return NRVDataObject::valueForDefinedKey(name);
}

void NRVLocationIdentity::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    NRVDataObject::encodeWithCoder(coder);
    NRVArchiveCoding<int32_t>::encode(coder, "type", m_type);
    NRVArchiveCoding<std::optional<std::string>>::encode(coder, "key", m_key);
    NRVArchiveCoding<std::optional<std::string>>::encode(coder, "countryCode", countryCode());
    NRVArchiveCoding<std::optional<std::string>>::encode(coder, "nickname", m_nickname);
}

// Reads the same four keys that encodeWithCoder writes, so the two must be changed together.
void NRVLocationIdentity::initWithCoder(platform::KeyedUnarchiver& coder)
{
    NRVDataObject::initWithCoder(coder);
    setType(NRVArchiveCoding<int32_t>::decode(coder, "type"));
    setKey(NRVArchiveCoding<std::optional<std::string>>::decode(coder, "key"));
    setCountryCode(NRVArchiveCoding<std::optional<std::string>>::decode(coder, "countryCode"));
    setNickname(NRVArchiveCoding<std::optional<std::string>>::decode(coder, "nickname"));
}
