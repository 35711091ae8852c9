#pragma once

#include "app/video/NRVGenericVideoService.h"

// The clips of what is on television; their feed carries no country or region. A load without clips
// keeps the list in force.
class NRVOnTVVideoService : public NRVGenericVideoService {
    PLATFORM_OBJECT(NRVOnTVVideoService, NRVGenericVideoService)
public:
    static std::shared_ptr<NRVOnTVVideoService> sharedInstance() { return sharedInstanceOf<NRVOnTVVideoService>(); }

    Videos availableVideos() const override { return currentVideos(); }

protected:
    bool readsPlaceFields() const override { return false; }
    bool keepsListOnEmptyLoad() const override { return true; }
    const char* emptyLoadMessage() const override { return "No Videos Loaded for On-TV"; }
};
