/*
 * Builds a location with its conditions, forecasts and alerts out of one JSON answer.
 * modelUsingJSON checks the root, reads the location object and then hangs the other sections on
 * it; each element reader fills one record through the typed value readers, which all rest on
 * valueForKey. A missing or null field reads as an empty or zero default, while a value of the
 * wrong kind raises an exception that modelUsingJSON catches, giving up the whole document. The
 * only state kept between reads is a per-thread hint about where the last key was found.
 */
#include "app/data/NRVModelFactory.h"

#include "app/data/NRVCurrentConditions.h"
#include "app/data/NRVDailyForecast.h"
#include "app/data/NRVDayPartForecast.h"
#include "app/data/NRVError.h"
#include "app/data/NRVFineGridHourlyForecast.h"
#include "app/data/NRVHourlyForecast.h"
#include "app/data/NRVNarrativeForecast.h"
#include "app/data/NRVPollenInformation.h"
#include "app/data/NRVPrecipitationForecast.h"
#include "app/data/NRVSevereWeather.h"
#include "app/data/NRVSunriseSunset.h"
#include "platform/base/Exception.h"
#include "platform/base/Log.h"
#include "platform/base/SingletonRegistry.h"
#include "platform/base/TextLimit.h"
#include "platform/values/JSON.h"
#include "platform/values/NumberText.h"

#include <algorithm>
#include <climits>

using platform::Value;

std::shared_ptr<NRVModelFactory> NRVModelFactory::sharedInstance()
{
    // The object is made on the first request and the same one is handed out afterwards.
    return platform::singletonMadeOnce<NRVModelFactory>([] { return std::make_shared<NRVModelFactory>(); });
}

// Several readers end on this call with no return statement after it, so it must leave by the
// exception and never come back.
void NRVModelFactory::raiseWrongKind(std::string_view key, const char* expected)
{
    platform::Exception::raise(kJSONDataErrorException, "The value under \"%@\" is not %s.", key, expected);
}

void NRVModelFactory::fireDataError()
{
    // The shared instance is named as the sender, whichever factory object is doing the reading.
    NRVError::fireErrorWithCategoryTypeTextKeySender(
        NRVError::kCategoryData, 1, "error.no.data.returned", sharedInstance());
}

// True tells the caller to leave the element out. Only null counts: an empty object is not skipped
// here.
bool NRVModelFactory::isSkippedNullElement(std::string_view listKey, const Value& element)
{
    if (!element.isNull())
        return false;
    platform::logFormat("A null element under \"%@\" was refused.", listKey);
    return true;
}

// --- Value readers

namespace {

// Record keys are a few bytes long: compared in place rather than through a library call.
bool isSameKey(const std::string& text, std::string_view key)
{
    // Comparing the sizes first rules out most keys cheaply and keeps the loop below within both
    // texts.
    size_t size = key.size();
    if (text.size() != size)
        return false;
    const char* bytes = text.data();
    for (size_t i = 0; i < size; ++i) {
        if (bytes[i] != key[i])
            return false;
    }
    return true;
}

} // namespace

