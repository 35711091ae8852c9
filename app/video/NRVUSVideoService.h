/*
 * Offers the base class's current clips as they are, with no filter by place, through one shared
 * instance.
 */
#pragma once

#include "app/video/NRVGenericVideoService.h"

// The national (US) clips.
class NRVUSVideoService : public NRVGenericVideoService {
    PLATFORM_OBJECT(NRVUSVideoService, NRVGenericVideoService)
public:
    static std::shared_ptr<NRVUSVideoService> sharedInstance() { return sharedInstanceOf<NRVUSVideoService>(); }

    Videos availableVideos() const override { return currentVideos(); }
};
