/*
 * Keeps map tiles and the configuration that lists them as files in one folder, and asks the
 * datasource for what is absent. Validation reads the configuration file, then either requests a
 * new series list, answered in storeConfiguration, or deletes tiles whose layer and date are not
 * listed. A tile request turns a rectangle and zoom scale into a quadkey and a path, and ends in a
 * disk read or a server request answered in storeTileWithUserInfo, which writes the file before
 * the delegate hears. File names are the only index of the tiles, so building and reading them
 * must agree.
 */
#include "app/maps/NRVMapCache.h"

#include "app/cache/ApplicationCacheFactory.h"
#include "app/maps/NRVMapCacheDelegate.h"
#include "app/maps/NRVMapConfigurationChangedDelegate.h"
#include "app/maps/NRVMapLayer.h"
#include "app/maps/NRVMapSeries.h"
#include "app/maps/NRVMapTileConfig.h"
#include "app/maps/NRVMapTileData.h"
#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/base/SafeFileName.h"
#include "platform/base/Sandbox.h"
#include "platform/base/SingletonRegistry.h"
#include "platform/foundation/DamagedFile.h"
#include "platform/foundation/FileManager.h"
#include "platform/runloop/ApplicationNotifications.h"
#include "platform/runloop/DispatchQueue.h"
#include "platform/runloop/NotificationCenter.h"
#include "platform/runloop/Timer.h"
#include "platform/values/KeyedArchiver.h"
#include "platform/values/KeyedUnarchiver.h"
#include "platform/values/NumberText.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace {

// File errors carry the system's error numbers.
constexpr const char* kFileErrorDomain = "NSPOSIXErrorDomain";

// An empty key passes: level 0 has a single tile, and quadKeyForXYZoomLevel gives it no digits.
bool isQuadKey(const std::string& quadKey)
{
    return std::all_of(quadKey.begin(), quadKey.end(), [](char c) { return c >= '0' && c <= '3'; });
}

// The series date as it stands in a file name: made safe, and never holding "_", which separates
// the parts of the name.
std::string fileNameDate(const std::string& seriesDate)
{
    std::string safe = platform::safeFileName(seriesDate);
    std::string result;
    // The replacement comes after safeFileName, so an underscore still present in its result is
    // caught as well; 1_2 would become 1%5F2.
    for (char c : safe)
        result += c == '_' ? std::string("%5F") : std::string(1, c);
    return result;
}

struct TileFileName {
    std::string layer;
    std::string date;
    std::string quadKey;
};

// A tile file's name read from the right: quadkey, series date, then the layer, which may hold "_".
std::optional<TileFileName> readTileFileName(std::string name)
{
    if (!name.ends_with(NRVMapCache::kTileCacheSuffix))
        return std::nullopt;
    name.resize(name.size() - std::char_traits<char>::length(NRVMapCache::kTileCacheSuffix));
    // In a_b_10_213.TileCache the last mark stands before 213 and the middle one before 10, which
    // leaves a_b as the layer.
    auto last = name.rfind('_');
    // A mark at position 0 leaves no room for a layer and a date, and last - 1 below would wrap
    // around.
    if (last == std::string::npos || last == 0)
        return std::nullopt;
    auto middle = name.rfind('_', last - 1);
    if (middle == std::string::npos || middle == 0)
        return std::nullopt;
    TileFileName parts { name.substr(0, middle), name.substr(middle + 1, last - middle - 1), name.substr(last + 1) };
    // An empty quadkey is accepted as the level 0 tile, but an empty date is not. The caller that
    // prunes deletes a tile file whose name is refused here.
    if (parts.date.empty() || !isQuadKey(parts.quadKey))
        return std::nullopt;
    return parts;
}

// The covering tiles' index range at a zoom level, both ends inclusive.
struct TileRange {
    int level;
    double scale;
    int64_t minX, maxX, minY, maxY;
};

// Converts map points to tile indexes. Level 20 has scale 1, and each level below halves it: at
// level 18 the scale is 0.25, so x from 2048 to 3072 gives the indexes 2 to 3. A rectangle that
// ends exactly on a tile edge therefore takes in the tile beyond it. The indexes are not clamped
// to the world.
TileRange tileRange(const NRVMapRect& rect, float zoomScale)
{
    int level = NRVMapCache::zoomLevelForZoomScale(zoomScale);
    auto scale = static_cast<double>(static_cast<float>(1 / std::ldexp(1.0, 20 - level)));
    auto index = [scale](double mapPoints) {
        return platform::int64OfReal(mapPoints * scale / NRVMapCache::kTileSize);
    };
    return { level, scale, index(rect.origin.x), index(rect.origin.x + rect.size.width), index(rect.origin.y),
        index(rect.origin.y + rect.size.height) };
}

} // namespace

