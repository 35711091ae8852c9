#include "app/maps/NRVTileOverlay.h"

#include "app/images/PictureLimits.h"
#include "app/maps/NRVImageCacheEntry.h"
#include "app/maps/NRVMapCache.h"
#include "app/maps/NRVMapTileData.h"
#include "app/maps/NRVTileOverlayView.h"
#include "kzcore/foundation/UIDeviceKZ.h"
#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/graphics/Image.h"
#include "platform/map/MapGeometry.h"

std::shared_ptr<NRVTileOverlay> NRVTileOverlay::createWithMapRectAndSeriesAlpha(
    const NRVMapRect&, std::shared_ptr<NRVMapSeries> series, float alpha)
{
    auto overlay = std::make_shared<NRVTileOverlay>();
    overlay->m_series = std::move(series);
    overlay->m_view = std::make_shared<NRVTileOverlayView>(overlay);
    overlay->m_view->setTileAlpha(alpha);
    // The oldest supported phone keeps no decoded pictures, to save its memory.
    overlay->m_useCache = !UIDeviceKZ::deviceType().starts_with("iPhone2,");
    return overlay;
}

platform::MapRect NRVTileOverlay::boundingMapRect() const { return platform::mapRectWorld(); }

platform::LocationCoordinate2D NRVTileOverlay::coordinate() const
{
    return platform::coordinateForMapPoint(platform::mapRectWorld().midPoint());
}

float NRVTileOverlay::zoomScale() const
{
    std::lock_guard lock(m_lock);
    return m_zoomScale;
}

std::string NRVTileOverlay::cacheKeyForMapRectZoomScale(const NRVMapRect& rect, float zoomScale)
{
    auto origin = platform::format("{%.1f, %.1f}", rect.origin.x, rect.origin.y);
    auto size = platform::format("{%.1f, %.1f}", rect.size.width, rect.size.height);
    return platform::format("%@:%f", platform::format("{%@, %@}", origin, size), static_cast<double>(zoomScale));
}

std::shared_ptr<platform::Image> NRVTileOverlay::tileImageForMapRectZoomScale(const NRVMapRect& rect, float zoomScale)
{
    if (!m_series) {
        platform::log("No Seried Data, Ignore request for Tile Image");
        return nullptr;
    }
    auto key = cacheKeyForMapRectZoomScale(rect, zoomScale);
    {
        std::lock_guard lock(m_lock);
        if (zoomScale != m_zoomScale) {
            m_zoomScale = zoomScale;
            clearImageCache();
        }
        if (auto cached = cachedImageForKey(key))
            return cached;
        // A failed tile rests for a while before it is asked for again.
        auto tiles = NRVMapCache::tilesInMapRectZoomScale(rect, zoomScale);
        if (!tiles.empty() && tiles.front()->quadKey()) {
            auto failed = m_failedTiles.find(*tiles.front()->quadKey());
            if (failed != m_failedTiles.end()) {
                if (platform::Clock::current().now() - failed->second < kFailedTileRetryInterval)
                    return nullptr;
                m_failedTiles.erase(failed);
            }
        }
    }
    auto cache = NRVMapCache::sharedInstance();
    if (!cache->hasCachedTileForSeriesMapRectZoomScaleDelegate(m_series, rect, zoomScale, sharedAs<NRVTileOverlay>()))
        return nullptr;
    auto tile = cache->cachedTileForSeriesMapRectZoomScale(m_series, rect, zoomScale);
    if (!tile || !tile->tileImageData())
        return nullptr;
    // Drawn at the zoom scale, the picture's size in points is its area in map points.
    auto image = platform::Image::imageWithDataWithinLimit(
        *tile->tileImageData(), PictureLimits::kMapTile, platform::format("the tile cache (%@)", key), zoomScale);
    if (!image) {
        // A kept tile that does not decode (cut short, damaged, or larger than a tile) would fail
        // at every draw of every later run: it is thrown away and fetched again.
        cache->discardTileForSeriesMapRectZoomScaleDelegate(m_series, rect, zoomScale, sharedAs<NRVTileOverlay>());
        return nullptr;
    }
    if (m_useCache)
        cacheImageForKey(image, key);
    return image;
}

void NRVTileOverlay::mapTileReceived(const std::shared_ptr<NRVMapTileData>& tile)
{
    if (!tile)
        return;
    float scale = 0;
    {
        std::lock_guard lock(m_lock);
        if (!tile->tileImageData() && tile->quadKey())
            m_failedTiles[*tile->quadKey()] = platform::Clock::current().now();
        scale = m_zoomScale;
    }
    m_view->setNeedsDisplayInMapRectZoomScale(tile->mapRect(), scale);
}

void NRVTileOverlay::cacheImageForKey(std::shared_ptr<platform::Image> image, const std::string& key)
{
    std::lock_guard lock(m_lock);
    if (!image)
        return;
    m_imageCache[key] = std::make_shared<NRVImageCacheEntry>(std::move(image), key);
    if (m_imageCache.size() >= kImageCacheLimit) {
        // Keep what was used most recently by any overlay: the counter is shared by all of them.
        uint32_t threshold = NRVImageCacheEntry::currentCounter() - static_cast<uint32_t>(kImageCacheLimit - 1);
        std::erase_if(m_imageCache, [threshold](const auto& entry) { return entry.second->counter() < threshold; });
    }
    // Whatever the pictures' sizes, the decoded pixels stay within the budget, the least recently
    // used dropped first.
    while (imageCacheByteCountLocked() > kImageCacheByteBudget) {
        auto oldest = std::min_element(m_imageCache.begin(), m_imageCache.end(),
            [](const auto& a, const auto& b) { return a.second->counter() < b.second->counter(); });
        m_imageCache.erase(oldest);
    }
}

size_t NRVTileOverlay::imageCacheByteCount() const
{
    std::lock_guard lock(m_lock);
    return imageCacheByteCountLocked();
}

size_t NRVTileOverlay::imageCacheByteCountLocked() const
{
    size_t bytes = 0;
    for (auto& [key, entry] : m_imageCache)
        bytes += entry->image()->byteCount();
    return bytes;
}

std::shared_ptr<platform::Image> NRVTileOverlay::cachedImageForKey(const std::string& key) const
{
    std::lock_guard lock(m_lock);
    auto found = m_imageCache.find(key);
    if (found == m_imageCache.end())
        return nullptr;
    // A picture in use counts as new again, so the least recently used go first.
    auto image = found->second->image();
    found->second = std::make_shared<NRVImageCacheEntry>(image, key);
    return image;
}

void NRVTileOverlay::clearImageCache()
{
    std::lock_guard lock(m_lock);
    m_imageCache.clear();
}

size_t NRVTileOverlay::imageCacheCount() const
{
    std::lock_guard lock(m_lock);
    return m_imageCache.size();
}
