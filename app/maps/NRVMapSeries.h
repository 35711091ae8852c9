#pragma once

#include "platform/base/Object.h"
#include "platform/intl/TimeZone.h"
#include "platform/values/Coding.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// One time frame of a map layer, as the tile server's series list names it; a forecast frame also
// names the frame that lists it. Its `seriesDate` names the frame's tile addresses and files.
class NRVMapSeries : public platform::Object, public platform::Coding {
    PLATFORM_OBJECT(NRVMapSeries, platform::Object)
public:
    using List = std::vector<std::shared_ptr<NRVMapSeries>>;

    NRVMapSeries() = default;

    void encodeWithCoder(platform::KeyedArchiver&) const override;
    void initWithCoder(platform::KeyedUnarchiver&) override;
    // "layer: <layerName>, series: <seriesDate>".
    std::string description() const override;

    // The frame's time, time only in the short style of the current locale, in the zone given or
    // else US-Eastern time.
    std::string displayDateWithTimeZone(const std::optional<platform::TimeZone>&) const; // displayDateWithTimeZone:
    // Date and time (medium and short styles) in US-Eastern time.
    std::string displayDate() const;
    // The frame's instant: its milliseconds plus the configuration's offset.
    platform::Date date() const;

    bool hasFutureSeries() const { return m_ffSeries && !m_ffSeries->empty(); }

    const std::optional<std::string>& layerName() const { return m_layerName; }
    void setLayerName(std::optional<std::string> name) { m_layerName = std::move(name); }
    const std::optional<std::string>& seriesDate() const { return m_seriesDate; }
    void setSeriesDate(std::optional<std::string> date) { m_seriesDate = std::move(date); }
    // Decimal milliseconds since 1970.
    const std::optional<std::string>& unixDate() const { return m_unixDate; }
    void setUnixDate(std::optional<std::string> date) { m_unixDate = std::move(date); }
    int32_t offset() const { return m_offset; }
    void setOffset(int32_t offset) { m_offset = offset; }
    // Nothing for a frame without forecast frames.
    const std::optional<List>& ffSeries() const { return m_ffSeries; }
    void setFfSeries(std::optional<List> series) { m_ffSeries = std::move(series); }
    bool isPast() const { return m_isPast; }
    void setIsPast(bool isPast) { m_isPast = isPast; }
    // The `seriesDate` of the frame that lists this forecast frame; nothing for an ordinary frame.
    const std::optional<std::string>& masterSeriesDate() const { return m_masterSeriesDate; }
    void setMasterSeriesDate(std::optional<std::string> date) { m_masterSeriesDate = std::move(date); }

private:
    std::optional<std::string> m_layerName;
    std::optional<std::string> m_seriesDate;
    std::optional<std::string> m_unixDate;
    int32_t m_offset { 0 };
    std::optional<List> m_ffSeries;
    bool m_isPast { false };
    std::optional<std::string> m_masterSeriesDate;
};
