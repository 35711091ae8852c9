#pragma once

#include "app/maps/NRVMapSeries.h"
#include "platform/base/Object.h"
#include "platform/values/Coding.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// One weather layer of the tile server ("radar", "sat", "future_radar_ff" ...) with its frames,
// newest first, and which frames the radar loop plays for it.
class NRVMapLayer : public platform::Object, public platform::Coding {
    PLATFORM_OBJECT(NRVMapLayer, platform::Object)
public:
    // At most this many radar frames are played, fewer on the oldest phones.
    static constexpr size_t kRadarFrameLimit = 12;
    static constexpr size_t kSlowDeviceRadarFrameLimit = 8;
    static constexpr const char* kSlowDeviceModelPrefix = "iPhone2,";

    NRVMapLayer() = default;

    // The two flags are not archived.
    void encodeWithCoder(platform::KeyedArchiver&) const override;
    void initWithCoder(platform::KeyedUnarchiver&) override;
    std::string description() const override;

    // The frames the loop plays: the forecast frames of the configuration in use when the forecast
    // loop is asked for (nothing without a configuration), else every frame but the oldest, and
    // for "radar" every second frame from the newest, up to the device's limit.
    std::optional<NRVMapSeries::List> animationSeries() const;

    const std::optional<std::string>& layerType() const { return m_layerType; }
    void setLayerType(std::optional<std::string> type) { m_layerType = std::move(type); }
    uint32_t maxZoom() const { return m_maxZoom; }
    void setMaxZoom(uint32_t zoom) { m_maxZoom = zoom; }
    uint32_t native() const { return m_native; }
    void setNative(uint32_t native) { m_native = native; }
    uint32_t nativeZoom() const { return m_nativeZoom; }
    void setNativeZoom(uint32_t zoom) { m_nativeZoom = zoom; }
    const NRVMapSeries::List& availableSeries() const { return m_availableSeries; }
    void setAvailableSeries(NRVMapSeries::List series) { m_availableSeries = std::move(series); }
    bool futureSeriesAnimation() const { return m_futureSeriesAnimation; }
    void setFutureSeriesAnimation(bool animation) { m_futureSeriesAnimation = animation; }
    bool includePastSeriesInFuture() const { return m_includePastSeriesInFuture; }
    void setIncludePastSeriesInFuture(bool include) { m_includePastSeriesInFuture = include; }

private:
    std::optional<std::string> m_layerType;
    uint32_t m_maxZoom { 0 };
    uint32_t m_native { 0 };
    uint32_t m_nativeZoom { 0 };
    NRVMapSeries::List m_availableSeries;
    bool m_futureSeriesAnimation { false };
    bool m_includePastSeriesInFuture { false };
};
