#pragma once

#include "app/maps/NRVMapSeries.h"
#include "platform/base/Object.h"
#include "platform/values/Coding.h"
#include "platform/values/Date.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class NRVMapLayer;

// The tile server's series list: every layer it can draw with its frames, when it was read, and
// the offset the server adds to every frame's time.
class NRVMapTileConfig : public platform::Object, public platform::Coding {
    PLATFORM_OBJECT(NRVMapTileConfig, platform::Object)
public:
    using Layers = std::map<std::string, std::shared_ptr<NRVMapLayer>>;

    // A configuration older (or further in the future) than this is fetched again.
    static constexpr long long kStaleAfterSeconds = 1200;
    // Forecast loops show at most this many frames.
    static constexpr size_t kForecastFrameLimit = 8;

    NRVMapTileConfig() = default;

    void encodeWithCoder(platform::KeyedArchiver&) const override;
    void initWithCoder(platform::KeyedUnarchiver&) override;

    // Seconds from now to `configCreatedDate`: negative for a date in the past.
    double age() const;
    // True when the whole seconds of `age`, without their sign, exceed 1200.
    bool isStale() const;

    // The layer filed under that name.
    std::shared_ptr<NRVMapLayer> tileSeriesForLayer(const std::string& layerName) const; // tileSeriesForLayer:
    // The layer's newest frame.
    std::shared_ptr<NRVMapSeries> latestSeriesForLayer(const std::string& layerName) const; // latestSeriesForLayer:
    // The forecast frames of the newest frame of the layer's forecast layer ("sat" reads "clouds"):
    // all of them, or those not past; of nine or more, the eight before the last.
    std::optional<NRVMapSeries::List> futureTileSeriesForLayerIncludePastSeries(
        const std::string& layerName, bool includePastSeries) const; // futureTileSeriesForLayer:includePastSeries:
    // Layer name to display text, for the eight layers the options list offers.
    std::map<std::string, std::string> displayableLayers() const;
    std::vector<std::string> allLayers() const;

    const std::optional<Layers>& mapLayers() const { return m_mapLayers; }
    void setMapLayers(std::optional<Layers> layers) { m_mapLayers = std::move(layers); }
    const std::optional<platform::Date>& configCreatedDate() const { return m_configCreatedDate; }
    void setConfigCreatedDate(std::optional<platform::Date> date) { m_configCreatedDate = date; }
    const std::optional<std::string>& localZone() const { return m_localZone; }
    void setLocalZone(std::optional<std::string> zone) { m_localZone = std::move(zone); }
    // Milliseconds added to every frame's time.
    double offset() const { return m_offset; }
    void setOffset(double offset) { m_offset = offset; }

private:
    std::optional<Layers> m_mapLayers;
    std::optional<platform::Date> m_configCreatedDate;
    std::optional<std::string> m_localZone;
    double m_offset { 0 };
};