// A missing key, a null under the key and a null dictionary all give the shared null value, so
// callers need only one test. The answer is a reference into the dictionary and lasts only as long
// as that does; anything other than an object or null raises.
const Value& NRVModelFactory::valueForKey(std::string_view key, const Value& dictionary) const
{
    // Lets a reader be run on an absent section without a test of its own: every field then takes
    // its default.
    if (dictionary.isNull())
        return Value::null();
    const Value::Dictionary* object = dictionary.dictionary();
    if (!object)
        platform::Exception::raise(kJSONDataErrorException, "Expected an object holding \"%@\".", key);
    // The readers ask for a record's fields mostly in the order the service writes them, so a search
    // first looks at the few entries just past the one the last search in the same object found: a
    // record is then walked about once instead of searched once per field. Any other key (or another
    // object) is looked up as usual. The hint is only where to start; every match compares the key.
    constexpr size_t kLookAhead = 3;
    // Each thread has its own hint, so threads reading at the same time need no lock. The pointer
    // is only compared, never followed; if a new object turns up at an old address, the search
    // merely begins at an odd position.
    thread_local const Value::Dictionary* lastObject = nullptr;
    thread_local size_t nextPosition = 0;
    const auto& entries = object->entries();
    if (object == lastObject) {
        // After a match at position 4 the next search tries positions 5, 6 and 7. The end is
        // capped at the number of entries, so in an object of six only position 5 is tried, and a
        // start past the end skips the loop.
        for (size_t position = nextPosition, end = std::min(nextPosition + kLookAhead, entries.size()); position < end;
             ++position) {
            // Keys are values too, so one that isn't text has no string to compare and is passed
            // over.
            const std::string* text = entries[position].first.string();
            if (text && isSameKey(*text, key)) {
                // Moving just past the match lets fields read in document order be found at once.
                // Reading the same key again starts behind it and falls through to the full
                // search.
                nextPosition = position + 1;
                return entries[position].second;
            }
        }
    }
    const Value* found = object->find(key);
    // Recorded even when the key is missing. Within one object the position then stays put, so an
    // absent optional field doesn't lose the place for the fields that follow.
    lastObject = object;
    if (!found)
        return Value::null();
    // The found value lies in the entries' storage, so its distance from the first value tells its position.
    auto distance = reinterpret_cast<const char*>(found) - reinterpret_cast<const char*>(&entries.front().second);
    // Both pointers are to the value half of an entry, so their distance is a whole number of
    // entries. If an entry took 48 bytes, a value 96 bytes from the first would be at position 2,
    // and the next search would start at 3. This holds only while entries lie side by side and
    // find returns a pointer into them.
    nextPosition = static_cast<size_t>(distance) / sizeof(Value::Dictionary::Entry) + 1;
    return *found;
}

Value NRVModelFactory::stringWithKeyDictionaryUsingDefault(
    std::string_view key, const Value& dictionary, const Value& defaultValue) const
{
    const Value& value = valueForKey(key, dictionary);
    // The default stands in for null as well as for a missing key. Any other value is returned as
    // it is, with no check that it is text.
    return value.isNull() ? defaultValue : value;
}

std::string NRVModelFactory::stringWithKeyDictionary(std::string_view key, const Value& dictionary) const
{
    // Never reports absence: a missing field becomes "". Callers that must tell the two apart use
    // rawStringWithKeyDictionary instead.
    const Value& value = valueForKey(key, dictionary);
    // Texts, the common case, go straight into the answer.
    if (const std::string* text = value.string())
        return std::string(platform::utf8PrefixOfAtMost(*text, kMaximumTextLength));
    if (value.isNull())
        return std::string();
    // What is left is a number, which the raw reader writes out as text, or a wrong kind, for
    // which it raises. This costs a second search for the key.
    return rawStringWithKeyDictionary(key, dictionary).value_or(std::string());
}

std::optional<std::string> NRVModelFactory::rawStringWithKeyDictionary(
    std::string_view key, const Value& dictionary) const
{
    const Value& value = valueForKey(key, dictionary);
    if (value.isNull())
        return std::nullopt;
    // Longer texts are cut rather than refused, with the same limit as in stringWithKeyDictionary.
    if (const std::string* text = value.string())
        return std::string(platform::utf8PrefixOfAtMost(*text, kMaximumTextLength));
    // Identifiers may arrive as bare numbers; 123 is answered as "123" instead of raising.
    if (auto number = value.numberStringValue())
        return *number;
    raiseWrongKind(key, "text");
}

int64_t NRVModelFactory::integerWithKeyDictionary(std::string_view key, const Value& dictionary) const
{
    const Value& value = valueForKey(key, dictionary);
    // A missing field and a real 0 can't be told apart in the answer.
    if (value.isNull())
        return 0;
    // Numbers in quotes are accepted, so "72" and 72 both give 72.
    if (const std::string* text = value.string())
        return platform::longLongValueOfText(*text);
    if (auto number = value.int64Value())
        return *number;
    raiseWrongKind(key, "a number");
}

int32_t NRVModelFactory::int32WithKeyDictionary(std::string_view key, const Value& dictionary) const
{
    // Limits the value before narrowing it: 3000000000 becomes 2147483647, where a bare cast would
    // wrap to a negative number. The clamp is done in 64 bits, so the cast that follows loses
    // nothing.
    return static_cast<int32_t>(std::clamp<int64_t>(integerWithKeyDictionary(key, dictionary), INT32_MIN, INT32_MAX));
}

