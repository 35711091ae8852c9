#pragma once

#include "kzcore/ads/KZSponsoredBackgroundDataProvider.h"
#include "kzcore/ads/KZSponsoredBackgroundDatabase.h"
#include "kzcore/services/KZFileBasedService.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>

// The sponsored backgrounds of the core library: a file-based service whose document is the
// campaign list, refreshed every hour; each new document goes to the campaign store, which also
// answers the background look-ups of the background view.
class KZSponsoredBackgroundService : public KZFileBasedService, public KZSponsoredBackgroundDataProvider {
    PLATFORM_OBJECT(KZSponsoredBackgroundService, KZFileBasedService)
public:
    // Made, given its hourly rule and registered on first use; registration loads the cached (or
    // first) document at once, on the calling thread.
    static std::shared_ptr<KZSponsoredBackgroundService> sharedInstance();

    KZSponsoredBackgroundService();

    std::string name() const override { return "KZ Sponsored Background Service"; }
    std::string fileVersion() const override { return "1.0"; }
    int fileType() const override { return JSON; }
    int getFileType() const { return JSON; }

    // Takes a document unless its "moddatetime" is the one taken last.
    bool updateServiceWithJSON(const platform::Value& dictionary) override; // updateServiceWithJSON:
    // The campaigns in document order; nothing when "campaigns" is there but not an array.
    std::optional<KZSponsoredBackgroundDatabase::Campaigns> processSponsoredBackgroundsFromJSON(
        const platform::Value& dictionary) const; // processSponsoredBackgroundsFromJSON:

    void loadDefaultBackgrounds(const std::optional<KZSponsoredBackgroundDefaultImageList>&) override;
    std::shared_ptr<KZSponsoredBackgroundImage> imageWithIconCodeWithTimeOfDaySuppressSponsoredBackground(
        int32_t iconCode, int32_t timeOfDay, bool suppress) override;
    std::shared_ptr<KZSponsoredBackgroundImage> imageWithIconCodeWithTimeOfDaySuppressSponsoredBackgroundDateForLocation(
        int32_t iconCode, int32_t timeOfDay, bool suppress, const std::optional<platform::Date>&) override;
    std::shared_ptr<KZSponsoredBackgroundImage> imageForName(const std::string& imageName) override;

    const std::shared_ptr<KZSponsoredBackgroundDatabase>& database() const { return m_database; }
    // The "moddatetime" of the last document taken; kept in memory only.
    std::optional<std::string> currentLoadSet() const;

protected:
    // Only while the document taken last has a stamp, which passes its bytes over whenever they come again.
    bool hasTakenDocument(std::string_view bytes) const override;
    void tookDocument(std::string&& bytes) override;

private:
    std::shared_ptr<KZSponsoredBackgroundDatabase> m_database;
    std::optional<std::string> m_currentLoadSet;
    // The bytes of a file whose document has the stamp above; cleared whenever another is taken.
    std::optional<std::string> m_takenDocument;
    mutable std::mutex m_jsonLoadSyncObj;
};
