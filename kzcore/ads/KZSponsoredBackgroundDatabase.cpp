#include "kzcore/ads/KZSponsoredBackgroundDatabase.h"

#include "platform/base/Exception.h"
#include "platform/base/Log.h"

KZSponsoredBackgroundDatabase::KZSponsoredBackgroundDatabase()
{
    m_defaultImages.reserve(kDefaultImageSlots);
    for (size_t slot = 0; slot < kDefaultImageSlots; ++slot)
        m_defaultImages.push_back(std::make_shared<platform::Object>());
}

bool KZSponsoredBackgroundDatabase::loadDefaultImages(const std::optional<KZSponsoredBackgroundDefaultImageList>& defaultImages)
{
    if (!defaultImages)
        throw platform::AssertionFailure("Invalid parameter not satisfying: defaultImages != nil");
    size_t count = 0;
    for (auto& set : *defaultImages) {
        if (!set)
            continue;
        for (int64_t code : set->iconCodes()) {
            ++count;
            // A code beyond the table is counted, so the check below still speaks, but never stored.
            if (code < 0 || code >= static_cast<int64_t>(kDefaultImageSlots)) {
                platform::logFormat("Default background names icon code %ld outside the table", static_cast<long>(code));
                continue;
            }
            m_defaultImages[static_cast<size_t>(code)] = set;
        }
    }
    if (count != kConditionCount)
        throw platform::AssertionFailure("Load of default images did not equal 48 conditions");
    return true;
}

std::shared_ptr<KZSponsoredBackgroundDefaultImage> KZSponsoredBackgroundDatabase::defaultImageForIconCode(int64_t iconCode) const
{
    if (iconCode < 0 || iconCode >= static_cast<int64_t>(kDefaultImageSlots))
        return nullptr;
    return std::dynamic_pointer_cast<KZSponsoredBackgroundDefaultImage>(m_defaultImages[static_cast<size_t>(iconCode)]);
}

std::shared_ptr<KZSponsoredBackgroundImage>
KZSponsoredBackgroundDatabase::getBackgroundImageWithIconCodeTimeOfDaySuppressSponsoredBackgroundDateForLocation(
    int32_t iconCode, int32_t timeOfDay, bool suppress, const std::optional<platform::Date>&)
{
    PLATFORM_PARAMETER_ASSERT(timeOfDay == KZSponsoredBackgroundDefaultImageTimeOfDayDay
        || timeOfDay == KZSponsoredBackgroundDefaultImageTimeOfDayNight);
    (void)suppress;
    auto set = defaultImageForIconCode(iconCode);
    if (!set) {
        platform::logFormat("No default background loaded for icon code %d", iconCode);
        return nullptr;
    }
    auto& path = timeOfDay == KZSponsoredBackgroundDefaultImageTimeOfDayDay ? set->dayPath() : set->nightPath();
    return KZSponsoredBackgroundImage::initDefaultImage(path, set->maskPath(), iconCode);
}
