#pragma once

#include "app/data/NRVLocation.h"
#include "platform/base/Object.h"
#include "platform/intl/TimeZone.h"
#include "platform/values/Value.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class NRVBeachAndBoatForecast;
class NRVConfigurableApplicationTab;
class NRVCurrentConditions;
class NRVDailyForecast;
class NRVDayPartForecast;
class NRVFineGridHourlyForecast;
class NRVFluActivityForecast;
class NRVHourlyForecast;
class NRVMarineForecast;
class NRVMobileAppConfig;
class NRVNarrativeForecast;
class NRVPointOfInterest;
class NRVPollenInformation;
class NRVPrecipitationForecast;
class NRVSevereWeather;
class NRVSunriseSunset;
class NRVTide;
class NRVTropicalStorm;
class NRVTweet;
class NRVTypeAheadLocation;

// The one reader of the weather-data service's JSON documents. It converts nothing: values are
// stored in the units the service sends. Readers keep no state, so they may run on any thread.
//
// A value of a kind a reader cannot use (an array where text is expected, an element that is not
// an object, a list key holding one object) raises "JSON Data Error"; the document readers catch it
// and answer nothing, so no partial record ever leaves the factory.
class NRVModelFactory : public platform::Object {
    PLATFORM_OBJECT(NRVModelFactory, platform::Object)
public:
    static constexpr const char* kJSONDataErrorException = "JSON Data Error";

    static std::shared_ptr<NRVModelFactory> sharedInstance();

    // The aggregate document of one place: the place with all its weather records, or nothing.
    std::shared_ptr<NRVLocation> modelUsingJSON(std::string_view text) const; // modelUsingJSON:

    std::shared_ptr<NRVLocation> locationFromJSONDictionary(const platform::Value&) const;
    std::shared_ptr<NRVCurrentConditions> currentConditionsFromJSONDictionary(const platform::Value&) const;
    // Takes the root record and looks up "Pollen" itself.
    std::shared_ptr<NRVPollenInformation> pollenFromJSONDictionary(const platform::Value&) const;
    std::shared_ptr<NRVSunriseSunset> sunriseSunsetFromJSONDictionary(const platform::Value&) const;
    std::shared_ptr<NRVHourlyForecast> hourlyForecastFromJSONDictionary(const platform::Value&) const;
    std::shared_ptr<NRVFineGridHourlyForecast> fineGridHourlyForecastFromJSONDictionary(const platform::Value&) const;
    std::shared_ptr<NRVNarrativeForecast> narrativeForecastFromJSONDictionary(const platform::Value&) const;
    std::shared_ptr<NRVDailyForecast> dailyForecastFromJSONDictionary(const platform::Value&) const;
    std::shared_ptr<NRVDayPartForecast> dayPartForecastFromJSONDictionary(const platform::Value&) const;
    std::shared_ptr<NRVSevereWeather> severeWeatherFromJSONDictionary(const platform::Value&) const;
    std::shared_ptr<NRVPrecipitationForecast> precipitationForecastFromJSONDictionary(const platform::Value&) const;

    // The other documents of the service. Each answers nothing (or the empty list, where so
    // declared) when the document does not hold what it expects; none lets a partial record out.

    // The description of one place without weather (by identifier, coordinate or postal code).
    std::shared_ptr<NRVLocation> singleLocationFromJSON(std::string_view text) const; // singleLocationFromJSON:
    // Place-search results; empty when the service reports errors or the text is unreadable.
    std::vector<std::shared_ptr<NRVTypeAheadLocation>> typeAheadLocationsUsingJSON(
        std::string_view text) const; // typeAheadLocationsUsingJSON:
    // The points of one map tile; empty for anything but an array.
    std::vector<std::shared_ptr<NRVPointOfInterest>> pointOfInterestUsingJSON(
        std::string_view text) const; // pointOfInterestUsingJSON:
    // The active storms, possibly none; nothing for anything but an array of storm objects.
    std::optional<std::vector<std::shared_ptr<NRVTropicalStorm>>> tropicalStormDataUsingJSON(
        std::string_view text) const; // tropicalStormDataUsingJSON:
    // The newest six weekly reports; an empty forecast when the document lists none.
    std::shared_ptr<NRVFluActivityForecast> fluActivityForecastFromJSON(
        std::string_view text) const; // fluActivityForecastFromJSON:
    // Marine periods and the tides of the first tide station.
    std::shared_ptr<NRVBeachAndBoatForecast> beachAndBoatForecastFromJSON(
        std::string_view text) const; // beachAndBoatForecastFromJSON:
    // Social posts, possibly none; nothing for an unreadable document or an object.
    std::optional<std::vector<std::shared_ptr<NRVTweet>>> tweetsUsingJSON(
        std::string_view text) const; // tweetsUsingJSON:
    // `name` is not used; the record lives `timeToLive` seconds.
    std::shared_ptr<NRVMobileAppConfig> configurationUsingJSONNamedTimeToLive(std::string_view text,
        std::string_view name, double timeToLive) const; // configurationUsingJSON:named:timeToLive:
    // Nothing only when a value is of a kind a tab cannot hold.
    std::shared_ptr<NRVConfigurableApplicationTab> applicationTabFromJSONDictionary(
        const platform::Value&) const; // applicationTabFromJSONDictionary:

    // Element readers of those documents: one object in, one new record out.
    std::shared_ptr<NRVTypeAheadLocation> typeAheadLocationFromJSONDictionary(const platform::Value&) const;
    std::shared_ptr<NRVPointOfInterest> POIFromJSONDictionary(const platform::Value&) const;
    std::shared_ptr<NRVTropicalStorm> tropicalStormFromJSONDictionary(const platform::Value&) const;
    std::shared_ptr<NRVMarineForecast> marineForecastFromJSONDictionary(const platform::Value&) const;
    std::shared_ptr<NRVTide> tideDataFromJSONDictionary(const platform::Value&) const;
    std::shared_ptr<NRVTweet> tweetFromJSONDictionary(const platform::Value&) const;