// Instance.

std::shared_ptr<NRVMapCache> NRVMapCache::sharedInstance()
{
    // Made once: making it publishes it as the configuration provider and starts the first validation.
    return platform::singletonMadeOnce<NRVMapCache>([] { return create(); });
}

std::shared_ptr<NRVMapCache> NRVMapCache::create()
{
    // The steps below need an object already owned by a shared pointer, because validation takes
    // shared and weak references to the cache itself; that is why they are not in the constructor.
    auto cache = std::make_shared<NRVMapCache>();
    NRVMapConfigurationProvider::setCurrent(cache);
    cache->validateTileCache();
    // The observer and the block it posts hold the cache weakly, so neither keeps it alive, and a
    // block that runs after the cache is gone does nothing.
    std::weak_ptr<NRVMapCache> weakCache = cache;
    platform::NotificationCenter::defaultCenter()->addObserver(cache.get(),
        platform::UIApplicationWillEnterForegroundNotification, [weakCache](const platform::Notification&) {
            platform::DispatchQueue::main()->async([weakCache] {
                if (auto self = weakCache.lock())
                    self->validateTileCache();
            });
        });
    return cache;
}

NRVMapCache::NRVMapCache()
    : m_datasource(NRVTileServerDatasource::create())
{
}

NRVMapCache::~NRVMapCache()
{
    // The observer was registered under this address, so it has to go before the address can
    // belong to another object.
    platform::NotificationCenter::defaultCenter()->removeObserver(this);
    if (m_timer)
        m_timer->invalidate();
}

std::shared_ptr<platform::Timer> NRVMapCache::timer() const
{
    std::lock_guard lock(m_lock);
    return m_timer;
}

std::vector<NRVMapCache::Listener> NRVMapCache::mapConfigListeners() const
{
    // Returns a copy, so the caller can walk the list and call listeners without the lock, even
    // when one of them joins or leaves meanwhile.
    std::lock_guard lock(m_lock);
    return m_mapConfigListeners;
}

// Configuration.

std::shared_ptr<NRVMapTileConfig> NRVMapCache::currentTileConfig() const
{
    std::lock_guard lock(m_lock);
    return m_currentTileConfig;
}

double NRVMapCache::configurationOffset() const
{
    auto config = currentTileConfig();
    return config ? config->offset() : 0;
}

std::optional<std::string> NRVMapCache::configurationLocalZone() const
{
    auto config = currentTileConfig();
    return config ? config->localZone() : std::nullopt;
}

// A null listener is not registered but still loads the configuration and may start a request. One
// already registered returns early, with neither a second answer nor a new request.
void NRVMapCache::startListeningForMapConfigWithDelegate(const Listener& listener)
{
    std::shared_ptr<NRVMapTileConfig> config;
    {
        std::lock_guard lock(m_lock);
        if (listener) {
            if (std::find(m_mapConfigListeners.begin(), m_mapConfigListeners.end(), listener)
                != m_mapConfigListeners.end())
                return;
            m_mapConfigListeners.push_back(listener);
        }
        // The file is read only while no configuration is in memory. cachedConfiguration takes the
        // same lock again, which works because the lock is recursive.
        if (!m_currentTileConfig)
            m_currentTileConfig = cachedConfiguration();
        config = m_currentTileConfig;
    }
    // The server and the listener are called with no lock held: a listener may call back in.
    if (!config || config->isStale()) {
        // A stale configuration is not passed to the listener here; it stays in currentTileConfig
        // until storeConfiguration replaces it.
        requestSeriesList();
        return;
    }
    if (listener)
        listener->mapConfigurationChanged(config);
}

void NRVMapCache::stopListeningForMapConfigWithDelegate(const Listener& listener)
{
    // Listeners are compared by pointer. A broadcast that has already copied the list still
    // reaches the one removed here.
    std::lock_guard lock(m_lock);
    std::erase(m_mapConfigListeners, listener);
}

