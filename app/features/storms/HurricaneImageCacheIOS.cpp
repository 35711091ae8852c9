/*
 * Makes the shared cache through `create`, so a failed claim yields null, and overrides the record
 * factory, which in the base class throws.
 */
#include "app/features/storms/HurricaneImageCacheIOS.h"

#include "app/features/storms/NRVCachedImageIOS.h"
#include "platform/base/SingletonRegistry.h"

std::shared_ptr<HurricaneImageCacheIOS> HurricaneImageCacheIOS::sharedInstance()
{
    return platform::singletonMadeOnce<HurricaneImageCacheIOS>([] { return create<HurricaneImageCacheIOS>(); });
}

std::shared_ptr<NRVCachedImage> HurricaneImageCacheIOS::newCachedImage() const
{
    return std::make_shared<NRVCachedImageIOS>();
}
