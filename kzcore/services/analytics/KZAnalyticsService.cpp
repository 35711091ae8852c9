/*
 * Keeps the running session as a list of shared records in memory and turns it into a JSON file
 * when it ends. startSession adds the opening record, and each event method copies the caller's
 * extra data, sets its own keys over it and appends the result. The open page's record is also
 * held apart, so its duration can be added once the page is left. writeCurrentSession adds the
 * closing record, writes the session and the day's settings, removes old folders and clears the
 * state for the next start. A semaphore guards the provider registry alone; the session fields
 * have no lock and rely on one thread.
 */
#include "kzcore/services/analytics/KZAnalyticsService.h"

#include "kzcore/foundation/NSDateKZ.h"
#include "kzcore/foundation/NSFileManagerKZ.h"
#include "kzcore/services/version/KZApplicationVersionService.h"
#include "kzcore/weather/KZLocation.h"
#include "platform/base/Exception.h"
#include "platform/base/Log.h"
#include "platform/foundation/FileManager.h"
#include "platform/intl/Calendar.h"
#include "platform/intl/DateFormatter.h"
#include "platform/ui/Application.h"
#include "platform/values/JSON.h"
#include "platform/values/UTF8.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace fs = std::filesystem;
using platform::Value;

namespace {

// Seconds since `start`, as the recorder writes the durations it measures itself: no decimals.
std::string secondsSinceText(platform::Date start)
{
    // Rounds to whole seconds, so 30.4 gives "30" and 7.6 gives "8". The result is text, unlike
    // the numbers that callers supply for videos and articles.
    return platform::format("%.0f", platform::Date::now().timeIntervalSinceDate(start));
}

// Callers dereference the text right after this check. The nil test has to come first, because the
// second test already reads the string.
void requireText(const std::optional<std::string>& text, const char* nilFailure, const char* emptyFailure)
{
    PLATFORM_ASSERT(text, "%s", nilFailure);
    PLATFORM_ASSERT(!text->empty(), "%s", emptyFailure);
}

// Where the open reason comes from: the first key of the table that the options hold wins, and a
// few reasons carry the option's value along.
struct OpenReason {
    // Looked up in the options; its presence counts, whatever value it has.
    const char* optionKey;
    const char* reason;
    // The record key that receives the option's value, or null when the reason alone is recorded.
    const char* valueKey;
};

// The order of the rows is the precedence. Options that hold both an upgrade and a URL give
// "UPGRADE" and lose the URL; options with a URL and a source application give "URL" and do not
// record the application. Moving a row changes what is reported.
const OpenReason kOpenReasons[] = {
    { KZAnalyticsService::kFirstTimeOpenReason, "FIRST-TIME", nullptr },
    { KZAnalyticsService::kUpgradeOpenReason, "UPGRADE", nullptr },
    { KZAnalyticsService::kLaunchOpenReason, "LAUNCH", nullptr },
    { platform::UIApplicationLaunchOptionsURLKey, "URL", "url" },
    { platform::UIApplicationLaunchOptionsSourceApplicationKey, "APP", "app" },
    { platform::UIApplicationLaunchOptionsRemoteNotificationKey, "PUSH", nullptr },
    { KZAnalyticsService::UIApplicationLaunchOptionsLocalNotificationKey, "LOCAL", nullptr },
    { KZAnalyticsService::UIApplicationLaunchOptionsLocationKey, "GPS", nullptr },
    { KZAnalyticsService::UIApplicationLaunchOptionsNewsstandDownloadsKey, "NEWS", nullptr },
};

// Used when the options are not a dictionary or hold none of the keys in the table.
constexpr const char* kForegroundOpenReason = "FG";

// Extra data and launch options come from the host and may hold what JSON cannot say. One such value
// must not cost the whole session its file, so it is written in the nearest form JSON has: a date as
// its text, anything else (bytes, a non-finite number, broken text, a key that is not text) as null
// or left out.
Value jsonCompatible(const Value& value)
{
    switch (value.type()) {
    case Value::Type::Real:
        // JSON has no notation for NaN or infinity.
        return std::isfinite(*value.doubleValue()) ? value : Value();
    case Value::Type::String:
        return platform::isValidUTF8(*value.string()) ? value : Value();
    case Value::Type::Date:
        return Value(formatDescription(*value.dateValue()));
    case Value::Type::Data:
        return Value();
    case Value::Type::Array: {
        Value::Array array;
        // An element that cannot be written becomes null in its place, so the elements after it
        // keep their positions.
        for (auto& element : *value.array())
            array.push_back(jsonCompatible(element));
        return Value(std::move(array));
    }
    case Value::Type::Dictionary: {
        Value::Dictionary dictionary;
        for (auto& [key, element] : *value.dictionary()) {
            // A bad key drops the whole entry, while a bad value under a good key keeps the key
            // and becomes null.
            if (key.string() && platform::isValidUTF8(*key.string()))
                dictionary.set(key, jsonCompatible(element));
        }
        return Value(std::move(dictionary));
    }
    default:
        return value;
    }
}

// Writes the file atomically, so a reader never meets half of it; a failure is logged with the
// file's path and the reason.
void writePrettyJSON(const Value& value, const fs::path& file, const char* failureFormat)
{
    std::string description;
    // Conversion comes before writing, so one odd value deep inside the session does not make the
    // whole write fail. The two failures below are told apart by their source: the description
    // comes from the JSON writer, the error from the file system. The caller learns of neither and
    // carries on.
    auto text = platform::JSON::write(jsonCompatible(value), platform::JSON::Style::Pretty, &description);
    platform::FileError error;
    if (!text)
        platform::logFormat(failureFormat, file.string(), description);
    else if (!platform::FileManager::defaultManager()->writeStringToPathAtomically(*text, file, true, &error))
        platform::logFormat(failureFormat, file.string(), error.description);
}

// The session's file in its day folder. Sessions that begin in the same second would share the
// stamp, so a later one gets a counter rather than replacing the earlier file.
fs::path freeSessionFilePath(const fs::path& dayFolder, const std::string& stamp)
{
    auto fileManager = platform::FileManager::defaultManager();
    auto path = dayFolder / platform::format("%@.js", stamp);
    // Counting begins at 2, so three sessions of one second are named "20250615080000.js",
    // "20250615080000-2.js" and "20250615080000-3.js". The loop only looks for a free name and
    // creates nothing; the file must be written before the same stamp is asked for again.
    for (int counter = 2; fileManager->fileExistsAtPath(path); ++counter)
        path = dayFolder / platform::format("%@-%i.js", stamp, counter);
    return path;
}

// Holds the provider registry for a scope, so a provider that fails its own assertion while it is
// asked does not leave the registry closed for good.
class ProviderRegistryHold {
public:
    explicit ProviderRegistryHold(platform::Semaphore& semaphore)
        : m_semaphore(semaphore)
    {
        m_semaphore.wait();
    }
    ~ProviderRegistryHold() { m_semaphore.signal(); }
    // A copy would signal the semaphore a second time and let two callers into the registry at
    // once.
    ProviderRegistryHold(const ProviderRegistryHold&) = delete;
    ProviderRegistryHold& operator=(const ProviderRegistryHold&) = delete;

private:
    // Held by reference, so the semaphore must outlive the hold.
    platform::Semaphore& m_semaphore;
};

} // namespace