std::shared_ptr<NRVMapTileConfig> NRVMapCache::cachedConfiguration() const
{
    std::lock_guard lock(m_lock);
    auto path = cacheFolder() / kConfigurationFileName;
    auto data = platform::FileManager::defaultManager()->contentsAtPath(path);
    if (!data)
        return nullptr;
    auto config = platform::KeyedUnarchiver::unarchiveObjectOfClassWithData<NRVMapTileConfig>(*data);
    // A damaged file would be read and refused at every start: it goes once, and the series list
    // is asked for again.
    if (!config)
        platform::setAsideDamagedFile(path, "The map tile configuration", "it does not unarchive", "it is asked for again");
    return config;
}

void NRVMapCache::requestSeriesList()
{
    // Asked by whichever step opened a map first, or by a validation: the request is work of its
    // own, which a later wait for the configuration hears.
    auto work = std::make_shared<platform::Progress::Activity>();
    {
        std::lock_guard lock(m_lock);
        m_configurationWork = work;
    }
    // The scope has to be open while the datasource is called, so that the request is counted to
    // this work and not to the step that happened to ask.
    platform::Progress::Scope scope(work->identifier());
    m_datasource->requestSeriesListFromServerWithTargetAction(
        NRVTileServerDatasource::action(sharedAs<NRVMapCache>(), &NRVMapCache::storeConfiguration));
}

platform::Progress::ActivityId NRVMapCache::configurationWork() const
{
    auto work = configurationWorkActivity();
    return work ? work->identifier() : platform::Progress::kNone;
}

std::shared_ptr<platform::Progress::Activity> NRVMapCache::configurationWorkActivity() const
{
    std::lock_guard lock(m_lock);
    return m_configurationWork;
}

void NRVMapCache::storeConfiguration(const std::shared_ptr<NRVMapTileConfig>& config)
{
    // An answer that was not a series list keeps the configuration in use; the next validation
    // or joining listener asks again.
    if (!config)
        return;
    // The lock is a unique_lock so that it can be released before the listeners' block is posted.
    std::unique_lock lock(m_lock);
    // The new configuration is used from memory even if the write below fails. Validation goes by
    // the file instead, so with no file on disk it asks the server again.
    m_currentTileConfig = config;

    auto fileManager = platform::FileManager::defaultManager();
    auto folder = cacheFolder();
    bool isDirectory = false;
    // This is the step that makes the folder; storeTileWithUserInfo writes into it without making
    // it. A plain file at that path also counts as no folder. Intermediate folders are not
    // created, so the caches folder must exist already.
    if (!fileManager->fileExistsAtPathIsDirectory(folder, &isDirectory) || !isDirectory) {
        platform::FileError error;
        if (!fileManager->createDirectoryAtPathWithIntermediateDirectories(folder, false, &error))
            platform::logFormat("could not create map cache directory: %@", error.description);
    }
    auto data = platform::KeyedArchiver::archivedDataWithRootObject(config);
    auto path = folder / kConfigurationFileName;
    platform::FileError error;
    if (!data || !fileManager->writeDataToPathAtomically(*data, path, true, &error)) {
        platform::logFormat("[Map Cache] could not write cache file for to URL: %@ error: %@ (%@)", path.string(),
            error.description, kFileErrorDomain);
    }
    lock.unlock();

    std::weak_ptr<NRVMapCache> weakThis = weakAs<NRVMapCache>();
    platform::DispatchQueue::main()->async([weakThis, config] {
        auto self = weakThis.lock();
        if (!self)
            return;
        // The list is read when the block runs, not when it is posted: a listener that left in
        // between is not called. One that joined in between can hear the same configuration twice,
        // once on joining and once here.
        for (auto& listener : self->mapConfigListeners())
            listener->mapConfigurationChanged(config);
    });
}

