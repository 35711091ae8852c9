/*
 * Declares the full record of a place, which extends the place identity with descriptive fields
 * and shared pointers to its weather records. Setters replace a whole value or list at once, and
 * most getters return references to what is stored, so a reference should not be kept across a
 * later set. Questions such as age, staleness, labels and sun times are worked out from the stored
 * fields when asked, so they follow each set and the passing of time. A private field table ties
 * the members to their archive keys and property names.
 */
#pragma once

#include "app/data/NRVArchiveField.h"
#include "app/data/NRVLocationIdentity.h"
#include "platform/intl/TimeZone.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Forward declarations are enough here because the records are held through shared pointers. Code
// that looks inside one must include its header.
class NRVBeachAndBoatForecast;
class NRVCurrentConditions;
class NRVDailyForecast;
class NRVFineGridHourlyForecast;
class NRVFluActivityForecast;
class NRVHourlyForecast;
class NRVNarrativeForecast;
class NRVPollenInformation;
class NRVPrecipitationForecast;
class NRVSevereWeather;
class NRVSunriseSunset;

// Everything known about one place at one moment: its identity, its description at the weather-data service and every
// weather record the service returned for it.
class NRVLocation : public NRVLocationIdentity {
    PLATFORM_OBJECT(NRVLocation, NRVLocationIdentity)
public:
    // In seconds, so five minutes and one hour. They must stay different and in this order,
    // because confidence() divides by their difference and falls from the first to the second.
    static constexpr platform::TimeInterval kStaleAge = 300;
    static constexpr platform::TimeInterval kInvalidAge = 3600;

    // Stamped with the current time, with empty forecast and alert lists.
    NRVLocation();

    // Encoding and decoding share one field table, so a new member needs a row there to survive
    // saving.
    void encodeWithCoder(platform::KeyedArchiver&) const override;
    void initWithCoder(platform::KeyedUnarchiver&) override;

