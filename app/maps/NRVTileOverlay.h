#pragma once

#include "app/maps/NRVMapCacheDelegate.h"
#include "app/maps/NRVMapRect.h"
#include "platform/base/Object.h"
#include "platform/map/MapOverlay.h"
#include "platform/ui/PendingContent.h"
#include "platform/values/Value.h"

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class NRVImageCacheEntry;
class NRVMapSeries;
class NRVTileOverlayView;

namespace platform {
class Image;
}

// One frame of a weather layer over the whole world, drawn tile by tile by its view. It reads each
// tile from the map cache, asks the cache for tiles that are not on disk and redraws their area
// when they come, and keeps a few decoded pictures. The map view draws it from its drawing threads:
// the picture cache, the zoom scale and the tile states are guarded by the overlay's lock.
//
// No tile is ever asked for in a loop. A tile the cache could not keep (a full disk) is drawn from
// the bytes it was delivered with. A tile whose fetch failed, or whose picture does not decode,
// rests until the layer's next refresh, which makes a new overlay; a kept file that does not
// decode is removed and asked for once more.
class NRVTileOverlay : public platform::Object, public platform::MapOverlay, public NRVMapCacheDelegate {
    PLATFORM_OBJECT(NRVTileOverlay, platform::Object)
public:
    // Pictures kept at most, and the bytes their decoded pixels may take together (sixteen tiles'
    // worth).
    static constexpr size_t kImageCacheLimit = 13;
    static constexpr size_t kImageCacheByteBudget = 4 * 1024 * 1024;
    // Delivered tiles the cache could not keep whose bytes are held for drawing; one let go past
    // this rests like a failed tile.
    static constexpr size_t kUnkeptTileLimit = 64;

    // The rectangle is not used: the overlay covers the world.
    static std::shared_ptr<NRVTileOverlay> createWithMapRectAndSeriesAlpha(
        const NRVMapRect&, std::shared_ptr<NRVMapSeries>, float alpha); // initWithMapRect:andSeries:alpha:
    NRVTileOverlay() = default;

    platform::MapRect boundingMapRect() const override;
    platform::LocationCoordinate2D coordinate() const override;
    bool intersectsMapRect(const platform::MapRect&) const override { return true; }

    const std::shared_ptr<NRVMapSeries>& series() const { return m_series; }
    const std::shared_ptr<NRVTileOverlayView>& view() const { return m_view; }
    float zoomScale() const;
    bool useCache() const { return m_useCache; }

    // The picture of a map area at a scale, or nothing while its tile is not on disk.
    std::shared_ptr<platform::Image> tileImageForMapRectZoomScale(
        const NRVMapRect&, float zoomScale); // tileImageForMapRect:zoomScale:
    void mapTileReceived(const std::shared_ptr<NRVMapTileData>&) override; // mapTileReceived:
    // Withdraws the overlay's tile requests from the cache: the map no longer waits for them.
    void tileRequestsCancelled();

    void cacheImageForKey(std::shared_ptr<platform::Image>, const std::string& key); // cacheImage:forKey:
    std::shared_ptr<platform::Image> cachedImageForKey(const std::string& key) const; // cachedImageForKey:
    void clearImageCache();
    size_t imageCacheCount() const;
    size_t imageCacheByteCount() const;
    // Quadkeys of the tiles that rest until the layer's next refresh, and of those drawn from the
    // bytes they were delivered with.
    std::vector<std::string> restingTiles() const;
    std::vector<std::string> unkeptTiles() const;
    // Whether a tile of the frame is drawn, or one's fetch ended without a picture: the map shows
    // what the frame has, with a gap where the failed tiles rest.
    bool hasTileOutcome() const;
    // "{{x, y}, {width, height}}:scale", one decimal for the area, six for the scale.
    static std::string cacheKeyForMapRectZoomScale(const NRVMapRect&, float zoomScale); // cacheKeyForMapRect:zoomScale:

private:
    size_t imageCacheByteCountLocked() const;
    void holdUnkeptTileLocked(const std::string& quadKey, platform::Value::Data);
    // The picture of a tile did not decode: it rests, and a kept file of it goes.
    void tileDidNotDecode(const NRVMapRect&, float zoomScale, const std::string& quadKey, bool wasKept);
    class TileWait;
    // What the cache answers for the tile: the map waits for the tile while the cache holds it,
    // until the tile is received or its request ends otherwise.
    std::shared_ptr<TileWait> waitForTile(const std::string& quadKey);

    mutable std::recursive_mutex m_lock;
    std::shared_ptr<NRVMapSeries> m_series;
    mutable std::map<std::string, std::shared_ptr<NRVImageCacheEntry>> m_imageCache;
    std::shared_ptr<NRVTileOverlayView> m_view;
    float m_zoomScale { 0 };
    bool m_useCache { true };
    std::set<std::string> m_restingTiles;
    // Tiles whose kept file did not decode and that were asked for once more.
    std::set<std::string> m_discardedTiles;
    // Bytes of the tiles the cache could not keep, and their quadkeys oldest first.
    std::map<std::string, platform::Value::Data> m_unkeptTiles;
    std::deque<std::string> m_unkeptOrder;
    // The tiles asked of the cache and not yet received, by quadkey; each wait lives with the
    // requests that answer it.
    std::map<std::string, std::weak_ptr<TileWait>> m_awaitedTiles;
};
