/*
 * Archives one map tile, its image bytes and its rectangle, and describes it in a line of text.
 * The rectangle is stored as four separate numbers, which `decodeNumber` reads back, so the keys
 * used for writing and reading must stay the same.
 */
#include "app/maps/NRVMapTileData.h"

#include "app/data/NRVRecordKey.h"
#include "platform/values/KeyedArchiver.h"
#include "platform/values/KeyedUnarchiver.h"

namespace {

// A missing key, or a value that is not a number, gives 0 instead of failing the whole tile.
double decodeNumber(platform::KeyedUnarchiver& coder, const char* key)
{
    auto value = coder.decodeValueForKey(key);
    return value && value->isNumber() ? value->doubleValue().value_or(0) : 0;
}

} // namespace

void NRVMapTileData::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    coder.encodeStringForKey(m_seriesDate, "seriesDate");
    coder.encodeStringForKey(m_layerName, "layerName");
    coder.encodeStringForKey(m_quadKey, "quadKey");
    coder.encodeDataForKey(m_tileImageData, "tileImageData");
    coder.encodeObjectForKey(platform::Value(m_mapRect.origin.x), "x");
    coder.encodeObjectForKey(platform::Value(m_mapRect.origin.y), "y");
    coder.encodeObjectForKey(platform::Value(m_mapRect.size.width), "width");
    coder.encodeObjectForKey(platform::Value(m_mapRect.size.height), "height");
}

void NRVMapTileData::initWithCoder(platform::KeyedUnarchiver& coder)
{
    m_seriesDate = coder.decodeStringForKey("seriesDate");
    m_layerName = coder.decodeStringForKey("layerName");
    m_quadKey = coder.decodeStringForKey("quadKey");
    m_tileImageData = coder.decodeDataForKey("tileImageData");
    // C++ does not fix the order in which these arguments are evaluated; that does no harm, as
    // each is read by its own key.
    m_mapRect = NRVMapRectMake(decodeNumber(coder, "x"), decodeNumber(coder, "y"), decodeNumber(coder, "width"),
        decodeNumber(coder, "height"));
}

std::string NRVMapTileData::description() const
{
    return platform::format("tile: layer=%@, series=%@, quadKey=%@ (%d bytes)", textArg(m_layerName),
        textArg(m_seriesDate), textArg(m_quadKey), m_tileImageData ? m_tileImageData->size() : 0);
}
