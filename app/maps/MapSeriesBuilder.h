#pragma once

#include "app/maps/NRVMapSeries.h"
#include "app/maps/NRVMapTileConfig.h"
#include "app/xml/XmlHandler.h"
#include "platform/base/Object.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class NRVMapLayer;

// Reads the tile server's series list into one configuration. One builder reads one document.
//
//   <tiles localZone="..." offset="0">
//     <seriesInfo>
//       <radar maxZoom="..." native="..." nativeZoom="...">
//         <series date="..." unixDate="..."> <ff date="..." unixDate="..." isPast="true"/> </series>
//       </radar>
//     </seriesInfo>
//   </tiles>
//
// The root must be spelled "tiles" exactly; other element names are compared in lower case, and
// any element that is none of the known ones starts a layer wherever it stands. A document that is
// not well-formed gives no configuration, whatever was read before the error.
class MapSeriesBuilder : public platform::Object, public XmlHandler {
    PLATFORM_OBJECT(MapSeriesBuilder, platform::Object)
public:
    // Larger answers are not parsed.
    static constexpr size_t kMaximumDocumentSize = 4 * 1024 * 1024;

    MapSeriesBuilder() = default;

    void buildWithXML(const std::string& data); // buildWithXML:
    // Nothing until a "tiles" element starts, and after a parse error.
    const std::shared_ptr<NRVMapTileConfig>& tileConfig() const { return m_tileConfig; }

    bool handleTag(const std::string& name) override;
    bool onStartElementAttributes(const std::string& name, const platform::XMLAttributes&) override;
    bool onEndElement(const std::string& name) override;
    bool onContent(const std::string& text) override;

private:
    // Layers in the order they were filed, each under its name; the dictionary is made from them once.
    using LayerLog = std::vector<std::pair<std::string, std::shared_ptr<NRVMapLayer>>>;
    // The layers a configuration takes: the first `count` filed in `log`, nothing without a log.
    struct LayerSnapshot {
        std::shared_ptr<const LayerLog> log;
        size_t count { 0 };
    };

    void giveFramesToLayer();
    void giveForecastFramesToFrame();
    void giveLayersToConfiguration();
    void finish();

    std::shared_ptr<NRVMapTileConfig> m_tileConfig;
    std::string m_contents;
    std::shared_ptr<NRVMapLayer> m_mapLayer;
    std::shared_ptr<NRVMapSeries> m_mapSeries;
    std::shared_ptr<NRVMapSeries> m_ffSeries;
    // A record takes a list as it stands at an end tag, and again at each later end tag that
    // closes it. Between two new starts a list only grows, so what a record takes is a count of
    // its first entries, copied in once when the list starts anew or the document ends: a copy
    // at every end tag would cost the square of a deeply nested document.
    NRVMapSeries::List m_seriesList;
    std::optional<size_t> m_framesOfLayer;
    std::shared_ptr<LayerLog> m_layerList;
    std::optional<LayerSnapshot> m_layersOfConfiguration;
    std::string m_currentLayer;
    NRVMapSeries::List m_ffSeriesList;
    std::optional<size_t> m_forecastFramesOfFrame;
};
