/*
 * Saves, restores and interprets the full weather record of one place. One field table serves
 * encoding, decoding and lookup by property name, and each of these also calls on the identity
 * base class for the key, type, country code and nickname. The remaining methods compute their
 * answers on each call: freshness from the creation date, hours and sun times from the place's
 * time zone, labels and video support from the country code.
 */
#include "app/data/NRVLocation.h"

#include "app/data/NRVArchiveCoding.h"
#include "app/data/NRVRecordKey.h"
#include "kzcore/foundation/NSLocaleKZ.h"
#include "platform/base/Format.h"
#include "platform/intl/Calendar.h"

#include "app/data/NRVBeachAndBoatForecast.h"
#include "app/data/NRVCurrentConditions.h"
#include "app/data/NRVDailyForecast.h"
#include "app/data/NRVFineGridHourlyForecast.h"
#include "app/data/NRVFluActivityForecast.h"
#include "app/data/NRVHourlyForecast.h"
#include "app/data/NRVNarrativeForecast.h"
#include "app/data/NRVPollenInformation.h"
#include "app/data/NRVPrecipitationForecast.h"
#include "app/data/NRVSevereWeather.h"
#include "app/data/NRVSunriseSunset.h"

// Each row gives the property name used for lookup, then the archive key, then the member. The two
// differ in places, such as claritasID, which is archived as cid. The coordinate rows have no
// property name, only archive keys.
std::span<const NRVArchiveField<NRVLocation>> NRVLocation::archiveFields()
{
    static const NRVArchiveField<NRVLocation> fields[] = {
        archiveField("name", "name", &NRVLocation::m_name),
        archiveField("creationDate", "creationDate", &NRVLocation::m_creationDate),
        archiveField("obsId", "obsId", &NRVLocation::m_obsId),
        archiveField("parentLocationId", "parentLocationId", &NRVLocation::m_parentLocationId),
        archiveField("forecastId", "forecastId", &NRVLocation::m_forecastId),
        // The city is archived as its getter answers it, so the name stands in for an empty city.
        {
            "city",
            "city",
            [](const NRVLocation& record, platform::KeyedArchiver& coder, const NRVArchiveField<NRVLocation>& field) {
                // With the name "Springfield" and no city, "Springfield" is written as the city.
                // After decoding it is a stored city, so a later setName no longer changes what
                // city() returns.
                NRVArchiveCoding<std::optional<std::string>>::encode(coder, field.key, record.city());
            },
            [](NRVLocation& record, platform::KeyedUnarchiver& coder, const NRVArchiveField<NRVLocation>& field) {
                record.setCity(NRVArchiveCoding<std::optional<std::string>>::decode(coder, field.key));
            },
            [](const NRVLocation& record) { return std::optional<platform::Value>(recordValue(record.city())); },
        },
        archiveField("state", "state", &NRVLocation::m_state),
        archiveField("postalCode", "postalCode", &NRVLocation::m_postalCode),
        archiveField("country", "country", &NRVLocation::m_country),
        archiveField("dma", "dma", &NRVLocation::m_dma),
        archiveField("region4", "region4", &NRVLocation::m_region4),
        archiveField("region9", "region9", &NRVLocation::m_region9),
        archiveField("loadMarineData", "hasMarineData", &NRVLocation::m_loadMarineData),
        archiveField("twitterPlaceId", "twitterPlaceId", &NRVLocation::m_twitterPlaceId),
        archiveField(nullptr, "coordinate_latitude", &NRVLocation::m_latitude),
        archiveField(nullptr, "coordinate_longitude", &NRVLocation::m_longitude),
        archiveField("elevation", "elevation", &NRVLocation::m_elevation),
        archiveField("timeZoneOffset", "timeZoneOffset", &NRVLocation::m_timeZoneOffset),
        archiveField("timeZone", "timeZone", &NRVLocation::m_timeZone),
        archiveField("currentConditions", "currentConditions", &NRVLocation::m_currentConditions),
        archiveField("narrativeForecasts", "narrativeForecasts", &NRVLocation::m_narrativeForecasts),
        archiveField("fineGridHourlyForecasts", "fineGridHourlyForecasts", &NRVLocation::m_fineGridHourlyForecasts),
        archiveField("sunriseSunsets", "sunriseSunsets", &NRVLocation::m_sunriseSunsets),
        archiveField("hourlyForecasts", "hourlyForecasts", &NRVLocation::m_hourlyForecasts),
        archiveField("dailyForecasts", "dailyForecasts", &NRVLocation::m_dailyForecasts),
        archiveField("beachAndBoatForecast", "beachBoatForecast", &NRVLocation::m_beachAndBoatForecast),
        archiveField("severeWeatherAlerts", "severeKzAlerts", &NRVLocation::m_severeWeatherAlerts),
        archiveField("pollenData", "pollenData", &NRVLocation::m_pollenData),
        archiveField("claritasID", "cid", &NRVLocation::m_claritasID),
        archiveField("fluForecast", "fluForecast", &NRVLocation::m_fluForecast),
        archiveField("precipForecasts", "fineGridPrecipForecasts", &NRVLocation::m_precipForecasts),
        archiveField("standardPhrase", "standardPhrase", &NRVLocation::m_standardPhrase),
        archiveField("bluntPhrase", "bluntPhrase", &NRVLocation::m_bluntPhrase),
        archiveField("overallType", "overallType", &NRVLocation::m_overallType),
    };
    return fields;
}

