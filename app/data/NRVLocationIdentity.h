#pragma once

#include "app/data/NRVDataObject.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// The identity of a place at the weather-data service. Key and type together name the place:
// `identifierAsString` names its cache file, its listener list and its requests.
class NRVLocationIdentity : public NRVDataObject {
    PLATFORM_OBJECT(NRVLocationIdentity, NRVDataObject)
public:
    // Kinds of key, as the service gives them.
    static constexpr int32_t kTypeEmpty = 0;
    static constexpr int32_t kTypeLocationId = 1;
    static constexpr int32_t kTypePostalCode = 4;

    NRVLocationIdentity() = default;

    void encodeWithCoder(platform::KeyedArchiver&) const override;
    void initWithCoder(platform::KeyedUnarchiver&) override;

    std::string description() const override;
    // "USGA0028:1".
    std::string identifierAsString() const;

    // Same key and same type; nickname and country take no part. An identity without a key
    // equals nothing, itself included.
    bool isEqualToLocation(const NRVLocationIdentity&) const; // isEqualToLocation:
    bool isEqualToLocation(const std::shared_ptr<const NRVLocationIdentity>&) const;

    // The identity of this place; a place record answers a bare copy.
    virtual std::shared_ptr<NRVLocationIdentity> identity();

    bool isCanada() const;
    bool isChina() const;
    bool isFrance() const;
    bool isIndia() const;
    bool isUnitedKingdom() const;
    bool isUnitedStates() const;

    int32_t type() const { return m_type; }
    void setType(int32_t type) { m_type = type; }
    const std::optional<std::string>& key() const { return m_key; }
    void setKey(std::optional<std::string> key) { m_key = std::move(key); }
    virtual const std::optional<std::string>& countryCode() const { return m_countryCode; }
    virtual void setCountryCode(std::optional<std::string> code) { m_countryCode = std::move(code); }
    const std::optional<std::string>& nickname() const { return m_nickname; }
    void setNickname(std::optional<std::string> nickname) { m_nickname = std::move(nickname); }

protected:
    std::optional<platform::Value> valueForDefinedKey(std::string_view) const override;

private:
    bool hasCountryCode(const char*) const;

    int32_t m_type { kTypeEmpty };
    std::optional<std::string> m_key;
    std::optional<std::string> m_countryCode;
    std::optional<std::string> m_nickname;
};
