/*
 * Keeps named categories of attributes for one application and decides when they are too old to
 * use. Values go in a category at a time; the typed readers all pass through
 * objectForAttributeInCategory and then convert what it finds, so a missing category and a missing
 * attribute look alike to them. Age is counted from the creation date, which is archived along
 * with the lifetime, so a decoded record goes on ageing from its original date.
 */
#include "app/data/NRVMobileAppConfig.h"

#include "app/data/NRVArchiveCoding.h"
#include "app/data/NRVRecordKey.h"
#include "platform/base/Format.h"
#include "platform/intl/UnicodeText.h"
#include "platform/values/NumberText.h"

#include <algorithm>

// Constructing the record starts its lifetime, as the creation date is taken here. A
// default-constructed record has no date until one is set or decoded.
NRVMobileAppConfig::NRVMobileAppConfig(std::optional<std::string> applicationId, platform::TimeInterval timeToLive)
    : m_applicationId(std::move(applicationId))
    , m_createdDate(platform::Date::now())
    , m_ttl(timeToLive)
{
}

void NRVMobileAppConfig::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    NRVDataObject::encodeWithCoder(coder);
    // The key texts must match those in initWithCoder, or a field is written under one name and
    // sought under another.
    NRVArchiveCoding<std::optional<platform::Date>>::encode(coder, "createdDate", m_createdDate);
    NRVArchiveCoding<std::optional<std::string>>::encode(coder, "applicationId", m_applicationId);
    NRVArchiveCoding<std::optional<std::string>>::encode(coder, "localeString", m_localeString);
    NRVArchiveCoding<std::optional<std::string>>::encode(coder, "classId", m_classId);
    NRVArchiveCoding<platform::Value::Dictionary>::encode(coder, "configurations", m_configurations);
    NRVArchiveCoding<double>::encode(coder, "ttl", m_ttl);
}

void NRVMobileAppConfig::initWithCoder(platform::KeyedUnarchiver& coder)
{
    NRVDataObject::initWithCoder(coder);
    m_createdDate = NRVArchiveCoding<std::optional<platform::Date>>::decode(coder, "createdDate");
    m_applicationId = NRVArchiveCoding<std::optional<std::string>>::decode(coder, "applicationId");
    m_localeString = NRVArchiveCoding<std::optional<std::string>>::decode(coder, "localeString");
    m_classId = NRVArchiveCoding<std::optional<std::string>>::decode(coder, "classId");
    m_configurations = NRVArchiveCoding<platform::Value::Dictionary>::decode(coder, "configurations");
    // The floor applies to decoding alone: a stored 600 comes back as 900, while 3600 stays as it
    // is. The constructor and setTtl take shorter lifetimes unchanged.
    m_ttl = std::max(NRVArchiveCoding<double>::decode(coder, "ttl"), kMinimumDecodedTimeToLive);
}

platform::TimeInterval NRVMobileAppConfig::age() const { return recordAge(m_createdDate); }

// The limit itself counts as stale, so a lifetime of 0 is stale from the start.
bool NRVMobileAppConfig::isStale() const { return age() >= m_ttl; }

void NRVMobileAppConfig::addConfigurationForCategory(platform::Value::Dictionary configuration, std::string category)
{
    m_configurations.set(platform::Value(std::move(category)), platform::Value(std::move(configuration)));
}

std::vector<std::string> NRVMobileAppConfig::allCategories() const
{
    std::vector<std::string> categories;
    for (auto& [category, configuration] : m_configurations) {
        // Keys of the dictionary are values of any kind; one that isn't text is left out of the
        // list.
        if (auto* name = category.string())
            categories.push_back(*name);
    }
    return categories;
}

platform::Value NRVMobileAppConfig::objectForAttributeInCategory(
    std::string_view attribute, std::string_view category) const
{
    auto* configuration = m_configurations.find(category);
    if (!configuration)
        return {};
    auto* value = configuration->find(attribute);
    return value ? *value : platform::Value();
}

bool NRVMobileAppConfig::boolForAttributeInCategory(std::string_view attribute, std::string_view category) const
{
    auto value = objectForAttributeInCategory(attribute, category);
    // Text is judged by the word list and numbers by their value, so the number 2 is true but the
    // text "2" is false.
    if (auto* text = value.string())
        return boolFromString(*text);
    if (value.isNumber())
        return value.boolValue().value_or(false);
    return false;
}

int64_t NRVMobileAppConfig::intForAttributeInCategory(std::string_view attribute, std::string_view category) const
{
    auto value = objectForAttributeInCategory(attribute, category);
    // Text is read from its leading digits: "42abc" gives 42 and "abc" gives 0.
    if (auto* text = value.string())
        return platform::intValueOfText(*text);
    if (value.isNumber())
        return value.int64Value().value_or(0);
    return 0;
}

std::optional<std::string> NRVMobileAppConfig::stringForAttributeInCategory(
    std::string_view attribute, std::string_view category) const
{
    auto value = objectForAttributeInCategory(attribute, category);
    // A missing attribute gives std::nullopt, which keeps it apart from an empty text.
    if (value.isNull())
        return std::nullopt;
    if (auto* text = value.string())
        return *text;
    // Numbers and containers are written out as text, so 2.5 becomes "2.5".
    return platform::format("%@", value);
}

bool NRVMobileAppConfig::boolFromString(std::string_view text)
{
    auto lowered = platform::lowercaseString(text);
    // The whole text has to equal a word: "Enabled" matches once lowered, "enabledx" doesn't.
    for (auto* word : { "true", "enable", "enabled", "yes", "on", "1" }) {
        if (lowered == word)
            return true;
    }
    return false;
}
