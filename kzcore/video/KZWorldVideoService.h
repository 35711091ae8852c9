#pragma once

#include "kzcore/video/KZVideoService.h"

// The core library's clips from around the world.
class KZWorldVideoService : public KZVideoService {
    PLATFORM_OBJECT(KZWorldVideoService, KZVideoService)
public:
    static std::shared_ptr<KZWorldVideoService> sharedInstance()
    {
        return registeredSharedInstance<KZWorldVideoService>();
    }

    std::string name() const override { return "KZ World Video Service"; }
};
