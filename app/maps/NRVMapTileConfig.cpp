/*
 * Holds the layers of the tile server's list, finds frames in them, picks the forecast frames to
 * play and judges whether the list is stale. The frame look-ups go through `tileSeriesForLayer`,
 * which gives null when there are no layers or the name is unknown, so the callers test for null
 * before going on. Frames are kept newest first, which is why the front of a layer's list is taken
 * as its latest frame.
 */
#include "app/maps/NRVMapTileConfig.h"

#include "app/maps/NRVMapLayer.h"
#include "app/services/NRVMainBundle.h"
#include "platform/values/KeyedArchiver.h"
#include "platform/values/KeyedUnarchiver.h"

#include <cmath>
#include <cstdlib>

namespace {

struct DisplayableLayer {
    const char* name;
    const char* key;
};

constexpr DisplayableLayer kDisplayableLayers[] = {
    { "radar", "map.options.layerName.radar" },
    { "sat", "map.options.layerName.sat" },
    { "satrad", "map.options.layerName.satrad" },
    { "temp", "map.options.layerName.temp" },
    { "feelslike", "map.options.layerName.feelslike" },
    { "rain", "map.options.layerName.rain" },
    { "snow", "map.options.layerName.snow" },
    { "uv", "map.options.layerName.uv" },
};

} // namespace

void NRVMapTileConfig::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    // Missing layers write no key, so they decode as missing and not as an empty map.
    if (m_mapLayers) {
        platform::KeyedArchiver::RecordsByKey layers;
        for (auto& [name, layer] : *m_mapLayers)
            layers.emplace_back(platform::Value(name), layer);
        coder.encodeRecordsByKeyForKey(layers, "mapLayers");
    }
    coder.encodeDateForKey(m_configCreatedDate, "configCreatedDate");
    coder.encodeStringForKey(m_localZone, "localZone");
    coder.encodeDoubleForKey(m_offset, "offset");
}

void NRVMapTileConfig::initWithCoder(platform::KeyedUnarchiver& coder)
{
    // Cleared first, so that an archive without layers does not leave the object's earlier ones in
    // place.
    m_mapLayers.reset();
    if (auto layers = coder.decodeRecordsByKeyForKey("mapLayers")) {
        Layers decoded;
        for (auto& [key, object] : *layers) {
            // An entry whose key is not text or whose object is not an NRVMapLayer is left out,
            // and the others are still read.
            auto* name = key.string();
            auto layer = std::dynamic_pointer_cast<NRVMapLayer>(object);
            if (name && layer)
                decoded[*name] = std::move(layer);
        }
        m_mapLayers = std::move(decoded);
    }
    m_configCreatedDate = coder.decodeDateForKey("configCreatedDate");
    m_localZone = coder.decodeStringForKey("localZone");
    m_offset = coder.decodeDoubleForKey("offset");
}

double NRVMapTileConfig::age() const
{
    // Without a creation date the age is 0, so `isStale()` answers false.
    if (!m_configCreatedDate)
        return 0;
    return m_configCreatedDate->timeIntervalSinceDate(platform::Date::now());
}

bool NRVMapTileConfig::isStale() const
{
    // Cutting goes toward zero, so -1200.9 becomes -1200. The comparison below is written in the
    // negative so that NaN, which fails every comparison, also counts as stale.
    double seconds = std::trunc(age());
    // Far beyond any real age; also keeps the conversion below defined.
    if (!(std::fabs(seconds) < 1e15))
        return true;
    // The sign is dropped so that a date too far ahead, as after a clock change, counts like an
    // old one. 1200 is still fresh, 1201 is not.
    return std::llabs(static_cast<long long>(seconds)) > kStaleAfterSeconds;
}

std::shared_ptr<NRVMapLayer> NRVMapTileConfig::tileSeriesForLayer(const std::string& layerName) const
{
    if (!m_mapLayers)
        return nullptr;
    auto found = m_mapLayers->find(layerName);
    return found == m_mapLayers->end() ? nullptr : found->second;
}

std::shared_ptr<NRVMapSeries> NRVMapTileConfig::latestSeriesForLayer(const std::string& layerName) const
{
    auto layer = tileSeriesForLayer(layerName);
    // `front()` is undefined on an empty vector, so a layer without frames has to return here.
    if (!layer || layer->availableSeries().empty())
        return nullptr;
    return layer->availableSeries().front();
}

std::optional<NRVMapSeries::List> NRVMapTileConfig::futureTileSeriesForLayerIncludePastSeries(
    const std::string& layerName, bool includePastSeries) const
{
    std::string base = layerName == "sat" ? "clouds" : layerName;
    // For "rain" this tries "future_rain_ff" and then "rain_ff". The second is read only when the
    // first is absent, not when it has no frames.
    auto layer = tileSeriesForLayer("future_" + base + "_ff");
    if (!layer)
        layer = tileSeriesForLayer(base + "_ff");
    if (!layer || layer->availableSeries().empty() || !layer->availableSeries().front())
        return std::nullopt;
    // The reference points into the frame, which stays alive through the local `layer` pointer.
    const auto& forecast = layer->availableSeries().front()->ffSeries();
    if (!forecast)
        return std::nullopt;

    // The order is kept, and the result shares the frame objects with the layer.
    NRVMapSeries::List frames;
    for (auto& frame : *forecast) {
        if (frame && (includePastSeries || !frame->isPast()))
            frames.push_back(frame);
    }
    // Eight frames or fewer return whole. From nine on, `end() - 9` lies within the list: with
    // nine frames it is the first one, and indexes 0 to 7 are returned.
    if (frames.size() <= kForecastFrameLimit)
        return frames;
    // The eight frames before the last one.
    return NRVMapSeries::List(frames.end() - (kForecastFrameLimit + 1), frames.end() - 1);
}

std::map<std::string, std::string> NRVMapTileConfig::displayableLayers() const
{
    std::map<std::string, std::string> layers;
    // The texts are looked up at each call, whether or not this configuration contains the layer.
    for (auto& layer : kDisplayableLayers)
        layers[layer.name] = NRVMainBundle::localizedStringForKey(layer.key, "");
    return layers;
}

std::vector<std::string> NRVMapTileConfig::allLayers() const
{
    std::vector<std::string> names;
    if (m_mapLayers) {
        for (auto& entry : *m_mapLayers)
            names.push_back(entry.first);
    }
    return names;
}