// Each run replaces the one-shot timer, so the interval counts from the latest validation: a
// return to the foreground 600 s after the last one moves the next from 900 s to 1500 s.
void NRVMapCache::validateTileCache()
{
    // The timers, the server and the files are reached with no lock held; the lock only hands the
    // timer over.
    std::shared_ptr<platform::Timer> previous;
    {
        std::lock_guard lock(m_lock);
        previous = std::exchange(m_timer, nullptr);
    }
    if (previous)
        previous->invalidate();

    // Read from disk and not from m_currentTileConfig. Tiles are pruned only against a
    // configuration that is present and fresh, so an outdated list does not decide what is
    // deleted.
    auto config = cachedConfiguration();
    if (!config || config->isStale())
        requestSeriesList();
    else
        pruneTilesForConfiguration(*config);

    std::weak_ptr<NRVMapCache> weakThis = weakAs<NRVMapCache>();
    // The timer does not repeat; validateTileCache sets up the next one itself. The weak reference
    // keeps a waiting timer from holding the cache alive.
    auto timer = platform::Timer::scheduledTimer(kValidationInterval, false, [weakThis](platform::Timer&) {
        if (auto self = weakThis.lock())
            self->validateTileCache();
    });
    {
        // Of two validations at once, the later timer stays.
        std::lock_guard lock(m_lock);
        previous = std::exchange(m_timer, timer);
    }
    if (previous)
        previous->invalidate();
}

// Builds the set of listed layers and dates, then deletes the tile files that are not in it. A
// configuration without layers lists nothing, so every tile file goes.
void NRVMapCache::pruneTilesForConfiguration(const NRVMapTileConfig& config)
{
    // The dates each layer lists, frames and forecast frames alike, as file names spell them.
    std::map<std::string, std::set<std::string>> kept;
    if (config.mapLayers()) {
        for (auto& [name, layer] : *config.mapLayers()) {
            // The key must be spelled as tileFileName spells the layer, or the layer's tiles are
            // taken for unlisted ones. The entry is made even when no series follows, and then no
            // date of that layer is kept.
            auto& dates = kept[platform::safeFileName(layer->layerType().value_or(name))];
            for (auto& frame : layer->availableSeries()) {
                if (!frame)
                    continue;
                if (frame->seriesDate())
                    dates.insert(fileNameDate(*frame->seriesDate()));
                // Forecast dates are collected even when the frame itself has no date.
                for (auto& forecast : frame->ffSeries().value_or(NRVMapSeries::List {})) {
                    if (forecast && forecast->seriesDate())
                        dates.insert(fileNameDate(*forecast->seriesDate()));
                }
            }
        }
    }
    auto folder = cacheFolder();
    auto listing = platform::FileManager::defaultManager()->contentsOfDirectoryAtPath(folder);
    for (auto& name : listing.value_or(std::vector<std::string> {})) {
        // The configuration file lies in the same folder and is passed over here, as its name has
        // another ending.
        if (!name.ends_with(kTileCacheSuffix))
            continue;
        auto parts = readTileFileName(name);
        bool keep = false;
        if (parts) {
            auto layer = kept.find(parts->layer);
            keep = layer != kept.end() && layer->second.contains(parts->date);
        }
        auto path = folder / name;
        if (!keep && platform::isPathInside(folder, path))
            removeCacheFile(path);
    }
}

// Files.

std::filesystem::path NRVMapCache::cacheFolder() { return platform::Sandbox::caches() / kCacheFolderName; }

std::optional<std::string> NRVMapCache::tileFileName(
    const std::string& layerName, const std::string& seriesDate, const std::string& quadKey)
{
    if (!isQuadKey(quadKey))
        return std::nullopt;
    // The order of the parts is what lets readTileFileName split from the right: the quadkey is
    // digits only and the date holds no underscore, so the last two marks are the separators
    // whatever the layer contains. A change here needs the same change there.
    return platform::format(
        "%@_%@_%@%@", platform::safeFileName(layerName), fileNameDate(seriesDate), quadKey, kTileCacheSuffix);
}

std::optional<std::filesystem::path> NRVMapCache::tilePath(const std::optional<std::string>& layerName,
    const std::optional<std::string>& seriesDate, const std::string& quadKey)
{
    // A missing layer or date counts as empty text and still gives a name; only the quadkey can
    // refuse one.
    auto name = tileFileName(layerName.value_or(""), seriesDate.value_or(""), quadKey);
    if (!name) {
        platform::logFormat("refused a tile whose quadkey is not digits 0 to 3: %@", quadKey);
        return std::nullopt;
    }
    auto folder = cacheFolder();
    auto path = folder / *name;
    if (!platform::isPathInside(folder, path))
        return std::nullopt;
    return path;
}

std::optional<std::filesystem::path> NRVMapCache::tilePath(
    const std::shared_ptr<NRVMapSeries>& series, const std::string& quadKey)
{
    if (!series)
        return std::nullopt;
    return tilePath(series->layerName(), series->seriesDate(), quadKey);
}