double NRVModelFactory::doubleWithKeyDictionary(std::string_view key, const Value& dictionary) const
{
    const Value& value = valueForKey(key, dictionary);
    // The same rules as for integers: null gives 0, text is converted, and other kinds raise.
    if (value.isNull())
        return 0;
    if (const std::string* text = value.string())
        return platform::doubleValueOfText(*text);
    if (auto number = value.doubleValue())
        return *number;
    raiseWrongKind(key, "a number");
}

double NRVModelFactory::distanceWithKeyDictionary(std::string_view key, const Value& dictionary) const
{
    // The number is passed on as received, without any conversion of units.
    return doubleWithKeyDictionary(key, dictionary);
}

NRVLocation::Coordinate NRVModelFactory::coordinatesWithLatitudeKeyLongitudeKeyDictionary(
    std::string_view latitudeKey, std::string_view longitudeKey, const Value& dictionary) const
{
    // Each half falls back to 0 on its own, so an object with neither key gives the coordinate 0,
    // 0.
    return { doubleWithKeyDictionary(latitudeKey, dictionary), doubleWithKeyDictionary(longitudeKey, dictionary) };
}

Value NRVModelFactory::decimalWithKeyDictionaryUsingDefault(
    std::string_view key, const Value& dictionary, const Value& defaultValue) const
{
    const Value& value = valueForKey(key, dictionary);
    // Like the text version, this only replaces null; the value's kind is left for the caller to
    // check.
    return value.isNull() ? defaultValue : value;
}

platform::Decimal NRVModelFactory::decimalWithKeyDictionary(std::string_view key, const Value& dictionary) const
{
    const Value& value = valueForKey(key, dictionary);
    if (value.isNull())
        return platform::Decimal();
    if (const std::string* text = value.string()) {
        // The exact decimal reading is tried first. Text it refuses goes through a double, and if
        // that gives no decimal either, the answer is a default Decimal.
        if (auto decimal = platform::Decimal::fromString(*text))
            return *decimal;
        return platform::Decimal::fromDouble(platform::doubleValueOfText(*text)).value_or(platform::Decimal());
    }
    // A boolean is kept away from decimalValue, so true under a numeric key raises like any other
    // wrong kind.
    if (!value.isBoolean()) {
        if (auto decimal = value.decimalValue())
            return *decimal;
    }
    raiseWrongKind(key, "a number");
}

bool NRVModelFactory::booleanWithKeyDictionary(std::string_view key, const Value& dictionary) const
{
    // A missing key reads as "" here, which is no just as the platform's default "false" is.
    std::string text = stringWithKeyDictionary(key, dictionary);
    // The lambda takes an unsigned char because std::tolower is undefined for negative values,
    // which a plain char can hold for bytes beyond ASCII.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    // Going through text lets the number 1 and the text "1" both count as true, as does "YES". The
    // list is shorter than the one in NRVMobileAppConfig: "on" and "enabled" are false here.
    return text == "true" || text == "yes" || text == "1";
}

std::optional<platform::TimeZone> NRVModelFactory::timeZoneWithKeyDictionary(
    std::string_view key, const Value& dictionary) const
{
    std::string name = stringWithKeyDictionary(key, dictionary);
    // An absent name means no time zone, so no look-up is tried with an empty one.
    if (name.empty())
        return std::nullopt;
    return platform::TimeZone::named(name);
}

platform::Date NRVModelFactory::epochDateWithKeyDictionary(std::string_view key, const Value& dictionary) const
{
    // A missing field gives the date built from 0, not an absent date, so records filled through
    // this reader always have their dates set.
    return platform::Date(doubleWithKeyDictionary(key, dictionary));
}

// --- The aggregate document

