#pragma once

#include "app/video/NRVGenericVideoService.h"

// The local clips, filed by US market area (DMA).
class NRVLocalVideoService : public NRVGenericVideoService {
    PLATFORM_OBJECT(NRVLocalVideoService, NRVGenericVideoService)
public:
    static std::shared_ptr<NRVLocalVideoService> sharedInstance() { return sharedInstanceOf<NRVLocalVideoService>(); }

    Videos availableVideos() const override { return currentVideos(); }
    // For a US place, the clip filed under its DMA; empty otherwise.
    Videos videosForLocation(const std::shared_ptr<const NRVLocation>&) const; // videosForLocation:

protected:
    FilingKey filingKey() const override { return FilingKey::DMA; }
    const char* emptyLoadMessage() const override { return "No Videos Loaded for Loca/US"; }
};
