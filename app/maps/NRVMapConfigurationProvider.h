#pragma once

#include <memory>

class NRVMapTileConfig;

// Where the tile records read the configuration in use: the map cache answers it once it is made.
// Tests install a provider of their own.
class NRVMapConfigurationProvider {
public:
    virtual ~NRVMapConfigurationProvider() = default;

    virtual std::shared_ptr<NRVMapTileConfig> currentTileConfig() const = 0;
    // The configuration's offset in milliseconds; 0 when there is none.
    virtual double configurationOffset() const = 0;

    // The installed provider, or nothing; the installer keeps it alive. Reset with the singletons.
    static std::shared_ptr<NRVMapConfigurationProvider> current();
    static void setCurrent(const std::shared_ptr<NRVMapConfigurationProvider>&);
};