    const std::optional<std::string>& name() const { return m_name; }
    // Takes the text by value and moves it into place, as the other setters do, so a temporary is
    // not copied. The name also shows through city() while no city is stored.
    void setName(std::optional<std::string> name) { m_name = std::move(name); }
    // Set when the record is made or decoded, never afterwards.
    const std::optional<platform::Date>& creationDate() const { return m_creationDate; }
    const std::optional<std::string>& obsId() const { return m_obsId; }
    void setObsId(std::optional<std::string> obsId) { m_obsId = std::move(obsId); }
    const std::optional<std::string>& parentLocationId() const { return m_parentLocationId; }
    void setParentLocationId(std::optional<std::string> parentLocationId)
    {
        m_parentLocationId = std::move(parentLocationId);
    }
    const std::optional<std::string>& forecastId() const { return m_forecastId; }
    void setForecastId(std::optional<std::string> forecastId) { m_forecastId = std::move(forecastId); }
    // The stored city, or the name when the city is missing or empty.
    const std::optional<std::string>& city() const;
    // Passing no city or an empty one makes city() fall back to the name again.
    void setCity(std::optional<std::string> city) { m_city = std::move(city); }
    const std::optional<std::string>& state() const { return m_state; }
    void setState(std::optional<std::string> state) { m_state = std::move(state); }
    // Appears in cityName() only for a US place whose type is the postal-code type.
    const std::optional<std::string>& postalCode() const { return m_postalCode; }
    void setPostalCode(std::optional<std::string> postalCode) { m_postalCode = std::move(postalCode); }
    const std::optional<std::string>& country() const { return m_country; }
    void setCountry(std::optional<std::string> country) { m_country = std::move(country); }
    const std::optional<std::string>& dma() const { return m_dma; }
    void setDma(std::optional<std::string> dma) { m_dma = std::move(dma); }
    const std::optional<std::string>& region4() const { return m_region4; }
    void setRegion4(std::optional<std::string> region4) { m_region4 = std::move(region4); }
    const std::optional<std::string>& region9() const { return m_region9; }
    void setRegion9(std::optional<std::string> region9) { m_region9 = std::move(region9); }
    // Archived under the key hasMarineData, not under its own name.
    bool loadMarineData() const { return m_loadMarineData; }
    void setLoadMarineData(bool loadMarineData) { m_loadMarineData = loadMarineData; }
    const std::optional<std::string>& twitterPlaceId() const { return m_twitterPlaceId; }
    void setTwitterPlaceId(std::optional<std::string> twitterPlaceId) { m_twitterPlaceId = std::move(twitterPlaceId); }
    // Has no absent state: a place that was never given a position reads as 0, 0.
    struct Coordinate {
        double latitude { 0 };
        double longitude { 0 };
    };
    // Put together from two members on each call, so the caller gets a copy.
    Coordinate coordinate() const { return { m_latitude, m_longitude }; }
    void setCoordinate(Coordinate coordinate)
    {
        // Kept as two separate numbers because each has its own archive key.
        m_latitude = coordinate.latitude;
        m_longitude = coordinate.longitude;
    }
    double elevation() const { return m_elevation; }
    void setElevation(double elevation) { m_elevation = elevation; }
    // Stored and archived only; the zone used for hours and dates comes from timeZone.
    const std::optional<platform::Decimal>& timeZoneOffset() const { return m_timeZoneOffset; }
    void setTimeZoneOffset(std::optional<platform::Decimal> timeZoneOffset)
    {
        m_timeZoneOffset = std::move(timeZoneOffset);
    }
    const std::optional<platform::TimeZone>& timeZone() const { return m_timeZone; }
    // Changing the zone moves the hour and the calendar day that isAfternoon, isEvening and the
    // sun-times lookup work with.
    void setTimeZone(std::optional<platform::TimeZone> timeZone) { m_timeZone = std::move(timeZone); }
    // The zone the place's days and hours are read in: its own, or the phone's for a place without
    // one, so that a day stands under the place's date wherever the phone is.
    platform::TimeZone localTimeZone() const;
    // Null until set, so check before use.
    const std::shared_ptr<NRVCurrentConditions>& currentConditions() const { return m_currentConditions; }
    void setCurrentConditions(std::shared_ptr<NRVCurrentConditions> currentConditions)
    {
        m_currentConditions = std::move(currentConditions);
    }
    const std::vector<std::shared_ptr<NRVNarrativeForecast>>& narrativeForecasts() const
    {
        return m_narrativeForecasts;
    }
    // Replaces the whole list. The elements are shared pointers, so the record and the caller may
    // go on sharing the same forecasts.
    void setNarrativeForecasts(std::vector<std::shared_ptr<NRVNarrativeForecast>> narrativeForecasts)
    {
        m_narrativeForecasts = std::move(narrativeForecasts);
    }
    const std::vector<std::shared_ptr<NRVFineGridHourlyForecast>>& fineGridHourlyForecasts() const
    {
        return m_fineGridHourlyForecasts;
    }
    // An empty list makes hasFineGridData() false.
    void setFineGridHourlyForecasts(std::vector<std::shared_ptr<NRVFineGridHourlyForecast>> fineGridHourlyForecasts)
    {
        m_fineGridHourlyForecasts = std::move(fineGridHourlyForecasts);
    }
    const std::vector<std::shared_ptr<NRVSunriseSunset>>& sunriseSunsets() const { return m_sunriseSunsets; }
    // Order matters when two entries fall on the same day, since the lookup returns the first
    // match. Null entries are tolerated there.
    void setSunriseSunsets(std::vector<std::shared_ptr<NRVSunriseSunset>> sunriseSunsets)
    {
        m_sunriseSunsets = std::move(sunriseSunsets);
    }
    const std::vector<std::shared_ptr<NRVHourlyForecast>>& hourlyForecasts() const { return m_hourlyForecasts; }
    void setHourlyForecasts(std::vector<std::shared_ptr<NRVHourlyForecast>> hourlyForecasts)
    {
        m_hourlyForecasts = std::move(hourlyForecasts);
    }
    const std::vector<std::shared_ptr<NRVDailyForecast>>& dailyForecasts() const { return m_dailyForecasts; }
    void setDailyForecasts(std::vector<std::shared_ptr<NRVDailyForecast>> dailyForecasts)
    {
        m_dailyForecasts = std::move(dailyForecasts);
    }
    const std::shared_ptr<NRVBeachAndBoatForecast>& beachAndBoatForecast() const { return m_beachAndBoatForecast; }
    void setBeachAndBoatForecast(std::shared_ptr<NRVBeachAndBoatForecast> beachAndBoatForecast)
    {
        m_beachAndBoatForecast = std::move(beachAndBoatForecast);
    }
    // Archived under the key severeKzAlerts.
    const std::vector<std::shared_ptr<NRVSevereWeather>>& severeWeatherAlerts() const { return m_severeWeatherAlerts; }
    void setSevereWeatherAlerts(std::vector<std::shared_ptr<NRVSevereWeather>> severeWeatherAlerts)
    {
        m_severeWeatherAlerts = std::move(severeWeatherAlerts);
    }
    const std::shared_ptr<NRVPollenInformation>& pollenData() const { return m_pollenData; }
    // Setting information with no forecasts in it still leaves hasPollenData() false.
    void setPollenData(std::shared_ptr<NRVPollenInformation> pollenData) { m_pollenData = std::move(pollenData); }
    const std::optional<std::string>& claritasID() const { return m_claritasID; }
    void setClaritasID(std::optional<std::string> claritasID) { m_claritasID = std::move(claritasID); }
    const std::shared_ptr<NRVFluActivityForecast>& fluForecast() const { return m_fluForecast; }
    void setFluForecast(std::shared_ptr<NRVFluActivityForecast> fluForecast) { m_fluForecast = std::move(fluForecast); }
    // Archived under the key fineGridPrecipForecasts.
    const std::vector<std::shared_ptr<NRVPrecipitationForecast>>& precipForecasts() const { return m_precipForecasts; }
    void setPrecipForecasts(std::vector<std::shared_ptr<NRVPrecipitationForecast>> precipForecasts)
    {
        m_precipForecasts = std::move(precipForecasts);
    }
    const std::optional<std::string>& standardPhrase() const { return m_standardPhrase; }
    void setStandardPhrase(std::optional<std::string> standardPhrase) { m_standardPhrase = std::move(standardPhrase); }
    const std::optional<std::string>& bluntPhrase() const { return m_bluntPhrase; }
    void setBluntPhrase(std::optional<std::string> bluntPhrase) { m_bluntPhrase = std::move(bluntPhrase); }
    int32_t overallType() const { return m_overallType; }
    void setOverallType(int32_t overallType) { m_overallType = overallType; }

