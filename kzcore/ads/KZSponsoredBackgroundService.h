#pragma once

#include "kzcore/ads/KZSponsoredBackgroundDataProvider.h"
#include "kzcore/ads/KZSponsoredBackgroundDatabase.h"
#include "platform/base/Object.h"

#include <memory>

// The sponsored backgrounds of the core library: the default sets the application hands over and
// the background look-up, answered by its store.
class KZSponsoredBackgroundService : public platform::Object, public KZSponsoredBackgroundDataProvider {
    PLATFORM_OBJECT(KZSponsoredBackgroundService, platform::Object)
public:
    static std::shared_ptr<KZSponsoredBackgroundService> sharedInstance();

    KZSponsoredBackgroundService();

    void loadDefaultBackgrounds(const std::optional<KZSponsoredBackgroundDefaultImageList>&) override;
    std::shared_ptr<KZSponsoredBackgroundImage> imageWithIconCodeWithTimeOfDaySuppressSponsoredBackground(
        int32_t iconCode, int32_t timeOfDay, bool suppress) override;
    std::shared_ptr<KZSponsoredBackgroundImage> imageWithIconCodeWithTimeOfDaySuppressSponsoredBackgroundDateForLocation(
        int32_t iconCode, int32_t timeOfDay, bool suppress, const std::optional<platform::Date>&) override;
    std::shared_ptr<KZSponsoredBackgroundImage> imageForName(const std::string& imageName) override;

    const std::shared_ptr<KZSponsoredBackgroundDatabase>& database() const { return m_database; }

private:
    std::shared_ptr<KZSponsoredBackgroundDatabase> m_database;
};
