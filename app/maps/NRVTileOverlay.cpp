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

// The delegate a tile request of the overlay answers, holding the map's wait for that tile. The
// cache and its client keep it with the request and the delivery, so the wait ends however the
// request ends: received, failed, withdrawn, cancelled, or never sent.
class NRVTileOverlay::TileWait final : public NRVMapCacheDelegate {
public:
    TileWait(std::weak_ptr<NRVTileOverlay> overlay, platform::PendingContent::Token token)
        : m_overlay(std::move(overlay))
        , m_token(std::move(token))
    {
    }

    void mapTileReceived(const std::shared_ptr<NRVMapTileData>& tile) override
    {
        if (auto overlay = m_overlay.lock())
            overlay->mapTileReceived(tile);
        // A tile without a picture is what a failed, refused or timed-out request and a server
        // without a tile leave: the map shows a hole there.
        if (tile && !tile->tileImageData())
            m_token.fail("no tile came");
    }

    // The tile's request runs in this, so that a wait for the tile hears it arrive.
    platform::Progress::ActivityId workActivity() const { return m_token.workActivity(); }

private:
    std::weak_ptr<NRVTileOverlay> m_overlay;
    platform::PendingContent::Token m_token;
};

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
    auto tiles = NRVMapCache::tilesInMapRectZoomScale(rect, zoomScale);
    std::string quadKey = tiles.empty() ? std::string() : tiles.front()->quadKey().value_or("");
    std::optional<platform::Value::Data> unkept;
    {
        std::lock_guard lock(m_lock);
        if (zoomScale != m_zoomScale) {
            m_zoomScale = zoomScale;
            clearImageCache();
        }
        if (auto cached = cachedImageForKey(key))
            return cached;
        if (m_restingTiles.contains(quadKey))
            return nullptr;
        if (auto found = m_unkeptTiles.find(quadKey); found != m_unkeptTiles.end())
            unkept = found->second;
    }
    auto bytes = unkept;
    if (!bytes) {
        auto cache = NRVMapCache::sharedInstance();
        // A wait is begun only for a tile that is not on disk: most draws find theirs there.
        auto tile = cache->cachedTileForSeriesMapRectZoomScale(m_series, rect, zoomScale);
        if (!tile) {
            auto wait = waitForTile(quadKey);
            platform::Progress::Scope work(wait->workActivity());
            cache->hasCachedTileForSeriesMapRectZoomScaleDelegate(m_series, rect, zoomScale, wait);
            return nullptr;
        }
        if (!tile->tileImageData())
            return nullptr;
        bytes = tile->tileImageData();
    }
    // Drawn at the zoom scale, the picture's size in points is its area in map points.
    auto image = platform::Image::imageWithDataWithinLimit(
        *bytes, PictureLimits::kMapTile, platform::format("the tile cache (%@)", key), zoomScale);
    if (!image) {
        tileDidNotDecode(rect, zoomScale, quadKey, !unkept);
        return nullptr;
    }
    if (m_useCache)
        cacheImageForKey(image, key);
    return image;
}

void NRVTileOverlay::tileDidNotDecode(const NRVMapRect& rect, float zoomScale, const std::string& quadKey, bool wasKept)
{
    bool asksAgain = false;
    {
        std::lock_guard lock(m_lock);
        if (m_unkeptTiles.erase(quadKey))
            std::erase(m_unkeptOrder, quadKey);
        // A kept file that does not decode (cut short, damaged, or larger than a tile) would fail
        // at every draw of every later run: it goes, and is asked for once more. A second failure
        // rests like a failed fetch.
        asksAgain = wasKept && m_discardedTiles.insert(quadKey).second;
        if (!asksAgain)
            m_restingTiles.insert(quadKey);
    }
    if (wasKept) {
        auto wait = asksAgain ? waitForTile(quadKey) : nullptr;
        platform::Progress::Scope work(wait ? wait->workActivity() : platform::Progress::kNone);
        NRVMapCache::sharedInstance()->discardTileForSeriesMapRectZoomScaleDelegate(m_series, rect, zoomScale, wait);
    }
}

