#pragma once

#include "app/cache/ApplicationCache.h"
#include "app/maps/NRVMapConfigurationProvider.h"
#include "app/maps/NRVMapRect.h"
#include "app/maps/NRVTileServerDatasource.h"
#include "platform/base/Clock.h"
#include "platform/base/Object.h"
#include "platform/base/Progress.h"
#include "platform/values/Value.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class NRVMapCacheDelegate;
class NRVMapConfigurationChangedDelegate;
class NRVMapSeries;
class NRVMapTileConfig;
class NRVMapTileData;

namespace platform {
class Timer;
}

// The map feature's disk cache: the tile server's configuration ("MapTileConfig.Cache") and every
// tile fetched for it ("<layer>_<series date>_<quadkey>.TileCache"), in the folder "MapCache" of the
// caches folder. It tells the configuration listeners of each new configuration, answers tiles from
// its files or through the tile-server client, and deletes the tiles of frames the server no longer
// lists. It also owns the tiling arithmetic: the 256-point tiles of a zoom level that cover a map
// rectangle, and their quadkeys.
//
// Validation runs at creation, every 900 s on the main run loop and on every return to the
// foreground: it asks for the series list when the configuration on disk is missing or stale, else
// prunes the tiles. Every listener and delegate call is made on the main queue, except the
// immediate answer to a listener joining while the configuration is fresh.
//
// One recursive lock guards the fields and the tile files; no listener, delegate, timer or the tile
// client is called while it is held.
// Names made from outside data pass through the platform's safe-file-name rule and stay inside the
// folder; files are written atomically.
class NRVMapCache : public platform::Object, public NRVMapConfigurationProvider {
    PLATFORM_OBJECT(NRVMapCache, platform::Object)
public:
    using Listener = std::shared_ptr<NRVMapConfigurationChangedDelegate>;
    using Delegate = std::shared_ptr<NRVMapCacheDelegate>;
    using Tiles = std::vector<std::shared_ptr<NRVMapTileData>>;

    static constexpr const char* kCacheFolderName = "MapCache";
    static constexpr const char* kConfigurationFileName = "MapTileConfig.Cache";
    static constexpr const char* kTileCacheSuffix = ".TileCache";
    static constexpr platform::TimeInterval kValidationInterval = 900;
    static constexpr double kTileSize = 256;

    // The one cache, made on first call; making it runs the first validation.
    static std::shared_ptr<NRVMapCache> sharedInstance();

    NRVMapCache();
    ~NRVMapCache() override;

    // Configuration.
    std::shared_ptr<NRVMapTileConfig> currentTileConfig() const override;
    double configurationOffset() const override;
    std::optional<std::string> configurationLocalZone() const;
    // Answers at once, on this thread, with a fresh configuration; else asks the server and the
    // listener hears when the answer is stored.
    void startListeningForMapConfigWithDelegate(const Listener&); // startListeningForMapConfigWithDelegate:
    void stopListeningForMapConfigWithDelegate(const Listener&); // stopListeningForMapConfigWithDelegate:
    // The configuration on disk; nothing when the file is missing or does not read back.
    std::shared_ptr<NRVMapTileConfig> cachedConfiguration() const;
    // The work of the latest series-list request (its request and what its answer starts), in an
    // activity of its own: it outlives the step that asked, and whoever waits for the
    // configuration hears it, a listener that joined later or a wait of a later step. None before
    // the first request.
    platform::Progress::ActivityId configurationWork() const;
    std::shared_ptr<platform::Progress::Activity> configurationWorkActivity() const;
    // The series-list answer. Nothing (an answer that was not a series list) changes nothing.
    void storeConfiguration(const std::shared_ptr<NRVMapTileConfig>&); // storeConfiguration:
    void validateTileCache();

