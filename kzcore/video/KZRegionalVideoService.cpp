/*
 * Turns a place or a region code into a clip look-up. The place form reduces to the place's
 * nine-region code and forwards to the region form, which tells the base class which clip field to
 * compare and which texts to use.
 */
#include "kzcore/video/KZRegionalVideoService.h"

#include "kzcore/weather/KZLocation.h"
#include "platform/base/Exception.h"

void KZRegionalVideoService::requestVideosForLocationSuccessFailure(
    const std::shared_ptr<const KZLocation>& location, ClipSuccess success, Failure failure)
{
    PLATFORM_ASSERT(location, "Location must not be nil.");
    requestVideosForRegionSuccessFailure(location->region9Code(), std::move(success), std::move(failure));
}

void KZRegionalVideoService::requestVideosForRegionSuccessFailure(
    const std::optional<std::string>& region, ClipSuccess success, Failure failure)
{
    static constexpr LookupTexts texts { "No Video for nil region", "No Video for empty Region",
        "Unable to find region %@, returning nothing", "Video for region not found" };
    requestVideosMatching(region, &KZVideoClip::region, texts, std::move(success), std::move(failure));
}
