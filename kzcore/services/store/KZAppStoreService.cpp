/*
 * Looks up the application's entry in the store, keeps the result as one Release in memory and in
 * the service defaults, and compares its version number with the running one. The constructor
 * fills the Release from the defaults or from the running version; refresh() later sends a request
 * whose answer goes through lookupSucceeded to processJSON, which saves and publishes a new
 * Release before the change notification is posted. A failed request or an unusable answer leaves
 * the previous Release in place. m_lock guards the Release in memory, and readers work on copies
 * of it.
 */
#include "kzcore/services/store/KZAppStoreService.h"

#include "kzcore/foundation/NSBundleKZ.h"
#include "kzcore/foundation/NSLocaleKZ.h"
#include "kzcore/services/KZServiceDefaults.h"
#include "kzcore/services/network/KZNetworkService.h"
#include "kzcore/services/network/KZNoninteractiveJSONRequestOperation.h"
#include "kzcore/services/refresh/KZTimeIntervalRefreshRule.h"
#include "kzcore/services/version/KZApplicationVersionService.h"
#include "platform/base/Exception.h"
#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/foundation/Bundle.h"
#include "platform/intl/PercentEncoding.h"
#include "platform/runloop/NotificationCenter.h"

namespace {

// Fields of the store's first result.
constexpr const char* kVersionField = "version";
constexpr const char* kReleaseNotesField = "releaseNotes";
constexpr const char* kFileSizeField = "fileSizeBytes";
constexpr const char* kApplicationURLField = "trackViewUrl";

} // namespace

std::shared_ptr<KZAppStoreService> KZAppStoreService::sharedInstance()
{
    return registeredSharedInstance<KZAppStoreService>();
}

KZAppStoreService::KZAppStoreService()
{
    setRefreshRule(KZTimeIntervalRefreshRule::timeIntervalRefreshRuleWithTimeBetweenRefreshes("3d"));
    auto versions = KZApplicationVersionService::sharedInstance();
    if (versions->applicationUpgraded() || versions->firstTimeLaunch()) {
        // What the store said about an older version says nothing about this one.
        Release running;
        // The store is taken to offer the running version until a look-up says otherwise, so
        // applicationUpdateAvailable compares equal numbers and answers false. Notes, size and
        // address stay empty.
        running.latestVersion = versions->currentVersion();
        running.latestNumericVersion = versions->numericCurrentVersion();
        // Saved before the move below empties the local copy; saving also removes the stored
        // notes, size and address of the older version.
        saveRelease(running);
        m_release = std::move(running);
        return;
    }
    m_release = loadRelease();
}

// Absent values have their keys removed rather than skipped, so a field missing from the new
// release cannot survive from the one saved before it.
void KZAppStoreService::saveRelease(const Release& release)
{
    auto setOrRemove = [](const std::optional<platform::Value>& value, const char* key) {
        if (value)
            KZServiceDefaults::setObjectForKey(*value, key);
        else
            KZServiceDefaults::removeObjectForKey(key);
    };
    setOrRemove(release.latestVersion ? std::optional<platform::Value>(*release.latestVersion) : std::nullopt,
        kKZAppStorePersistentVersionPropertyKey);
    // Written even when it is 0, unlike the file size below, whose key is removed at 0.
    KZServiceDefaults::setObjectForKey(
        platform::Value(int64_t { release.latestNumericVersion }), kKZAppStorePersistentNumericVersionPropertyKey);
    setOrRemove(release.releaseNotes ? std::optional<platform::Value>(*release.releaseNotes) : std::nullopt,
        kKZAppStorePersistentReleaseNotesPropertyKey);
    setOrRemove(release.fileSize ? std::optional<platform::Value>(int64_t { release.fileSize }) : std::nullopt,
        kKZAppStorePersistentFileSizeBytesPropertyKey);
    // The address is stored as text and parsed again by loadRelease.
    setOrRemove(release.applicationURL ? std::optional<platform::Value>(release.applicationURL->absoluteString())
                                       : std::nullopt,
        kKZAppStorePersistentApplicationURLPropertyKey);
    KZServiceDefaults::synchronize();
}

