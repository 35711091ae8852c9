#pragma once

#include "app/features/storms/HurricaneImageCache.h"

// The storm cache the system uses: its records turn their bytes into pictures.
class HurricaneImageCacheIOS : public HurricaneImageCache {
    PLATFORM_OBJECT(HurricaneImageCacheIOS, HurricaneImageCache)
public:
    // The one instance, made and started on first use; nothing when another storm cache exists.
    static std::shared_ptr<HurricaneImageCacheIOS> sharedInstance();

    HurricaneImageCacheIOS() = default;

    std::shared_ptr<NRVCachedImage> newCachedImage() const override;
};
