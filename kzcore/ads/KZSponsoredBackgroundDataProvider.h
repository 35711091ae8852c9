#pragma once

#include "kzcore/ads/KZSponsoredBackgroundDefaultImage.h"
#include "kzcore/ads/KZSponsoredBackgroundImage.h"
#include "platform/values/Date.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

using KZSponsoredBackgroundDefaultImageList = std::vector<std::shared_ptr<KZSponsoredBackgroundDefaultImage>>;

// Where the background view gets its pictures: the default sets it hands over, and the look-up by
// icon code and time of day.
class KZSponsoredBackgroundDataProvider {
public:
    virtual ~KZSponsoredBackgroundDataProvider() = default;

    virtual void loadDefaultBackgrounds(const std::optional<KZSponsoredBackgroundDefaultImageList>&) = 0; // loadDefaultBackgrounds:
    // imageWithIconCode:withTimeOfDay:suppressSponsoredBackground:
    virtual std::shared_ptr<KZSponsoredBackgroundImage> imageWithIconCodeWithTimeOfDaySuppressSponsoredBackground(
        int32_t iconCode, int32_t timeOfDay, bool suppress)
        = 0;
    // imageWithIconCode:withTimeOfDay:suppressSponsoredBackground:dateForLocation:
    virtual std::shared_ptr<KZSponsoredBackgroundImage>
    imageWithIconCodeWithTimeOfDaySuppressSponsoredBackgroundDateForLocation(
        int32_t iconCode, int32_t timeOfDay, bool suppress, const std::optional<platform::Date>& dateForLocation)
        = 0;
    virtual std::shared_ptr<KZSponsoredBackgroundImage> imageForName(const std::string& imageName) = 0; // imageForName:
};
