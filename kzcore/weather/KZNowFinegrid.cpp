/*
 * Ties each nowcast property name to the member behind it, so generic record code can read and set
 * the properties by key. Only the forecast date has a setter, because changing it also touches the
 * cache expiry.
 */
#include "kzcore/weather/KZNowFinegrid.h"

const std::vector<KZRecordField<KZNowFinegrid>>& KZNowFinegrid::fields()
{
    // Listed without its setter, forecastDate would be stored directly by a key-value set and the
    // expiry would keep following the old date.
    static const std::vector<KZRecordField<KZNowFinegrid>> fields {
        recordField("forecastDate", &KZNowFinegrid::m_forecastDate, &KZNowFinegrid::setForecastDate),
        recordField("alternativePhrase", &KZNowFinegrid::m_alternativePhrase),
        recordField("metricPhrase", &KZNowFinegrid::m_metricPhrase),
        recordField("peakSeverity", &KZNowFinegrid::m_peakSeverity),
        recordField("peakWind", &KZNowFinegrid::m_peakWind),
        recordField("phrase", &KZNowFinegrid::m_phrase),
        recordField("quantitativePrecipitationForecast", &KZNowFinegrid::m_quantitativePrecipitationForecast),
        recordField("severity", &KZNowFinegrid::m_severity),
        recordField("snowFall", &KZNowFinegrid::m_snowFall),
        recordField("vocalCD", &KZNowFinegrid::m_vocalCD),
        recordField("weatherIcon", &KZNowFinegrid::m_weatherIcon),
        recordField("windSpeed", &KZNowFinegrid::m_windSpeed),
    };
    return fields;
}

void KZNowFinegrid::setForecastDate(std::optional<platform::Date> date)
{
    // The result of the store decides whether the expiry is recomputed, so the store has to run
    // first.
    if (storeForecastDate(m_forecastDate, date))
        setCacheExpiryBasedOn(date);
}
