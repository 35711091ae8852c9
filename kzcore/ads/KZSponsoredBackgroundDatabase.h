#pragma once

#include "kzcore/ads/KZSponsoredBackgroundDataProvider.h"
#include "platform/base/Object.h"

#include <memory>
#include <optional>
#include <vector>

// The store of the sponsored backgrounds: the table of default sets by icon code, and the
// campaigns with their pictures.
class KZSponsoredBackgroundDatabase : public platform::Object {
    PLATFORM_OBJECT(KZSponsoredBackgroundDatabase, platform::Object)
public:
    // Slots 0 to 48 (one more than the icon codes); look-ups read 0 to 47.
    static constexpr size_t kDefaultImageSlots = 49;
    static constexpr size_t kConditionCount = 48;

    KZSponsoredBackgroundDatabase();

    // Puts each set into the slot of every code it serves; a later set naming a code wins. Raises
    // when the sets do not name 48 codes in all, after filling the slots.
    bool loadDefaultImages(const std::optional<KZSponsoredBackgroundDefaultImageList>&); // loadDefaultImages:
    // getBackgroundImageWithIconCode:timeOfDay:suppressSponsoredBackground:dateForLocation:
    std::shared_ptr<KZSponsoredBackgroundImage> getBackgroundImageWithIconCodeTimeOfDaySuppressSponsoredBackgroundDateForLocation(
        int32_t iconCode, int32_t timeOfDay, bool suppress, const std::optional<platform::Date>& dateForLocation);

    // The slot's set; nothing while it holds the placeholder.
    std::shared_ptr<KZSponsoredBackgroundDefaultImage> defaultImageForIconCode(int64_t iconCode) const;
    const std::vector<std::shared_ptr<platform::Object>>& defaultImages() const { return m_defaultImages; }

private:
    std::vector<std::shared_ptr<platform::Object>> m_defaultImages;
};