std::optional<Value> NRVModelFactory::recordsOfDocument(std::string_view text, bool acceptsManyRecords) const
{
    // There are three ways out: a non-empty array is returned, a document without data or with a
    // service error gives std::nullopt, and a root of the wrong shape raises.
    std::optional<Value> parsed = platform::JSON::parse(text);
    if (!parsed || parsed->isNull()) {
        platform::log("JSON root array contained no information.");
        // Listeners are told only when no data came at all; a service error further down is just
        // logged.
        fireDataError();
        return std::nullopt;
    }

    // Counts elements for an array and members for an object, so that "[]" and "{}" are both
    // caught by one emptiness test.
    size_t count = 0;
    if (auto* array = parsed->array())
        count = array->size();
    else if (auto* object = parsed->dictionary())
        count = object->size();
    else
        platform::Exception::raise(
            kJSONDataErrorException, "The root of the answer is neither an array nor an object.");

    if (!count) {
        platform::log("JSON root array contained empty information.");
        fireDataError();
        return std::nullopt;
    }
    if (count > 1) {
        // An error answer is an object with several members, so it has to be recognised before the
        // record count is judged. Otherwise its members would be taken for surplus records and it
        // would raise instead of being logged.
        if (parsed->isDictionary() && stringWithKeyDictionary("class", *parsed) == "error") {
            platform::logFormat("JSON service error type [%@], category [%@], text [%@]", (*parsed)["type"],
                (*parsed)["cat"], (*parsed)["text"]);
            return std::nullopt;
        }
        // Only now can the count mean records: an array of two raises here unless the caller
        // accepts many.
        if (!acceptsManyRecords)
            platform::Exception::raise(
                kJSONDataErrorException, "Expected one root record, got %i records instead.", count);
    }
    // An object is not a list of records: its elements would be its keys.
    if (!parsed->isArray())
        platform::Exception::raise(kJSONDataErrorException, "The root of the answer is not an array.");
    return parsed;
}

std::optional<Value> NRVModelFactory::rootRecordOfDocument(std::string_view text) const
{
    // Passing false guarantees exactly one element in the result, which is why index 0 can be read
    // without a further check.
    std::optional<Value> parsed = recordsOfDocument(text, false);
    if (!parsed)
        return std::nullopt;
    const Value& root = (*parsed)[0];
    const Value::Dictionary* rootObject = root.dictionary();
    if (!rootObject)
        platform::Exception::raise(kJSONDataErrorException, "The root record is not an object.");
    // An array holding just "{}" has a count of 1 and passes the earlier emptiness test, so the
    // record itself is tested too.
    if (rootObject->isEmpty()) {
        platform::log("JSON root dictionary contained no information.");
        fireDataError();
        return std::nullopt;
    }
    // The record is copied into the answer here; root refers into parsed, which ends with this
    // function.
    return root;
}

