#include "kzcore/ads/KZSponsoredBackgroundService.h"

#include "platform/base/Exception.h"
#include "platform/base/SingletonRegistry.h"

std::shared_ptr<KZSponsoredBackgroundService> KZSponsoredBackgroundService::sharedInstance()
{
    return platform::singleton<KZSponsoredBackgroundService>([] { return std::make_shared<KZSponsoredBackgroundService>(); });
}

KZSponsoredBackgroundService::KZSponsoredBackgroundService()
    : m_database(std::make_shared<KZSponsoredBackgroundDatabase>())
{
}

void KZSponsoredBackgroundService::loadDefaultBackgrounds(const std::optional<KZSponsoredBackgroundDefaultImageList>& defaultBackgrounds)
{
    if (!defaultBackgrounds)
        throw platform::AssertionFailure("Invalid parameter not satisfying: defaultBackgrounds != nil");
    m_database->loadDefaultImages(defaultBackgrounds);
}

std::shared_ptr<KZSponsoredBackgroundImage> KZSponsoredBackgroundService::imageWithIconCodeWithTimeOfDaySuppressSponsoredBackground(
    int32_t iconCode, int32_t timeOfDay, bool suppress)
{
    return imageWithIconCodeWithTimeOfDaySuppressSponsoredBackgroundDateForLocation(iconCode, timeOfDay, suppress, std::nullopt);
}

std::shared_ptr<KZSponsoredBackgroundImage>
KZSponsoredBackgroundService::imageWithIconCodeWithTimeOfDaySuppressSponsoredBackgroundDateForLocation(
    int32_t iconCode, int32_t timeOfDay, bool suppress, const std::optional<platform::Date>& dateForLocation)
{
    PLATFORM_PARAMETER_ASSERT(iconCode >= 0 && iconCode <= 47);
    PLATFORM_PARAMETER_ASSERT(timeOfDay == KZSponsoredBackgroundDefaultImageTimeOfDayDay
        || timeOfDay == KZSponsoredBackgroundDefaultImageTimeOfDayNight);
    return m_database->getBackgroundImageWithIconCodeTimeOfDaySuppressSponsoredBackgroundDateForLocation(
        iconCode, timeOfDay, suppress, dateForLocation);
}

std::shared_ptr<KZSponsoredBackgroundImage> KZSponsoredBackgroundService::imageForName(const std::string&)
{
    // Campaign pictures come with the campaign store; until then no name finds one.
    return nullptr;
}
