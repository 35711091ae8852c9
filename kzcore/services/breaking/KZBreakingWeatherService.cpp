/*
 * Breaking-weather documents, first from a file in the core bundle and later from the network, go
 * through one path, processJSON, which parses into locals and publishes at the end. Country and
 * state groups are expanded first, through the groups already published. The notices are then
 * expanded through the new groups, and the three results are swapped in under m_lock.
 * m_processLock keeps a second document out meanwhile and is taken before m_lock. Callers note
 * whether there were notices before a document goes in, and use that afterwards to decide on the
 * change notification.
 */
#include "kzcore/services/breaking/KZBreakingWeatherService.h"

#include "kzcore/foundation/NSBundleKZ.h"
#include "kzcore/foundation/NSLocaleKZ.h"
#include "kzcore/foundation/NSObjectKZ.h"
#include "kzcore/services/network/KZNetworkService.h"
#include "kzcore/services/network/KZNoninteractiveJSONRequestOperation.h"
#include "kzcore/services/refresh/KZTimeIntervalRefreshRule.h"
#include "platform/base/Exception.h"
#include "platform/base/Log.h"
#include "platform/foundation/FileManager.h"
#include "platform/intl/UnicodeText.h"
#include "platform/runloop/NotificationCenter.h"
#include "platform/values/JSON.h"

#include <algorithm>

using platform::Value;

std::shared_ptr<KZBreakingWeatherService> KZBreakingWeatherService::sharedInstance()
{
    return registeredSharedInstance<KZBreakingWeatherService>();
}

// The three snapshots start as empty objects rather than null pointers, because readers
// dereference them without a check, as loadFirstCopy does with breakingWeather()->empty() before
// any document has been accepted.
KZBreakingWeatherService::KZBreakingWeatherService()
    : m_customCountries(std::make_shared<KZCustomValueGroups>())
    , m_customStates(std::make_shared<KZCustomValueGroups>())
    , m_breakingWeather(std::make_shared<Notices>())
{
    setRefreshRule(KZTimeIntervalRefreshRule::timeIntervalRefreshRuleWithTimeBetweenRefreshes("5m"));
}

void KZBreakingWeatherService::serviceDidRegister()
{
    KZRefreshableService::serviceDidRegister();
    loadFirstCopy();
}

// Puts the bundled document through the same processJSON as a download, so it must pass the same
// version and format checks. Any failure is logged and leaves the service as it was.
void KZBreakingWeatherService::loadFirstCopy()
{
    std::optional<std::filesystem::path> path;
    try {
        path = NSBundleKZ::kzCoreBundle()->pathForResourceOfType(NSObjectKZ::className(*this), "js");
    } catch (const platform::Exception& exception) {
        // Without its resource bundle the service starts empty and waits for its first download.
        platform::log(exception.reason());
        return;
    }
    if (!path) {
        platform::logFormat("Unable to find default configuration for %@", name());
        return;
    }
    auto bytes = platform::FileManager::defaultManager()->contentsAtPath(*path);
    std::string description;
    // An unreadable file becomes an empty optional, so it ends in the same failure branch as text
    // that is not JSON.
    auto json = bytes ? platform::JSON::parse(
                    std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), &description)
                      : std::nullopt;
    // Has to be read before processJSON runs, since an accepted document replaces the list it
    // looks at.
    bool hadNotices = !breakingWeather()->empty();
    if (!json || !processJSON(json)) {
        platform::logFormat("Unable to load default configuration: %@", path->string());
        return;
    }
    postChangeWhenNoticesChanged(hadNotices);
}

// Starts a download and returns. The flag is taken when the request is made and travels with the
// success block. A failed request is only logged, so the current notices stay until a later
// refresh succeeds.
void KZBreakingWeatherService::refresh()
{
    platform::logFormat("Refreshing %@", name());
    bool hadNotices = !breakingWeather()->empty();
    auto url = URLForCurrentMode();
    if (!url) {
        platform::logFormat("No valid address to refresh %@ from", name());
        return;
    }
    // A weak reference, so a request in flight does not keep the service alive. A response that
    // arrives after the service is gone is dropped.
    std::weak_ptr<KZBreakingWeatherService> weakSelf = weakAs<KZBreakingWeatherService>();
    auto operation = KZNoninteractiveJSONRequestOperation::jsonRequestOperationWithURLRequestSuccessFailure(
        platform::HTTPRequest(*url),
        [weakSelf, hadNotices](const platform::HTTPRequest&, const platform::HTTPResponse&, const Value& json) {
            auto self = weakSelf.lock();
            if (!self)
                return;
            platform::log("Got Breaking Weather Configuration");
            if (self->processJSON(json))
                self->postChangeWhenNoticesChanged(hadNotices);
        },
        [](const platform::HTTPRequest& request, const std::optional<platform::HTTPResponse>&,
            const platform::Error& error,
            const std::optional<Value>&) { platform::logFormat("Error retrieving %@, Error: %@", request, error); });
    KZNetworkService::enqueueOperationOnSharedService(operation);
}