// Null stands both for a file that cannot be read and for one that does not unarchive. The file is
// left in place, so a caller that wants a damaged one gone removes it itself.
std::shared_ptr<NRVMapTileData> NRVMapCache::tileAtPath(const std::filesystem::path& path) const
{
    auto data = platform::FileManager::defaultManager()->contentsAtPath(path);
    return data ? platform::KeyedUnarchiver::unarchiveObjectOfClassWithData<NRVMapTileData>(*data) : nullptr;
}

void NRVMapCache::removeCacheFile(const std::filesystem::path& path)
{
    // The call waits for the block, so the path can be captured by reference and the file
    // operation is over on return. Some callers hold m_lock here: the block must not take it,
    // since on another thread it would wait for a caller that is waiting for the block.
    platform::DispatchQueue::global()->sync([&path] {
        platform::FileError error;
        if (!platform::FileManager::defaultManager()->removeItemAtPath(path, &error)) {
            platform::logFormat("could not remove cache file for to URL: %@ error: %@ (%@)", path.string(),
                error.description, kFileErrorDomain);
        }
    });
}

void NRVMapCache::deliverTile(const Delegate& delegate, const std::shared_ptr<NRVMapTileData>& tile)
{
    if (!delegate || !delegate->respondsToMapTileReceived())
        return;
    // The block owns the delegate and the tile until it has run. Once posted, the delivery is made
    // even if the delegate's requests are cancelled meanwhile.
    platform::DispatchQueue::main()->async([delegate, tile] { delegate->mapTileReceived(tile); });
}

// Tiles.

bool NRVMapCache::hasCachedTileForSeriesMapRectZoomScaleDelegate(
    const std::shared_ptr<NRVMapSeries>& series, const NRVMapRect& rect, float zoomScale, const Delegate& delegate)
{
    // Only the first tile of the rectangle is looked at. True means its file can be read, not that
    // it unarchives.
    auto tiles = tilesInMapRectZoomScale(rect, zoomScale);
    if (tiles.empty())
        return false;
    auto& first = tiles.front();
    auto path = tilePath(series, *first->quadKey());
    if (path && isReadableTile(*path))
        return true;
    // The answer stays false, and the tile reaches the delegate later. The file is checked again
    // in the call, so a tile written in the meantime comes from disk without a request.
    cachedTileForSeriesWithQuadKeyMapRectDelegate(series, *first->quadKey(), first->mapRect(), delegate);
    return false;
}

std::shared_ptr<NRVMapTileData> NRVMapCache::cachedTileForSeriesMapRectZoomScale(
    const std::shared_ptr<NRVMapSeries>& series, const NRVMapRect& rect, float zoomScale)
{
    auto tiles = tilesInMapRectZoomScale(rect, zoomScale);
    if (tiles.empty())
        return nullptr;
    // Reads the file on the calling thread and asks the server for nothing. The tile comes back as
    // the file gives it, without taking over the rectangle's position.
    auto path = tilePath(series, *tiles.front()->quadKey());
    return path ? tileAtPath(*path) : nullptr;
}

void NRVMapCache::cachedTileForSeriesMapRectZoomScaleDelegate(
    const std::shared_ptr<NRVMapSeries>& series, const NRVMapRect& rect, float zoomScale, const Delegate& delegate)
{
    auto tiles = tilesInMapRectZoomScale(rect, zoomScale);
    if (tiles.empty() || !series)
        return;
    auto& first = tiles.front();
    auto path = tilePath(series, *first->quadKey());
    if (!path)
        return;
    if (platform::FileManager::defaultManager()->isReadableFileAtPath(*path)) {
        if (auto tile = tileAtPath(*path))
            deliverTile(delegate, tile);
        return;
    }
    // The delegate travels with the request and comes back as the delivery's callbackObj in
    // storeTileWithUserInfo.
    m_datasource->requestTileDataForLayerSeriesDateMasterSeriesDateQuadKeyMapRectTargetActionCallbackObj(
        series->layerName().value_or(""), series->seriesDate().value_or(""), series->masterSeriesDate(),
        *first->quadKey(), first->mapRect(),
        NRVTileServerDatasource::action(sharedAs<NRVMapCache>(), &NRVMapCache::storeTileWithUserInfo), delegate);
}

