#pragma once

#include <memory>

class NRVMapTileConfig;

// Who listens for the tile configuration of the map cache.
class NRVMapConfigurationChangedDelegate {
public:
    virtual ~NRVMapConfigurationChangedDelegate() = default;

    // A new configuration, possibly none. Called on the main thread, except the immediate answer
    // to a listener that joins while the configuration is fresh, which comes on the joining thread.
    virtual void mapConfigurationChanged(const std::shared_ptr<NRVMapTileConfig>&) = 0; // mapConfigurationChanged:
};
