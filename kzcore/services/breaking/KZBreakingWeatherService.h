#pragma once

#include "kzcore/services/KZRefreshableService.h"
#include "kzcore/services/breaking/KZBreakingWeather.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Keeps the current breaking-weather notices: a small document that we publish, fetched again every
// five minutes, naming for which countries and states each notice applies, with its texts in
// several languages. A document is taken whole or not at all: a malformed group or notice leaves
// the groups and notices of the last accepted document in place. The first copy among the core
// library's resources stands until the first download.
//
// The groups and notices are published together as immutable snapshots, so readers on any thread
// see one document's state while a new one replaces it.
class KZBreakingWeatherService : public KZRefreshableService {
    PLATFORM_OBJECT(KZBreakingWeatherService, KZRefreshableService)
public:
    using Notices = std::vector<std::shared_ptr<const KZBreakingWeather>>;
    using Expansion = std::function<std::vector<std::string>(const std::string&)>;

    // Posted with the service as object after a refresh whose accepted document has notices, or
    // removed the last ones.
    static constexpr const char* kKZBreakingWeatherServiceChangedNotification
        = "kKZBreakingWeatherServiceChangedNotification";
    static constexpr const char* kMinimumDocumentVersion = "1.0";

    static std::shared_ptr<KZBreakingWeatherService> sharedInstance();

    KZBreakingWeatherService();

    std::string name() const override { return "KZ Breaking Weather Service"; }
    // Takes the first copy among the resources.
    void serviceDidRegister() override;
    void refresh() override;

    // Whether the document was accepted; a refused one changes nothing but, when it fails the
    // envelope check, `errors`.
    bool processJSON(const std::optional<platform::Value>& json); // processJSON:
    std::optional<KZCustomValueGroups> processCustomCountriesUsingDictionary(
        const platform::Value& document) const; // processCustomCountriesUsingDictionary:
    std::optional<KZCustomValueGroups> processCustomStatesUsingDictionary(
        const platform::Value& document) const; // processCustomStatesUsingDictionary:
    // An empty set of groups when the document has none; nothing when any group is malformed.
    std::optional<KZCustomValueGroups> processCustomValuesUsingDictionaryMainPropertyKeyValueKeyExpansionBlock(
        const platform::Value& document, std::string_view listKey, std::string_view valueKey,
        const Expansion&) const; // processCustomValuesUsingDictionary:mainPropertyKey:valueKey:expansionBlock:
    // Nothing when any notice is refused.
    std::optional<Notices> processSevereWeatherUsingDictionaryCustomCountriesCustomStates(
        const platform::Value& document, const KZCustomValueGroups& customCountries,
        const KZCustomValueGroups& customStates)
        const; // processSevereWeatherUsingDictionary:customCountries:customStates:

    // Expand through the groups of the last accepted document, so a group can name another only
    // from an earlier document.
    std::vector<std::string> expandCountriesFor(const std::string&) const; // expandCountriesFor:
    std::vector<std::string> expandStatesFor(const std::string&) const; // expandStatesFor:

    // The notices listing the upper-cased code, in document order; empty when none does. "GLOBAL"
    // and "NON-US" match only themselves. No code fails an assertion.
    Notices breakingWeatherForCountry(
        const std::optional<std::string>& countryCode) const; // breakingWeatherForCountry:
    Notices breakingWeatherForCurrentCountry() const;

    std::shared_ptr<const Notices> breakingWeather() const;
    std::shared_ptr<const KZCustomValueGroups> customCountries() const;
    std::shared_ptr<const KZCustomValueGroups> customStates() const;
    std::vector<std::string> errors() const;
    void setErrors(std::vector<std::string>); // setErrors:

private:
    void loadFirstCopy();
    void postChangeWhenNoticesChanged(bool hadNotices);

    // One document at a time, so each expands through the groups of the one accepted before it.
    std::mutex m_processLock;
    mutable std::mutex m_lock;
    std::shared_ptr<const KZCustomValueGroups> m_customCountries;
    std::shared_ptr<const KZCustomValueGroups> m_customStates;
    std::shared_ptr<const Notices> m_breakingWeather;
    std::vector<std::string> m_errors;
};