void NRVTileOverlay::mapTileReceived(const std::shared_ptr<NRVMapTileData>& tile)
{
    if (!tile)
        return;
    auto quadKey = tile->quadKey();
    // A tile delivered with bytes that the cache could not write is drawn from those bytes: read
    // from the disk, it would be asked for again at every redraw.
    bool isUnkept = quadKey && tile->tileImageData() && !NRVMapCache::sharedInstance()->hasKeptTile(*tile);
    float scale = 0;
    {
        std::lock_guard lock(m_lock);
        if (quadKey && !tile->tileImageData())
            m_restingTiles.insert(*quadKey);
        else if (isUnkept)
            holdUnkeptTileLocked(*quadKey, *tile->tileImageData());
        scale = m_zoomScale;
    }
    // The wait that delivered the tile ends after this, with the map's redraw of it scheduled.
    m_view->setNeedsDisplayInMapRectZoomScale(tile->mapRect(), scale);
}

std::shared_ptr<NRVTileOverlay::TileWait> NRVTileOverlay::waitForTile(const std::string& quadKey)
{
    {
        std::lock_guard lock(m_lock);
        // A tile asked for again while on its way is still awaited once.
        if (auto found = m_awaitedTiles.find(quadKey); found != m_awaitedTiles.end()) {
            if (auto wait = found->second.lock())
                return wait;
        }
    }
    // Begun outside the lock, which the tile's delivery takes on the main thread.
    // Named with its layer and frame: the same tile of another layer or frame is other content.
    auto name = "the map tile " + quadKey;
    if (m_series && m_series->layerName())
        name += platform::format(" of %@ %@", *m_series->layerName(), m_series->seriesDate().value_or(""));
    auto wait = std::make_shared<TileWait>(weakAs<NRVTileOverlay>(), m_view->beginPendingContent(std::move(name)));
    std::lock_guard lock(m_lock);
    std::erase_if(m_awaitedTiles, [](const auto& entry) { return entry.second.expired(); });
    if (auto found = m_awaitedTiles.find(quadKey); found != m_awaitedTiles.end()) {
        if (auto other = found->second.lock())
            return other;
    }
    m_awaitedTiles[quadKey] = wait;
    return wait;
}

void NRVTileOverlay::tileRequestsCancelled()
{
    std::vector<std::shared_ptr<TileWait>> waits;
    {
        std::lock_guard lock(m_lock);
        for (auto& [quadKey, weakWait] : m_awaitedTiles) {
            if (auto wait = weakWait.lock())
                waits.push_back(std::move(wait));
        }
        m_awaitedTiles.clear();
    }
    // Withdrawn outside the lock: the cache's client takes its own.
    auto cache = NRVMapCache::sharedInstance();
    for (auto& wait : waits)
        cache->cancelAllTileRequestsForDelegate(wait);
}

void NRVTileOverlay::holdUnkeptTileLocked(const std::string& quadKey, platform::Value::Data bytes)
{
    if (!m_unkeptTiles.contains(quadKey))
        m_unkeptOrder.push_back(quadKey);
    m_unkeptTiles[quadKey] = std::move(bytes);
    while (m_unkeptTiles.size() > kUnkeptTileLimit) {
        // Let go, it would be fetched again and fail to be kept again: it rests instead.
        auto oldest = m_unkeptOrder.front();
        m_unkeptOrder.pop_front();
        m_unkeptTiles.erase(oldest);
        m_restingTiles.insert(oldest);
    }
}

std::vector<std::string> NRVTileOverlay::restingTiles() const
{
    std::lock_guard lock(m_lock);
    return { m_restingTiles.begin(), m_restingTiles.end() };
}

std::vector<std::string> NRVTileOverlay::unkeptTiles() const
{
    std::lock_guard lock(m_lock);
    return { m_unkeptOrder.begin(), m_unkeptOrder.end() };
}

bool NRVTileOverlay::hasTileOutcome() const
{
    std::lock_guard lock(m_lock);
    return !m_imageCache.empty() || !m_restingTiles.empty();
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
