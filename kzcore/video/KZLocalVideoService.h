#pragma once

#include "kzcore/video/KZVideoService.h"

class KZLocation;

// The core library's local clips, one or more for each US market area (DMA).
class KZLocalVideoService : public KZVideoService {
    PLATFORM_OBJECT(KZLocalVideoService, KZVideoService)
public:
    static std::shared_ptr<KZLocalVideoService> sharedInstance()
    {
        return registeredSharedInstance<KZLocalVideoService>();
    }

    std::string name() const override { return "KZ Local Video Service"; }

    // The clips of the place's DMA. No place fails the assertion "Location cannot be nil".
    void requestVideosForLocationSuccessFailure(const std::shared_ptr<const KZLocation>&, ClipSuccess,
        Failure); // requestVideosForLocation:success:failure:
    // Every clip of the DMA goes to `success`, one call each. A nil, blank or unknown DMA ends in
    // `failure` ("No Video for nil DMA", "No Video for empty DMA", "Video for DMA not found").
    void requestVideosForDMASuccessFailure(
        const std::optional<std::string>& dma, ClipSuccess, Failure); // requestVideosForDMA:success:failure:
};
