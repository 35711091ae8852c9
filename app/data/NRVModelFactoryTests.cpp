/*
 * Feeds JSON text to the shared model factory and checks the location record that comes back,
 * together with the log lines and the error state a read leaves behind. The input is either a
 * sample document or a short inline literal, and a test environment is set up before the factory
 * is called. Tests that expect a record assert that it exists before they look inside it, while
 * the failure cases expect a null location. The flag table skips documents and calls the factory's
 * boolean reader directly.
 */
#include "app/data/NRVModelFactory.h"

#include "app/data/NRVCurrentConditions.h"
#include "app/data/NRVDailyForecast.h"
#include "app/data/NRVDayPartForecast.h"
#include "app/data/NRVError.h"
#include "app/data/NRVFineGridHourlyForecast.h"
#include "app/data/NRVHourlyForecast.h"
#include "app/data/NRVNarrativeForecast.h"
#include "app/data/NRVPollenEntry.h"
#include "app/data/NRVPollenInformation.h"
#include "app/data/NRVPrecipitationForecast.h"
#include "app/data/NRVSampleDocument.h"
#include "app/data/NRVSevereWeather.h"
#include "app/data/NRVSunriseSunset.h"
#include "platform/runloop/NotificationCenter.h"
#include "platform/testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using platform::Date;
using platform::Decimal;

// Seconds since 1970 for 12:00 UTC on 15 June 2025, which is 8 AM in Atlanta at its offset of -4
// hours. The expected dates of the Atlanta sample are mostly written as distances from this
// moment.
constexpr double kReference = 1749988800;

// Sends the text through the factory's shared instance and returns its result unchanged, so a null
// pointer here means the factory gave no location.
std::shared_ptr<NRVLocation> read(const std::string& text)
{
    return NRVModelFactory::sharedInstance()->modelUsingJSON(text);
}

