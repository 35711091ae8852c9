/*
 * Archives one map layer and picks the series its animation plays. Forecast animation asks the
 * provider's current configuration, while other animation works from the layer's own list, which
 * radar thins out and other layers shorten by their last entry. The two forecast flags steer that
 * choice but are not archived.
 */
#include "app/maps/NRVMapLayer.h"

#include "app/data/NRVRecordKey.h"
#include "app/maps/NRVMapConfigurationProvider.h"
#include "app/maps/NRVMapTileConfig.h"
#include "kzcore/foundation/UIDeviceKZ.h"
#include "platform/values/KeyedArchiver.h"
#include "platform/values/KeyedUnarchiver.h"

#include <algorithm>
#include <limits>

namespace {

// Clamps before narrowing, because a plain cast would wrap: -1 becomes 0 here, not 4294967295, and
// larger values stop at that maximum.
uint32_t decodeUInt32(platform::KeyedUnarchiver& coder, const char* key)
{
    return static_cast<uint32_t>(
        std::clamp<int64_t>(coder.decodeIntegerForKey(key), 0, std::numeric_limits<uint32_t>::max()));
}

std::string listDescription(const NRVMapSeries::List& list)
{
    std::string text = "(";
    for (size_t index = 0; index < list.size(); ++index) {
        text += index ? ",\n    " : "\n    ";
        text += list[index] ? list[index]->description() : "(null)";
    }
    return text + (list.empty() ? ")" : "\n)");
}

} // namespace

void NRVMapLayer::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    coder.encodeStringForKey(m_layerType, "layerType");
    coder.encodeIntegerForKey(m_maxZoom, "maxZoom");
    coder.encodeIntegerForKey(m_native, "native");
    coder.encodeIntegerForKey(m_nativeZoom, "nativeZoom");
    coder.encodeObjectsForKey(
        platform::KeyedArchiver::Records(m_availableSeries.begin(), m_availableSeries.end()), "availableSeries");
}

void NRVMapLayer::initWithCoder(platform::KeyedUnarchiver& coder)
{
    m_layerType = coder.decodeStringForKey("layerType");
    m_maxZoom = decodeUInt32(coder, "maxZoom");
    m_native = decodeUInt32(coder, "native");
    m_nativeZoom = decodeUInt32(coder, "nativeZoom");
    m_availableSeries = coder.decodeObjectsOfClassForKey<NRVMapSeries>("availableSeries");
    // The archive holds no value for these flags, so a decoded layer starts with both off.
    m_futureSeriesAnimation = false;
    m_includePastSeriesInFuture = false;
}

std::string NRVMapLayer::description() const
{
    return platform::format("<%@: %p> layerType: %@; maxZoom: %d; native: %d; nativeZoom: %d; "
                            "futureSeriesAnimation: %@; includPastSeriesInFutureSeries: %@; availableSeries: %@",
        className(), static_cast<const void*>(this), textArg(m_layerType), m_maxZoom, m_native, m_nativeZoom,
        m_futureSeriesAnimation ? "YES" : "NO", m_includePastSeriesInFuture ? "YES" : "NO",
        listDescription(m_availableSeries));
}

// Nothing means that no configuration is available for the forecast; an empty list means that
// there are no frames to play.
std::optional<NRVMapSeries::List> NRVMapLayer::animationSeries() const
{
    if (m_futureSeriesAnimation) {
        auto provider = NRVMapConfigurationProvider::current();
        auto configuration = provider ? provider->currentTileConfig() : nullptr;
        if (!configuration)
            return std::nullopt;
        return configuration->futureTileSeriesForLayerIncludePastSeries(
            m_layerType.value_or(""), m_includePastSeriesInFuture);
    }
    if (m_availableSeries.empty())
        return NRVMapSeries::List {};
    // Leaves out the last series, so a layer with a single one yields an empty list. A layer
    // without a type takes this path too.
    if (m_layerType != "radar")
        return NRVMapSeries::List(m_availableSeries.begin(), m_availableSeries.end() - 1);

    size_t limit
        = UIDeviceKZ::deviceType().starts_with(kSlowDeviceModelPrefix) ? kSlowDeviceRadarFrameLimit : kRadarFrameLimit;
    NRVMapSeries::List frames;
    // Takes every second series from the first until the limit is reached. Seven series give
    // indexes 0, 2, 4 and 6; with eight, the last is skipped.
    for (size_t index = 0; index < m_availableSeries.size() && frames.size() < limit; index += 2)
        frames.push_back(m_availableSeries[index]);
    return frames;
}