    // Seconds between the record's making and now, whichever way the clock went; 0 without a date.
    platform::TimeInterval age() const;
    // True from exactly kStaleAge on. A record without a creation date has age 0 and so never
    // becomes stale.
    bool isStale() const;
    // True from exactly kInvalidAge on, so every invalid record is stale as well.
    bool isInvalid() const;
    // 1 while fresh, falling linearly to 0.25 at the invalid age.
    float confidence() const;
    // The nickname when there is one (even an empty one), else `cityName`.
    std::string displayName() const;
    // "City, ST (postal code)" for US postal-code places, "City, ST" for other US places, else
    // "City, Country".
    std::string cityName() const;
    // Looks only at the pointer and not at the forecast's contents, unlike hasPollenData().
    bool hasBeachAndBoatForecast() const { return m_beachAndBoatForecast != nullptr; }
    bool hasPollenData() const;
    // Counts elements without looking at them, so a list holding only null pointers would still
    // give true.
    bool hasFineGridData() const { return !m_fineGridHourlyForecasts.empty(); }
    // The current hour at the place is past noon, and 14:00 or later.
    bool isAfternoon() const;
    // Uses the same hour as isAfternoon with a later limit, so at 13:30 only the afternoon test
    // holds and from 14:00 both do.
    bool isEvening() const;
    // The first sun-times entry whose sunrise falls on the date's month and day at the place.
    std::shared_ptr<NRVSunriseSunset> sunriseSunsetForDate(platform::Date) const; // sunriseSunsetForDate:
    // Today is the current day at the place, which may differ from the phone's. Null when no entry
    // matches.
    std::shared_ptr<NRVSunriseSunset> sunriseSunsetForToday() const;
    // Video is offered by the device's locale and the place's country.
    bool isVideoSupported() const;