// Walks one complete document record by record. The list sizes are asserted rather than expected
// because the lines after them index into the lists, and an index past the end of a vector is
// undefined behaviour.
TEST(NRVModelFactory, ReadsTheFullAggregateDocumentIntoEveryRecord)
{
    platform::TestEnvironment env;
    auto location = read(NRVSampleDocument("aggregate/USGA0028.json"));
    ASSERT_TRUE(location);

    EXPECT_EQ(1, location->type());
    EXPECT_EQ("USGA0028", location->key());
    EXPECT_EQ("USGAOBS", location->obsId());
    EXPECT_EQ("USGA", location->parentLocationId());
    EXPECT_EQ("USGA0028F", location->forecastId());
    EXPECT_EQ("Atlanta, GA", location->name());
    EXPECT_EQ("Atlanta", location->city());
    EXPECT_EQ("GA", location->state());
    EXPECT_EQ("30303", location->postalCode());
    EXPECT_EQ("United States", location->country());
    EXPECT_EQ("US", location->countryCode());
    // Number-like codes such as this one and the postal code are compared as text, so they are not
    // converted to integers on the way in.
    EXPECT_EQ("524", location->dma());
    EXPECT_EQ("SE", location->region4());
    EXPECT_EQ("SOUTHEAST", location->region9());
    EXPECT_EQ("14", location->claritasID());
    EXPECT_DOUBLE_EQ(33.749, location->coordinate().latitude);
    EXPECT_DOUBLE_EQ(-84.388, location->coordinate().longitude);
    EXPECT_DOUBLE_EQ(1050, location->elevation());
    // The offset is an optional value, so comparing it with a plain decimal also fails when it is
    // unset.
    EXPECT_EQ(Decimal(-4), location->timeZoneOffset());
    ASSERT_TRUE(location->timeZone());
    EXPECT_EQ("America/New_York", location->timeZone()->name());
    EXPECT_FALSE(location->loadMarineData());
    // The nickname stays unset after a read, unlike text fields such as city, which become an
    // empty string when their key is missing.
    EXPECT_FALSE(location->nickname());
    // "WhenWillItRain" overrides the phrases of "Location".
    EXPECT_EQ("Rain starting in 2 hours", location->standardPhrase());
    EXPECT_EQ("Rain soon", location->bluntPhrase());
    EXPECT_EQ(1, location->overallType());

    auto now = location->currentConditions();
    ASSERT_TRUE(now);
    EXPECT_EQ("Atlanta Fine Grid", now->obsName()) << "the fine-grid observation wins";
    // Ten minutes before the reference moment, 7:50 AM in Atlanta.
    EXPECT_EQ(Date(kReference - 600), now->date());
    // The observation's key equals the location's obsId, whereas the hourly records below carry
    // the location's own key.
    EXPECT_EQ("USGAOBS", now->key());
    EXPECT_EQ(30, now->weatherIconNumber());
    EXPECT_EQ("Partly Cloudy", now->text());
    EXPECT_EQ(78, now->temperature());
    EXPECT_EQ(81, now->feelsLike());
    // Built from text so that the expected decimal is exactly 30.02 and not a rounded binary
    // fraction.
    EXPECT_EQ(Decimal::fromString("30.02"), now->pressure());
    EXPECT_EQ("Rising", now->pressureDescription());
    EXPECT_EQ(9, now->windSpeed());
    EXPECT_EQ(230, now->windDirection());
    EXPECT_EQ("SW", now->windDirectionDescription());
    EXPECT_EQ(17, now->windGust());
    EXPECT_EQ(10, now->visibility());
    EXPECT_EQ(58, now->humidity());
    EXPECT_EQ(66, now->dewPoint());
    EXPECT_EQ(1, now->tend());
    EXPECT_EQ(8, now->uvIndex());
    EXPECT_EQ("Very High", now->uvText());

    ASSERT_EQ(48u, location->hourlyForecasts().size());
    auto& hour = *location->hourlyForecasts()[0];
    // The first hour is 9 AM in Atlanta, one hour after the reference moment.
    EXPECT_EQ(Date(kReference + 3600), hour.date());
    EXPECT_EQ("USGA0028", hour.key());
    EXPECT_EQ(32, hour.weatherIconIndex());
    EXPECT_EQ("Sunny", hour.text());
    EXPECT_EQ(79, hour.temperature());
    EXPECT_EQ(81, hour.feelsLike());
    EXPECT_EQ(64, hour.dewPoint());
    EXPECT_EQ(50, hour.humidity());
    EXPECT_EQ(0, hour.chanceOfPrecipitation());
    EXPECT_EQ(7, hour.uvIndex());
    EXPECT_EQ(5, hour.windSpeed());
    EXPECT_EQ(200, hour.windDirection());
    EXPECT_EQ("SSW", hour.windDirectionDescription());

    // 24 quarter-hours cover six hours, against the 48 whole hours of the list above.
    ASSERT_EQ(24u, location->fineGridHourlyForecasts().size());
    auto& fine = *location->fineGridHourlyForecasts()[0];
    EXPECT_EQ(Date(kReference + 3600), fine.date());
    EXPECT_EQ("Thunderstorms", fine.text());
    EXPECT_EQ(4, fine.weatherIconIndex());
    EXPECT_EQ(10, fine.visibility());
    // A rate of zero is a set value here, since an unset optional would not equal a default
    // decimal.
    EXPECT_EQ(Decimal(), fine.precipitationRate());
    EXPECT_EQ("Moderate", fine.uvText());
    EXPECT_EQ("S", fine.windDirectionDescription());
    // Quarter-hours from the first hourly forecast's hour on.
    EXPECT_EQ(Date(kReference + 3600 + 900), location->fineGridHourlyForecasts()[1]->date());
    // The last of the 24 entries lies 23 steps after the first: 23 * 900 = 20700 seconds, so 9 AM
    // becomes 2:45 PM in Atlanta.
    EXPECT_EQ(Date(kReference + 3600 + 23 * 900), location->fineGridHourlyForecasts()[23]->date());

    ASSERT_EQ(20u, location->narrativeForecasts().size());
    // The second entry is read because its day part and evening time differ from those of the
    // morning, which shows that the entries keep their own dates.
    auto& narrative = *location->narrativeForecasts()[1];
    EXPECT_EQ("Tonight", narrative.dayPart());
    EXPECT_EQ("Rain. High 89 F. Winds SW at 5 to 10 mph.", narrative.text());
    EXPECT_EQ(Date(kReference + 11 * 3600), narrative.date()) << "7 PM in Atlanta";
    EXPECT_EQ(12, narrative.weatherIconIndex());

    ASSERT_EQ(10u, location->dailyForecasts().size());
    auto& today = *location->dailyForecasts()[0];
    // One hour before the reference moment, so the day's date is already past while its day part
    // is still present.
    EXPECT_EQ(Date(kReference - 3600), today.date()) << "7 AM of the place's day";
    EXPECT_EQ(93, today.highTemperature());
    EXPECT_EQ(76, today.lowTemperature());
    EXPECT_EQ("rain", today.precipitationType());
    EXPECT_TRUE(today.dayForecast()) << "at 8 AM in Atlanta the day part has not passed";
    // Asserted because the next two lines dereference the night part.
    ASSERT_TRUE(today.nightForecast());
    EXPECT_EQ("Tonight: Showers with a low near 60.", today.nightForecast()->text());
    EXPECT_EQ("Heavy rain possible", today.nightForecast()->extendedQualifier());
    auto& tomorrow = *location->dailyForecasts()[1];
    EXPECT_FALSE(tomorrow.precipitationType()) << "the daily precipitation type is a raw look-up";
    ASSERT_TRUE(tomorrow.dayForecast());
    // Tomorrow's day part has its own precipitation type, "rain", although the daily record that
    // owns it has none, so the one is not copied up to the other.
    auto& day = *tomorrow.dayForecast();
    EXPECT_EQ(12, day.weatherIconIndex());
    EXPECT_EQ("Rain early, then clearing.", day.text());
    EXPECT_EQ("Rain", day.shortText());
    EXPECT_EQ(61, day.humidity());
    EXPECT_EQ(11, day.chanceOfPrecipitation());
    EXPECT_EQ("1012", day.weatherCode());
    EXPECT_EQ("rain", day.precipitationType());
    // Empty strings, not unset values: comparing an unset optional with "" would fail.
    EXPECT_EQ("", day.snowAccumulationPhrase());
    EXPECT_EQ("", day.extendedQualifier());

    ASSERT_EQ(3u, location->severeWeatherAlerts().size());
    auto& alert = *location->severeWeatherAlerts()[0];
    EXPECT_EQ("GAZ033", alert.areaId());
    EXPECT_EQ("Fulton", alert.areaName());
    EXPECT_EQ("Peachtree City GA", alert.issueOffice());
    // Six hours after the reference moment, 2 PM in Atlanta.
    EXPECT_EQ(Date(kReference + 6 * 3600), alert.endTime());
    // The leading zeros survive because the number is kept as text.
    EXPECT_EQ("0042", alert.etn());
    EXPECT_EQ(2, alert.severity());
    EXPECT_EQ("W", alert.significance());
    EXPECT_EQ("Severe Thunderstorm Warning", alert.headline());
    EXPECT_EQ("SEVERE THUNDERSTORM WARNING", alert.shortDescription());
    EXPECT_EQ(1, alert.textId());
    // No value at all is expected here, in contrast to the empty strings of the day part.
    EXPECT_FALSE(alert.phenomenaCode());

    ASSERT_EQ(2u, location->precipForecasts().size());
    // The second event is checked, so its number, 2, also shows that the list keeps the order of
    // its events. It runs from 3 PM to 4 PM in Atlanta.
    auto& event = *location->precipForecasts()[1];
    EXPECT_EQ(2, event.eventNo());
    EXPECT_EQ(Date(kReference + 7 * 3600), event.startTime());
    EXPECT_EQ(Date(kReference + 8 * 3600), event.endTime());
    EXPECT_EQ(2, event.eventType());
    EXPECT_EQ(3, event.intensity());
    EXPECT_EQ(2, event.severity());
    EXPECT_EQ(1, event.characteristic());
    EXPECT_EQ(1, event.imminence());
    EXPECT_EQ(45, event.confidence());

    ASSERT_EQ(10u, location->sunriseSunsets().size());
    // 5580 seconds, or 1 hour 33 minutes, before the reference moment.
    EXPECT_EQ(Date(1749983220), location->sunriseSunsets()[0]->sunrise()) << "6:27 AM in Atlanta";
    // 46260 seconds, or 12 hours 51 minutes, after the reference moment. In UTC this already falls
    // on the next date, so the sunset must not be matched to its day by UTC date.
    EXPECT_EQ(Date(1750035060), location->sunriseSunsets()[0]->sunset()) << "8:51 PM in Atlanta";

    // Three dates, each with a level of every kind the pollen pages and the in-season tile look up.
    ASSERT_TRUE(location->pollenData());
    const auto& pollen = *location->pollenData();
    ASSERT_EQ(3u, pollen.dates().size());
    EXPECT_EQ(Date(kReference), pollen.dates()[0]);
    // The dates lie one day apart in rising order, so the third is 2 * 86400 seconds after the
    // first.
    EXPECT_EQ(Date(kReference + 2 * 86400), pollen.dates()[2]);
    EXPECT_EQ(4u, pollen.basicPollenValue());
    for (auto& date : pollen.dates()) {
        // The look-up throws when a listed date has no forecasts, so the loop also checks that the
        // date list and the forecast map agree.
        auto& entries = pollen.forecasts().at(date);
        std::set<std::string> types;
        for (auto& [type, entry] : entries) {
            types.insert(type);
            EXPECT_LE(entry->value(), 4u);
        }
        // Comparing whole sets catches an extra kind as well as a missing one. The outer
        // parentheses keep the commas inside the braces from splitting the macro's arguments.
        EXPECT_EQ(types, (std::set<std::string> { "GRASSPOLLEN", "TREEPOLLEN", "WEEDPOLLEN" }));
    }
    EXPECT_EQ(2u, pollen.forecasts().at(Date(kReference + 86400)).at("TREEPOLLEN")->value());
    // A successful read leaves no data error behind.
    EXPECT_FALSE(NRVError::errorForCategory(NRVError::kCategoryData));
}