std::shared_ptr<NRVLocation> NRVModelFactory::modelUsingJSON(std::string_view text) const
{
    // The readers don't catch their own exceptions. All of them end up here, so one malformed
    // field anywhere discards the partly built location and the caller gets a null pointer.
    try {
        // Must stay alive for the whole block: root, locationObject and the section values below
        // are references into it.
        std::optional<Value> rootRecord = rootRecordOfDocument(text);
        if (!rootRecord)
            return nullptr;
        const Value& root = *rootRecord;
        const Value& locationObject = valueForKey("Location", root);
        // The location carries all other sections, so without it there is nothing to attach them
        // to and the rest isn't read.
        if (locationObject.isNull()) {
            platform::log("JSON root dictionary contained no location.");
            fireDataError();
            return nullptr;
        }

        auto location = locationFromJSONDictionary(locationObject);

        // The fine-grid observation is preferred and the standard one is only a fallback. A
        // pointer is used because a reference couldn't be switched to the second candidate.
        const Value* observation = &valueForKey("FinegridObservation", root);
        if (observation->isNull())
            observation = &valueForKey("StandardObservation", root);
        // With neither observation present the current conditions stay unset rather than being
        // filled with zeros.
        if (!observation->isNull())
            location->setCurrentConditions(currentConditionsFromJSONDictionary(*observation));

        const Value& rain = valueForKey("WhenWillItRain", root);
        // Comes after the location was read because it replaces the phrases taken from there. When
        // the section exists but lacks a phrase, that phrase becomes empty; when the section is
        // missing, the location's own phrases stay.
        if (!rain.isNull()) {
            location->setStandardPhrase(stringWithKeyDictionary("standardPhrase", rain));
            location->setBluntPhrase(stringWithKeyDictionary("bluntPhrase", rain));
            location->setOverallType(int32WithKeyDictionary("overallType", rain));
        }

        // Takes the root rather than the list, as the pollen reader looks up its own key. It sets
        // an object in any case, possibly with no entries.
        location->setPollenData(pollenFromJSONDictionary(root));
        // The lists share one generic reader, which is given the key and the member function that
        // reads a single element. A new list needs just such a function and a line here.
        location->setSunriseSunsets(generalListListFromDictionaryForKeyWithSelector(
            root, "SunRiseSet", &NRVModelFactory::sunriseSunsetFromJSONDictionary));
        location->setHourlyForecasts(generalListListFromDictionaryForKeyWithSelector(
            root, "HourlyForecasts", &NRVModelFactory::hourlyForecastFromJSONDictionary));
        location->setFineGridHourlyForecasts(generalListListFromDictionaryForKeyWithSelector(
            root, "HourlyFinegridForecasts", &NRVModelFactory::fineGridHourlyForecastFromJSONDictionary));
        location->setNarrativeForecasts(generalListListFromDictionaryForKeyWithSelector(
            root, "NarrativeForecasts", &NRVModelFactory::narrativeForecastFromJSONDictionary));
        location->setDailyForecasts(generalListListFromDictionaryForKeyWithSelector(
            root, "DailyForecasts", &NRVModelFactory::dailyForecastFromJSONDictionary));
        location->setSevereWeatherAlerts(generalListListFromDictionaryForKeyWithSelector(
            root, "WeatherAlerts", &NRVModelFactory::severeWeatherFromJSONDictionary));
        location->setPrecipForecasts(generalListListFromDictionaryForKeyWithSelector(
            root, "FinegridPrecipForecasts", &NRVModelFactory::precipitationForecastFromJSONDictionary));
        return location;
    } catch (const platform::Exception& exception) {
        // platform::Exception and the standard exceptions report their reason through different
        // calls, hence two handlers. Both only log; no data error is fired for a malformed
        // document.
        platform::logFormat("Error %@ processing JSON: %@", exception.reason(), text);
    } catch (const std::exception& exception) {
        platform::logFormat("Error %@ processing JSON: %@", exception.what(), text);
    }
    return nullptr;
}

// --- Element readers

std::shared_ptr<NRVLocation> NRVModelFactory::locationFromJSONDictionary(const Value& object) const
{
    // Fields missing from the object become "", 0 or false, so a sparse location still loads. An
    // array or object under one of the text keys raises and ends the whole read.
    auto location = std::make_shared<NRVLocation>();
    location->setType(int32WithKeyDictionary("type", object));
    location->setKey(stringWithKeyDictionary("key", object));
    location->setObsId(stringWithKeyDictionary("obsID", object));
    location->setParentLocationId(stringWithKeyDictionary("parentLoc", object));
    location->setForecastId(stringWithKeyDictionary("forecastID", object));
    location->setName(stringWithKeyDictionary("name", object));
    location->setCity(stringWithKeyDictionary("city", object));
    location->setState(stringWithKeyDictionary("state", object));
    location->setPostalCode(stringWithKeyDictionary("zip", object));
    location->setCountry(stringWithKeyDictionary("country", object));
    location->setCountryCode(stringWithKeyDictionary("countryCode", object));
    location->setDma(stringWithKeyDictionary("dma", object));
    location->setRegion4(stringWithKeyDictionary("rgn4", object));
    location->setRegion9(stringWithKeyDictionary("rgn9", object));
    location->setClaritasID(stringWithKeyDictionary("cID", object));
    location->setCoordinate(coordinatesWithLatitudeKeyLongitudeKeyDictionary("lat", "lng", object));
    location->setElevation(doubleWithKeyDictionary("elv", object));
    // Kept as a decimal so that an offset such as 5.5 doesn't lose its fraction.
    location->setTimeZoneOffset(decimalWithKeyDictionary("tz", object));
    // Stays without a value when "zoneInfo" is missing or empty, independently of the numeric
    // offset above.
    location->setTimeZone(timeZoneWithKeyDictionary("zoneInfo", object));
    location->setLoadMarineData(booleanWithKeyDictionary("isMarineSurf", object));
    // These two phrases hold only until modelUsingJSON finds a "WhenWillItRain" section, whose
    // phrases take their place.
    location->setStandardPhrase(stringWithKeyDictionary("standardPhrase", object));
    location->setBluntPhrase(stringWithKeyDictionary("bluntPhrase", object));
    return location;
}

