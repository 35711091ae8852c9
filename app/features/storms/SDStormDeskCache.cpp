/*
 * Adapts the program's storm cache to the interface the Storm Desk page uses. Each operation is
 * passed straight on, and answers come back through the delegate that the page sets.
 */
#include "app/features/storms/SDStormDeskCache.h"

#include "app/features/storms/HurricaneImageCacheIOS.h"

namespace {

class SharedStormCache : public SDStormDeskCache {
public:
    explicit SharedStormCache(std::shared_ptr<HurricaneImageCacheIOS> cache)
        : m_cache(std::move(cache))
    {
    }
    void setDelegate(std::weak_ptr<HurricaneImageCacheDelegate> delegate) override { m_cache->setDelegate(std::move(delegate)); }
    void setTestMode(bool testMode) override { m_cache->setTestMode(testMode); }
    std::vector<std::string> availableImagesForType(int type) const override { return m_cache->availableImagesForType(type); }
    void cachedImageWithName(const std::string& name) override { m_cache->cachedImageWithName(name); }
    void requestActiveStormData() override { m_cache->requestActiveStormData(); }
    void cachedActiveStormImageWithStormIdCachedImageType(const std::string& stormId, int32_t kind) override
    {
        m_cache->cachedActiveStormImageWithStormIdCachedImageType(stormId, kind);
    }
    void requestTropicalNews() override { m_cache->requestTropicalNews(); }

private:
    // Shared with the rest of the program; the wrapper keeps it alive.
    std::shared_ptr<HurricaneImageCacheIOS> m_cache;
};

} // namespace

std::shared_ptr<SDStormDeskCache> SDStormDeskCache::shared()
{
    auto cache = HurricaneImageCacheIOS::sharedInstance();
    // Callers get null instead of a wrapper whose calls would go through a null pointer.
    if (!cache)
        return nullptr;
    // Each call makes a new wrapper around the same cache, so a delegate or test mode set through
    // one wrapper replaces what another had set.
    return std::make_shared<SharedStormCache>(std::move(cache));
}
