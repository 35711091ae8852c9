#pragma once

#include "app/data/NRVDataObject.h"
#include "platform/values/Value.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The configuration of one application with a limited lifetime: named categories of attribute
// values, read through typed look-ups that accept numbers or texts.
class NRVMobileAppConfig : public NRVDataObject {
    PLATFORM_OBJECT(NRVMobileAppConfig, NRVDataObject)
public:
    // A decoded record lives at least this long, however short its stored lifetime.
    static constexpr platform::TimeInterval kMinimumDecodedTimeToLive = 900;

    NRVMobileAppConfig() = default;
    NRVMobileAppConfig(
        std::optional<std::string> applicationId, platform::TimeInterval timeToLive); // initWithAppId:timeToLive:

    void encodeWithCoder(platform::KeyedArchiver&) const override;
    void initWithCoder(platform::KeyedUnarchiver&) override;

    // Seconds since the record was made, whichever way the clock went.
    platform::TimeInterval age() const;
    bool isStale() const;

    void addConfigurationForCategory(
        platform::Value::Dictionary, std::string category); // addConfiguration:forCategory:
    std::vector<std::string> allCategories() const;
    // The null value when the category or the attribute is missing.
    platform::Value objectForAttributeInCategory(
        std::string_view attribute, std::string_view category) const; // objectForAttribute:inCategory:
    bool boolForAttributeInCategory(
        std::string_view attribute, std::string_view category) const; // boolForAttribute:inCategory:
    int64_t intForAttributeInCategory(
        std::string_view attribute, std::string_view category) const; // intForAttribute:inCategory:
    std::optional<std::string> stringForAttributeInCategory(
        std::string_view attribute, std::string_view category) const; // stringForAttribute:inCategory:
    // "true", "enable", "enabled", "yes", "on" and "1", in any case.
    static bool boolFromString(std::string_view); // boolFromString:

    const std::optional<std::string>& applicationId() const { return m_applicationId; }
    void setApplicationId(std::optional<std::string> id) { m_applicationId = std::move(id); }
    const std::optional<std::string>& localeString() const { return m_localeString; }
    void setLocaleString(std::optional<std::string> locale) { m_localeString = std::move(locale); }
    const std::optional<std::string>& classId() const { return m_classId; }
    void setClassId(std::optional<std::string> id) { m_classId = std::move(id); }
    const platform::Value::Dictionary& configurations() const { return m_configurations; }
    void setConfigurations(platform::Value::Dictionary configurations) { m_configurations = std::move(configurations); }
    const std::optional<platform::Date>& createdDate() const { return m_createdDate; }
    void setCreatedDate(std::optional<platform::Date> date) { m_createdDate = std::move(date); }
    platform::TimeInterval ttl() const { return m_ttl; }
    void setTtl(platform::TimeInterval ttl) { m_ttl = ttl; }

private:
    std::optional<std::string> m_applicationId;
    std::optional<std::string> m_localeString;
    std::optional<std::string> m_classId;
    platform::Value::Dictionary m_configurations;
    std::optional<platform::Date> m_createdDate;
    platform::TimeInterval m_ttl { 0 };
};
