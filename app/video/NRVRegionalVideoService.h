#pragma once

#include "app/video/NRVGenericVideoService.h"

// The regional clips, filed by nine-region code. Only looked up by place: `availableVideos` keeps
// the base's abstract answer.
class NRVRegionalVideoService : public NRVGenericVideoService {
    PLATFORM_OBJECT(NRVRegionalVideoService, NRVGenericVideoService)
public:
    static std::shared_ptr<NRVRegionalVideoService> sharedInstance()
    {
        return sharedInstanceOf<NRVRegionalVideoService>();
    }

    // The clip filed under the place's nine-region code, for a place of any country.
    Videos videosForLocation(const std::shared_ptr<const NRVLocation>&) const; // videosForLocation:

protected:
    FilingKey filingKey() const override { return FilingKey::Region; }
    const char* emptyLoadMessage() const override { return "No Videos Loaded for Regional"; }
};
