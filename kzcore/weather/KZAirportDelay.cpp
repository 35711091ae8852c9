/*
 * Lists the named fields of an airport delay record and formats its short description. The table
 * pairs each name with a stored member or, for the on-time and closed states, with a method that
 * works the answer out from the two delays.
 */
#include "kzcore/weather/KZAirportDelay.h"

#include "platform/base/Format.h"

const std::vector<KZRecordField<KZAirportDelay>>& KZAirportDelay::fields()
{
    // Built on the first call and shared by later ones, so the returned reference stays valid. The
    // computed entries name methods because no member holds those states; they follow the delay
    // members and can't disagree with them.
    static const std::vector<KZRecordField<KZAirportDelay>> fields {
        recordField("airportCode", &KZAirportDelay::m_airportCode),
        recordField("airportName", &KZAirportDelay::m_airportName),
        recordField("departureDelayInMinutes", &KZAirportDelay::m_departureDelayInMinutes),
        recordField("arrivalDelayInMinutes", &KZAirportDelay::m_arrivalDelayInMinutes),
        recordField("addressLines", &KZAirportDelay::m_addressLines),
        recordField("city", &KZAirportDelay::m_city),
        recordField("state", &KZAirportDelay::m_state),
        recordField("country", &KZAirportDelay::m_country),
        recordField("numberOfTerminals", &KZAirportDelay::m_numberOfTerminals),
        recordField("transferUsing", &KZAirportDelay::m_transferUsing),
        recordField("urlString", &KZAirportDelay::m_urlString),
        recordField("phone", &KZAirportDelay::m_phone),
        recordField("fax", &KZAirportDelay::m_fax),
        recordField("groundTransportation", &KZAirportDelay::m_groundTransportation),
        recordField("terminalMap", &KZAirportDelay::m_terminalMap),
        recordField("destinationGuide", &KZAirportDelay::m_destinationGuide),
        recordField("wifiAvailable", &KZAirportDelay::m_wifiAvailable),
        computedRecordField("arrivalsOnTime", &KZAirportDelay::arrivalsOnTime),
        computedRecordField("departuresOnTime", &KZAirportDelay::departuresOnTime),
        computedRecordField("airportClosed", &KZAirportDelay::airportClosed),
        computedRecordField("arrivalsClosed", &KZAirportDelay::arrivalsClosed),
        computedRecordField("departuresClosed", &KZAirportDelay::departuresClosed),
    };
    return fields;
}

std::string KZAirportDelay::description() const
{
    // A missing code or name is passed as a null pointer, since an empty optional must not be
    // dereferenced. The pointers refer to the members' own text, which outlives the call.
    return platform::format("KZAirportDelay: %@ - %@", m_airportCode ? m_airportCode->c_str() : nullptr,
        m_airportName ? m_airportName->c_str() : nullptr);
}