    // Tiles. A rectangle's "first tile" is the first of `tilesInMapRectZoomScale`.
    bool hasCachedTileForSeriesMapRectZoomScaleDelegate(const std::shared_ptr<NRVMapSeries>&, const NRVMapRect&,
        float zoomScale, const Delegate&); // hasCachedTileForSeries:mapRect:zoomScale:delegate:
    std::shared_ptr<NRVMapTileData> cachedTileForSeriesMapRectZoomScale(const std::shared_ptr<NRVMapSeries>&,
        const NRVMapRect&, float zoomScale); // cachedTileForSeries:mapRect:zoomScale:
    void cachedTileForSeriesMapRectZoomScaleDelegate(const std::shared_ptr<NRVMapSeries>&, const NRVMapRect&,
        float zoomScale, const Delegate&); // cachedTileForSeries:mapRect:zoomScale:delegate:
    Tiles tilesToCacheForSeriesMapRectZoomScale(const std::shared_ptr<NRVMapSeries>&, const NRVMapRect&,
        float zoomScale); // tilesToCacheForSeries:mapRect:zoomScale:
    Tiles alreadyCachedTilesSeriesMapRectZoomScale(const std::shared_ptr<NRVMapSeries>&, const NRVMapRect&,
        float zoomScale); // alreadyCachedTilesSeries:mapRect:zoomScale:
    void cacheTilesForSeriesDelegate(
        const Tiles&, const std::shared_ptr<NRVMapSeries>&, const Delegate&); // cacheTiles:forSeries:delegate:
    void cacheTilesForSeries(const Tiles&, const std::shared_ptr<NRVMapSeries>&); // cacheTiles:forSeries:
    void cachedTileForSeriesWithQuadKeyMapRectDelegate(const std::shared_ptr<NRVMapSeries>&, const std::string& quadKey,
        const NRVMapRect&,
        const Delegate&); // cachedTileForSeries:withQuadKey:mapRect:delegate:
    void storeTileWithUserInfo(const NRVTileDelivery&); // storeTileWithUserInfo:
    // Whether a delivered tile's file is on disk: false after a write that failed.
    bool hasKeptTile(const NRVMapTileData&) const;
    // Removes the kept first tile of a rectangle, whose picture turned out not to decode, and
    // asks for it again for the delegate when one is given.
    void discardTileForSeriesMapRectZoomScaleDelegate(
        const std::shared_ptr<NRVMapSeries>&, const NRVMapRect&, float zoomScale, const Delegate&);
    void cancelAllTileRequests();
    void cancelAllTileRequestsForDelegate(const Delegate&); // cancelAllTileRequestsForDelegate:

    // Tiling.
    static int zoomLevelForZoomScale(float zoomScale);
    static Tiles tilesInMapRectZoomScale(const NRVMapRect&, float zoomScale); // tilesInMapRect:zoomScale:
    static unsigned rowsInFrameForMapRectZoomScale(
        const NRVMapRect&, float zoomScale); // rowsInFrameForMapRect:zoomScale:
    static std::string quadKeyForXYZoomLevel(int64_t x, int64_t y, int zoomLevel); // quadKeyForX:y:zoomLevel:

    // The points of interest of a type in each tile of the rectangle, asked of the location-data
    // cache; type 0 asks nothing.
    void cachedPOITypeForMapRectZoomScaleCallbackObjCallbackSelector(int64_t type, const NRVMapRect&, float zoomScale,
        ApplicationCache::POIListCallback); // cachedPOIType:forMapRect:zoomScale:callbackObj:callbackSelector:

    // Operations nothing in the application calls.
    void removeAllConfigurations();
    void removeAllTileCaches();
    void startListeningForTileDataWithDelegate(const Delegate&); // startListeningForTileDataWithDelegate:
    void stopListeningForTileDataWithDelegate(const Delegate&); // stopListeningForTileDataWithDelegate:
    void notifyDelegatesForTileData(const std::shared_ptr<NRVMapTileData>&); // notifyDelegatesForTileData:

    // Files.
    static std::filesystem::path cacheFolder();
    // "<layer>_<series date>_<quadkey>.TileCache", layer and date made safe (the date never holds
    // "_"); nothing for a quadkey that is not digits 0 to 3.
    static std::optional<std::string> tileFileName(
        const std::string& layerName, const std::string& seriesDate, const std::string& quadKey);

    const std::shared_ptr<NRVTileServerDatasource>& datasource() const { return m_datasource; }
    std::shared_ptr<platform::Timer> timer() const;
    std::vector<Listener> mapConfigListeners() const;

private:
    static std::shared_ptr<NRVMapCache> create();
    // The tile's file; nothing for a name that cannot be made or would leave the folder.
    static std::optional<std::filesystem::path> tilePath(const std::optional<std::string>& layerName,
        const std::optional<std::string>& seriesDate, const std::string& quadKey);
    static std::optional<std::filesystem::path> tilePath(
        const std::shared_ptr<NRVMapSeries>&, const std::string& quadKey);
    std::shared_ptr<NRVMapTileData> tileAtPath(const std::filesystem::path&) const;
    bool isReadableTile(const std::filesystem::path&) const;
    void requestSeriesList();
    void pruneTilesForConfiguration(const NRVMapTileConfig&);
    void removeCacheFile(const std::filesystem::path&);
    void deliverTile(const Delegate&, const std::shared_ptr<NRVMapTileData>&);

    mutable std::recursive_mutex m_lock;
    std::vector<Listener> m_mapConfigListeners;
    std::vector<Delegate> m_tileCacheListeners;
    std::shared_ptr<NRVTileServerDatasource> m_datasource;
    std::shared_ptr<platform::Timer> m_timer;
    std::shared_ptr<NRVMapTileConfig> m_currentTileConfig;
    std::shared_ptr<platform::Progress::Activity> m_configurationWork;
};
