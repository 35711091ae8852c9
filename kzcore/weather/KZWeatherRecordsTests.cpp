/*
 * Checks how the weather records age, map to and from JSON and work out derived values, against a
 * clock held by the test environment. Records come either from the sample document, through
 * fromSample, or from a default object filled with setValueForKey. The first route exercises key
 * maps and transformers together; the second sets single fields to pin down a threshold or a word
 * match. Expected dates are offsets from now(), so a test that advances the clock must allow for
 * records made before the move.
 */
#include "kzcore/weather/KZAirportDelay.h"
#include "kzcore/weather/KZAstronomicalData.h"
#include "kzcore/weather/KZAverageClimatology.h"
#include "kzcore/weather/KZBuoyStation.h"
#include "kzcore/weather/KZCurrentConditions.h"
#include "kzcore/weather/KZDailyForecast.h"
#include "kzcore/weather/KZDayPartForecast.h"
#include "kzcore/weather/KZFinegridPrecipitation.h"
#include "kzcore/weather/KZFluData.h"
#include "kzcore/weather/KZHourlyForecast.h"
#include "kzcore/weather/KZIndexForecast.h"
#include "kzcore/weather/KZLocation.h"
#include "kzcore/weather/KZMarineForecast.h"
#include "kzcore/weather/KZMoonData.h"
#include "kzcore/weather/KZNarrativeForecast.h"
#include "kzcore/weather/KZNowFinegrid.h"
#include "kzcore/weather/KZPastWeather.h"
#include "kzcore/weather/KZSkiReport.h"
#include "kzcore/weather/KZSunriseSunset.h"
#include "kzcore/weather/KZTide.h"
#include "kzcore/weather/KZTypeAhead.h"
#include "kzcore/weather/KZVTecSevereWeather.h"
#include "kzcore/weather/KZWhenWillItRain.h"

#include "platform/testing/TestEnvironment.h"
#include "platform/values/JSON.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

// GoogleTest constructs the fixture anew for each test, so each one starts with its own
// environment and clock.
class KZWeatherRecordsTest : public ::testing::Test {
protected:
    platform::TestEnvironment env;

    platform::Date now() const { return platform::Date(env.now()); }

    // Returns a reference into the static document, so a test that wants to change a sample has to
    // copy it first, as the tests that call set do.
    static const platform::Value& sample(const std::string& className)
    {
        // The file is read and parsed on the first call only; later calls share the result.
        static const platform::Value document = [] {
            std::ifstream file(std::string(NRV_SOURCE_DIR) + "/kzcore/weather/testdata/records.json");
            std::stringstream text;
            text << file.rdbuf();
            return platform::JSON::parse(text.str()).value();
        }();
        return document[className];
    }

    // The sample is found by the record's own class name, so a new record class needs an entry of
    // that name in the document before this can load it.
    template <typename Record> std::shared_ptr<Record> fromSample()
    {
        std::string error;
        auto record
            = KZMappedObject::modelOfClassFromExternalRepresentation<Record>(sample(Record::staticClassName()), &error);
        // EXPECT and not ASSERT, because GoogleTest's ASSERT macros need a function returning
        // void. The null pointer therefore reaches the caller, which has to assert on it before
        // use.
        EXPECT_TRUE(record) << error;
        return record;
    }
};