NRVMapCache::Tiles NRVMapCache::tilesToCacheForSeriesMapRectZoomScale(
    const std::shared_ptr<NRVMapSeries>& series, const NRVMapRect& rect, float zoomScale)
{
    // Held across the whole loop, so no tile is stored between two checks. A null series has no
    // paths and gives an empty list, the same answer as when everything is on disk.
    std::lock_guard lock(m_lock);
    Tiles missing;
    for (auto& tile : tilesInMapRectZoomScale(rect, zoomScale)) {
        auto path = tilePath(series, *tile->quadKey());
        if (path && !platform::FileManager::defaultManager()->isReadableFileAtPath(*path))
            missing.push_back(tile);
    }
    return missing;
}

NRVMapCache::Tiles NRVMapCache::alreadyCachedTilesSeriesMapRectZoomScale(
    const std::shared_ptr<NRVMapSeries>& series, const NRVMapRect& rect, float zoomScale)
{
    std::lock_guard lock(m_lock);
    Tiles cached;
    for (auto& tile : tilesInMapRectZoomScale(rect, zoomScale)) {
        auto path = tilePath(series, *tile->quadKey());
        if (!path || !platform::FileManager::defaultManager()->isReadableFileAtPath(*path))
            continue;
        // A file that can be read but does not unarchive is left out here, and
        // tilesToCacheForSeriesMapRectZoomScale leaves it out too, so the two lists need not add
        // up to the full covering.
        if (auto stored = tileAtPath(*path))
            cached.push_back(stored);
    }
    return cached;
}

void NRVMapCache::cacheTilesForSeriesDelegate(
    const Tiles& tiles, const std::shared_ptr<NRVMapSeries>& series, const Delegate& delegate)
{
    for (auto& tile : tiles) {
        if (tile)
            cachedTileForSeriesWithQuadKeyMapRectDelegate(
                series, tile->quadKey().value_or(""), tile->mapRect(), delegate);
    }
}

void NRVMapCache::cacheTilesForSeries(const Tiles& tiles, const std::shared_ptr<NRVMapSeries>& series)
{
    // With no delegate the tiles still go to disk, and deliverTile drops the announcement.
    cacheTilesForSeriesDelegate(tiles, series, nullptr);
}

void NRVMapCache::cachedTileForSeriesWithQuadKeyMapRectDelegate(const std::shared_ptr<NRVMapSeries>& series,
    const std::string& quadKey, const NRVMapRect& rect, const Delegate& delegate)
{
    if (!series)
        return;
    auto path = tilePath(series, quadKey);
    if (!path)
        return;
    if (isReadableTile(*path)) {
        std::shared_ptr<NRVMapTileData> tile;
        {
            // Reading and removing happen under one lock. Otherwise storeTileWithUserInfo could
            // write a good file after the failed read, and the removal would delete it.
            std::lock_guard lock(m_lock);
            tile = tileAtPath(*path);
            if (!tile) {
                platform::logFormat("could not unarchive tile from data; file = %@", path->filename().string());
                removeCacheFile(*path);
            }
        }
        if (tile) {
            // The caller's rectangle replaces the stored one, so the tile is placed where this
            // request wants it.
            tile->setMapRect(rect);
            deliverTile(delegate, tile);
            return;
        }
    }
    // Reached when there was no readable file or the file was just removed as damaged. The lock
    // has been released by now, as the datasource must be called without it.
    m_datasource->requestTileDataForLayerSeriesDateMasterSeriesDateQuadKeyMapRectTargetActionCallbackObj(
        series->layerName().value_or(""), series->seriesDate().value_or(""), series->masterSeriesDate(), quadKey, rect,
        NRVTileServerDatasource::action(sharedAs<NRVMapCache>(), &NRVMapCache::storeTileWithUserInfo), delegate);
}

void NRVMapCache::discardTileForSeriesMapRectZoomScaleDelegate(
    const std::shared_ptr<NRVMapSeries>& series, const NRVMapRect& rect, float zoomScale, const Delegate& delegate)
{
    auto tiles = tilesInMapRectZoomScale(rect, zoomScale);
    if (tiles.empty() || !series)
        return;
    auto& first = tiles.front();
    if (auto path = tilePath(series, *first->quadKey())) {
        platform::logFormat("kept tile does not decode; removed%@: %@", delegate ? std::string(" and asked for again") : std::string(),
            path->filename().string());
        // The lock ends with this block, before the tile is asked for again. With the file gone,
        // that call goes on to the server.
        std::lock_guard lock(m_lock);
        removeCacheFile(*path);
    }
    if (delegate)
        cachedTileForSeriesWithQuadKeyMapRectDelegate(series, *first->quadKey(), first->mapRect(), delegate);
}

