#pragma once

#include "kzcore/services/KZService.h"
#include "kzcore/services/analytics/KZAnalyticsDataProvider.h"
#include "platform/runloop/Semaphore.h"
#include "platform/values/Date.h"
#include "platform/values/Value.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class KZLocation;

// Records how the application is used, one session at a time: a session opens when the application
// comes to the foreground and closes when it goes to the background; in between the host reports the
// pages it shows, the actions the user takes, the videos watched and the articles read. Each closed
// session is written as a JSON array to a folder of the day of its start under
// "PrivateDocuments/analytics/sessions", with a snapshot of the settings that the registered data
// providers report ("settings.js", once a day folder). Day folders older than 30 days and entries
// marked "-sent" are removed after every write. Nothing is recorded until `startTrackingAnalytics`.
//
// The session operations run on the main thread, where the registry also delivers the stop step.
class KZAnalyticsService : public KZService {
    PLATFORM_OBJECT(KZAnalyticsService, KZService)
public:
    // One session record: a dictionary that the session list and the open page share.
    using Record = std::shared_ptr<platform::Value::Dictionary>;

    // Open reasons that `startTrackingAnalytics` passes as option keys.
    static constexpr const char* kFirstTimeOpenReason = "FIRST-TIME";
    static constexpr const char* kUpgradeOpenReason = "UPGRADE";
    static constexpr const char* kLaunchOpenReason = "LAUNCH";
    // Launch options of the platform that open a session with their own reason, beside the URL,
    // source-application and remote-notification keys that the application object declares.
    static constexpr const char* UIApplicationLaunchOptionsLocalNotificationKey
        = "UIApplicationLaunchOptionsLocalNotificationKey";
    static constexpr const char* UIApplicationLaunchOptionsLocationKey = "UIApplicationLaunchOptionsLocationKey";
    static constexpr const char* UIApplicationLaunchOptionsNewsstandDownloadsKey
        = "UIApplicationLaunchOptionsNewsstandDownloadsKey";

    static constexpr const char* kSettingsFileName = "settings.js";
    static constexpr const char* kSentSuffix = "-sent";
    static constexpr int kRetentionDays = 30;

    static std::shared_ptr<KZAnalyticsService> sharedInstance();

    KZAnalyticsService();

    std::string name() const override { return "KZ Analytics Service"; }
    // Opens a session with the registry's options (a return to the foreground has none).
    void serviceWillStart(const platform::Value& options) override; // serviceWillStart:
    // Closes and writes the open session, then cleans up; nothing without tracking or an open session.
    void serviceWillStop() override;

    // Switches tracking on for the life of the process and opens the first session, whose reason
    // says whether this is the first launch, one after an upgrade, or another launch.
    void startTrackingAnalytics();
    bool isTrackingEnabled() const { return m_trackingEnabled.load(); }

    // Settings sources by category. A provider is kept alive until it is deregistered; a category
    // stays filed once registered, even when its last provider leaves.
    void registerDataProviderForCategory(const std::shared_ptr<KZAnalyticsDataProvider>&,
        const std::optional<std::string>& category); // registerDataProvider:forCategory:
    void deregisterDataProviderForCategory(const std::shared_ptr<KZAnalyticsDataProvider>&,
        const std::optional<std::string>& category); // deregisterDataProvider:forCategory:
    // Category to the merged answers of its providers, later providers winning on equal keys.
    platform::Value::Dictionary collateSettingsFromDataProviders();
    // Removes every entry of the sessions folder that is not a day folder of the last 30 days.
    void cleanupOldSessions(const std::filesystem::path& sessionsPath); // cleanupOldSessions:
    // "PrivateDocuments/analytics/sessions".
    static std::filesystem::path sessionsPath();

    // The session: `options` is a dictionary of launch options or the null value; only the
    // presence of a key chooses the open reason. A session still open is written first.
    void startSession(const platform::Value& options); // startSession:
    void endSession();
    // Remembered until the next session is written, which then closes with "AD-CLICK".
    void adClicked();

    // `otherData` is a dictionary of extra JSON values (or the null value) copied into the record
    // under the record's own keys. Every event is ignored while tracking is off.
    void pageViewedLocationIdOtherData(const std::optional<std::string>& pageName,
        const std::optional<std::string>& locationId,
        const platform::Value& otherData); // pageViewed:locationId:otherData:
    // The place's identifier is "<key>:<type>".
    void pageViewedLocationOtherData(const std::optional<std::string>& pageName,
        const std::shared_ptr<const KZLocation>& location,
        const platform::Value& otherData); // pageViewed:location:otherData:
    void actionPerformedOtherData(
        const std::optional<std::string>& action, const platform::Value& otherData); // actionPerformed:otherData:
    // videoViewedWithName:totalDuration:contentDuration:numberOfAds:contentViewed:numberOfAdsViewed:adsViewTime:otherData:
    void videoViewedWithNameTotalDurationContentDurationNumberOfAdsContentViewedNumberOfAdsViewedAdsViewTimeOtherData(
        const std::optional<std::string>& name, double totalDuration, double contentDuration, uint64_t numberOfAds,
        double contentViewed, uint64_t numberOfAdsViewed, double adsViewTime, const platform::Value& otherData);
    void newsArticleViewedWithNameViewTimeNumberOfAdsOtherData(const std::optional<std::string>& name, double viewTime,
        uint64_t numberOfAds,
        const platform::Value& otherData); // newsArticleViewedWithName:viewTime:numberOfAds:otherData:

    // A new record holding a shallow copy of the extra data.
    Record dictionaryWithOtherData(const platform::Value& otherData) const; // dictionaryWithOtherData:
    // Gives the open page its time on screen and forgets it.
    void closeLastPageInformation();

    // The open session's records, in order; nothing between a stop and the next start.
    std::optional<platform::Value::Array> currentSession() const;

private:
    // The stop step's work for an open session: close it, write it and the day's settings, clean up
    // and forget it.
    void writeCurrentSession();
    void appendRecord(const Record&);

    std::atomic<bool> m_trackingEnabled { false };
    std::optional<platform::Date> m_sessionDate;
    std::optional<std::vector<Record>> m_currentSession;
    bool m_adClicked { false };
    Record m_lastPageViewedData;
    std::optional<platform::Date> m_lastPageOpened;

    std::map<std::string, std::vector<std::shared_ptr<KZAnalyticsDataProvider>>> m_dataProvidersByCategory;
    platform::Semaphore m_dataProviderSemaphore { 1 };
};