KZAppStoreService::Release KZAppStoreService::loadRelease()
{
    Release release;
    release.latestVersion = KZServiceDefaults::stringForKey(kKZAppStorePersistentVersionPropertyKey);
    release.latestNumericVersion
        = static_cast<uint32_t>(KZServiceDefaults::integerForKey(kKZAppStorePersistentNumericVersionPropertyKey));
    release.releaseNotes = KZServiceDefaults::stringForKey(kKZAppStorePersistentReleaseNotesPropertyKey);
    release.fileSize
        = static_cast<uint32_t>(KZServiceDefaults::integerForKey(kKZAppStorePersistentFileSizeBytesPropertyKey));
    if (auto address = KZServiceDefaults::stringForKey(kKZAppStorePersistentApplicationURLPropertyKey))
        release.applicationURL = platform::URL::create(*address);
    return release;
}

// The copy is made under the lock, so the fields of one returned Release belong together and can
// be read without holding it. Code that needs several of them should take one copy.
KZAppStoreService::Release KZAppStoreService::release() const
{
    std::lock_guard lock(m_lock);
    return m_release;
}

void KZAppStoreService::setRelease(Release release)
{
    std::lock_guard lock(m_lock);
    m_release = std::move(release);
}

std::optional<platform::URL> KZAppStoreService::applicationURL() const { return release().applicationURL; }
uint32_t KZAppStoreService::fileSize() const { return release().fileSize; }
std::optional<std::string> KZAppStoreService::latestVersion() const { return release().latestVersion; }
std::optional<std::string> KZAppStoreService::releaseNotes() const { return release().releaseNotes; }
uint32_t KZAppStoreService::latestNumericVersion() const { return release().latestNumericVersion; }

// The comparison is strict: with 5 running, a store number of 6 is an update, while 5 or 4 is not.
// A number of 0, used when the store's version is absent or unreadable, can therefore never
// announce one.
bool KZAppStoreService::applicationUpdateAvailable() const
{
    return KZApplicationVersionService::sharedInstance()->numericCurrentVersion() < latestNumericVersion();
}

// Builds the look-up address from the region and the bundle identifier and queues the request. It
// returns without waiting for the answer, and a missing or invalid address ends it with a log
// entry.
void KZAppStoreService::refresh()
{
    platform::logFormat("Refreshing %@", name());
    // Stays empty if URLForCurrentMode throws, which the check below treats like any other missing
    // address.
    std::optional<platform::URL> store;
    try {
        store = URLForCurrentMode();
    } catch (const platform::Exception& exception) {
        // Runs on the refresh rule's queue, where nothing would catch it: a build without a store
        // address simply never looks up.
        platform::log(exception.reason());
    }
    auto identifier = platform::Bundle::mainBundle()->bundleIdentifier();
    if (!store || !identifier) {
        platform::logFormat("No valid address to refresh %@ from", name());
        return;
    }
    // Region US and identifier com.example.app give "/US/lookup?bundleId=com.example.app".
    // Escaping each part separately keeps a reserved character in it from being read as part of
    // the address structure.
    auto path
        = platform::format(kLookupPathFormat, platform::percentEscapeURIComponent(NSLocaleKZ::regionForCurrentLocale()),
            platform::percentEscapeURIComponent(*identifier));
    auto url = platform::URL::create(path, *store);
    if (!url) {
        platform::logFormat("No valid address to refresh %@ from", name());
        return;
    }
    // A request may finish long after it was queued; the weak reference avoids keeping the service
    // alive for it, and an answer that arrives after the service is gone is dropped.
    std::weak_ptr<KZAppStoreService> weakSelf = weakAs<KZAppStoreService>();
    auto operation = KZNoninteractiveJSONRequestOperation::jsonRequestOperationWithURLRequestSuccessFailure(
        platform::HTTPRequest(*url),
        [weakSelf](const platform::HTTPRequest&, const platform::HTTPResponse&, const platform::Value& json) {
            if (auto self = weakSelf.lock())
                self->lookupSucceeded(json);
        },
        [](const platform::HTTPRequest& request, const std::optional<platform::HTTPResponse>&,
            const platform::Error& error, const std::optional<platform::Value>&) {
            // Only logs, so the last known release stays in use until a later refresh succeeds.
            platform::logFormat("Error retrieving %@, Error: %@", request, error);
        });
    KZNetworkService::enqueueOperationOnSharedService(operation);
}