// Default-made records already have creation and stale-after dates, with no JSON loaded and no
// setter called.
TEST_F(KZWeatherRecordsTest, EveryRecordClassHasItsLifetimeFromTheMomentItIsMade)
{
    struct Lifetime {
        // Held by the base type, so the lifetime is asked for through the virtual method, as
        // generic code would ask for it.
        std::shared_ptr<KZObject> record;
        unsigned minutes;
    };
    const Lifetime lifetimes[] = {
        { std::make_shared<KZAirportDelay>(), 10 },
        { std::make_shared<KZAstronomicalData>(), 1440 },
        { std::make_shared<KZAverageClimatology>(), 1440 },
        { std::make_shared<KZBuoyStation>(), 15 },
        { std::make_shared<KZCurrentConditions>(), 15 },
        { std::make_shared<KZDailyForecast>(), 15 },
        { std::make_shared<KZDayPartForecast>(), 15 },
        { std::make_shared<KZFinegridPrecipitation>(), 10 },
        { std::make_shared<KZFluData>(), 120 },
        { std::make_shared<KZHourlyForecast>(), 15 },
        { std::make_shared<KZIndexForecast>(), 15 },
        { std::make_shared<KZLocation>(), 1440 },
        { std::make_shared<KZMarineForecast>(), 15 },
        { std::make_shared<KZMoonData>(), 1440 },
        { std::make_shared<KZNarrativeForecast>(), 15 },
        { std::make_shared<KZNowFinegrid>(), 15 },
        { std::make_shared<KZPastWeather>(), 1440 },
        { std::make_shared<KZSkiReport>(), 15 },
        { std::make_shared<KZSunriseSunset>(), 1440 },
        { std::make_shared<KZTide>(), 15 },
        { std::make_shared<KZTypeAhead>(), 1 },
        { std::make_shared<KZVTecSevereWeather>(), 5 },
        { std::make_shared<KZWhenWillItRain>(), 15 },
    };
    for (auto& [record, minutes] : lifetimes) {
        auto className = record->className();
        EXPECT_TRUE(record->isKindOfClass("KZObject")) << className;
        EXPECT_EQ(record->cacheTimeToLiveInMinutes(), minutes) << className;
        EXPECT_EQ(record->cacheCreationDate(), now()) << className;
        // Minutes become seconds here: a lifetime of 10 expects now + 600, and 1440 expects now +
        // 86400.
        EXPECT_EQ(record->cacheStaleAfterDate(), now().dateByAddingTimeInterval(minutes * 60.0)) << className;
    }
}

// Reads a full sample, then writes it out and compares key by key, so a wrong entry in the key map
// shows up in one direction or the other.
TEST_F(KZWeatherRecordsTest, APlaceIsReadThroughItsKeyMapAndWrittenBackToTheSameKeys)
{
    auto location = fromSample<KZLocation>();
    ASSERT_TRUE(location);
    EXPECT_EQ(location->type(), 1);
    EXPECT_EQ(location->key(), "USGA0028");
    EXPECT_EQ(location->name(), "Atlanta, GA");
    EXPECT_EQ(location->city(), "Atlanta");
    EXPECT_EQ(location->state(), "GA");
    EXPECT_EQ(location->postalCode(), "30303");
    EXPECT_EQ(location->countryCode(), "US");
    EXPECT_EQ(location->countryName(), "United States");
    EXPECT_EQ(location->dma(), "524");
    EXPECT_EQ(location->region4Code(), "SE");
    EXPECT_EQ(location->region9Code(), "SOUTHEAST");
    EXPECT_EQ(location->observationID(), "USGAOBS");
    EXPECT_EQ(location->forecastID(), "USGA0028F");
    EXPECT_EQ(location->claritasID(), "14");
    EXPECT_EQ(location->zoneID(), "GAZ034");
    EXPECT_EQ(location->countyID(), "GAC121");
    EXPECT_EQ(location->parentLocationKey(), "USGA:1");
    EXPECT_DOUBLE_EQ(location->latitude(), 33.749);
    EXPECT_DOUBLE_EQ(location->longitude(), -84.388);
    EXPECT_DOUBLE_EQ(location->elevation(), 1050);
    EXPECT_EQ(location->timeZoneName(), "America/New_York");
    EXPECT_DOUBLE_EQ(location->timeZoneOffset(), -4);
    EXPECT_FALSE(location->marineDataMayBeAvailable());
    EXPECT_TRUE(location->finegridDataMayBeAvailable());
    EXPECT_EQ(location->cacheStaleAfterDate(), now().dateByAddingTimeInterval(86400));

    // Back to JSON every field lands under the service's key again; the only difference is the
    // marine flag, which the record keeps as a truth value rather than the text it came as.
    auto expected = sample("KZLocation");
    expected.set("isMarineSurf", false);
    auto written = location->externalRepresentation();
    // With equal sizes and each expected key matched below, the written form can hold no
    // additional key. ASSERT stops the test before the loop when the sizes differ.
    ASSERT_EQ(written.dictionary()->size(), expected.dictionary()->size());
    for (auto& [key, value] : *expected.dictionary()) {
        auto& back = written[*key.string()];
        // Numbers are compared as doubles, so a difference between whole and fractional storage
        // does not count. A value that comes back as no number turns into -1 and fails against
        // samples such as 33.749.
        if (value.isNumber())
            EXPECT_DOUBLE_EQ(back.doubleValue().value_or(-1), *value.doubleValue()) << *key.string();
        else
            EXPECT_EQ(back, value) << *key.string();
    }
    // This flag is worked out from the country code, so it can be read by key but has no place in
    // the JSON.
    EXPECT_FALSE(written.contains("finegridDataMayBeAvailable"));
}

