#pragma once

#include "kzcore/foundation/KZJSONObject.h"
#include "platform/base/KeyedHash.h"
#include "platform/net/URL.h"
#include "platform/values/Value.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// Named groups of countries or states that a breaking-weather document defines and its notices
// refer to by name: group name -> the codes it stands for.
using KZCustomValueGroups = platform::KeyedStringMap<std::vector<std::string>>;

// One breaking-weather notice: where it applies, its texts in the user's language (English when
// the document has none in it), the weather phenomenon, a news category and related videos.
class KZBreakingWeather : public KZJSONObject {
    PLATFORM_OBJECT(KZBreakingWeather, KZJSONObject)
public:
    static constexpr const char* kGlobal = "GLOBAL";
    static constexpr const char* kNonUS = "NON-US";
    // The most entries the groups, and the notices, of one document may expand to in all: a group
    // named again and again would otherwise copy its members into memory without end. A document
    // past it is refused.
    static constexpr size_t kMaximumExpandedEntries = 100000;
    // The longest member a group may have: members are country and state codes. A document with a
    // longer one is refused, so that no group copies a large text into every list that names it.
    static constexpr size_t kMaximumGroupMemberLength = 64;

    // Nothing when the notice object is refused. `expandedTotal` counts the entries the notices of
    // one document expand to, before "GLOBAL" and "NON-US" fold them, against kMaximumExpandedEntries.
    static std::shared_ptr<KZBreakingWeather> breakingWeatherWithJSONCustomCountriesCustomStates(
        const platform::Value& json, const KZCustomValueGroups& customCountries,
        const KZCustomValueGroups& customStates); // breakingWeatherWithJSON:customCountries:customStates:
    static std::shared_ptr<KZBreakingWeather> breakingWeatherWithJSONCustomCountriesCustomStates(
        const platform::Value& json, const KZCustomValueGroups& customCountries,
        const KZCustomValueGroups& customStates, size_t& expandedTotal);

    // Fills the notice; false when the object is not a notice (no countries, malformed lists or texts).
    bool updateUsingJSONCustomCountriesCustomStates(const platform::Value& json,
        const KZCustomValueGroups& customCountries, const KZCustomValueGroups& customStates,
        size_t& expandedTotal); // updateUsingJSON:customCountries:customStates:
    void populateLiveVideoFeedInfoFromDictionary(const platform::Value&); // populateLiveVideoFeedInfoFromDictionary:
    bool populateCountriesFromDictionaryCustomCountries(const platform::Value&, const KZCustomValueGroups&,
        size_t& expandedTotal); // populateCountriesFromDictionary:customCountries:
    bool populateStatesFromDictionaryCustomStates(const platform::Value&, const KZCustomValueGroups&,
        size_t& expandedTotal); // populateStatesFromDictionary:customStates:
    // Takes the texts of the user's language, else the English ones, else none.
    bool populateTextDataFromDictionary(const platform::Value&); // populateTextDataFromDictionary:

    // The group of that name (looked up upper-cased), else the value itself as a one-element list.
    static std::vector<std::string> expandCustomValuesForUsing(
        const std::string& value, const KZCustomValueGroups&); // expandCustomValuesFor:using:
    // Adds `count` entries to `total`; false (logged, `total` unchanged) when that would take it past
    // kMaximumExpandedEntries.
    static bool countExpansionWithinLimit(size_t count, size_t& total);
    // Appends the members to the list, counted as above; nothing is appended past the limit.
    static bool appendExpansionWithinLimit(
        std::vector<std::string>& list, const std::vector<std::string>& members, size_t& total);

    // No country fails an assertion. The country takes no part beyond that: the states decide.
    bool isNationalSevereModeForCountry(
        const std::optional<std::string>& country) const; // isNationalSevereModeForCountry:
    bool isRegionalSevereModeForCountryState(const std::optional<std::string>& country,
        const std::optional<std::string>& state) const; // isRegionalSevereModeForCountry:state:

    const std::vector<std::string>& countries() const { return m_countries; }
    const std::optional<std::vector<std::string>>& states() const { return m_states; }
    const std::optional<std::string>& headline() const { return m_headline; }
    const std::optional<std::string>& synopsis() const { return m_synopsis; }
    // The short forms fall back to the full ones when the document gave none.
    std::optional<std::string> terseHeadline() const { return m_terseHeadline ? m_terseHeadline : m_headline; }
    std::optional<std::string> terseSynopsis() const { return m_terseSynopsis ? m_terseSynopsis : m_synopsis; }
    void setTerseHeadline(std::optional<std::string> text) { m_terseHeadline = std::move(text); }
    void setTerseSynopsis(std::optional<std::string> text) { m_terseSynopsis = std::move(text); }
    const std::optional<std::string>& linkURLString() const { return m_linkURLString; }
    const std::optional<std::string>& newsCategory() const { return m_newsCategory; }
    const std::optional<platform::URL>& youTubePageURL() const { return m_youTubePageURL; }
    const std::optional<platform::URL>& embeddedYouTubeURL() const { return m_embeddedYouTubeURL; }
    const std::optional<platform::URL>& hlsVideoURL() const { return m_hlsVideoURL; }
    const std::optional<std::string>& phenomena() const { return m_phenomena; }

private:
    void takeTextEntry(const platform::Value& entry);

    std::vector<std::string> m_countries;
    std::optional<std::vector<std::string>> m_states;
    std::optional<std::string> m_headline;
    std::optional<std::string> m_synopsis;
    std::optional<std::string> m_terseHeadline;
    std::optional<std::string> m_terseSynopsis;
    std::optional<std::string> m_linkURLString;
    std::optional<std::string> m_newsCategory;
    std::optional<platform::URL> m_youTubePageURL;
    std::optional<platform::URL> m_embeddedYouTubeURL;
    std::optional<platform::URL> m_hlsVideoURL;
    std::optional<std::string> m_phenomena;
};
