/*
 * Turns a parsed ad configuration document into named slots, refresh timers and a video-ad address
 * template. adConfigurationWithJSON fills a new object step by step: timers and template, then the
 * ad-unit prefix that best fits the current locale, then the slots, whose ad units join that
 * prefix with their own suffixes. Entries of the wrong type are passed over and leave defaults or
 * gaps, so one bad entry does not cost the whole document. Later lookups and address filling only
 * read what was built.
 */
#include "kzcore/services/ads/KZAdConfiguration.h"

#include "kzcore/foundation/KZTokenDatasource.h"
#include "kzcore/foundation/KZTokenizedString.h"
#include "kzcore/foundation/KZTokenizedStringFactory.h"
#include "kzcore/foundation/NSLocaleKZ.h"
#include "kzcore/services/ads/KZAdSlot.h"
#include "platform/base/Exception.h"
#include "platform/base/Log.h"
#include "platform/base/TextLimit.h"
#include "platform/intl/PercentEncoding.h"
#include "platform/intl/UnicodeText.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

std::shared_ptr<KZTokenizedStringFactory> tokenFactory()
{
    static auto factory = KZTokenizedStringFactory::factoryUsingPercentEscapes();
    return factory;
}

// The values go into an address, so each one is escaped where it is put in.
class EscapingDatasource : public KZTokenDatasource {
public:
    // Holds a reference without owning it, so the wrapped source must outlive this object;
    // gptURIUsingDatasource creates one on the stack for a single call.
    explicit EscapingDatasource(KZTokenDatasource& inner)
        : m_inner(inner)
    {
    }
    std::string valueForToken(const std::string& token) override
    {
        // Escaping only the value keeps the template's own separators working: "rain & snow" put
        // into "cnd=%%CND%%" gives "cnd=rain%20%26%20snow", whose "&" cannot begin another
        // parameter.
        return platform::percentEscapeURIComponent(m_inner.valueForToken(token));
    }

private:
    KZTokenDatasource& m_inner;
};

// Takes a number, or a text that is wholly a number once trimmed: " 45 " gives 45, while "45s",
// "soon" and blank text give nothing.
std::optional<double> numberOf(const platform::Value& value)
{
    if (value.isNumber())
        return value.doubleValue();
    auto* text = value.string();
    if (!text)
        return std::nullopt;
    auto trimmed = platform::trimWhitespaceAndNewlines(*text);
    if (trimmed.empty())
        return std::nullopt;
    char* end = nullptr;
    double number = std::strtod(trimmed.c_str(), &end);
    // strtod stops at the first character it cannot use, so the whole text must have been
    // consumed. It also reads "inf" and "nan" and overflows "1e999" to infinity, which the finite
    // check keeps out of the timers.
    if (end != trimmed.c_str() + trimmed.size() || !std::isfinite(number))
        return std::nullopt;
    return number;
}

// The text still belongs to the dictionary, so the pointer must not outlive it. Null stands for
// both a missing member and one that is not text.
const std::string* textMember(const platform::Value& dictionary, std::string_view name)
{
    auto* member = dictionary.find(name);
    return member ? member->string() : nullptr;
}

} // namespace

std::shared_ptr<KZAdConfiguration> KZAdConfiguration::adConfigurationWithJSON(
    const std::optional<platform::Value>& json)
{
    auto configuration = std::make_shared<KZAdConfiguration>();
    auto document = configuration->ensureObjectIsDictionary(json);
    if (!document)
        return nullptr;
    configuration->updateBasicPropertiesFromDictionary(*document);
    // Must come before the slots: each slot stores its full ad unit, so a later change of locale
    // has no effect on this configuration.
    auto prefix = configuration->findCurrentAdUnitPrefixUsingDictionary(*document);
    configuration->updateAdSlotsFromDictionaryWithPrefix(*document, prefix);
    return configuration;
}

std::shared_ptr<KZAdSlot> KZAdConfiguration::adSlotForName(const std::optional<std::string>& name) const
{
    PLATFORM_ASSERT(name.has_value(), "Ad Slot name cannot be nil");
    auto found = m_adSlots.find(*name);
    // An unknown name answers null, which callers must expect because unusable entries are left
    // out of the map.
    return found == m_adSlots.end() ? nullptr : found->second;
}