// Tests the transformer alone first and then through a location, to show that the record really
// uses it for "parentLoc".
TEST_F(KZWeatherRecordsTest, ParentPlaceKeysGainTheirTypeFromJSONAndLoseItBack)
{
    auto transformer = KZLocation::parentLocationKeyJSONTransformer();
    ASSERT_TRUE(transformer->allowsReverseTransformation());
    EXPECT_EQ(transformer->transformedValue("USGA0028"), platform::Value("USGA0028:1"));
    // Going back, everything from the first colon on is dropped, so "USGA0028:1:7" loses both
    // suffixes. A key without a colon passes unchanged, and null stays null.
    const std::pair<platform::Value, platform::Value> reverse[] = {
        { "USGA0028:1", "USGA0028" },
        { "USGA0028:1:7", "USGA0028" },
        { "USGA0028", "USGA0028" },
        { platform::Value(), platform::Value() },
    };
    for (auto& [stored, json] : reverse)
        EXPECT_EQ(transformer->reverseTransformedValue(stored), json) << stored;

    KZLocation location;
    ASSERT_TRUE(
        location.updateWithExternalRepresentation(platform::Value::makeDictionary({ { "parentLoc", "USGA0028" } })));
    // The type is added on the way in and removed on the way out, so the stored key differs from
    // the JSON text while the round trip gives back "USGA0028".
    EXPECT_EQ(location.parentLocationKey(), "USGA0028:1");
    EXPECT_EQ(location.externalRepresentation()["parentLoc"], platform::Value("USGA0028"));
}

// The match is exact and case-sensitive: "US" and "UK" qualify, but "us" does not, and neither
// does the code "GB".
TEST_F(KZWeatherRecordsTest, FinegridDataMayExistOnlyForTheListedCountryCodesAsWritten)
{
    const std::pair<platform::Value, bool> cases[] = {
        { "US", true },
        { "UK", true },
        { "us", false },
        { "uk", false },
        { "GB", false },
        { platform::Value(), false },
    };
    for (auto& [code, expected] : cases) {
        KZLocation location;
        // Setting null succeeds too; it clears the code, and the derived flag then reads false.
        ASSERT_TRUE(location.setValueForKey(code, "countryCode"));
        EXPECT_EQ(location.finegridDataMayBeAvailable(), expected) << code;
        EXPECT_EQ(location.valueForKey("finegridDataMayBeAvailable"), platform::Value(expected)) << code;
    }
    KZLocation location;
    // The field can be read by key, as the loop shows, but has no setter, so setValueForKey
    // refuses it.
    EXPECT_FALSE(location.setValueForKey(true, "finegridDataMayBeAvailable"));
}

// Each of the six fields is set alone on a new record, which proves that one is enough and that
// none depends on another.
TEST_F(KZWeatherRecordsTest, CurrentConditionsAreFinegridWhenAnyOfTheSixFinegridFieldsIsThere)
{
    const char* finegridFields[] = { "maxTemperatureLast24", "minTemperatureLast24", "precipitationInLastHour",
        "precipitationLast24", "snowInLastHour", "severityQualifier" };
    // The sample fills ordinary fields only, so the record stays plain and gives the shorter time
    // to live, 5 against 10.
    KZCurrentConditions plain;
    ASSERT_TRUE(plain.updateWithExternalRepresentation(sample("KZCurrentConditions")));
    EXPECT_FALSE(plain.isFinegrid());
    EXPECT_EQ(plain.timeToLive(), 5.0);
    for (auto* field : finegridFields) {
        KZCurrentConditions conditions;
        // The value 1 has no meaning of its own; it is there because being present is what counts.
        ASSERT_TRUE(conditions.setValueForKey(1, field)) << field;
        EXPECT_TRUE(conditions.isFinegrid()) << field;
        EXPECT_EQ(conditions.timeToLive(), 10.0) << field;
    }
}

