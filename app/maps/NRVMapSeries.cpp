/*
 * Archives a map frame and turns its millisecond text into an instant and into text for display.
 * Both display methods go through `date()`, which adds the offset of the current configuration
 * provider, and then through `formatDate`. Since the offset is read at each call, the same frame
 * can show another time once the configuration changes.
 */
#include "app/maps/NRVMapSeries.h"

#include "app/data/NRVRecordKey.h"
#include "app/maps/NRVMapConfigurationProvider.h"
#include "platform/intl/DateFormatter.h"
#include "platform/intl/Locale.h"
#include "platform/values/KeyedArchiver.h"
#include "platform/values/KeyedUnarchiver.h"
#include "platform/values/NumberText.h"

#include <cmath>

namespace {

// The zone the frames are shown in when the caller names none.
platform::TimeZone easternTime()
{
    // GMT stands in when the platform does not know the abbreviation, so a zone is returned either
    // way.
    return platform::TimeZone::withAbbreviation("EST").value_or(platform::TimeZone::gmt());
}

std::string formatDate(platform::Date date, platform::DateFormatterStyle dateStyle, const platform::TimeZone& zone)
{
    // The formatter is made anew for each call and takes the locale current at that moment.
    platform::DateFormatter formatter;
    formatter.setLocale(platform::Locale::current());
    formatter.setTimeZone(zone);
    formatter.setDateStyle(dateStyle);
    formatter.setTimeStyle(platform::DateFormatterStyle::Short);
    return formatter.stringFromDate(date);
}

} // namespace

void NRVMapSeries::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    coder.encodeStringForKey(m_layerName, "layerName");
    coder.encodeStringForKey(m_seriesDate, "seriesDate");
    coder.encodeStringForKey(m_unixDate, "unixDate");
    coder.encodeInt32ForKey(m_offset, "offset");
    // A missing list writes no key, which lets decoding tell it from an empty one. The entries are
    // frames themselves and are archived by this same method.
    if (m_ffSeries)
        coder.encodeObjectsForKey(platform::KeyedArchiver::Records(m_ffSeries->begin(), m_ffSeries->end()), "ffSeries");
    coder.encodeBoolForKey(m_isPast, "isPast");
    coder.encodeStringForKey(m_masterSeriesDate, "masterSeriesDate");
}

void NRVMapSeries::initWithCoder(platform::KeyedUnarchiver& coder)
{
    m_layerName = coder.decodeStringForKey("layerName");
    m_seriesDate = coder.decodeStringForKey("seriesDate");
    m_unixDate = coder.decodeStringForKey("unixDate");
    m_offset = coder.decodeInt32ForKey("offset");
    // The key is tested first so that a missing list stays missing; the reset also clears a list
    // the object held before.
    if (coder.decodeObjectsForKey("ffSeries"))
        m_ffSeries = coder.decodeObjectsOfClassForKey<NRVMapSeries>("ffSeries");
    else
        m_ffSeries.reset();
    m_isPast = coder.decodeBoolForKey("isPast");
    m_masterSeriesDate = coder.decodeStringForKey("masterSeriesDate");
}

std::string NRVMapSeries::description() const
{
    return platform::format("layer: %@, series: %@", textArg(m_layerName), textArg(m_seriesDate));
}

platform::Date NRVMapSeries::date() const
{
    // A frame without a time counts as 0, the start of 1970.
    double milliseconds = m_unixDate ? platform::doubleValueOfText(*m_unixDate) : 0;
    auto provider = NRVMapConfigurationProvider::current();
    if (provider)
        milliseconds += provider->configurationOffset();
    // Tested after the addition, so a NaN or infinity from either the text or the offset ends up
    // as 0.
    if (!std::isfinite(milliseconds))
        milliseconds = 0;
    return platform::Date(milliseconds / 1000);
}

std::string NRVMapSeries::displayDateWithTimeZone(const std::optional<platform::TimeZone>& zone) const
{
    return formatDate(date(), platform::DateFormatterStyle::None, zone ? *zone : easternTime());
}

std::string NRVMapSeries::displayDate() const
{
    return formatDate(date(), platform::DateFormatterStyle::Medium, easternTime());
}