bool NRVMapCache::hasKeptTile(const NRVMapTileData& tile) const
{
    auto path = tilePath(tile.layerName(), tile.seriesDate(), tile.quadKey().value_or(""));
    return path && isReadableTile(*path);
}

bool NRVMapCache::isReadableTile(const std::filesystem::path& path) const
{
    // Waits for a write in progress, but the answer may be out of date once the lock is released;
    // a caller that then reads the file must still handle a null tile.
    std::lock_guard lock(m_lock);
    return platform::FileManager::defaultManager()->isReadableFileAtPath(path);
}

void NRVMapCache::storeTileWithUserInfo(const NRVTileDelivery& delivery)
{
    auto& tile = delivery.tile;
    // Only a whole picture of a tile's size, one that decodes, is kept: one cut short or damaged on
    // the way would fail at every draw of every later run.
    if (tile && tile->tileImageData() && !NRVTileServerDatasource::isUsableTileData(*tile->tileImageData())) {
        platform::logFormat("refused to keep a tile that is not a whole picture of a tile's size: %@",
            tile->quadKey().value_or(""));
        // The tile goes on without its picture: it is not written, but the delegate still hears
        // that the request has ended.
        tile->setTileImageData(std::nullopt);
    }
    if (tile && tile->tileImageData()) {
        auto path = tilePath(tile->layerName(), tile->seriesDate(), tile->quadKey().value_or(""));
        auto data = platform::KeyedArchiver::archivedDataWithRootObject(tile);
        if (path && data) {
            // Archiving is done before the lock is taken, so the lock covers only the write. It is
            // released before the delivery.
            std::lock_guard lock(m_lock);
            platform::FileError error;
            if (!platform::FileManager::defaultManager()->writeDataToPathAtomically(*data, *path, true, &error)) {
                platform::logFormat("[Map Cache] could not write cache file for to URL: %@ error: %@ (%@)",
                    path->string(), error.description, kFileErrorDomain);
            }
        }
    }
    // Comes after the write, so a delegate that looks on disk when told finds the file. A failed
    // write does not stop the delivery; hasKeptTile tells the difference.
    if (tile)
        deliverTile(delivery.callbackObj, tile);
}

void NRVMapCache::cancelAllTileRequests() { m_datasource->cancelAllTileRequests(); }

void NRVMapCache::cancelAllTileRequestsForDelegate(const Delegate& delegate)
{
    m_datasource->cancelAllTileRequestsForDelegate(delegate);
}

// Tiling.

int NRVMapCache::zoomLevelForZoomScale(float zoomScale)
{
    double worldLevels = std::trunc(std::log2(kNRVMapWorldSize / kTileSize));
    // Rounds to the nearest level, halves upward: a scale of 1 gives worldLevels, 0.25 gives two
    // levels fewer, and 0.3, whose logarithm is about -1.74, also gives two fewer.
    double level = worldLevels + std::floor(static_cast<double>(std::log2f(zoomScale)) + 0.5);
    // Written as a negation so that NaN, from a negative scale, ends at level 0 too, as does the
    // minus infinity of scale 0.
    if (!(level > 0))
        return 0;
    // The cap keeps an infinite level out of the cast, and the largest shift in
    // quadKeyForXYZoomLevel at 63, within a 64-bit integer.
    return static_cast<int>(std::min(level, 64.0));
}

NRVMapCache::Tiles NRVMapCache::tilesInMapRectZoomScale(const NRVMapRect& rect, float zoomScale)
{
    auto range = tileRange(rect, zoomScale);
    Tiles tiles;
    if (range.minY > range.maxY)
        return tiles;
    // The tile's side in map points: at level 18 it is 256 / 0.25 = 1024, so the tile with x 2
    // starts at 2048.
    double side = kTileSize / range.scale;
    // Goes row by row, so the first tile is the one with the smallest x and y. The methods that
    // work on a rectangle's first tile rely on this order.
    for (int64_t y = range.minY; y <= range.maxY; ++y) {
        for (int64_t x = range.minX; x <= range.maxX; ++x) {
            auto tile = std::make_shared<NRVMapTileData>();
            tile->setQuadKey(quadKeyForXYZoomLevel(x, y, range.level));
            tile->setMapRect(NRVMapRectMake(static_cast<double>(x) * side, static_cast<double>(y) * side, side, side));
            tiles.push_back(std::move(tile));
        }
    }
    return tiles;
}

