/*
 * Gives the national clips a registered shared service of their own; apart from its name, its
 * behaviour is inherited from the base video service.
 */
#pragma once

#include "kzcore/video/KZVideoService.h"

// The core library's national (US) clips.
class KZNationalVideoService : public KZVideoService {
    PLATFORM_OBJECT(KZNationalVideoService, KZVideoService)
public:
    static std::shared_ptr<KZNationalVideoService> sharedInstance()
    {
        return registeredSharedInstance<KZNationalVideoService>();
    }

    std::string name() const override { return "KZ National Video Service"; }
};
