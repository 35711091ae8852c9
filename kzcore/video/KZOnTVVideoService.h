#pragma once

#include "kzcore/video/KZVideoService.h"

// The core library's clips of what is on television.
class KZOnTVVideoService : public KZVideoService {
    PLATFORM_OBJECT(KZOnTVVideoService, KZVideoService)
public:
    static std::shared_ptr<KZOnTVVideoService> sharedInstance()
    {
        return registeredSharedInstance<KZOnTVVideoService>();
    }

    std::string name() const override { return "KZ On TV Video Service"; }
};