// Call it after processJSON has accepted a document, because it compares the earlier state with
// the list now published. Contents are not compared: accepting the same non-empty document twice
// posts twice.
void KZBreakingWeatherService::postChangeWhenNoticesChanged(bool hadNotices)
{
    // Nothing changed for a reader when there were no notices before and there are none now.
    if (!hadNotices && breakingWeather()->empty())
        return;
    platform::log("Sending Breaking Weather Change Notification");
    // Both mutexes have been released by now, so an observer may read the service from its
    // callback without deadlock.
    platform::NotificationCenter::defaultCenter()->postNotificationName(
        kKZBreakingWeatherServiceChangedNotification, shared_from_this());
}

bool KZBreakingWeatherService::processJSON(const std::optional<Value>& json)
{
    std::lock_guard processing(m_processLock);
    std::optional<std::vector<std::string>> errors;
    // The check covers the envelope: the version, at least 1.0, and an "errors" property, whose
    // texts come back through `errors`. The lists are checked further down.
    auto root = validateJSONWithMinimumVersionErrors(json, kMinimumDocumentVersion, &errors);
    if (!root) {
        // A failed check that reported no list stores an empty one, which clears whatever an
        // earlier failure had left.
        setErrors(errors.value_or(std::vector<std::string> {}));
        platform::log("Error processing JSON");
        return false;
    }
    // Groups come before notices because the notices are expanded through these locals, not
    // through the members, which still hold the previous document's groups.
    auto countries = processCustomCountriesUsingDictionary(*root);
    if (!countries) {
        platform::log("Error loading custom countries");
        return false;
    }
    auto states = processCustomStatesUsingDictionary(*root);
    if (!states) {
        platform::log("Error loading custom states");
        return false;
    }
    auto notices = processSevereWeatherUsingDictionaryCustomCountriesCustomStates(*root, *countries, *states);
    if (!notices) {
        platform::log("Error loading breaking weather");
        return false;
    }
    // Taken only for the swap. The expansions above and setErrors lock m_lock themselves, and a
    // std::mutex cannot be locked twice by one thread, so holding it during parsing would
    // deadlock.
    std::lock_guard lock(m_lock);
    // The groups are moved out only now, after the notices have been built from them. Readers
    // still holding the old snapshots keep them alive.
    m_customCountries = std::make_shared<const KZCustomValueGroups>(std::move(*countries));
    m_customStates = std::make_shared<const KZCustomValueGroups>(std::move(*states));
    m_breakingWeather = std::make_shared<const Notices>(std::move(*notices));
    return true;
}

std::optional<KZCustomValueGroups> KZBreakingWeatherService::processCustomCountriesUsingDictionary(
    const Value& document) const
{
    // The block reads m_customCountries, not yet replaced at this point. If the accepted document
    // had EU = FR, DE, a new group listing "eu" and "CH" becomes FR, DE, CH.
    return processCustomValuesUsingDictionaryMainPropertyKeyValueKeyExpansionBlock(document, "customCountries",
        "countries", [this](const std::string& value) { return expandCountriesFor(value); });
}

std::optional<KZCustomValueGroups> KZBreakingWeatherService::processCustomStatesUsingDictionary(
    const Value& document) const
{
    return processCustomValuesUsingDictionaryMainPropertyKeyValueKeyExpansionBlock(
        document, "customStates", "states", [this](const std::string& value) { return expandStatesFor(value); });
}

std::optional<KZCustomValueGroups>
KZBreakingWeatherService::processCustomValuesUsingDictionaryMainPropertyKeyValueKeyExpansionBlock(
    const Value& document, std::string_view listKey, std::string_view valueKey, const Expansion& expansion) const
{
    // A missing key gives an empty array, so the loop is skipped and the document has no groups. A
    // value of another type, such as an object, gives nothing and refuses the document.
    auto list = arrayFromJSONUsingKey(document, listKey);
    if (!list)
        return std::nullopt;
    KZCustomValueGroups groups;
    // Counted over all the groups of the document, so many groups of one large group are bounded too.
    size_t total = 0;
    for (auto& group : *list->array()) {
        if (!group.isDictionary()) {
            platform::logFormat("Expected custom objects in array for key: %@", listKey);
            return std::nullopt;
        }
        auto* identifier = group.find("id");
        if (!identifier) {
            platform::logFormat("Can't find the %@ parameter", "id");
            return std::nullopt;
        }
        if (!identifier->isString()) {
            platform::logFormat("Property %@ should be a string", "id");
            return std::nullopt;
        }
        auto values = arrayFromJSONUsingKey(group, valueKey);
        if (!values)
            return std::nullopt;
        // Catches a group without the member key as well as one with an empty list.
        if (!values->size()) {
            platform::logFormat("The array for property %@ of key %@ is empty", valueKey, listKey);
            return std::nullopt;
        }
        std::vector<std::string> expanded;
        for (auto& value : *values->array()) {
            if (!value.isString()) {
                platform::logFormat("Property %@ of key %@ should be a string", valueKey, listKey);
                return std::nullopt;
            }
            auto members = expansion(*value.string());
            // Lengths are checked in bytes and before anything is appended, on the expanded
            // members rather than on the name in the document. A 64-byte member passes and a
            // 65-byte one refuses the whole document.
            for (auto& member : members) {
                if (member.size() > KZBreakingWeather::kMaximumGroupMemberLength) {
                    platform::logFormat("Property %@ of key %@ holds an entry longer than %lu bytes", valueKey, listKey,
                        static_cast<unsigned long>(KZBreakingWeather::kMaximumGroupMemberLength));
                    return std::nullopt;
                }
            }
            // With a published group of 1,000 members, a group naming it 50 times brings the total
            // to 50,000. A second group naming it 51 times reaches 100,000 at its 50th name and is
            // refused at the next.
            if (!KZBreakingWeather::appendExpansionWithinLimit(expanded, members, total))
                return std::nullopt;
        }
        // A repeated id replaces the earlier group, though the members of both have been counted.
        // The id is stored as written, while the lookup upper-cases the name it is given, so "eu"
        // finds "EU".
        groups[*identifier->string()] = std::move(expanded);
    }
    return groups;
}

