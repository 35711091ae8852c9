/*
 * Supplies the field table of a severe-weather bulletin, from which the base record derives both
 * access by key and the JSON mappings.
 */
#include "kzcore/weather/KZVTecSevereWeather.h"

const std::vector<KZRecordField<KZVTecSevereWeather>>& KZVTecSevereWeather::fields()
{
    // A new member needs a row here, or setValueForKey answers false for it and no mapping is
    // made. The class answers no transformer of its own, so endTime relies on the one its date
    // kind brings.
    static const std::vector<KZRecordField<KZVTecSevereWeather>> fields {
        recordField("areaID", &KZVTecSevereWeather::m_areaID),
        recordField("areaName", &KZVTecSevereWeather::m_areaName),
        recordField("issuingOffice", &KZVTecSevereWeather::m_issuingOffice),
        recordField("endTime", &KZVTecSevereWeather::m_endTime),
        recordField("eventTrackingNumber", &KZVTecSevereWeather::m_eventTrackingNumber),
        recordField("headline", &KZVTecSevereWeather::m_headline),
        recordField("alertDescription", &KZVTecSevereWeather::m_alertDescription),
        recordField("textID", &KZVTecSevereWeather::m_textID),
        recordField("text", &KZVTecSevereWeather::m_text),
        recordField("phenomenaCode", &KZVTecSevereWeather::m_phenomenaCode),
        recordField("severity", &KZVTecSevereWeather::m_severity),
        recordField("significance", &KZVTecSevereWeather::m_significance),
    };
    return fields;
}