std::shared_ptr<KZAnalyticsService> KZAnalyticsService::sharedInstance()
{
    // The version service answers the first session's reason; it registers before this service.
    KZApplicationVersionService::sharedInstance();
    return registeredSharedInstance<KZAnalyticsService>();
}

KZAnalyticsService::KZAnalyticsService() = default;

fs::path KZAnalyticsService::sessionsPath()
{
    // Only names the folder. It comes into being with the first day folder that
    // writeCurrentSession creates.
    return fs::path(platform::format("%@/analytics/sessions", NSFileManagerKZ::privateDocumentsPath().string()));
}

void KZAnalyticsService::serviceWillStart(const Value& options)
{
    KZService::serviceWillStart(options);
    startSession(options);
}

void KZAnalyticsService::serviceWillStop()
{
    KZService::serviceWillStop();
    if (!m_trackingEnabled.load())
        return;
    // A stop without a start in between finds nothing to write; the first stop wrote it already.
    if (!m_currentSession)
        return;
    writeCurrentSession();
}

void KZAnalyticsService::startTrackingAnalytics()
{
    // Sets the flag and reads its old value in one step, so a repeated call opens no second
    // session. The flag must be on before startSession below, which returns at once while tracking
    // is off.
    if (m_trackingEnabled.exchange(true))
        return;
    auto versions = KZApplicationVersionService::sharedInstance();
    const char* reason = kLaunchOpenReason;
    if (versions->firstTimeLaunch())
        reason = kFirstTimeOpenReason;
    else if (versions->applicationUpgraded())
        reason = kUpgradeOpenReason;
    // The reason serves as key and value alike, since startSession looks only for the key.
    startSession(Value::makeDictionary({ { reason, reason } }));
}

