#pragma once

#include "kzcore/video/KZVideoService.h"

class KZLocation;

// The core library's regional clips, filed by the nine-region code of a place.
class KZRegionalVideoService : public KZVideoService {
    PLATFORM_OBJECT(KZRegionalVideoService, KZVideoService)
public:
    static std::shared_ptr<KZRegionalVideoService> sharedInstance()
    {
        return registeredSharedInstance<KZRegionalVideoService>();
    }

    std::string name() const override { return "KZ Regional Video Service"; }

    // The clips of the place's nine-region code. No place fails the assertion "Location must not
    // be nil.".
    void requestVideosForLocationSuccessFailure(const std::shared_ptr<const KZLocation>&, ClipSuccess,
        Failure); // requestVideosForLocation:success:failure:
    // Every clip of the region goes to `success`, one call each. A nil, blank or unknown region
    // ends in `failure` ("No Video for nil region", "No Video for empty Region", "Video for region
    // not found").
    void requestVideosForRegionSuccessFailure(const std::optional<std::string>& region, ClipSuccess,
        Failure); // requestVideosForRegion:success:failure:
};
