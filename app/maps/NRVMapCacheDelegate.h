#pragma once

#include <memory>

class NRVMapTileData;

// Who waits for tiles of the map cache. Called on the main thread.
class NRVMapCacheDelegate {
public:
    virtual ~NRVMapCacheDelegate() = default;

    // The tile, without image bytes when fetching it failed.
    virtual void mapTileReceived(const std::shared_ptr<NRVMapTileData>&) { } // mapTileReceived:
    // A delegate that takes no tiles answers false and is never called with one.
    virtual bool respondsToMapTileReceived() const { return true; }
};
