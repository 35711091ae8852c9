#include "app/maps/MapSeriesBuilder.h"

#include "app/maps/NRVMapLayer.h"
#include "app/xml/XmlParser.h"
#include "platform/base/Log.h"
#include "platform/intl/UnicodeText.h"
#include "platform/values/Date.h"
#include "platform/values/NumberText.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr const char* kRootTag = "tiles";
// The format carries no text; what there is, is kept only this far.
constexpr size_t kMaximumContentsLength = 4096;
// Every frame keeps its layer's name and its forecast frames their frame's date, so a longer
// name or date, which no server sends, reads as missing rather than being copied per frame.
constexpr size_t kMaximumNameLength = 256;

std::optional<std::string> attribute(const platform::XMLAttributes& attributes, const char* name)
{
    return attributes.valueForName(name);
}

// A date longer than any server sends reads as missing.
std::optional<std::string> dateAttribute(const platform::XMLAttributes& attributes, const char* name)
{
    auto text = attributes.valueForName(name);
    if (text && text->size() > kMaximumNameLength)
        return std::nullopt;
    return text;
}

// A missing attribute or one that is not a number reads as 0.
uint32_t unsignedAttribute(const platform::XMLAttributes& attributes, const char* name)
{
    auto text = attributes.valueForName(name);
    if (!text)
        return 0;
    return static_cast<uint32_t>(std::clamp<int64_t>(platform::longLongValueOfText(*text),
        std::numeric_limits<int32_t>::min(), std::numeric_limits<uint32_t>::max()));
}

double doubleAttribute(const platform::XMLAttributes& attributes, const char* name)
{
    auto text = attributes.valueForName(name);
    double value = text ? platform::doubleValueOfText(*text) : 0;
    return std::isfinite(value) ? value : 0;
}

} // namespace

void MapSeriesBuilder::buildWithXML(const std::string& data)
{
    if (data.size() > kMaximumDocumentSize) {
        platform::logFormat("series list of %lu bytes is too large to read", static_cast<unsigned long>(data.size()));
        m_tileConfig = nullptr;
        return;
    }
    XmlParser parser;
    // The parser holds its handlers only while this call runs.
    parser.addXmlHandler(std::shared_ptr<XmlHandler>(std::shared_ptr<XmlHandler>(), this));
    std::optional<platform::XMLParseError> error;
    parser.parseXmlDataRequireTagParseError(data, std::nullopt, &error);
    if (error)
        m_tileConfig = nullptr;
    else
        finish();
}

void MapSeriesBuilder::giveFramesToLayer()
{
    if (m_mapLayer && m_framesOfLayer)
        m_mapLayer->setAvailableSeries(
            NRVMapSeries::List(m_seriesList.begin(), m_seriesList.begin() + *m_framesOfLayer));
    m_framesOfLayer.reset();
}

void MapSeriesBuilder::giveForecastFramesToFrame()
{
    if (m_mapSeries && m_forecastFramesOfFrame) {
        m_mapSeries->setFfSeries(
            NRVMapSeries::List(m_ffSeriesList.begin(), m_ffSeriesList.begin() + *m_forecastFramesOfFrame));
    }
    m_forecastFramesOfFrame.reset();
}

void MapSeriesBuilder::giveLayersToConfiguration()
{
    if (m_tileConfig && m_layersOfConfiguration) {
        std::optional<NRVMapTileConfig::Layers> layers;
        if (auto& log = m_layersOfConfiguration->log) {
            layers.emplace();
            // A later layer of one name replaces the earlier one.
            for (size_t index = 0; index < m_layersOfConfiguration->count; ++index)
                (*layers)[(*log)[index].first] = (*log)[index].second;
        }
        m_tileConfig->setMapLayers(std::move(layers));
    }
    m_layersOfConfiguration.reset();
}

void MapSeriesBuilder::finish()
{
    giveForecastFramesToFrame();
    giveFramesToLayer();
    giveLayersToConfiguration();
}

bool MapSeriesBuilder::handleTag(const std::string& name) { return name == kRootTag; }