std::string KZAdConfiguration::gptURIUsingDatasource(KZTokenDatasource* dataSource) const
{
    PLATFORM_ASSERT(dataSource, "Datasource cannot be nil");
    if (!m_gptURI)
        return {};
    EscapingDatasource escaping(*dataSource);
    return m_gptURI->valueUsingDatasource(&escaping);
}

std::optional<platform::Value> KZAdConfiguration::dictionaryNamedFromJSON(
    std::string_view name, const platform::Value& json) const
{
    auto* member = json.find(name);
    if (!member) {
        platform::logFormat("Ad configuration has no %@", name);
        return std::nullopt;
    }
    if (!member->isDictionary()) {
        platform::logFormat("%@ is not an object", name);
        return std::nullopt;
    }
    return *member;
}

std::optional<platform::Value> KZAdConfiguration::arrayNamedFromJSON(
    std::string_view name, const platform::Value& json) const
{
    auto* member = json.find(name);
    if (!member) {
        platform::logFormat("Ad configuration has no %@", name);
        return std::nullopt;
    }
    if (!member->isArray()) {
        platform::logFormat("%@ is not an array", name);
        return std::nullopt;
    }
    return *member;
}

std::optional<std::string> KZAdConfiguration::stringNamedFromJSON(
    std::string_view name, const platform::Value& json) const
{
    auto* member = json.find(name);
    if (!member) {
        platform::logFormat("%@ does not exist", name);
        return std::nullopt;
    }
    if (!member->isString()) {
        platform::logFormat("%@ should be of type string but is not", name);
        return std::nullopt;
    }
    return *member->string();
}

bool KZAdConfiguration::boolNamedFromJSONDefaultValue(
    std::string_view name, const platform::Value& json, bool defaultValue) const
{
    auto* member = json.find(name);
    if (!member)
        return defaultValue;
    if (member->isNumber())
        return member->boolValue().value_or(defaultValue);
    // For text only the first character after trimming decides: "yes", "True" and "1" are true,
    // while "no", "0" and also "01" or "-1" are false. Blank text is false even when the default
    // is true.
    if (auto* text = member->string()) {
        auto trimmed = platform::trimWhitespaceAndNewlines(*text);
        if (trimmed.empty())
            return false;
        char first = trimmed.front();
        return first == 'Y' || first == 'y' || first == 'T' || first == 't' || (first >= '1' && first <= '9');
    }
    platform::logFormat("Cannot convert the %@ property to a boolean.", name);
    return defaultValue;
}

double KZAdConfiguration::timeIntervalFromDictionaryWithNameDefaultValueMinimumValueMaximumValue(
    const platform::Value& dictionary, const std::optional<std::string>& name, double defaultValue, double minimumValue,
    double maximumValue) const
{
    PLATFORM_ASSERT(!dictionary.isNull(), "Dictionary cannot be nil");
    PLATFORM_ASSERT(name.has_value(), "Name cannot be nil");
    auto* member = dictionary.find(*name);
    auto number = member ? numberOf(*member) : std::nullopt;
    if (!number)
        return defaultValue;
    return std::min(std::max(*number, minimumValue), maximumValue);
}

void KZAdConfiguration::updateBasicPropertiesFromDictionary(const platform::Value& document)
{
    if (auto timers = dictionaryNamedFromJSON("timers", document)) {
        m_autoRefreshInterval = timeIntervalFromDictionaryWithNameDefaultValueMinimumValueMaximumValue(
            *timers, std::string("autoRefreshSeconds"), kDefaultAutoRefreshInterval, 10, 300);
        // Both bounds are 300, so any number given, 45 or 900 alike, yields 300; a missing or
        // unreadable one leaves the default of 60.
        m_mininumRefreshInterval = timeIntervalFromDictionaryWithNameDefaultValueMinimumValueMaximumValue(
            *timers, std::string("mininumRefreshIntervalSeconds"), kDefaultMinimumRefreshInterval, 300, 300);
    }
    if (auto address = dictionaryNamedFromJSON("gpt_url", document)) {
        auto* umuri = address->find("umuri");
        if (!umuri)
            platform::log("No UMURI parameter, setting to nothing");
        else if (auto* text = umuri->string())
            m_gptURI = tokenFactory()->tokenizeString(*text);
        else if (auto number = umuri->numberStringValue())
            m_gptURI = tokenFactory()->tokenizeString(*number);
        else
            platform::log("Cannot determine type for UMURI parameter, setting to nothing");
    }
}