std::optional<KZBreakingWeatherService::Notices>
KZBreakingWeatherService::processSevereWeatherUsingDictionaryCustomCountriesCustomStates(
    const Value& document, const KZCustomValueGroups& customCountries, const KZCustomValueGroups& customStates) const
{
    auto list = arrayFromJSONUsingKey(document, "breakingWeather");
    if (!list)
        return std::nullopt;
    Notices notices;
    // The lists of all the notices of the document, as expanded before any folding, count together.
    size_t total = 0;
    for (auto& element : *list->array()) {
        // Adds the notice's countries and states to the shared total. Lists of 99,000 and 1,000
        // entries fit together; one entry more would refuse the document.
        auto notice = KZBreakingWeather::breakingWeatherWithJSONCustomCountriesCustomStates(
            element, customCountries, customStates, total);
        if (!notice) {
            platform::log("Bad Breaking Weather Node");
            return std::nullopt;
        }
        notices.push_back(std::move(notice));
    }
    return notices;
}

std::vector<std::string> KZBreakingWeatherService::expandCountriesFor(const std::string& value) const
{
    // The temporary pointer keeps the snapshot alive until the call returns, and the result is a
    // copy that does not depend on it.
    return KZBreakingWeather::expandCustomValuesForUsing(value, *customCountries());
}

std::vector<std::string> KZBreakingWeatherService::expandStatesFor(const std::string& value) const
{
    return KZBreakingWeather::expandCustomValuesForUsing(value, *customStates());
}

KZBreakingWeatherService::Notices KZBreakingWeatherService::breakingWeatherForCountry(
    const std::optional<std::string>& countryCode) const
{
    // Fails before the dereference below, so a missing code is never taken for a country without
    // notices.
    PLATFORM_ASSERT(countryCode, "Country Code cannot be nil");
    // Only the code asked for is upper-cased. Notice codes are compared as stored, so a notice
    // listing "us" in lower case is not found for "US".
    auto code = platform::uppercaseString(*countryCode);
    Notices found;
    for (auto& notice : *breakingWeather()) {
        auto& countries = notice->countries();
        if (std::find(countries.begin(), countries.end(), code) != countries.end())
            found.push_back(notice);
    }
    // The result shares the notices with the snapshot, so they stay valid after a newer document
    // replaces it.
    return found;
}

KZBreakingWeatherService::Notices KZBreakingWeatherService::breakingWeatherForCurrentCountry() const
{
    return breakingWeatherForCountry(NSLocaleKZ::regionForCurrentLocale());
}

// Only the pointer is copied under the lock. A caller that keeps it goes on seeing the same list,
// whatever is accepted later.
std::shared_ptr<const KZBreakingWeatherService::Notices> KZBreakingWeatherService::breakingWeather() const
{
    std::lock_guard lock(m_lock);
    return m_breakingWeather;
}

std::shared_ptr<const KZCustomValueGroups> KZBreakingWeatherService::customCountries() const
{
    std::lock_guard lock(m_lock);
    return m_customCountries;
}

std::shared_ptr<const KZCustomValueGroups> KZBreakingWeatherService::customStates() const
{
    std::lock_guard lock(m_lock);
    return m_customStates;
}

// Returned as a copy, because this list is a plain member overwritten in place and not a snapshot
// like the others.
std::vector<std::string> KZBreakingWeatherService::errors() const
{
    std::lock_guard lock(m_lock);
    return m_errors;
}

// Locks m_lock itself, so it must not be called with that lock held. processJSON calls it before
// its own swap section.
void KZBreakingWeatherService::setErrors(std::vector<std::string> errors)
{
    std::lock_guard lock(m_lock);
    m_errors = std::move(errors);
}