// The notification goes out after processJSON has stored the new release, so an observer that
// calls the getters sees the new values. It is posted for each usable answer, even if the values
// are the same as before.
void KZAppStoreService::lookupSucceeded(const platform::Value& json)
{
    platform::log("Got iTunes Application Data");
    if (!processJSON(json))
        return;
    platform::log("Sending iTunes Change Notification");
    platform::NotificationCenter::defaultCenter()->postNotificationName(
        kKZAppStoreServiceChangeNotification, sharedAs<KZAppStoreService>());
}

// Every rejection returns before saveRelease, so a bad answer changes neither the defaults nor the
// memory. Past the first-entry check, a missing field does not reject the answer.
bool KZAppStoreService::processJSON(const platform::Value& json)
{
    if (!json.isDictionary()) {
        platform::log("Bad root object");
        return false;
    }
    // A missing count takes the default 0 and ends here, just as a store that reports no match
    // does.
    if (integerNamedFromDictionaryMinimumMaximumDefaultValue("resultCount", json, 0, 100, 0) < 1)
        return false;
    auto results = arrayFromJSONUsingKey(json, "results");
    // Checked apart from resultCount, since the count is a separate field and at(0) needs an
    // actual element.
    if (!results || results->size() == 0)
        return false;
    const auto& first = results->at(0);
    if (!first.isDictionary()) {
        platform::log("Expected dictionary entries in results array");
        return false;
    }

    // Starts empty instead of from the current release, so a field the store leaves out becomes
    // empty and is not carried over.
    Release found;
    found.latestVersion = stringNamedFromDictionaryDefaultValue(kVersionField, first, std::nullopt);
    if (found.latestVersion) {
        // The store gives the version as text only; it is counted the way the running version is.
        uint32_t numeric = 0;
        try {
            // Throws on text it cannot convert; the number then stays 0 while latestVersion keeps
            // the store's text for display.
            numeric = NSBundleKZ::convertVersionStringToInteger(found.latestVersion);
        } catch (const platform::Exception& exception) {
            platform::log(exception.reason());
        }
        // The limit itself is accepted: 999999 is kept and 1000000 becomes 0, which means no
        // update is announced.
        if (numeric > kMaximumNumericVersion) {
            platform::logFormat("Value %@ greater than maximum %@; using default 0", numeric, kMaximumNumericVersion);
            numeric = 0;
        }
        found.latestNumericVersion = numeric;
    }
    found.releaseNotes = stringNamedFromDictionary(kReleaseNotesField, first);
    // The upper bound is the largest signed 32-bit value, so the cast to uint32_t loses nothing; a
    // missing size gives 0.
    found.fileSize = static_cast<uint32_t>(
        integerNamedFromDictionaryMinimumMaximumDefaultValue(kFileSizeField, first, 0, 2147483647, 0));
    found.applicationURL = urlNamedFromDictionary(kApplicationURLField, first);

    // The look-up is saved and shown whole, so no reader meets one release's version with
    // another's notes.
    saveRelease(found);
    // Has to follow saveRelease, because the move leaves found without its values.
    setRelease(std::move(found));
    return true;
}
