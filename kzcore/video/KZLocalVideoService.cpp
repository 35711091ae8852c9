/*
 * Turns a request by place into one by DMA, and that into the general clip search of the base
 * service.
 */
#include "kzcore/video/KZLocalVideoService.h"

#include "kzcore/weather/KZLocation.h"
#include "platform/base/Exception.h"

void KZLocalVideoService::requestVideosForLocationSuccessFailure(
    const std::shared_ptr<const KZLocation>& location, ClipSuccess success, Failure failure)
{
    // Must come before the next line, which dereferences the pointer.
    PLATFORM_ASSERT(location, "Location cannot be nil");
    requestVideosForDMASuccessFailure(location->dma(), std::move(success), std::move(failure));
}

void KZLocalVideoService::requestVideosForDMASuccessFailure(
    const std::optional<std::string>& dma, ClipSuccess success, Failure failure)
{
    static constexpr LookupTexts texts { "No Video for nil DMA", "No Video for empty DMA",
        "Unable to find DMA %@, returning nothing", "Video for DMA not found" };
    // The member pointer selects the clip field to compare with the requested value; the texts
    // supply this lookup's own messages.
    requestVideosMatching(dma, &KZVideoClip::dma, texts, std::move(success), std::move(failure));
}
