/*
 * Saves and restores one forecast day by running a single field table through shared encode and
 * decode helpers, so a new row takes effect in both directions.
 */
#include "app/data/NRVDailyForecast.h"

#include "app/data/NRVArchiveCoding.h"
#include "app/data/NRVDayPartForecast.h"

std::span<const NRVArchiveField<NRVDailyForecast>> NRVDailyForecast::archiveFields()
{
    // The array is static because the returned span only points at it; an ordinary local would be
    // gone once the function returns.
    static const NRVArchiveField<NRVDailyForecast> fields[] = {
        archiveField("key", "dailyKey", &NRVDailyForecast::m_key),
        archiveField("date", "dailyDate", &NRVDailyForecast::m_date),
        archiveField("highTemperature", "dailyHighTemp", &NRVDailyForecast::m_highTemperature),
        archiveField("lowTemperature", "dailyLowTemp", &NRVDailyForecast::m_lowTemperature),
        archiveField("precipitationType", "dailyPrecipitationType", &NRVDailyForecast::m_precipitationType),
        archiveField("dayForecast", "dailyDayForecast", &NRVDailyForecast::m_dayForecast),
        archiveField("nightForecast", "dailyNightForecast", &NRVDailyForecast::m_nightForecast),
    };
    return fields;
}

void NRVDailyForecast::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    // No base call comes first, since this class derives straight from platform::Object and
    // platform::Coding and not from another record.
    encodeArchiveFields(*this, archiveFields(), coder);
}

void NRVDailyForecast::initWithCoder(platform::KeyedUnarchiver& coder)
{
    decodeArchiveFields(*this, archiveFields(), coder);
}