std::shared_ptr<NRVCurrentConditions> NRVModelFactory::currentConditionsFromJSONDictionary(const Value& object) const
{
    auto conditions = std::make_shared<NRVCurrentConditions>();
    // Without a "date" field this is the date for 0, so it can't serve as a test of whether an
    // observation time was sent.
    conditions->setDate(epochDateWithKeyDictionary("date", object));
    conditions->setObsName(stringWithKeyDictionary("obsName", object));
    conditions->setKey(stringWithKeyDictionary("key", object));
    conditions->setWeatherIconNumber(int32WithKeyDictionary("kzIcon", object));
    conditions->setText(stringWithKeyDictionary("text", object));
    conditions->setTemperature(int32WithKeyDictionary("temp", object));
    conditions->setFeelsLike(int32WithKeyDictionary("feelsLike", object));
    // Pressure is the one decimal here, because a value such as 30.12 would lose its fraction in
    // the whole-number reader used for its neighbours.
    conditions->setPressure(decimalWithKeyDictionary("pressure", object));
    conditions->setPressureDescription(stringWithKeyDictionary("pressureDescription", object));
    conditions->setWindSpeed(int32WithKeyDictionary("wSpeed", object));
    conditions->setWindDirection(int32WithKeyDictionary("wDir", object));
    conditions->setWindDirectionDescription(stringWithKeyDictionary("wDirText", object));
    conditions->setWindGust(int32WithKeyDictionary("wGust", object));
    conditions->setVisibility(int32WithKeyDictionary("visibility", object));
    conditions->setHumidity(int32WithKeyDictionary("humid", object));
    conditions->setDewPoint(int32WithKeyDictionary("dewPoint", object));
    conditions->setTend(int32WithKeyDictionary("tend", object));
    conditions->setUvIndex(int32WithKeyDictionary("uv", object));
    conditions->setUvText(stringWithKeyDictionary("uvText", object));
    return conditions;
}

std::shared_ptr<NRVPollenInformation> NRVModelFactory::pollenFromJSONDictionary(const Value& root) const
{
    // Made before the list is looked at, so a document without pollen gives an empty object and
    // never a null pointer.
    auto pollen = std::make_shared<NRVPollenInformation>();
    const Value& list = valueForKey("Pollen", root);
    if (list.isNull())
        return pollen;
    const Value::Array* elements = list.array();
    // Unlike a missing list, something other than an array under the key is an error and raises.
    if (!elements)
        raiseWrongKind("Pollen", "an array");
    for (auto& element : *elements) {
        // The details sit one level down, under "day" or "night". If an element has both, only
        // "day" is used.
        const Value* part = &valueForKey("day", element);
        if (part->isNull())
            part = &valueForKey("night", element);
        // An element with neither part is skipped, and so is a null element, since valueForKey
        // answers null for it. An element that is a number or a text raises instead.
        if (part->isNull())
            continue;
        int64_t value = integerWithKeyDictionary("value", *part);
        // The clamp comes before the unsigned cast: -1 becomes 0 instead of wrapping to
        // 4294967295, and 5000000000 is held at 4294967295.
        pollen->addPollenValueDescriptionTypeForDate(static_cast<uint32_t>(std::clamp<int64_t>(value, 0, UINT32_MAX)),
            rawStringWithKeyDictionary("description", *part).value_or(""),
            rawStringWithKeyDictionary("indexType", *part).value_or(""), epochDateWithKeyDictionary("dateTime", *part));
    }
    return pollen;
}

std::shared_ptr<NRVSunriseSunset> NRVModelFactory::sunriseSunsetFromJSONDictionary(const Value& object) const
{
    auto sunTimes = std::make_shared<NRVSunriseSunset>();
    // Each time falls back to the date for 0 on its own, so a record may have one real time and
    // one default.
    sunTimes->setSunrise(epochDateWithKeyDictionary("rise", object));
    sunTimes->setSunset(epochDateWithKeyDictionary("set", object));
    return sunTimes;
}