// Covers two things the Atlanta sample lacks: a place without alerts and a place whose marine flag
// is on.
TEST(NRVModelFactory, TheOtherSamplePlacesRead)
{
    platform::TestEnvironment env;
    auto london = read(NRVSampleDocument("aggregate/UKXX0085.json"));
    ASSERT_TRUE(london);
    EXPECT_EQ("GB", london->countryCode());
    EXPECT_TRUE(london->severeWeatherAlerts().empty());
    auto beach = read(NRVSampleDocument("aggregate/USFL0481.json"));
    ASSERT_TRUE(beach);
    EXPECT_TRUE(beach->loadMarineData());
}

// Runs through documents that cannot yield a location. Those without usable content record a data
// error and notify once; service errors and processing failures are only logged.
TEST(NRVModelFactory, UnusableDocumentsGiveNothingWithTheirLogLineAndError)
{
    struct Case {
        const char* file;
        const char* logLine;
        // Drives three checks at once: the number of notifications, whether a data error is
        // stored, and what that error contains.
        bool firesDataError;
    };
    const Case cases[] = {
        { "malformed.json", "JSON root array contained no information.", true },
        { "empty-array.json", "JSON root array contained empty information.", true },
        { "empty-root.json", "JSON root dictionary contained no information.", true },
        { "no-location.json", "JSON root dictionary contained no location.", true },
        { "error-object.json", "JSON service error type [INVALID_KEY], category [AUTH], text [The key is not valid.]",
            false },
        { "error-class-only.json", "Error ", false },
        { "two-roots.json", "Error Expected one root record, got 2 records instead. processing JSON: [", false },
        { "wrong-kinds.json", "Error ", false },
        { "element-not-object.json", "Error ", false },
    };
    for (auto& c : cases) {
        // Created anew for each case, because the later cases expect no stored error although the
        // first four leave one.
        platform::TestEnvironment env;
        int fired = 0;
        // Registered before the read, since the notification is counted while the document is
        // being processed.
        platform::NotificationCenter::defaultCenter()->addObserver(
            &fired, kNRVErrorNotificationFired, [&](const platform::Notification&) { ++fired; });
        EXPECT_FALSE(read(NRVSampleDocument(std::string("aggregate-failures/") + c.file))) << c.file;
        EXPECT_TRUE(env.log().contains(c.logLine)) << c.file;
        // Exactly one notification is allowed, so reporting the same failure twice would fail the
        // case too.
        EXPECT_EQ(c.firesDataError ? 1 : 0, fired) << c.file;
        auto error = NRVError::errorForCategory(NRVError::kCategoryData);
        EXPECT_EQ(c.firesDataError, error != nullptr) << c.file;
        // Cases without a data error skip the content checks, as there is nothing to dereference.
        if (error) {
            EXPECT_EQ(1, error->type());
            EXPECT_EQ("error.no.data.returned", error->textKey());
        }
    }
}