bool MapSeriesBuilder::onStartElementAttributes(const std::string& name, const platform::XMLAttributes& attributes)
{
    if (name == kRootTag) {
        // What the previous configuration was to take goes with it.
        m_layersOfConfiguration.reset();
        m_tileConfig = std::make_shared<NRVMapTileConfig>();
        m_tileConfig->setConfigCreatedDate(platform::Date::now());
        m_tileConfig->setLocalZone(attribute(attributes, "localZone"));
        m_tileConfig->setOffset(doubleAttribute(attributes, "offset"));
        return true;
    }
    auto lowercased = platform::lowercaseString(name);
    if (lowercased == "seriesinfo") {
        // The configuration may still take the layers of the previous dictionary, which its
        // snapshot keeps.
        m_layerList = std::make_shared<LayerLog>();
    } else if (lowercased == "series") {
        giveForecastFramesToFrame();
        m_mapSeries = std::make_shared<NRVMapSeries>();
        m_mapSeries->setLayerName(m_mapLayer ? m_mapLayer->layerType() : std::nullopt);
        m_mapSeries->setSeriesDate(dateAttribute(attributes, "date"));
        m_mapSeries->setUnixDate(dateAttribute(attributes, "unixDate"));
        m_ffSeriesList.clear();
    } else if (lowercased == "ff") {
        m_ffSeries = std::make_shared<NRVMapSeries>();
        m_ffSeries->setLayerName(m_mapLayer ? m_mapLayer->layerType() : std::nullopt);
        m_ffSeries->setSeriesDate(dateAttribute(attributes, "date"));
        m_ffSeries->setUnixDate(dateAttribute(attributes, "unixDate"));
        m_ffSeries->setMasterSeriesDate(m_mapSeries ? m_mapSeries->seriesDate() : std::nullopt);
        m_ffSeries->setIsPast(attribute(attributes, "isPast") == "true");
    } else if (name.size() > kMaximumNameLength) {
        // A layer of a name no server sends is left out: its frames go to no layer.
        giveFramesToLayer();
        m_mapLayer = nullptr;
        m_currentLayer.clear();
        m_seriesList.clear();
    } else {
        giveFramesToLayer();
        m_mapLayer = std::make_shared<NRVMapLayer>();
        m_mapLayer->setLayerType(name);
        m_mapLayer->setMaxZoom(unsignedAttribute(attributes, "maxZoom"));
        m_mapLayer->setNative(unsignedAttribute(attributes, "native"));
        m_mapLayer->setNativeZoom(unsignedAttribute(attributes, "nativeZoom"));
        m_currentLayer = name;
        m_seriesList.clear();
    }
    return true;
}

bool MapSeriesBuilder::onEndElement(const std::string& name)
{
    auto lowercased = platform::lowercaseString(name);
    if (lowercased == "series" && m_mapSeries) {
        if (!m_ffSeriesList.empty())
            m_forecastFramesOfFrame = m_ffSeriesList.size();
        m_seriesList.push_back(m_mapSeries);
    }
    if (lowercased == "ff" && m_ffSeries)
        m_ffSeriesList.push_back(m_ffSeries);
    // A layer whose name holds capitals never matches here, so it is never filed.
    if (lowercased == m_currentLayer && m_mapLayer) {
        m_framesOfLayer = m_seriesList.size();
        // Outside "seriesInfo" there is no list to file it in.
        if (m_layerList)
            m_layerList->emplace_back(m_mapLayer->layerType().value_or(""), m_mapLayer);
    }
    if (lowercased == "seriesinfo" && m_tileConfig)
        m_layersOfConfiguration = LayerSnapshot { m_layerList, m_layerList ? m_layerList->size() : 0 };
    m_contents.clear();
    if (name != kRootTag)
        return false;
    finish();
    return true;
}

bool MapSeriesBuilder::onContent(const std::string& text)
{
    if (m_contents.size() < kMaximumContentsLength)
        m_contents += platform::trimWhitespaceAndNewlines(text);
    return true;
}