// Needs an open session, because the start date is dereferenced without a test. Both callers check
// m_currentSession first, and startSession sets the two together.
void KZAnalyticsService::writeCurrentSession()
{
    // Must come before the records are collected below: it adds the last page's duration and the
    // closing record.
    endSession();

    // Folder and file name both come from the start, so a session from 23:30 to 00:30 is filed
    // under the day it began.
    auto start = *m_sessionDate;
    auto day = platform::DateFormatter::fixedFormat("yyyy-MM-dd").stringFromDate(start);
    auto stamp = platform::DateFormatter::fixedFormat("yyyyMMddHHmmss").stringFromDate(start);
    auto sessionsFolder = sessionsPath();
    auto dayFolder = sessionsFolder / day;
    auto settingsFile = dayFolder / kSettingsFileName;

    auto fileManager = platform::FileManager::defaultManager();
    platform::FileError error;
    // Without the folder neither file is attempted and the session is lost, but the clean-up and
    // the reset below still run.
    if (!fileManager->createDirectoryAtPathWithIntermediateDirectories(dayFolder, true, &error)) {
        platform::logFormat("Error creating directory: %@", error.description);
    } else {
        writePrettyJSON(
            Value(*currentSession()), freeSessionFilePath(dayFolder, stamp), "Error writing session %@ to disk: %@");
        // A day folder keeps the settings as they were when its first session was written.
        if (!fileManager->fileExistsAtPath(settingsFile))
            writePrettyJSON(
                Value(collateSettingsFromDataProviders()), settingsFile, "Error writing settings %@ to disk: %@");
    }

    cleanupOldSessions(sessionsFolder);

    // The state is cleared even after a failed write, so a session is never carried into the next.
    // The ad click is cleared here and not in startSession; a click that arrives between two
    // sessions therefore marks the next one.
    m_sessionDate.reset();
    m_currentSession.reset();
    m_lastPageViewedData = nullptr;
    m_lastPageOpened.reset();
    m_adClicked = false;
}

void KZAnalyticsService::registerDataProviderForCategory(
    const std::shared_ptr<KZAnalyticsDataProvider>& provider, const std::optional<std::string>& category)
{
    requireText(category, "Category cannot be nil", "Category cannot be empty");
    PLATFORM_ASSERT(provider, "dataProvider cannot be nil");
    ProviderRegistryHold hold(m_dataProviderSemaphore);
    // Creates the category on first use. Providers are compared by pointer, so two equal but
    // separate objects both count.
    auto& providers = m_dataProvidersByCategory[*category];
    if (std::find(providers.begin(), providers.end(), provider) != providers.end())
        platform::logFormat(
            "Suplied data provider is already registered for category: %@; ignoring request.", *category);
    else
        providers.push_back(provider);
}

void KZAnalyticsService::deregisterDataProviderForCategory(
    const std::shared_ptr<KZAnalyticsDataProvider>& provider, const std::optional<std::string>& category)
{
    requireText(category, "Category cannot be nil", "Category cannot be empty");
    PLATFORM_ASSERT(provider, "dataProvider cannot be nil");
    ProviderRegistryHold hold(m_dataProviderSemaphore);
    // Looks the category up without creating it, so an unknown name leaves no trace in the
    // settings. Erasing the last provider leaves an empty list, and the category is still
    // reported.
    auto found = m_dataProvidersByCategory.find(*category);
    if (found != m_dataProvidersByCategory.end())
        std::erase(found->second, provider);
}

Value::Dictionary KZAnalyticsService::collateSettingsFromDataProviders()
{
    // The providers are asked while the registry is held, so none may register or deregister from
    // inside its answer.
    ProviderRegistryHold hold(m_dataProviderSemaphore);
    Value::Dictionary result;
    for (auto& [category, providers] : m_dataProvidersByCategory) {
        Value::Dictionary merged;
        for (auto& provider : providers) {
            if (auto answer = provider->analyticsDataForCategory(category)) {
                // Answers are laid over each other in registration order: {a: 1, b: 1} followed by
                // {b: 2} gives {a: 1, b: 2}.
                for (auto& [key, value] : *answer)
                    merged.set(key, value);
            }
        }
        // Set even when nobody answered, so such a category appears as an empty dictionary.
        result.set(category, Value(std::move(merged)));
    }
    return result;
}

