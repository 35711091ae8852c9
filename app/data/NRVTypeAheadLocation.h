#pragma once

#include "app/data/NRVArchiveField.h"
#include "app/data/NRVLocationIdentity.h"

#include <optional>
#include <span>
#include <string>

// One result of the place search: a place identity with its names and the moment it was found.
// A result the user picks is itself the place stored as current or favourite.
class NRVTypeAheadLocation : public NRVLocationIdentity {
    PLATFORM_OBJECT(NRVTypeAheadLocation, NRVLocationIdentity)
public:
    static constexpr platform::TimeInterval kStaleAge = 300;
    static constexpr platform::TimeInterval kInvalidAge = 3600;

    // Stamped with the current time.
    NRVTypeAheadLocation();

    // The identity's keys first, then the result's own.
    void encodeWithCoder(platform::KeyedArchiver&) const override;
    void initWithCoder(platform::KeyedUnarchiver&) override;

    // Seconds since the result was made, never negative; 0 without a creation moment.
    platform::TimeInterval age() const;
    bool isStale() const;
    bool isInvalid() const;
    // 1 while fresh, falling linearly to 0.25 at the invalid age.
    float confidence() const;
    // The nickname; else the city (or the name) with the state for the US, or with the state and
    // the country elsewhere.
    std::string displayName() const;

    // The result's country code is the identity's: one value serves both.
    const std::optional<std::string>& countryCode() const override { return m_countryCode; }
    void setCountryCode(std::optional<std::string> code) override { m_countryCode = std::move(code); }

    const std::optional<platform::Date>& creationDate() const { return m_creationDate; }
    bool bigCity() const { return m_bigCity; }
    void setBigCity(bool bigCity) { m_bigCity = bigCity; }
    const std::optional<std::string>& nickName() const { return m_nickName; }
    void setNickName(std::optional<std::string> nickName) { m_nickName = std::move(nickName); }
    const std::optional<std::string>& name() const { return m_name; }
    void setName(std::optional<std::string> name) { m_name = std::move(name); }
    const std::optional<std::string>& city() const { return m_city; }
    void setCity(std::optional<std::string> city) { m_city = std::move(city); }
    const std::optional<std::string>& state() const { return m_state; }
    void setState(std::optional<std::string> state) { m_state = std::move(state); }
    const std::optional<std::string>& postalCode() const { return m_postalCode; }
    void setPostalCode(std::optional<std::string> postalCode) { m_postalCode = std::move(postalCode); }
    const std::optional<std::string>& country() const { return m_country; }
    void setCountry(std::optional<std::string> country) { m_country = std::move(country); }

protected:
    std::optional<platform::Value> valueForDefinedKey(std::string_view) const override;

private:
    static std::span<const NRVArchiveField<NRVTypeAheadLocation>> archiveFields();

    std::optional<platform::Date> m_creationDate;
    bool m_bigCity { false };
    std::optional<std::string> m_nickName;
    std::optional<std::string> m_name;
    std::optional<std::string> m_city;
    std::optional<std::string> m_state;
    std::optional<std::string> m_postalCode;
    std::optional<std::string> m_country;
    std::optional<std::string> m_countryCode;
};
