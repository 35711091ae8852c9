/*
 * Builds the field table of the precipitation event and ties the record's stale-after date to its
 * forecast date. Most values go straight to their members, but the forecast date has a setter in
 * the table, because storing it must also move the stale-after date.
 */
#include "kzcore/weather/KZFinegridPrecipitation.h"

const std::vector<KZRecordField<KZFinegridPrecipitation>>& KZFinegridPrecipitation::fields()
{
    // The forecastDate entry names its setter as well as its member; with the member alone, a
    // write through the table would leave the stale-after date behind.
    static const std::vector<KZRecordField<KZFinegridPrecipitation>> fields {
        recordField(
            "forecastDate", &KZFinegridPrecipitation::m_forecastDate, &KZFinegridPrecipitation::setForecastDate),
        recordField("eventNumber", &KZFinegridPrecipitation::m_eventNumber),
        recordField("startTime", &KZFinegridPrecipitation::m_startTime),
        recordField("endTime", &KZFinegridPrecipitation::m_endTime),
        recordField("eventType", &KZFinegridPrecipitation::m_eventType),
        recordField("intensity", &KZFinegridPrecipitation::m_intensity),
        recordField("severity", &KZFinegridPrecipitation::m_severity),
        recordField("characteristic", &KZFinegridPrecipitation::m_characteristic),
        recordField("imminence", &KZFinegridPrecipitation::m_imminence),
        recordField("confidence", &KZFinegridPrecipitation::m_confidence),
        recordField("quantitativePrecipitationForecast", &KZFinegridPrecipitation::m_quantitativePrecipitationForecast),
        recordField(
            "snowQuantitativePrecipitationForecast", &KZFinegridPrecipitation::m_snowQuantitativePrecipitationForecast),
    };
    return fields;
}

void KZFinegridPrecipitation::setForecastDate(std::optional<platform::Date> date)
{
    // The early return leaves the stale-after date as it was when there is no new date to store.
    if (!storeForecastDate(m_forecastDate, date))
        return;
    // The lifetime is in minutes and the interval in seconds, hence the 60.0: 10 minutes give 600
    // seconds, so a forecast date of 12:00 goes stale at 12:10.
    setCacheStaleAfterDate(
        date.value_or(cacheCreationDate()).dateByAddingTimeInterval(cacheTimeToLiveInMinutes() * 60.0));
}
