/*
 * Turns one JSON object into a breaking-weather notice and answers whether a country or state is
 * in severe mode. The factory creates a notice and has the update fill it: phenomena, category and
 * video addresses first, then countries, states and text, each of which can refuse the document.
 * Country and state entries are expanded through custom groups, and one running total caps how
 * many entries that may yield. The severe-mode queries read only the states list, so they answer
 * false while none is stored.
 */
#include "kzcore/services/breaking/KZBreakingWeather.h"

#include "kzcore/foundation/NSLocaleKZ.h"
#include "platform/base/Exception.h"
#include "platform/base/Log.h"
#include "platform/intl/UnicodeText.h"

#include <algorithm>

using platform::Value;

namespace {

bool holds(const std::vector<std::string>& list, const std::string& value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// The text entries' fields are taken as given; a field that is not text counts as missing.
std::optional<std::string> textEntryField(const Value& entry, std::string_view key)
{
    return entry.optionalString(key);
}

// Every entry of the list expanded through the groups, in order; nothing (logged) when an entry is
// not text.
std::optional<std::vector<std::string>> expandedEntries(
    const Value& list, const KZCustomValueGroups& groups, const char* notTextMessage, size_t& total)
{
    // The list must already be known to be an array, as both callers check. The total arrives with
    // what earlier lists used, and keeps what was counted here even if a later entry fails.
    std::vector<std::string> entries;
    for (auto& entry : *list.array()) {
        if (!entry.isString()) {
            platform::log(notTextMessage);
            return std::nullopt;
        }
        if (!KZBreakingWeather::appendExpansionWithinLimit(
                entries, KZBreakingWeather::expandCustomValuesForUsing(*entry.string(), groups), total))
            return std::nullopt;
    }
    return entries;
}

} // namespace

// Adds count to total only if the sum stays within kMaximumExpandedEntries; a refusal leaves total
// unchanged.
bool KZBreakingWeather::countExpansionWithinLimit(size_t count, size_t& total)
{
    // Comparing with the room left avoids the overflow that total + count could have, and std::min
    // keeps the subtraction from wrapping once total is past the limit. With room for 2 more, a
    // count of 2 passes and 3 is refused.
    if (count > kMaximumExpandedEntries - std::min(total, kMaximumExpandedEntries)) {
        platform::logFormat(
            "Custom groups expand to more than %lu entries", static_cast<unsigned long>(kMaximumExpandedEntries));
        return false;
    }
    total += count;
    return true;
}

bool KZBreakingWeather::appendExpansionWithinLimit(
    std::vector<std::string>& list, const std::vector<std::string>& members, size_t& total)
{
    // Checked before the insert, so a refused group adds none of its members.
    if (!countExpansionWithinLimit(members.size(), total))
        return false;
    list.insert(list.end(), members.begin(), members.end());
    return true;
}

std::shared_ptr<KZBreakingWeather> KZBreakingWeather::breakingWeatherWithJSONCustomCountriesCustomStates(
    const Value& json, const KZCustomValueGroups& customCountries, const KZCustomValueGroups& customStates)
{
    // A fresh total gives this notice the whole limit; callers of the other overload can pass one
    // total through several notices to make them share it.
    size_t expandedTotal = 0;
    return breakingWeatherWithJSONCustomCountriesCustomStates(json, customCountries, customStates, expandedTotal);
}

std::shared_ptr<KZBreakingWeather> KZBreakingWeather::breakingWeatherWithJSONCustomCountriesCustomStates(
    const Value& json, const KZCustomValueGroups& customCountries, const KZCustomValueGroups& customStates,
    size_t& expandedTotal)
{
    auto notice = std::make_shared<KZBreakingWeather>();
    // A failed update may already have set some fields, so the half-filled notice is dropped and
    // the caller gets null.
    if (!notice->updateUsingJSONCustomCountriesCustomStates(json, customCountries, customStates, expandedTotal))
        return nullptr;
    return notice;
}

bool KZBreakingWeather::updateUsingJSONCustomCountriesCustomStates(const Value& json,
    const KZCustomValueGroups& customCountries, const KZCustomValueGroups& customStates, size_t& expandedTotal)
{
    auto dictionary = ensureObjectIsDictionary(json);
    if (!dictionary)
        return false;
    m_phenomena = stringNamedFromDictionary("phenomena", *dictionary);
    if (m_phenomena)
        m_phenomena = platform::uppercaseString(*m_phenomena);
    m_newsCategory = stringNamedFromDictionary("newsCategory", *dictionary);
    populateLiveVideoFeedInfoFromDictionary(*dictionary);
    // The chain stops at the first refusal. Countries are counted before states on the same total:
    // 3 expanded countries and 5 expanded states raise it by 8.
    return populateCountriesFromDictionaryCustomCountries(*dictionary, customCountries, expandedTotal)
        && populateStatesFromDictionaryCustomStates(*dictionary, customStates, expandedTotal)
        && populateTextDataFromDictionary(*dictionary);
}

void KZBreakingWeather::populateLiveVideoFeedInfoFromDictionary(const Value& dictionary)
{
    m_youTubePageURL = urlNamedFromDictionary("youTubePageURL", dictionary);
    m_embeddedYouTubeURL = urlNamedFromDictionary("embeddedYouTubeURL", dictionary);
    m_hlsVideoURL = urlNamedFromDictionary("hlsVideoURL", dictionary);
}

bool KZBreakingWeather::populateCountriesFromDictionaryCustomCountries(
    const Value& dictionary, const KZCustomValueGroups& customCountries, size_t& expandedTotal)
{
    auto* list = dictionary.find("countries");
    if (!list) {
        platform::log("Countries must be present");
        return false;
    }
    if (!list->isArray()) {
        platform::log("Country list must be an array");
        return false;
    }
    if (!list->size()) {
        platform::log("Countries list cannot be empty.");
        return false;
    }
    auto expanded
        = expandedEntries(*list, customCountries, "Individual country entries must be strings", expandedTotal);
    if (!expanded)
        return false;
    auto countries = std::move(*expanded);
    // Everywhere covers any list of countries; outside the US together with the US is everywhere.
    if (holds(countries, kGlobal) && countries.size() > 1)
        countries = { kGlobal };
    // The rule above leaves a single entry, so this one applies only when kGlobal was absent. {
    // kNonUS, "CA" } becomes { kNonUS }, while { kNonUS, "US" } becomes { kGlobal }.
    if (holds(countries, kNonUS) && countries.size() > 1)
        countries = { holds(countries, "US") ? kGlobal : kNonUS };
    m_countries = std::move(countries);
    return true;
}

bool KZBreakingWeather::populateStatesFromDictionaryCustomStates(
    const Value& dictionary, const KZCustomValueGroups& customStates, size_t& expandedTotal)
{
    auto* list = dictionary.find("states");
    if (!list)
        return true;
    if (!list->isArray()) {
        platform::log("States list, if present must be an array");
        return false;
    }
    // An empty list is treated like a missing one and accepted, unlike the countries, which must
    // be given.
    if (!list->size())
        return true;
    m_states = expandedEntries(*list, customStates, "Individual state entries must be strings", expandedTotal);
    return m_states.has_value();
}

bool KZBreakingWeather::populateTextDataFromDictionary(const Value& dictionary)
{
    auto* list = dictionary.find("text");
    if (!list)
        return true;
    if (!list->isArray()) {
        platform::log("Text is not an array!");
        return false;
    }
    auto wanted = NSLocaleKZ::languageForCurrentLocale();
    for (auto& entry : *list->array()) {
        if (!entry.isDictionary()) {
            platform::log("Contents of 'text' property must be objects");
            return false;
        }
        // A language that is not text names no language, so the entry is refused like one without.
        auto language = entry.optionalString("language");
        if (!language) {
            platform::log("All text entries require a language");
            return false;
        }
        auto lowercased = platform::lowercaseString(*language);
        // The first entry in the wanted language ends the search, so entries after it are not
        // checked. English is taken only provisionally: if "fr" is wanted, "en" followed by "fr"
        // ends with the French texts, and "en" followed by "de" keeps the English ones.
        if (lowercased == wanted) {
            takeTextEntry(entry);
            break;
        }
        if (lowercased == "en")
            takeTextEntry(entry);
    }
    // Finding neither the wanted language nor English is no failure; the text fields are just left
    // untouched.
    return true;
}

// Overwrites all five fields together, so a field missing from this entry does not keep the text
// of an earlier English one.
void KZBreakingWeather::takeTextEntry(const Value& entry)
{
    m_headline = textEntryField(entry, "headline");
    m_synopsis = textEntryField(entry, "synopsis");
    m_terseHeadline = textEntryField(entry, "terseHeadline");
    m_terseSynopsis = textEntryField(entry, "terseSynopsis");
    m_linkURLString = textEntryField(entry, "linkURL");
}

std::vector<std::string> KZBreakingWeather::expandCustomValuesForUsing(
    const std::string& value, const KZCustomValueGroups& groups)
{
    // Groups are looked up by uppercased name, so their keys must be uppercase to be found.
    // Expansion goes one level deep: members are returned as stored, and a value without a group
    // comes back as written.
    auto group = groups.find(platform::uppercaseString(value));
    if (group != groups.end())
        return group->second;
    return { value };
}

bool KZBreakingWeather::isNationalSevereModeForCountry(const std::optional<std::string>& country) const
{
    PLATFORM_ASSERT(country, "Country may not be nil");
    // The country's code is looked for in the states list, not in m_countries, so a country counts
    // only when it is listed there itself.
    return m_states && holds(*m_states, platform::uppercaseString(*country));
}

bool KZBreakingWeather::isRegionalSevereModeForCountryState(
    const std::optional<std::string>& country, const std::optional<std::string>& state) const
{
    // The country is required even though the lookup uses only the state; a missing state is an
    // ordinary "no".
    PLATFORM_ASSERT(country, "Country may not be nil");
    if (!state)
        return false;
    return m_states && holds(*m_states, platform::uppercaseString(*state));
}