// The fields both hourly forecasts read under the same keys.
void NRVModelFactory::readHourFields(NRVHourlyForecast& forecast, const Value& object) const
{
    // Works on a reference to the base type so that both hourly records can be passed in. Date and
    // text are left to the callers, because their keys differ.
    forecast.setKey(stringWithKeyDictionary("key", object));
    forecast.setWeatherIconIndex(int32WithKeyDictionary("icon", object));
    forecast.setTemperature(int32WithKeyDictionary("temp", object));
    forecast.setFeelsLike(int32WithKeyDictionary("feelsLike", object));
    forecast.setDewPoint(int32WithKeyDictionary("dew", object));
    forecast.setHumidity(int32WithKeyDictionary("humid", object));
    forecast.setChanceOfPrecipitation(int32WithKeyDictionary("pop", object));
    forecast.setUvIndex(int32WithKeyDictionary("uv", object));
    forecast.setWindSpeed(int32WithKeyDictionary("wSpeed", object));
    forecast.setWindDirection(int32WithKeyDictionary("wDir", object));
    forecast.setWindDirectionDescription(stringWithKeyDictionary("wDirText", object));
}

std::shared_ptr<NRVHourlyForecast> NRVModelFactory::hourlyForecastFromJSONDictionary(const Value& object) const
{
    auto forecast = std::make_shared<NRVHourlyForecast>();
    forecast->setDate(epochDateWithKeyDictionary("dateTime", object));
    forecast->setText(stringWithKeyDictionary("wDesc", object));
    // Fills in what is left after the two fields read under this record's own keys.
    readHourFields(*forecast, object);
    return forecast;
}

// The fine grid names its date "validDate" and its text "text", where the hourly forecast reads
// "dateTime" and "wDesc".
std::shared_ptr<NRVFineGridHourlyForecast> NRVModelFactory::fineGridHourlyForecastFromJSONDictionary(
    const Value& object) const
{
    auto forecast = std::make_shared<NRVFineGridHourlyForecast>();
    forecast->setDate(epochDateWithKeyDictionary("validDate", object));
    forecast->setText(stringWithKeyDictionary("text", object));
    readHourFields(*forecast, object);
    forecast->setSeverity(int32WithKeyDictionary("severity", object));
    forecast->setVisibility(int32WithKeyDictionary("visibility", object));
    // The rates stay decimal because small amounts matter: 0.02 has no useful whole-number form.
    forecast->setPrecipitationRate(decimalWithKeyDictionary("precipRate", object));
    forecast->setSnowRate(decimalWithKeyDictionary("snowRate", object));
    forecast->setUvText(stringWithKeyDictionary("uvText", object));
    return forecast;
}

std::shared_ptr<NRVNarrativeForecast> NRVModelFactory::narrativeForecastFromJSONDictionary(const Value& object) const
{
    auto forecast = std::make_shared<NRVNarrativeForecast>();
    forecast->setKey(stringWithKeyDictionary("key", object));
    forecast->setDate(epochDateWithKeyDictionary("validDate", object));
    // Here "dayPart" is a plain text within the record, unlike the nested "day" and "night"
    // objects of the daily forecast.
    forecast->setDayPart(stringWithKeyDictionary("dayPart", object));
    forecast->setText(stringWithKeyDictionary("phrase", object));
    forecast->setWeatherIconIndex(int32WithKeyDictionary("icon", object));
    forecast->setUvIndex(int32WithKeyDictionary("uv", object));
    return forecast;
}

std::shared_ptr<NRVDailyForecast> NRVModelFactory::dailyForecastFromJSONDictionary(const Value& object) const
{
    auto forecast = std::make_shared<NRVDailyForecast>();
    forecast->setDate(epochDateWithKeyDictionary("validDate", object));
    forecast->setKey(stringWithKeyDictionary("key", object));
    forecast->setHighTemperature(int32WithKeyDictionary("maxTemp", object));
    forecast->setLowTemperature(int32WithKeyDictionary("minTemp", object));
    // The raw reader is used so that a missing type stays absent instead of turning into "". The
    // day-part reader uses the plain one for the same key and can't tell the two apart.
    forecast->setPrecipitationType(rawStringWithKeyDictionary("precip_type", object));
    // Each half is read only when it is there, so a day with one half leaves the other unset
    // instead of holding a forecast made of zeros.
    const Value& day = valueForKey("day", object);
    if (!day.isNull())
        forecast->setDayForecast(dayPartForecastFromJSONDictionary(day));
    const Value& night = valueForKey("night", object);
    if (!night.isNull())
        forecast->setNightForecast(dayPartForecastFromJSONDictionary(night));
    return forecast;
}