    // A bare identity of this place: key, type and country, no nickname.
    std::shared_ptr<NRVLocationIdentity> identity() override;

protected:
    // Adds the names in the field table to those the identity already answers.
    std::optional<platform::Value> valueForDefinedKey(std::string_view) const override;

private:
    // Static because the table describes the class and not one record; the member pointers in it
    // need access to the private fields.
    static std::span<const NRVArchiveField<NRVLocation>> archiveFields();

    // Doubles as the city when m_city is missing or empty.
    std::optional<std::string> m_name;
    // Set by the constructor and replaced by decoding. It is optional, and age() gives 0 when it
    // is empty.
    std::optional<platform::Date> m_creationDate;
    std::optional<std::string> m_obsId;
    std::optional<std::string> m_parentLocationId;
    std::optional<std::string> m_forecastId;
    // The raw value. Read it through city() to get the fallback to the name.
    std::optional<std::string> m_city;
    std::optional<std::string> m_state;
    std::optional<std::string> m_postalCode;
    std::optional<std::string> m_country;
    std::optional<std::string> m_dma;
    std::optional<std::string> m_region4;
    std::optional<std::string> m_region9;
    // The plain numbers and flags in this class start from false or 0, which cannot be told apart
    // from a value set to the same.
    bool m_loadMarineData { false };
    std::optional<std::string> m_twitterPlaceId;
    double m_latitude { 0 };
    double m_longitude { 0 };
    double m_elevation { 0 };
    std::optional<platform::Decimal> m_timeZoneOffset;
    // When empty, localTimeZone() uses the device's zone.
    std::optional<platform::TimeZone> m_timeZone;
    // The single records are null when absent, while the lists are simply empty.
    std::shared_ptr<NRVCurrentConditions> m_currentConditions;
    std::vector<std::shared_ptr<NRVNarrativeForecast>> m_narrativeForecasts;
    std::vector<std::shared_ptr<NRVFineGridHourlyForecast>> m_fineGridHourlyForecasts;
    // Searched from front to back by sunriseSunsetForDate().
    std::vector<std::shared_ptr<NRVSunriseSunset>> m_sunriseSunsets;
    std::vector<std::shared_ptr<NRVHourlyForecast>> m_hourlyForecasts;
    std::vector<std::shared_ptr<NRVDailyForecast>> m_dailyForecasts;
    std::shared_ptr<NRVBeachAndBoatForecast> m_beachAndBoatForecast;
    std::vector<std::shared_ptr<NRVSevereWeather>> m_severeWeatherAlerts;
    std::shared_ptr<NRVPollenInformation> m_pollenData;
    // Archived under the short key cid.
    std::optional<std::string> m_claritasID;
    std::shared_ptr<NRVFluActivityForecast> m_fluForecast;
    std::vector<std::shared_ptr<NRVPrecipitationForecast>> m_precipForecasts;
    std::optional<std::string> m_standardPhrase;
    std::optional<std::string> m_bluntPhrase;
    int32_t m_overallType { 0 };
};