// Separates three outcomes for absent input: plain defaults such as 0 and "", unset values such as
// the time zone, and empty lists.
TEST(NRVModelFactory, MissingKeysGiveTheirDefaults)
{
    platform::TestEnvironment env;
    // The type is text that holds no number, and the one daily forecast has an empty day object
    // and no night.
    auto location = read(R"([{"Location": {"key": "nl", "type": "nl"}, "DailyForecasts": [{"day": {}}]}])");
    ASSERT_TRUE(location);
    EXPECT_EQ("nl", location->key());
    // Text without leading digits reads as 0 and does not make the document fail.
    EXPECT_EQ(0, location->type());
    EXPECT_EQ("", location->city());
    EXPECT_EQ("", location->standardPhrase());
    EXPECT_EQ(Decimal(), location->timeZoneOffset());
    EXPECT_FALSE(location->timeZone());
    EXPECT_FALSE(location->currentConditions());
    // Pollen data exists even when the document has none, so only its date list shows that it is
    // empty.
    ASSERT_TRUE(location->pollenData());
    EXPECT_TRUE(location->pollenData()->dates().empty());
    EXPECT_TRUE(location->hourlyForecasts().empty());
    EXPECT_TRUE(location->fineGridHourlyForecasts().empty());
    EXPECT_TRUE(location->narrativeForecasts().empty());
    EXPECT_TRUE(location->severeWeatherAlerts().empty());
    EXPECT_TRUE(location->precipForecasts().empty());
    EXPECT_TRUE(location->sunriseSunsets().empty());
    ASSERT_EQ(1u, location->dailyForecasts().size());
    auto& daily = *location->dailyForecasts()[0];
    EXPECT_EQ(Date(0), daily.date()) << "a missing date is 1970, not nothing";
    EXPECT_FALSE(daily.precipitationType());
    EXPECT_FALSE(daily.nightForecast());
    // An empty day object still produces a day part filled with defaults, whereas the absent night
    // produces none.
    ASSERT_TRUE(daily.dayForecast());
    EXPECT_EQ("", daily.dayForecast()->precipitationType());
}

