/*
 * Feeds arbitrary bytes through the builder, asks the resulting configuration for the frames of
 * each layer it lists, then archives it and reads it back. It aborts when a listed layer cannot be
 * looked up or the layer names differ after the round trip; input that gives no configuration or
 * no archive ends quietly.
 */
#include "app/maps/MapSeriesBuilder.h"
#include "app/maps/NRVMapLayer.h"
#include "platform/base/Log.h"
#include "platform/values/KeyedArchiver.h"
#include "platform/values/KeyedUnarchiver.h"

#include <cstdint>
#include <cstdlib>
#include <string>

// Any series list reads into a configuration that archives and reads back with the same layers.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Static, so one capture serves the whole process.
    static platform::LogCapture quiet;
    MapSeriesBuilder builder;
    builder.buildWithXML(std::string(reinterpret_cast<const char*>(data), size));
    auto config = builder.tileConfig();
    if (!config)
        return 0;
    for (auto& name : config->allLayers()) {
        auto layer = config->tileSeriesForLayer(name);
        if (!layer)
            std::abort();
        (void)layer->animationSeries();
        (void)config->futureTileSeriesForLayerIncludePastSeries(name, false);
    }
    auto archive = platform::KeyedArchiver::archivedDataWithRootObject(config);
    if (!archive)
        return 0;
    auto back = platform::KeyedUnarchiver::unarchiveObjectOfClassWithData<NRVMapTileConfig>(*archive);
    if (!back || back->allLayers() != config->allLayers())
        std::abort();
    return 0;
}