// Follows one rule through several states: the stale-after date is the forecast date plus the
// lifetime, but at least 60 seconds after creation.
TEST_F(KZWeatherRecordsTest, AForecastDateMovesTheStaleAfterDateOnceAndNeverWithinAMinuteOfCreation)
{
    // The sample observation is five minutes old: stale a lifetime after it.
    auto conditions = fromSample<KZCurrentConditions>();
    ASSERT_TRUE(conditions);
    EXPECT_EQ(conditions->forecastDate(), platform::Date(1749988500));
    // The clock stands at 1749988800, so 1749988500 + 900 is 600 seconds ahead. That is beyond the
    // 60-second minimum, and the sum is used as it is.
    EXPECT_EQ(conditions->cacheStaleAfterDate(), platform::Date(1749988500 + 900));
    EXPECT_EQ(conditions->temperature(), 78);
    EXPECT_EQ(conditions->pressure(), 30.02);
    EXPECT_EQ(conditions->visibility(), platform::Decimal::fromString("10.0"));
    EXPECT_EQ(conditions->weatherIcon(), 30u);

    // An hour-old forecast date leaves only the minute's grace, for both kinds of current record.
    KZCurrentConditions current;
    KZNowFinegrid nowcast;
    // Without the minimum, -3600 + 900 would put the stale-after date 2700 seconds in the past.
    current.setForecastDate(now().dateByAddingTimeInterval(-3600));
    nowcast.setForecastDate(now().dateByAddingTimeInterval(-3600));
    EXPECT_EQ(current.cacheStaleAfterDate(), now().dateByAddingTimeInterval(60));
    EXPECT_EQ(nowcast.cacheStaleAfterDate(), now().dateByAddingTimeInterval(60));

    // Setting the same date again changes nothing, even after the stale-after date was set by hand.
    auto forecast = now().dateByAddingTimeInterval(600);
    current.setForecastDate(forecast);
    // 600 + 900 puts this 1500 seconds after now, which shows that a different date moves the
    // expiry again.
    EXPECT_EQ(current.cacheStaleAfterDate(), forecast.dateByAddingTimeInterval(900));
    // Five seconds is under the minimum on purpose: setting the stale-after date directly is not
    // raised to 60.
    auto handSet = now().dateByAddingTimeInterval(5);
    current.setCacheStaleAfterDate(handSet);
    // Goes by key this time, so the check for an equal date has to hold on that route as well as
    // for the direct setter.
    ASSERT_TRUE(current.setValueForKey(forecast, "forecastDate"));
    EXPECT_EQ(current.cacheStaleAfterDate(), handSet);

    // An absent date is stored each time, and the expiry falls back to the creation date.
    current.setForecastDate(std::nullopt);
    EXPECT_FALSE(current.forecastDate());
    EXPECT_EQ(current.cacheStaleAfterDate(), now().dateByAddingTimeInterval(900));
}

// Unlike current conditions, this record has no 60-second minimum, so its stale-after date may lie
// in the past.
TEST_F(KZWeatherRecordsTest, FinegridPrecipitationExpiresTenMinutesAfterItsForecastDateWithoutAGrace)
{
    auto precipitation = fromSample<KZFinegridPrecipitation>();
    ASSERT_TRUE(precipitation);
    EXPECT_EQ(precipitation->startTime(), platform::Date(1749990600));
    EXPECT_EQ(precipitation->quantitativePrecipitationForecast(), platform::Decimal::fromString("0.12"));
    // Its forecast date is its creation: the same date again changes nothing.
    EXPECT_EQ(precipitation->cacheStaleAfterDate(), now().dateByAddingTimeInterval(600));

    KZFinegridPrecipitation past;
    past.setForecastDate(now().dateByAddingTimeInterval(-3600));
    // -3600 + 600 = -3000, with nothing to raise it.
    EXPECT_EQ(past.cacheStaleAfterDate(), now().dateByAddingTimeInterval(-3000));
    // Moving the clock separates creation from the present. If the fallback used the current time,
    // the date below would come out 120 seconds too late.
    env.advanceClock(120);
    past.setForecastDate(std::nullopt);
    EXPECT_EQ(past.cacheStaleAfterDate(), past.cacheCreationDate().dateByAddingTimeInterval(600));
}

