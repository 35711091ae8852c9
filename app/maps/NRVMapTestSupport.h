/*
 * Builds small map records for tests and reduces frame lists to names that are easy to compare.
 * `frame` is the basic piece: `frames` and `forecastLayer` make lists of it, `layer` wraps a list,
 * and `configuration` files layers under their names. A test that needs a configuration in use
 * puts it into a TestConfigurationProvider and makes that provider the current one.
 */
#pragma once

#include "app/maps/NRVMapConfigurationProvider.h"
#include "app/maps/NRVMapLayer.h"
#include "app/maps/NRVMapSeries.h"
#include "app/maps/NRVMapTileConfig.h"
#include "platform/base/Format.h"

#include <memory>
#include <string>
#include <vector>

// Records for the map tests: frames named "<prefix>0", "<prefix>1" ... newest first.
namespace NRVMapTestSupport {

inline std::shared_ptr<NRVMapSeries> frame(
    const std::string& layer, const std::string& date, const std::string& unixDate = "0")
{
    auto series = std::make_shared<NRVMapSeries>();
    series->setLayerName(layer);
    series->setSeriesDate(date);
    series->setUnixDate(unixDate);
    return series;
}

inline NRVMapSeries::List frames(const std::string& layer, size_t count, const std::string& prefix = "d")
{
    NRVMapSeries::List list;
    // Index 0 comes first and stands for the newest frame; a count of 0 gives an empty list.
    for (size_t index = 0; index < count; ++index)
        list.push_back(frame(layer, prefix + std::to_string(index)));
    return list;
}

inline std::shared_ptr<NRVMapLayer> layer(const std::string& name, NRVMapSeries::List series)
{
    auto made = std::make_shared<NRVMapLayer>();
    made->setLayerType(name);
    made->setAvailableSeries(std::move(series));
    return made;
}

// A forecast layer with one frame "run" whose forecast frames are "f0" ... the first `past` of
// them marked past.
inline std::shared_ptr<NRVMapLayer> forecastLayer(const std::string& name, size_t count, size_t past = 0)
{
    auto run = frame(name, "run");
    NRVMapSeries::List forecast;
    for (size_t index = 0; index < count; ++index) {
        auto ff = frame(name, "f" + std::to_string(index));
        ff->setMasterSeriesDate("run");
        // With `past` 1 only f0 is past; with 0 none is.
        ff->setIsPast(index < past);
        forecast.push_back(ff);
    }
    // The list is set even for a count of 0, so the frame then has an empty forecast, not a
    // missing one.
    run->setFfSeries(forecast);
    return layer(name, { run });
}

inline std::shared_ptr<NRVMapTileConfig> configuration(const std::vector<std::shared_ptr<NRVMapLayer>>& layers)
{
    auto config = std::make_shared<NRVMapTileConfig>();
    NRVMapTileConfig::Layers byName;
    // Each layer needs its type set, as it is dereferenced for the key. Of two layers with the
    // same type the later one wins.
    for (auto& entry : layers)
        byName[*entry->layerType()] = entry;
    config->setMapLayers(std::move(byName));
    // Created now, so the configuration starts out fresh.
    config->setConfigCreatedDate(platform::Date::now());
    return config;
}

// A missing list and an empty one both give an empty vector; a test that cares about the
// difference must check the optional itself.
inline std::vector<std::string> dates(const std::optional<NRVMapSeries::List>& list)
{
    std::vector<std::string> names;
    if (list) {
        for (auto& series : *list)
            names.push_back(series->seriesDate().value_or("(null)"));
    }
    return names;
}

// Answers the configuration it is given.
class TestConfigurationProvider : public NRVMapConfigurationProvider {
public:
    // Public, so that a test can set or replace it after the provider has been installed.
    std::shared_ptr<NRVMapTileConfig> config;
    std::shared_ptr<NRVMapTileConfig> currentTileConfig() const override { return config; }
    double configurationOffset() const override { return config ? config->offset() : 0; }
};

} // namespace NRVMapTestSupport