unsigned NRVMapCache::rowsInFrameForMapRectZoomScale(const NRVMapRect& rect, float zoomScale)
{
    auto range = tileRange(rect, zoomScale);
    // Both ends count: rows 2 to 3 make 2.
    return static_cast<unsigned>(range.maxY - range.minY + 1);
}

std::string NRVMapCache::quadKeyForXYZoomLevel(int64_t x, int64_t y, int zoomLevel)
{
    std::string quadKey;
    // Goes from the highest bit to the lowest, one digit per level. For x 3 (011), y 5 (101) and
    // level 3 the digits are 2, 1 and 3, giving 213. Bits above the level are ignored, so an index
    // past the world's edge wraps: at level 2, x 5 gives the same key as x 1.
    for (int i = zoomLevel - 1; i >= 0; --i) {
        int digit = static_cast<int>(((x >> i) & 1) + 2 * ((y >> i) & 1));
        quadKey += static_cast<char>('0' + digit);
    }
    return quadKey;
}

// Points of interest.

void NRVMapCache::cachedPOITypeForMapRectZoomScaleCallbackObjCallbackSelector(
    int64_t type, const NRVMapRect& rect, float zoomScale, ApplicationCache::POIListCallback callback)
{
    if (type == 0)
        return;
    auto locationCache = ApplicationCacheFactory::sharedInstance()->cache();
    // One question per tile, each with the same callback, so the answers arrive tile by tile and
    // not as one list.
    for (auto& tile : tilesInMapRectZoomScale(rect, zoomScale))
        locationCache->cachedPOITypeForQuadKeyCallbackObjCallbackSelector(type, *tile->quadKey(), callback);
}

// Operations nothing in the application calls.

void NRVMapCache::removeAllConfigurations()
{
    // Cancelled first, so that a pending answer does not write the file again after its removal.
    // The configuration in memory stays in use.
    m_datasource->cancelAllConfigurationRequests();
    removeCacheFile(cacheFolder() / kConfigurationFileName);
}

void NRVMapCache::removeAllTileCaches()
{
    auto folder = cacheFolder();
    auto listing = platform::FileManager::defaultManager()->contentsOfDirectoryAtPath(folder);
    for (auto& name : listing.value_or(std::vector<std::string> {})) {
        // The suffix test spares the configuration file.
        if (name.ends_with(kTileCacheSuffix) && platform::isPathInside(folder, folder / name))
            removeCacheFile(folder / name);
    }
}

void NRVMapCache::startListeningForTileDataWithDelegate(const Delegate& delegate)
{
    std::weak_ptr<NRVMapCache> weakThis = weakAs<NRVMapCache>();
    // Joining takes effect when the block runs. Leaving goes through the same queue, so a start
    // followed by a stop is handled in that order.
    platform::DispatchQueue::main()->async([weakThis, delegate] {
        auto self = weakThis.lock();
        if (!self || !delegate)
            return;
        std::lock_guard lock(self->m_lock);
        auto& list = self->m_tileCacheListeners;
        if (std::find(list.begin(), list.end(), delegate) == list.end())
            list.push_back(delegate);
    });
}

void NRVMapCache::stopListeningForTileDataWithDelegate(const Delegate& delegate)
{
    std::weak_ptr<NRVMapCache> weakThis = weakAs<NRVMapCache>();
    platform::DispatchQueue::main()->async([weakThis, delegate] {
        if (auto self = weakThis.lock()) {
            std::lock_guard lock(self->m_lock);
            std::erase(self->m_tileCacheListeners, delegate);
        }
    });
}

void NRVMapCache::notifyDelegatesForTileData(const std::shared_ptr<NRVMapTileData>& tile)
{
    std::weak_ptr<NRVMapCache> weakThis = weakAs<NRVMapCache>();
    platform::DispatchQueue::main()->async([weakThis, tile] {
        auto self = weakThis.lock();
        if (!self)
            return;
        std::vector<Delegate> listeners;
        {
            std::lock_guard lock(self->m_lock);
            // Copied so that the delegates are called without the lock and may change the list
            // themselves.
            listeners = self->m_tileCacheListeners;
        }
        for (auto& listener : listeners) {
            if (listener->respondsToMapTileReceived())
                listener->mapTileReceived(tile);
        }
    });
}