// The lifetime changes when the loaded fields make the record finegrid, but the date computed at
// construction does not follow.
TEST_F(KZWeatherRecordsTest, AnHourlyForecastKeepsTheStaleAfterDateOfItsConstructionOnceItTurnsOutFinegrid)
{
    auto hour = fromSample<KZHourlyForecast>();
    ASSERT_TRUE(hour);
    EXPECT_TRUE(hour->isFinegrid());
    EXPECT_EQ(hour->cacheTimeToLiveInMinutes(), 10u);
    // Still 15 * 60 = 900 seconds, although the lifetime now answers 10 minutes, which would give
    // 600.
    EXPECT_EQ(hour->cacheStaleAfterDate(), now().dateByAddingTimeInterval(900));
    EXPECT_EQ(hour->precipitationRate(), platform::Decimal::fromString("0.00"));
    EXPECT_EQ(hour->date(), platform::Date(1749992400));
}

// Each direction is judged on its own delay, and the airport counts as closed only when both are.
TEST_F(KZWeatherRecordsTest, AirportDirectionsCloseAtADelayOf999Minutes)
{
    struct Case {
        uint32_t arrival;
        uint32_t departure;
        bool arrivalsClosed;
        bool departuresClosed;
        bool airportClosed;
    };
    // 998 and 999 sit on either side of the limit. 4000000000 is above 2147483647, the largest
    // signed 32-bit value, so it would turn negative and read as open if the delay were handled as
    // signed.
    const Case cases[] = {
        { 998, 998, false, false, false },
        { 999, 998, true, false, false },
        { 999, 999, true, true, true },
        { 4000000000u, 1000, true, true, true },
    };
    for (auto& c : cases) {
        KZAirportDelay delay;
        ASSERT_TRUE(delay.setValueForKey(c.arrival, "arrivalDelayInMinutes"));
        ASSERT_TRUE(delay.setValueForKey(c.departure, "departureDelayInMinutes"));
        EXPECT_EQ(delay.arrivalsClosed(), c.arrivalsClosed) << c.arrival;
        EXPECT_EQ(delay.departuresClosed(), c.departuresClosed) << c.departure;
        // Read by key, which shows that the combined state is in the field table as well.
        EXPECT_EQ(delay.valueForKey("airportClosed"), platform::Value(c.airportClosed)) << c.arrival;
        EXPECT_FALSE(delay.arrivalsOnTime());
    }

    auto atlanta = fromSample<KZAirportDelay>();
    ASSERT_TRUE(atlanta);
    EXPECT_TRUE(atlanta->arrivalsOnTime());
    EXPECT_FALSE(atlanta->departuresOnTime());
    EXPECT_EQ(atlanta->addressLines(), (std::vector<std::string> { "6000 N Terminal Pkwy", "Atlanta, GA 30320" }));
    EXPECT_TRUE(atlanta->terminalMap());
    EXPECT_TRUE(atlanta->wifiAvailable());
    EXPECT_FALSE(atlanta->destinationGuide());
    EXPECT_EQ(atlanta->description(), "KZAirportDelay: ATL - Hartsfield-Jackson");
    // A missing code or name is written as "(null)", so describing an empty record still works.
    EXPECT_EQ(KZAirportDelay().description(), "KZAirportDelay: (null) - (null)");
}

// Both records turn a word into a number, but flu words match in any case while marine names must
// match exactly.
TEST_F(KZWeatherRecordsTest, FluLevelsAndMarineTimeframesAreReadFromTheirWords)
{
    // The whole text has to match: "local activity" gives 2, but "Local" alone gives 0, as does
    // any other unknown word here.
    const std::pair<platform::Value, int32_t> levels[] = {
        { "Widespread", 4 },
        { "wIDESPREAD", 4 },
        { "Regional", 3 },
        { "local activity", 2 },
        { "Sporadic", 1 },
        { "Local", 0 },
        { "None", 0 },
        { platform::Value(), 0 },
    };
    for (auto& [words, level] : levels) {
        KZFluData flu;
        // Stores a number first to show that the words decide: "None" must give 0 and not this 3,
        // and "Regional" gives 3 by its own match.
        ASSERT_TRUE(flu.setValueForKey(3, "value"));
        ASSERT_TRUE(flu.setValueForKey(words, "valueDescription")) << words;
        EXPECT_EQ(flu.value(), level) << words;
        // The text is kept as written; only the level is derived from it.
        EXPECT_EQ(flu.valueForKey("valueDescription"), words);
    }
    auto flu = fromSample<KZFluData>();
    ASSERT_TRUE(flu);
    EXPECT_EQ(flu->value(), 2);

    // "Overnight" gives 0, so containing a known name is not enough, and lower-case "morning"
    // gives 0 as well.
    const std::pair<platform::Value, int32_t> timeframes[] = {
        { "Morning", 1 },
        { "Afternoon", 2 },
        { "Evening", 3 },
        { "Night", 4 },
        { "morning", 0 },
        { "Overnight", 0 },
        { platform::Value(), 0 },
    };
    for (auto& [name, timeframe] : timeframes) {
        KZMarineForecast marine;
        ASSERT_TRUE(marine.setValueForKey(name, "name"));
        EXPECT_EQ(marine.timeframe(), timeframe) << name;
    }
    auto marine = fromSample<KZMarineForecast>();
    ASSERT_TRUE(marine);
    EXPECT_EQ(marine->timeframe(), 2);
}