void KZAnalyticsService::cleanupOldSessions(const fs::path& sessionsFolder)
{
    auto fileManager = platform::FileManager::defaultManager();
    platform::FileError error;
    auto entries = fileManager->contentsOfDirectoryAtPath(sessionsFolder, &error);
    if (!entries) {
        platform::logFormat(
            "Error getting contents of directory %@, Error: %@", sessionsFolder.string(), error.description);
        return;
    }
    platform::DateComponents back;
    // Counted from midnight, so the time of day plays no part. On 2025-06-15 the limit is
    // 2025-05-16: that folder stays and 2025-05-15 goes.
    back.day = -kRetentionDays;
    auto today = NSDateKZ::todaysDateAtMidnight();
    auto cutOff = platform::Calendar::gregorian().dateByAddingComponents(back, today).value_or(today);
    auto dayFormat = platform::DateFormatter::fixedFormat("yyyy-MM-dd");
    for (auto& name : *entries) {
        bool isSent = name.ends_with(kSentSuffix);
        // A name that is no date yields no day and falls through to removal, as a "-sent" entry
        // does whatever its date. Only the lower limit is tested, so folders with future dates
        // stay.
        auto day = isSent ? std::nullopt : dayFormat.dateFromString(name);
        if (day && *day >= cutOff)
            continue;
        auto path = sessionsFolder / name;
        // One entry that cannot be removed is logged and does not stop the rest.
        if (!fileManager->removeItemAtPath(path, &error))
            platform::logFormat("Error removing directory: %@; error: %@", path.string(), error.description);
    }
}

void KZAnalyticsService::startSession(const Value& options)
{
    if (!m_trackingEnabled.load())
        return;
    // A session still open when the next one begins (a start without a stop between) is written
    // rather than dropped.
    if (m_currentSession)
        writeCurrentSession();

    // Set together with the session list; the close, the file name and the "time" below all depend
    // on this one moment.
    m_sessionDate = platform::Date::now();
    m_currentSession.emplace();
    auto record = dictionaryWithOtherData(Value());
    // Appended while still empty. The list shares the record, so the keys set below reach it.
    appendRecord(record);

    const OpenReason* chosen = nullptr;
    if (options.isDictionary()) {
        for (auto& row : kOpenReasons) {
            if (options.contains(row.optionKey)) {
                chosen = &row;
                break;
            }
        }
    }
    record->set("open", chosen ? chosen->reason : kForegroundOpenReason);
    if (chosen && chosen->valueKey)
        record->set(chosen->valueKey, options[chosen->optionKey]);
    record->set("time", platform::DateFormatter::fixedFormat("HH:mm:ss").stringFromDate(*m_sessionDate));
}

// Appends the closing record but leaves the session in place for writeCurrentSession to write and
// clear. The page is closed first so its duration is measured to the same end.
void KZAnalyticsService::endSession()
{
    closeLastPageInformation();
    auto record = dictionaryWithOtherData(Value());
    appendRecord(record);
    record->set("close", m_adClicked ? "AD-CLICK" : "BG");
    record->set("duration", m_sessionDate ? secondsSinceText(*m_sessionDate) : std::string("0"));
}

// Takes effect even while tracking is off, because the flag waits for the next written session.
void KZAnalyticsService::adClicked() { m_adClicked = true; }

void KZAnalyticsService::closeLastPageInformation()
{
    if (!m_lastPageViewedData)
        return;
    // Page and opening time are set together in pageViewedLocationIdOtherData and cleared together
    // here and after a write.
    PLATFORM_ASSERT(m_lastPageOpened, "We have a last page, but no date associated.");
    // Changes the record that already stands in the session list, so the duration lands at the
    // page's original place among the events.
    m_lastPageViewedData->set("duration", secondsSinceText(*m_lastPageOpened));
    m_lastPageOpened.reset();
    m_lastPageViewedData = nullptr;
}

void KZAnalyticsService::pageViewedLocationIdOtherData(
    const std::optional<std::string>& pageName, const std::optional<std::string>& locationId, const Value& otherData)
{
    if (!m_trackingEnabled.load())
        return;
    // Checked before the previous page is closed, so a rejected call leaves that page open and its
    // time running.
    requireText(pageName, "Page name cannot be nil", "Page name cannot be empty");
    requireText(locationId, "Location ID cannot be nil", "Location ID cannot be empty");
    closeLastPageInformation();
    m_lastPageOpened = platform::Date::now();
    auto record = dictionaryWithOtherData(otherData);
    // Set after the extra data was copied, so the record's own keys win over equal keys from the
    // caller. The other events follow the same order.
    record->set("viewPage", *pageName);
    record->set("location", *locationId);
    appendRecord(record);
    // Between a stop and the next start the page has no session, yet it still counts as the open page.
    m_lastPageViewedData = record;
}

