#pragma once

#include "app/video/NRVGenericVideoService.h"

// The must-see clips; the weather page's video tile shows the first. A load without clips keeps the
// list in force.
class NRVMustSeeVideoService : public NRVGenericVideoService {
    PLATFORM_OBJECT(NRVMustSeeVideoService, NRVGenericVideoService)
public:
    static std::shared_ptr<NRVMustSeeVideoService> sharedInstance()
    {
        return sharedInstanceOf<NRVMustSeeVideoService>();
    }

    Videos availableVideos() const override { return currentVideos(); }

protected:
    bool keepsListOnEmptyLoad() const override { return true; }
    const char* emptyLoadMessage() const override { return "No Videos Loaded for Must See"; }
};