// Checks that nested parts become records of their own when read and nested dictionaries again
// when written.
TEST_F(KZWeatherRecordsTest, ADailyForecastOwnsItsDayAndNightPartsAndWritesThemBack)
{
    auto daily = fromSample<KZDailyForecast>();
    ASSERT_TRUE(daily);
    EXPECT_EQ(daily->date(), platform::Date(1749945600));
    ASSERT_TRUE(daily->dayForecast());
    ASSERT_TRUE(daily->nightForecast());
    EXPECT_EQ(daily->dayForecast()->phrase(), "Scattered Thunderstorms");
    EXPECT_EQ(daily->dayForecast()->weatherIcon(), 38u);
    EXPECT_EQ(daily->nightForecast()->percentOfPrecipitation(), 20);

    auto written = daily->externalRepresentation();
    // The date goes out as a number of seconds, the form it can be read from again below.
    EXPECT_EQ(written["date"], platform::Value(1749945600));
    EXPECT_EQ(written["dayForecast"]["phrase"], platform::Value("Scattered Thunderstorms"));
    EXPECT_EQ(written["nightForecast"]["weatherIcon"], platform::Value(29));
    // Loads the written form into a second record and writes that one too; equal output means
    // nothing was lost or changed on the way.
    auto again = KZMappedObject::modelOfClassFromExternalRepresentation<KZDailyForecast>(written);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->externalRepresentation(), written);
}

// An update is all or nothing: one unusable value makes it fail, and the error text names the key
// at fault.
TEST_F(KZWeatherRecordsTest, AValueAFieldCannotHoldLeavesTheRecordAsItWas)
{
    // Covers different reasons to refuse: text that is no decimal, 3000000000 that exceeds the
    // signed 32-bit limit of 2147483647, text that is no date, and a value of the wrong kind
    // altogether.
    const std::pair<const char*, platform::Value> unusable[] = {
        { "height", "four feet" },
        { "type", 3000000000.0 },
        { "date", "tomorrow" },
        { "date", platform::Value::makeArray() },
    };
    for (auto& [key, value] : unusable) {
        // A new tide for each case, so one refused value cannot affect the next comparison.
        auto tide = fromSample<KZTide>();
        ASSERT_TRUE(tide);
        auto before = tide->externalRepresentation();
        auto changed = sample("KZTide");
        changed.set(key, value);
        std::string error;
        EXPECT_FALSE(tide->updateWithExternalRepresentation(changed, &error)) << key;
        EXPECT_NE(error.find(key), std::string::npos) << error;
        EXPECT_EQ(tide->externalRepresentation(), before) << key;
    }

    // 90 is usable by itself, but "sunny" cannot become a day part, so the temperature must stay
    // empty too.
    KZDailyForecast daily;
    EXPECT_FALSE(daily.updateWithExternalRepresentation(
        platform::Value::makeDictionary({ { "highTemperature", 90 }, { "dayForecast", "sunny" } })));
    EXPECT_FALSE(daily.highTemperature());
    KZAirportDelay delay;
    // The delay is unsigned, so a negative number is refused and not wrapped round to a huge delay
    // that would close the airport.
    EXPECT_FALSE(delay.setValueForKey(-5, "arrivalDelayInMinutes"));
    // An array is the right kind, but its element is a number where address lines are text.
    EXPECT_FALSE(delay.setValueForKey(platform::Value::makeArray({ 1 }), "addressLines"));
    EXPECT_FALSE(delay.setValueForKey("x", "noSuchField"));
}

} // namespace
