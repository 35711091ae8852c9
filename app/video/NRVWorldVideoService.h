#pragma once

#include "app/video/NRVGenericVideoService.h"

// Clips from around the world, filed by country code.
class NRVWorldVideoService : public NRVGenericVideoService {
    PLATFORM_OBJECT(NRVWorldVideoService, NRVGenericVideoService)
public:
    static std::shared_ptr<NRVWorldVideoService> sharedInstance() { return sharedInstanceOf<NRVWorldVideoService>(); }

    Videos availableVideos() const override { return currentVideos(); }
    // For a US place, the clip filed under its country code; empty otherwise.
    Videos videosForLocation(const std::shared_ptr<const NRVLocation>&) const; // videosForLocation:

protected:
    FilingKey filingKey() const override { return FilingKey::Country; }
};