// Checks that a text over the limit is shortened without splitting a character and without losing
// the rest of the record.
TEST(NRVModelFactory, AKeptTextIsBounded)
{
    platform::TestEnvironment env;
    // In UTF-8 the accented letter takes two bytes. With one byte left before the bound, its first
    // byte would fit and its second would not.
    std::string name = std::string(NRVModelFactory::kMaximumTextLength - 1, 'n') + "é" + std::string(50000, 'n');
    auto location = read(R"([{"Location": {"key": "A", "name": ")" + name + R"("}}])");
    ASSERT_TRUE(location);
    // The result is one byte shorter than the bound, because keeping the first half of the letter
    // would leave invalid UTF-8.
    EXPECT_EQ(location->name(), std::string(NRVModelFactory::kMaximumTextLength - 1, 'n'))
        << "cut before the character that crosses the bound";
    // A field beside the shortened one is unaffected.
    EXPECT_EQ(location->key(), "A");
}

TEST(NRVModelFactory, NullListElementsGiveNoRecord)
{
    platform::TestEnvironment env;
    // Each list holds a null beside one real element: the null is refused with a log line and
    // no record of defaults (an hour of 1970 at 0°, an alert of severity 0) stands in for it.
    auto location = read(R"([{"Location": {"key": "A"},
        "SunRiseSet": [null, {"rise": 10}], "HourlyForecasts": [null, {"dateTime": 20, "temp": 71}],
        "HourlyFinegridForecasts": [{"validDate": 30}, null], "NarrativeForecasts": [null, {"dateTime": 40}],
        "DailyForecasts": [null, {"dateTime": 50}], "WeatherAlerts": [null, null, {"severity": 3}],
        "FinegridPrecipForecasts": [null, {"startTime": 60}], "Pollen": [null]}])");
    ASSERT_TRUE(location);
    // One record from two elements: the null neither becomes a record nor stops the reading of the
    // element after it.
    ASSERT_EQ(1u, location->sunriseSunsets().size());
    EXPECT_EQ(Date(10), location->sunriseSunsets()[0]->sunrise());
    ASSERT_EQ(1u, location->hourlyForecasts().size());
    // The temperature of 71 shows that the survivor is the real element and not a default one.
    EXPECT_EQ(71, location->hourlyForecasts()[0]->temperature());
    EXPECT_EQ(1u, location->fineGridHourlyForecasts().size());
    EXPECT_EQ(1u, location->narrativeForecasts().size());
    EXPECT_EQ(1u, location->dailyForecasts().size());
    // Two nulls precede the real alert, so refusing one must not end the pass over the list.
    ASSERT_EQ(1u, location->severeWeatherAlerts().size());
    EXPECT_EQ(3, location->severeWeatherAlerts()[0]->severity());
    EXPECT_EQ(1u, location->precipForecasts().size());
    // A list holding nothing but a null leaves the pollen data present and empty.
    EXPECT_TRUE(location->pollenData()->dates().empty());
    // The log line names the list's key, so each refused element can be traced to its list.
    EXPECT_TRUE(env.log().contains("A null element under \"WeatherAlerts\" was refused."));
    EXPECT_TRUE(env.log().contains("A null element under \"HourlyForecasts\" was refused."));
}

