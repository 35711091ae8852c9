/*
 * Holds the delays and facilities of one airport and derives its on-time and closed states from
 * two minute counts. The states are worked out on each call from the departure and arrival delays,
 * so there are no flags to keep in step. Arrivals and departures are judged apart, and the airport
 * counts as closed only when both directions are.
 */
#pragma once

#include "kzcore/weather/KZWeatherRecord.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The delays at one airport, with what a traveller needs to know about the airport itself.
class KZAirportDelay : public KZWeatherRecord<KZAirportDelay> {
    PLATFORM_OBJECT(KZAirportDelay, KZObject)
public:
    // Lowest delay that counts as closed: 998 is still an ordinary delay, 999 is not.
    static constexpr uint32_t kClosedDelayInMinutes = 999;

    static const std::vector<KZRecordField<KZAirportDelay>>& fields();

    unsigned cacheTimeToLiveInMinutes() const override { return 10; }

    const std::optional<std::string>& airportCode() const { return m_airportCode; }
    const std::optional<std::string>& airportName() const { return m_airportName; }
    // A closed direction still returns its raw number here, so check departuresClosed before
    // showing it as minutes.
    uint32_t departureDelayInMinutes() const { return m_departureDelayInMinutes; }
    uint32_t arrivalDelayInMinutes() const { return m_arrivalDelayInMinutes; }
    const std::vector<std::string>& addressLines() const { return m_addressLines; }
    const std::optional<std::string>& city() const { return m_city; }
    const std::optional<std::string>& state() const { return m_state; }
    const std::optional<std::string>& country() const { return m_country; }
    uint32_t numberOfTerminals() const { return m_numberOfTerminals; }
    const std::optional<std::string>& transferUsing() const { return m_transferUsing; }
    const std::optional<std::string>& urlString() const { return m_urlString; }
    const std::optional<std::string>& phone() const { return m_phone; }
    const std::optional<std::string>& fax() const { return m_fax; }
    const std::optional<std::string>& groundTransportation() const { return m_groundTransportation; }
    bool terminalMap() const { return m_terminalMap; }
    bool destinationGuide() const { return m_destinationGuide; }
    bool wifiAvailable() const { return m_wifiAvailable; }
    // Only a delay of exactly 0 is on time; 1 minute already isn't. As the member starts at 0, a
    // record whose delay was never set also reads as on time.
    bool arrivalsOnTime() const { return !m_arrivalDelayInMinutes; }
    bool departuresOnTime() const { return !m_departureDelayInMinutes; }
    // The service reports a closed direction as a delay of 999 minutes or more.
    bool airportClosed() const { return arrivalsClosed() && departuresClosed(); }
    // With an arrival delay of 1200 and a departure delay of 30, arrivals are closed, departures
    // are not, and airportClosed is false.
    bool arrivalsClosed() const { return m_arrivalDelayInMinutes >= kClosedDelayInMinutes; }
    bool departuresClosed() const { return m_departureDelayInMinutes >= kClosedDelayInMinutes; }

    std::string description() const override;

private:
    std::optional<std::string> m_airportCode;
    std::optional<std::string> m_airportName;
    // Plain numbers rather than optionals, so an unset delay can't be told from a delay of 0.
    uint32_t m_departureDelayInMinutes { 0 };
    uint32_t m_arrivalDelayInMinutes { 0 };
    std::vector<std::string> m_addressLines;
    std::optional<std::string> m_city;
    std::optional<std::string> m_state;
    std::optional<std::string> m_country;
    uint32_t m_numberOfTerminals { 0 };
    std::optional<std::string> m_transferUsing;
    std::optional<std::string> m_urlString;
    std::optional<std::string> m_phone;
    std::optional<std::string> m_fax;
    std::optional<std::string> m_groundTransportation;
    bool m_terminalMap { false };
    bool m_destinationGuide { false };
    bool m_wifiAvailable { false };
};
