#pragma once

#include "kzcore/services/KZRefreshableService.h"
#include "platform/net/URL.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

// Asks the application store, every three days, which version of this application is on sale in
// the device's region, and answers whether an update is available. The latest known version is
// kept in user defaults; the first launch and every upgrade start again from the running version.
class KZAppStoreService : public KZRefreshableService {
    PLATFORM_OBJECT(KZAppStoreService, KZRefreshableService)
public:
    static constexpr const char* kKZAppStoreServiceChangeNotification = "KZAppStoreServiceChangeNotification";
    static constexpr const char* kKZAppStorePersistentVersionPropertyKey = "kKZAppStorePersistentVersionPropertyKey";
    static constexpr const char* kKZAppStorePersistentNumericVersionPropertyKey
        = "kKZAppStorePersistentNumericVersionPropertyKey";
    static constexpr const char* kKZAppStorePersistentReleaseNotesPropertyKey
        = "kKZAppStorePersistentReleaseNotesPropertyKey";
    static constexpr const char* kKZAppStorePersistentFileSizeBytesPropertyKey
        = "kKZAppStorePersistentFileSizeBytesPropertyKey";
    static constexpr const char* kKZAppStorePersistentApplicationURLPropertyKey
        = "kKZAppStorePersistentApplicationURLPropertyKey";
    // Region code, then the main bundle's identifier; both escaped as address components.
    static constexpr const char* kLookupPathFormat = "/%@/lookup?bundleId=%@";
    static constexpr uint32_t kMaximumNumericVersion = 999999;

    static std::shared_ptr<KZAppStoreService> sharedInstance();

    KZAppStoreService();

    std::string name() const override { return "KZ App Store Service"; }

    bool applicationUpdateAvailable() const;
    // Sends the look-up to the store address of the current mode (the Info.plist array under the
    // class name) on the shared request queue.
    void refresh() override;
    // Takes the first result of a look-up answer; whether it was usable. A usable answer replaces
    // all five values at once and is saved.
    bool processJSON(const platform::Value&); // processJSON:

    std::optional<platform::URL> applicationURL() const;
    uint32_t fileSize() const;
    std::optional<std::string> latestVersion() const;
    std::optional<std::string> releaseNotes() const;
    uint32_t latestNumericVersion() const;

private:
    struct Release {
        std::optional<platform::URL> applicationURL;
        uint32_t fileSize { 0 };
        std::optional<std::string> latestVersion;
        std::optional<std::string> releaseNotes;
        uint32_t latestNumericVersion { 0 };
    };

    Release release() const;
    void setRelease(Release);
    static void saveRelease(const Release&);
    static Release loadRelease();
    void lookupSucceeded(const platform::Value& json);

    mutable std::mutex m_lock;
    Release m_release;
};