std::shared_ptr<NRVDayPartForecast> NRVModelFactory::dayPartForecastFromJSONDictionary(const Value& object) const
{
    // Serves both halves of a day; nothing in the result says which half it is, so that depends on
    // the setter the caller passes it to.
    auto forecast = std::make_shared<NRVDayPartForecast>();
    forecast->setWeatherIconIndex(int32WithKeyDictionary("icon", object));
    forecast->setText(stringWithKeyDictionary("phrase", object));
    // The short text comes from "bluntPhrase" and the full one from "phrase"; each is empty if its
    // own key is missing, with no fallback to the other.
    forecast->setShortText(stringWithKeyDictionary("bluntPhrase", object));
    forecast->setHumidity(int32WithKeyDictionary("humid", object));
    forecast->setChanceOfPrecipitation(int32WithKeyDictionary("pop", object));
    forecast->setUvIndex(int32WithKeyDictionary("uv", object));
    forecast->setWindSpeed(int32WithKeyDictionary("wSpeed", object));
    forecast->setWindDirection(int32WithKeyDictionary("wDir", object));
    forecast->setWindDirectionDescription(stringWithKeyDictionary("wDirText", object));
    forecast->setWeatherCode(stringWithKeyDictionary("weatherCode", object));
    forecast->setPrecipitationType(stringWithKeyDictionary("precip_type", object));
    forecast->setSnowAccumulationPhrase(stringWithKeyDictionary("snwAccumPhrase", object));
    forecast->setSnowAccumulationTersePhrase(stringWithKeyDictionary("snwAccumPhraseTerse", object));
    forecast->setExtendedQualifier(stringWithKeyDictionary("extQual", object));
    return forecast;
}

std::shared_ptr<NRVSevereWeather> NRVModelFactory::severeWeatherFromJSONDictionary(const Value& object) const
{
    auto alert = std::make_shared<NRVSevereWeather>();
    alert->setAreaId(stringWithKeyDictionary("areaId", object));
    alert->setAreaName(stringWithKeyDictionary("areaName", object));
    alert->setIssueOffice(stringWithKeyDictionary("issueOffice", object));
    // The end is the only time read for an alert; a missing "endTime" gives the date for 0, which
    // lies in the past.
    alert->setEndTime(epochDateWithKeyDictionary("endTime", object));
    alert->setEtn(stringWithKeyDictionary("etn", object));
    alert->setSeverity(int32WithKeyDictionary("severity", object));
    alert->setSignificance(stringWithKeyDictionary("significance", object));
    alert->setHeadline(stringWithKeyDictionary("headline", object));
    // Three texts of an alert are kept apart: the headline, this short description from
    // "description" and the full wording from "text". Each is cut at the common length limit.
    alert->setShortDescription(stringWithKeyDictionary("description", object));
    alert->setTextId(int32WithKeyDictionary("textId", object));
    alert->setText(stringWithKeyDictionary("text", object));
    return alert;
}

std::shared_ptr<NRVPrecipitationForecast> NRVModelFactory::precipitationForecastFromJSONDictionary(
    const Value& object) const
{
    auto forecast = std::make_shared<NRVPrecipitationForecast>();
    forecast->setEventNo(int32WithKeyDictionary("eventNo", object));
    // Start and end are read independently and aren't compared with each other.
    forecast->setStartTime(epochDateWithKeyDictionary("startTime", object));
    forecast->setEndTime(epochDateWithKeyDictionary("endTime", object));
    // The codes from here on are stored as received, with no check against a list of known values.
    // A missing one reads as 0, and one beyond 32 bits is held at the limit.
    forecast->setEventType(int32WithKeyDictionary("eventType", object));
    forecast->setIntensity(int32WithKeyDictionary("intensity", object));
    forecast->setSeverity(int32WithKeyDictionary("severity", object));
    forecast->setCharacteristic(int32WithKeyDictionary("characteristic", object));
    forecast->setImminence(int32WithKeyDictionary("imminence", object));
    forecast->setConfidence(int32WithKeyDictionary("confidence", object));
    return forecast;
}
