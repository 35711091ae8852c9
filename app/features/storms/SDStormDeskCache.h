#pragma once

#include "app/features/storms/HurricaneImageCacheDelegate.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// What the Storm Desk page asks of the storm cache; the shared cache answers it in the program,
// a test's fake in tests.
class SDStormDeskCache {
public:
    virtual ~SDStormDeskCache() = default;

    virtual void setDelegate(std::weak_ptr<HurricaneImageCacheDelegate>) = 0;
    virtual void setTestMode(bool) = 0;
    // 0 satellite, 1 more information, 2 sea surface.
    virtual std::vector<std::string> availableImagesForType(int type) const = 0;
    virtual void cachedImageWithName(const std::string&) = 0;
    virtual void requestActiveStormData() = 0;
    virtual void cachedActiveStormImageWithStormIdCachedImageType(const std::string& stormId, int32_t kind) = 0;
    virtual void requestTropicalNews() = 0;

    // The shared cache (made on first use).
    static std::shared_ptr<SDStormDeskCache> shared();
};