// The identity part goes into the same archiver as the table, so the archive keys of both must
// stay distinct.
void NRVLocation::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    NRVLocationIdentity::encodeWithCoder(coder);
    encodeArchiveFields(*this, archiveFields(), coder);
}

// The table also covers the creation date, so the decoded date replaces the constructor's stamp
// and a restored record keeps its real age.
void NRVLocation::initWithCoder(platform::KeyedUnarchiver& coder)
{
    NRVLocationIdentity::initWithCoder(coder);
    decodeArchiveFields(*this, archiveFields(), coder);
}

// The record's own table is asked first, so a property named there would hide one of the same name
// in the identity.
std::optional<platform::Value> NRVLocation::valueForDefinedKey(std::string_view property) const
{
    if (auto value = lookUpArchiveField(*this, archiveFields(), property))
        return value;
    return NRVLocationIdentity::valueForDefinedKey(property);
}

NRVLocation::NRVLocation()
    : m_creationDate(platform::Date::now())
{
}

// Returns a reference to one of two members, so it lasts no longer than the record and may change
// with either setter. The result is still empty when both city and name are missing.
const std::optional<std::string>& NRVLocation::city() const
{
    if (!m_city || m_city->empty())
        return m_name;
    return m_city;
}

platform::TimeInterval NRVLocation::age() const { return recordAge(m_creationDate); }

// The limit counts as stale: 299 seconds is fresh, 300 is stale.
bool NRVLocation::isStale() const { return age() >= kStaleAge; }

bool NRVLocation::isInvalid() const { return age() >= kInvalidAge; }

// Halfway between the limits, at 1950 seconds, the result is 1 + 0.75 * 1650 / -3300 = 0.625. The
// divisor is negative, which is what makes the value fall as age grows. At exactly 300 seconds the
// record is already stale but the result is still 1.
float NRVLocation::confidence() const
{
    float age = static_cast<float>(this->age());
    if (age < static_cast<float>(kStaleAge))
        return 1.0f;
    if (age > static_cast<float>(kInvalidAge))
        return 0.25f;
    return 1.0f + 0.75f * (age - static_cast<float>(kStaleAge)) / static_cast<float>(kStaleAge - kInvalidAge);
}

std::string NRVLocation::displayName() const
{
    // Tests whether a nickname is present, not whether it has text.
    if (auto& nickname = this->nickname())
        return *nickname;
    return cityName();
}

std::string NRVLocation::cityName() const
{
    // The country code chooses the form of the label, while m_country only supplies the text shown
    // for places outside the US.
    if (isUnitedStates()) {
        if (type() == kTypePostalCode)
            return platform::format("%@, %@ (%@)", textArg(city()), textArg(m_state), textArg(m_postalCode));
        return platform::format("%@, %@", textArg(city()), textArg(m_state));
    }
    return platform::format("%@, %@", textArg(city()), textArg(m_country));
}

// Pollen information without a single forecast counts as no pollen data.
bool NRVLocation::hasPollenData() const { return m_pollenData && !m_pollenData->forecasts().empty(); }

// Only the stored zone counts here; m_timeZoneOffset is not consulted.
platform::TimeZone NRVLocation::localTimeZone() const { return m_timeZone.value_or(platform::TimeZone::device()); }

namespace {

// If the calendar yields no hour, 0 is used, which makes both the afternoon and evening tests
// false.
int currentHourAt(const platform::TimeZone& zone)
{
    return platform::Calendar(zone).components(platform::Date::now()).hour.value_or(0);
}

} // namespace

bool NRVLocation::isAfternoon() const { return currentHourAt(localTimeZone()) > 11; }

bool NRVLocation::isEvening() const { return currentHourAt(localTimeZone()) > 13; }

// Both dates are broken down in the place's zone before comparing. For a place five hours behind
// UTC, 02:00 UTC on 2 June is still 1 June, so the entry for 1 June is returned.
std::shared_ptr<NRVSunriseSunset> NRVLocation::sunriseSunsetForDate(platform::Date date) const
{
    platform::Calendar calendar(localTimeZone());
    auto wanted = calendar.components(date);
    for (auto& entry : m_sunriseSunsets) {
        // Null entries and entries without a sunrise cannot be matched to a day, so they are
        // passed over.
        if (!entry || !entry->sunrise())
            continue;
        auto components = calendar.components(*entry->sunrise());
        // The year is not compared, so an entry from the same day of another year would match too.
        if (components.month == wanted.month && components.day == wanted.day)
            return entry;
    }
    return nullptr;
}

std::shared_ptr<NRVSunriseSunset> NRVLocation::sunriseSunsetForToday() const
{
    return sunriseSunsetForDate(platform::Date::now());
}

// The US locales offer video for places in any country. The others depend on the place: en_GB and
// en_IN accept Canada, the United Kingdom and India, fr_FR accepts France alone, and any other
// locale gives false.
bool NRVLocation::isVideoSupported() const
{
    std::string locale = NSLocaleKZ::normalizedLocaleIdentifier();
    if (locale == "en_US" || locale == "es_US")
        return true;
    if (locale == "en_GB" || locale == "en_IN")
        return isCanada() || isUnitedKingdom() || isIndia();
    if (locale == "fr_FR")
        return isFrance();
    return false;
}

// Builds a new object on every call, so changes made to the result do not reach this record.
std::shared_ptr<NRVLocationIdentity> NRVLocation::identity()
{
    auto identity = std::make_shared<NRVLocationIdentity>();
    identity->setKey(key());
    identity->setType(type());
    identity->setCountryCode(countryCode());
    return identity;
}
