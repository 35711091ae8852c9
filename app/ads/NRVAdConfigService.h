#pragma once

#include "app/services/NRVGenericRemoteService.h"

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class NRVAdConfig;

// Keeps the downloaded ad configuration. The first copy among the resources is in place from the
// first start on; each download that reads as a JSON object replaces the whole configuration at
// once, and anything else keeps the configuration in force. The test mode, kept across restarts,
// picks the test server (the second address) while the diagnostic mode is on.
class NRVAdConfigService : public NRVGenericRemoteService {
    PLATFORM_OBJECT(NRVAdConfigService, NRVGenericRemoteService)
public:
    static constexpr const char* kAdsTestModeKey = "AdsTestMode";
    static constexpr const char* kCachedFileName = "NRVAdConfigService.json";

    static std::shared_ptr<NRVAdConfigService> sharedInstance();

    // Reads the test mode and is ready at once: the start-up barrier never waits for a download.
    NRVAdConfigService();

    // Nothing until a document has been read.
    std::shared_ptr<const NRVAdConfig> adConfig() const;

    bool isInTestMode() const { return m_testMode.load(); }
    // Stores the flag (also in the user defaults) and downloads again.
    void setTestMode(bool); // setTestMode:
    // The test mode as the index of the server address: 1 in test mode, else 0.
    int32_t currentMode() const { return isInTestMode() ? 1 : 0; }

    std::string cachedFileName() const override { return kCachedFileName; }
    bool removeTargetOnUpgrade() const override { return false; }
    // This service's servers follow its test mode rather than the mode the base keeps per class:
    // the address of `currentMode` while the diagnostic mode is on, production otherwise.
    platform::URL URLForMode(int32_t) const override; // URLForMode:

    // Reads the document at the path (the first copy among the resources when the file cannot be
    // read) and makes it the configuration. A document that does not parse, or is not a JSON
    // object, keeps the configuration in force; at start such a file is deleted and the first copy
    // takes its place.
    void loadFromCache(const std::filesystem::path&) override; // loadFromCache:
    bool isUsableDownloadedDocument(const std::string&) const override;

private:
    static std::optional<std::string> readText(const std::filesystem::path&);
    std::optional<std::filesystem::path> firstCopyPath() const;

    mutable std::mutex m_lock;
    std::shared_ptr<const NRVAdConfig> m_adConfig;
    std::atomic<bool> m_testMode { false };
    std::atomic<bool> m_hasLoaded { false };
};
