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

class NRVCurrentConditions;
class NRVDailyForecast;
class NRVDayPartForecast;
class NRVFineGridHourlyForecast;
class NRVHourlyForecast;
class NRVNarrativeForecast;
class NRVPollenInformation;
class NRVPrecipitationForecast;
class NRVSevereWeather;
class NRVSunriseSunset;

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
            if (auto record = (this->*selector)(element))
                records.push_back(std::move(record));
        }
        return records;
    }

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
    [[noreturn]] static void raiseWrongKind(std::string_view key, const char* expected);
    static void fireDataError();
};