void KZAnalyticsService::pageViewedLocationOtherData(const std::optional<std::string>& pageName,
    const std::shared_ptr<const KZLocation>& location, const Value& otherData)
{
    // Stands before the tracking test, which is made in the method called below, so a missing
    // location fails even while tracking is off.
    PLATFORM_ASSERT(location, "Location cannot be nil");
    auto& key = location->key();
    // Key "USNY0996" with type 1 gives "USNY0996:1". A place without a key still gets a text with
    // the colon and the type, and so passes the check for an empty identifier.
    auto identifier = key ? platform::format("%@:%i", *key, location->type())
                          : platform::format("%@:%i", nullptr, location->type());
    pageViewedLocationIdOtherData(pageName, identifier, otherData);
}

void KZAnalyticsService::actionPerformedOtherData(const std::optional<std::string>& action, const Value& otherData)
{
    if (!m_trackingEnabled.load())
        return;
    requireText(action, "Action name cannot be nil", "Action name cannot be empty");
    auto record = dictionaryWithOtherData(otherData);
    record->set("action", *action);
    appendRecord(record);
}

void KZAnalyticsService::
    videoViewedWithNameTotalDurationContentDurationNumberOfAdsContentViewedNumberOfAdsViewedAdsViewTimeOtherData(
        const std::optional<std::string>& name, double totalDuration, double contentDuration, uint64_t numberOfAds,
        double contentViewed, uint64_t numberOfAdsViewed, double adsViewTime, const Value& otherData)
{
    if (!m_trackingEnabled.load())
        return;
    requireText(name, "Video name cannot be nil", "Video name cannot be empty");
    // Checked before the record is built, so a failure adds nothing to the session. Equal total
    // and content durations pass, as for a video without ads. Infinity passes as well and ends up
    // as null in the file.
    PLATFORM_ASSERT(totalDuration > 0, "Total duration must be greater than zero");
    PLATFORM_ASSERT(contentDuration > 0, "Content duration must be greater than zero");
    PLATFORM_ASSERT(totalDuration >= contentDuration, "Content duration cannot be greater than total duration");
    PLATFORM_ASSERT(contentViewed >= 0, "Content view time must be greater than or equal to zero");
    PLATFORM_ASSERT(adsViewTime >= 0, "Ads View Time viewed must be greater than or equal to zero");
    auto record = dictionaryWithOtherData(otherData);
    record->set("video", *name);
    record->set("totalLength", totalDuration);
    record->set("contentLength", contentDuration);
    record->set("numberOfAds", numberOfAds);
    record->set("contentViewingTime", contentViewed);
    record->set("adsViewed", numberOfAdsViewed);
    record->set("adViewingTime", adsViewTime);
    appendRecord(record);
}

void KZAnalyticsService::newsArticleViewedWithNameViewTimeNumberOfAdsOtherData(
    const std::optional<std::string>& name, double viewTime, uint64_t numberOfAds, const Value& otherData)
{
    if (!m_trackingEnabled.load())
        return;
    requireText(name, "Article name cannot be nil", "Article name cannot be empty");
    PLATFORM_ASSERT(viewTime > 0, "View Time must be greater than zero");
    auto record = dictionaryWithOtherData(otherData);
    // Articles share the "action" key with actionPerformedOtherData; "articleReadingTime" tells
    // the two apart.
    record->set("action", *name);
    record->set("articleReadingTime", viewTime);
    record->set("numberOfAds", numberOfAds);
    appendRecord(record);
}

KZAnalyticsService::Record KZAnalyticsService::dictionaryWithOtherData(const Value& otherData) const
{
    // A new dictionary each time, so keys set later do not reach the caller's data. The null
    // value, or anything else that is not a dictionary, gives an empty record.
    if (auto* extra = otherData.dictionary())
        return std::make_shared<Value::Dictionary>(*extra);
    return std::make_shared<Value::Dictionary>();
}

void KZAnalyticsService::appendRecord(const Record& record)
{
    // Events between a stop and the next start belong to no session and are lost.
    if (m_currentSession)
        m_currentSession->push_back(record);
}

std::optional<Value::Array> KZAnalyticsService::currentSession() const
{
    // No session is distinct from an empty one; an open session holds at least its opening record
    // once startSession returns.
    if (!m_currentSession)
        return std::nullopt;
    Value::Array records;
    for (auto& record : *m_currentSession)
        records.push_back(Value(*record));
    return records;
}