    // An element reader: one JSON object in, one record (or nothing) out.
    template <typename Record>
    using ElementReader = std::shared_ptr<Record> (NRVModelFactory::*)(const platform::Value&) const;

    // The records read from the array under `key`, in order, leaving out elements read as nothing;
    // empty when the key is missing or the array is empty.
    template <typename Record>
    std::vector<std::shared_ptr<Record>> generalListListFromDictionaryForKeyWithSelector(
        const platform::Value& dictionary, std::string_view key,
        ElementReader<Record> selector) const // generalListListFromDictionary:forKey:withSelector:
    {
        std::vector<std::shared_ptr<Record>> records;
        const platform::Value& list = valueForKey(key, dictionary);
        if (list.isNull())
            return records;
        const platform::Value::Array* elements = list.array();
        if (!elements)
            raiseWrongKind(key, "an array");
        records.reserve(elements->size());
        for (auto& element : *elements) {
            if (isSkippedNullElement(key, element))
                continue;
            if (auto record = (this->*selector)(element))
                records.push_back(std::move(record));
        }
        return records;
    }

    // A JSON null in a list of records is refused with a log line and gives no record: read as an
    // object it would make a record of defaults (an hour of 1970 at 0°, an alert of severity 0).
    static bool isSkippedNullElement(std::string_view listKey, const platform::Value& element);

    // A text kept from a document (a place name, a phrase, an alert) holds at most this many bytes;
    // the rest of a longer one is dropped. Real texts are far shorter.
    static constexpr size_t kMaximumTextLength = 32 * 1024;

    // The value readers that every reader of the service's documents uses. A key is looked up in
    // the object; a missing key, a JSON null, or a null object finds nothing.
    platform::Value stringWithKeyDictionaryUsingDefault(std::string_view key, const platform::Value& dictionary,
        const platform::Value& defaultValue) const; // stringWithKey:dictionary:usingDefault:
    // Text, or the number's text form; "" when missing.
    std::string stringWithKeyDictionary(
        std::string_view key, const platform::Value& dictionary) const; // stringWithKey:dictionary:
    // Leading digits of a text or the integral part of a number; 0 when missing.
    int64_t integerWithKeyDictionary(
        std::string_view key, const platform::Value& dictionary) const; // integerWithKey:dictionary:
    double doubleWithKeyDictionary(
        std::string_view key, const platform::Value& dictionary) const; // doubleWithKey:dictionary:
    double distanceWithKeyDictionary(
        std::string_view key, const platform::Value& dictionary) const; // distanceWithKey:dictionary:
    NRVLocation::Coordinate coordinatesWithLatitudeKeyLongitudeKeyDictionary(std::string_view latitudeKey,
        std::string_view longitudeKey,
        const platform::Value& dictionary) const; // coordinatesWithLatitudeKey:longitudeKey:dictionary:
    platform::Value decimalWithKeyDictionaryUsingDefault(std::string_view key, const platform::Value& dictionary,
        const platform::Value& defaultValue) const; // decimalWithKey:dictionary:usingDefault:
    // The number exactly as the document wrote it; the decimal zero when missing.
    platform::Decimal decimalWithKeyDictionary(
        std::string_view key, const platform::Value& dictionary) const; // decimalWithKey:dictionary:
    // Yes for "true", "yes" or "1" in any case; no for anything else and when missing.
    bool booleanWithKeyDictionary(
        std::string_view key, const platform::Value& dictionary) const; // booleanWithKey:dictionary:
    // Nothing when missing or when the zone database does not know the name.
    std::optional<platform::TimeZone> timeZoneWithKeyDictionary(
        std::string_view key, const platform::Value& dictionary) const; // timeZoneWithKey:dictionary:
    // Seconds since 1970; a missing key gives 1970-01-01 00:00:00 UTC itself.
    platform::Date epochDateWithKeyDictionary(
        std::string_view key, const platform::Value& dictionary) const; // epochDateWithKey:dictionary:

private:
    // The value under `key`, or the null value; raises when `dictionary` is neither an object nor null.
    const platform::Value& valueForKey(std::string_view key, const platform::Value& dictionary) const;
    // A text key of a record: nothing stays nothing ("raw" look-ups).
    std::optional<std::string> rawStringWithKeyDictionary(
        std::string_view key, const platform::Value& dictionary) const;
    int32_t int32WithKeyDictionary(std::string_view key, const platform::Value& dictionary) const;
    void readHourFields(NRVHourlyForecast&, const platform::Value&) const;
    // The envelope of the aggregate, marine and flu documents: logs and fires the data error for
    // an unreadable or empty answer, logs a service error object, and answers the parsed array.
    // More than one record is refused with "JSON Data Error" unless `acceptsManyRecords`.
    std::optional<platform::Value> recordsOfDocument(std::string_view text, bool acceptsManyRecords) const;
    // The one root record of the aggregate and marine documents; an empty one is logged and fires
    // the data error.
    std::optional<platform::Value> rootRecordOfDocument(std::string_view text) const;
    // A text compared with "true" or "false" by its reader; a JSON truth value gives that word.
    std::string flagTextWithKeyDictionary(std::string_view key, const platform::Value& dictionary) const;
    // A post id as the exact digits of a 64-bit integer, whether the document sends a number or text.
    std::optional<std::string> postIdWithKeyDictionary(std::string_view key, const platform::Value& dictionary) const;
    [[noreturn]] static void raiseWrongKind(std::string_view key, const char* expected);
    static void fireDataError();
};