// When an element has both parts, the day wins even though the night stands first in the text; a
// night alone is used as it is, and an element with neither adds nothing.
TEST(NRVModelFactory, APollenElementReadsItsDayPartElseItsNight)
{
    platform::TestEnvironment env;
    auto location = read(R"([{"Location": {"key": "A"}, "Pollen": [
        {"night": {"value": 1, "indexType": "TREEPOLLEN", "dateTime": 100},
         "day": {"value": 3, "description": "High", "indexType": "TREEPOLLEN", "dateTime": 50}},
        {"night": {"value": 2, "indexType": "GRASSPOLLEN", "dateTime": 200}}, {}]}])");
    ASSERT_TRUE(location);
    const auto& pollen = *location->pollenData();
    // Date 100 is absent because it belongs to the night that was passed over, and the empty third
    // element adds no date. The extra parentheses again protect the commas from the macro.
    ASSERT_EQ((std::vector<Date> { Date(50), Date(200) }), pollen.dates());
    EXPECT_EQ(3u, pollen.forecasts().at(Date(50)).at("TREEPOLLEN")->value());
    EXPECT_EQ("High", pollen.forecasts().at(Date(50)).at("TREEPOLLEN")->description());
    EXPECT_EQ(2u, pollen.forecasts().at(Date(200)).at("GRASSPOLLEN")->value());
}

// Covers the fallback to the standard observation when it is the only one given, and values
// written in unusual forms: numbers as text, trailing characters, a null, and an unknown time
// zone.
TEST(NRVModelFactory, ObservationPrecedenceAndValueForms)
{
    platform::TestEnvironment env;
    auto location = read(R"([{"Location": {"key": "X", "tz": -4.50, "zoneInfo": "Not/AZone", "name": null,
        "standardPhrase": "from location", "isMarineSurf": "YES", "lat": "12.5x", "type": "4 "},
        "StandardObservation": {"obsName": "standard", "pressure": 30.10, "temp": 71.9, "date": "1749988800"}}])");
    ASSERT_TRUE(location);
    EXPECT_EQ("standard", location->currentConditions()->obsName());
    EXPECT_EQ("30.10", location->currentConditions()->pressure()->stringValue()) << "decimals keep their digits";
    // The fraction is dropped, not rounded: 71.9 becomes 71.
    EXPECT_EQ(71, location->currentConditions()->temperature());
    // A date given as text is read like a number.
    EXPECT_EQ(Date(kReference), location->currentConditions()->date());
    EXPECT_EQ("-4.50", location->timeZoneOffset()->stringValue());
    // The unknown zone name gives no time zone, yet the numeric offset above is still kept.
    EXPECT_FALSE(location->timeZone());
    EXPECT_EQ("", location->name()) << "a JSON null under a text key counts as missing";
    EXPECT_EQ("from location", location->standardPhrase());
    // Reading stops at the first character that does not belong to the number, so "12.5x" gives
    // 12.5. The type "4 " gives 4 in the same way.
    EXPECT_DOUBLE_EQ(12.5, location->coordinate().latitude);
    EXPECT_EQ(4, location->type());
    EXPECT_TRUE(location->loadMarineData());
}

TEST(NRVModelFactory, MarineFlagTable)
{
    platform::TestEnvironment env;
    auto factory = NRVModelFactory::sharedInstance();
    // The values mix text, integers, a boolean and an empty value, because the flag may arrive in
    // more than one form. The abbreviation "y" does not count as true.
    const std::pair<platform::Value, bool> cases[] = {
        { "True", true },
        { "YES", true },
        { "1", true },
        { 1, true },
        { true, true },
        { "false", false },
        { "no", false },
        { "0", false },
        { "y", false },
        { 0, false },
        { platform::Value(), false },
    };
    for (auto& [value, expected] : cases) {
        auto object = platform::Value::makeDictionary({ { "isMarineSurf", value } });
        EXPECT_EQ(expected, factory->booleanWithKeyDictionary("isMarineSurf", object)) << value;
    }
    // A missing key gives false, just like the empty value in the table.
    EXPECT_FALSE(factory->booleanWithKeyDictionary("isMarineSurf", platform::Value::makeDictionary()));
}

} // namespace
