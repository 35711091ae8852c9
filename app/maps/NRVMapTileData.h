#pragma once

#include "app/maps/NRVMapRect.h"
#include "platform/base/Object.h"
#include "platform/values/Coding.h"
#include "platform/values/Value.h"

#include <optional>
#include <string>

// One 256-point tile of one frame: where it lies on the world map, its quadkey, and the PNG bytes
// the tile server sent (nothing when fetching it failed).
class NRVMapTileData : public platform::Object, public platform::Coding {
    PLATFORM_OBJECT(NRVMapTileData, platform::Object)
public:
    NRVMapTileData() = default;

    void encodeWithCoder(platform::KeyedArchiver&) const override;
    void initWithCoder(platform::KeyedUnarchiver&) override;
    // "tile: layer=<layer>, series=<date>, quadKey=<key> (<n> bytes)".
    std::string description() const override;

    const std::optional<std::string>& seriesDate() const { return m_seriesDate; }
    void setSeriesDate(std::optional<std::string> date) { m_seriesDate = std::move(date); }
    const std::optional<std::string>& layerName() const { return m_layerName; }
    void setLayerName(std::optional<std::string> name) { m_layerName = std::move(name); }
    const std::optional<std::string>& quadKey() const { return m_quadKey; }
    void setQuadKey(std::optional<std::string> quadKey) { m_quadKey = std::move(quadKey); }
    const std::optional<platform::Value::Data>& tileImageData() const { return m_tileImageData; }
    void setTileImageData(std::optional<platform::Value::Data> data) { m_tileImageData = std::move(data); }
    const NRVMapRect& mapRect() const { return m_mapRect; }
    void setMapRect(const NRVMapRect& rect) { m_mapRect = rect; }

private:
    std::optional<std::string> m_seriesDate;
    std::optional<std::string> m_layerName;
    std::optional<std::string> m_quadKey;
    std::optional<platform::Value::Data> m_tileImageData;
    NRVMapRect m_mapRect;
};