// Scores each element against the current locale: 3 when language and region both match, 2 when
// one matches and the other is "*", 1 when both are "*", otherwise 0. Elements scoring 1, 3 and 2
// in that order yield the second one's prefix. With no match the prefix stays empty and slots use
// their suffix alone.
std::string KZAdConfiguration::findCurrentAdUnitPrefixUsingDictionary(const platform::Value& document) const
{
    std::string prefix;
    auto prefixes = arrayNamedFromJSON("adUnitPrefixes", document);
    if (!prefixes)
        return prefix;
    auto language = NSLocaleKZ::languageForCurrentLocale();
    auto region = NSLocaleKZ::regionForCurrentLocale();
    int bestScore = 0;
    for (auto& element : *prefixes->array()) {
        if (!element.isDictionary()) {
            platform::log("Expected a dictionary as elements of adUnitPrefixes.");
            continue;
        }
        auto* elementRegion = textMember(element, "region");
        auto* elementLanguage = textMember(element, "language");
        if (!elementRegion || !elementLanguage)
            continue;
        bool isAnyRegion = *elementRegion == "*";
        bool isAnyLanguage = *elementLanguage == "*";
        int score = 0;
        if (*elementLanguage == language && *elementRegion == region)
            score = 3;
        else if ((isAnyLanguage && *elementRegion == region) || (isAnyRegion && *elementLanguage == language))
            score = 2;
        else if (isAnyLanguage && isAnyRegion)
            score = 1;
        // The strict comparison from a start of 0 rejects elements that do not match, and of two
        // equal scores the earlier element stands.
        if (score <= bestScore)
            continue;
        bestScore = score;
        if (auto* elementPrefix = textMember(element, "adUnitPrefix"))
            prefix = *elementPrefix;
    }
    if (prefix.size() > kMaximumAdUnitPrefixLength) {
        platform::logFormat("Ad unit prefix of %lu bytes is cut to %lu", static_cast<unsigned long>(prefix.size()),
            static_cast<unsigned long>(kMaximumAdUnitPrefixLength));
        // A plain cut at 2048 bytes could split a multi-byte letter and leave broken UTF-8. The
        // kept text may therefore be shorter, such as 2047 bytes when a two-byte letter straddles
        // the limit.
        prefix.resize(platform::utf8PrefixOfAtMost(prefix, kMaximumAdUnitPrefixLength).size());
    }
    return prefix;
}

void KZAdConfiguration::updateAdSlotsFromDictionaryWithPrefix(
    const platform::Value& document, const std::string& prefix)
{
    auto slots = arrayNamedFromJSON("adSlots", document);
    if (!slots)
        return;
    for (auto& element : *slots->array()) {
        if (!element.isDictionary()) {
            platform::log("Expected a dictionary as elements of adSlots.");
            continue;
        }
        auto* slotName = textMember(element, "slotName");
        auto* suffix = textMember(element, "adUnitSuffix");
        if (!slotName || !suffix)
            continue;
        // Either part may be empty, since only the joined text is tested: an empty prefix with
        // "/s" gives "/s".
        auto adUnit = prefix + *suffix;
        // A slot needs an ad unit; without a prefix and a suffix there is nothing to ask for.
        if (adUnit.empty()) {
            platform::logFormat("Ad slot %@ has no ad unit and is left out", *slotName);
            continue;
        }
        bool requiresRefresh = boolNamedFromJSONDefaultValue("requiresAdRefresh", element, false);
        KZAdSlot::Parameters parameters;
        auto* list = element.find("parameters");
        if (list && list->isArray()) {
            for (auto& parameter : *list->array()) {
                if (!parameter.isDictionary()) {
                    platform::log("Expected a dictionary as elements of adSlots Parameters.");
                    continue;
                }
                auto* name = textMember(parameter, "name");
                auto* value = textMember(parameter, "value");
                // The value must be text; a pair with a number is dropped silently. Tokens in it
                // stay unfilled until the slot's parameters are asked for with a data source.
                if (name && value)
                    parameters.emplace_back(*name, platform::Value(*value));
            }
        }
        // A later entry replaces an earlier one of the same name, but one skipped above leaves the
        // earlier slot in place.
        m_adSlots[*slotName] = std::make_shared<KZAdSlot>(adUnit, parameters, requiresRefresh);
    }
}
