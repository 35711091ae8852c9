/*
 * Checks that the app's records come back from an archive with the values they should keep, and
 * without those they should drop. Most checks fill a record, send it through roundTrip and compare
 * the copy; others use decodeForged to write an archive with chosen keys and see how the real
 * decoder copes. Where age or staleness matters, a TestEnvironment supplies a clock that starts at
 * kNoon and moves only when told to. It must exist before the records are made, since they take
 * their creation time from it.
 */
#include "app/data/NRVBeachAndBoatForecast.h"
#include "app/data/NRVCurrentConditions.h"
#include "app/data/NRVDailyForecast.h"
#include "app/data/NRVDayPartForecast.h"
#include "app/data/NRVFineGridHourlyForecast.h"
#include "app/data/NRVFluActivityEntry.h"
#include "app/data/NRVFluActivityForecast.h"
#include "app/data/NRVHourlyForecast.h"
#include "app/data/NRVLocation.h"
#include "app/data/NRVLocationIdentity.h"
#include "app/data/NRVMarineForecast.h"
#include "app/data/NRVMobileAppConfig.h"
#include "app/data/NRVNarrativeForecast.h"
#include "app/data/NRVNewsSvcImageCache.h"
#include "app/data/NRVPollenEntry.h"
#include "app/data/NRVPollenInformation.h"
#include "app/data/NRVPrecipitationForecast.h"
#include "app/data/NRVRSSNewsArticle.h"
#include "app/data/NRVSevereWeather.h"
#include "app/data/NRVSunriseSunset.h"
#include "app/data/NRVTide.h"
#include "app/data/NRVTropicalNews.h"
#include "app/data/NRVTropicalNewsStory.h"
#include "app/data/NRVTropicalStorm.h"
#include "app/data/NRVTweet.h"
#include "app/data/NRVTwitterConfig.h"
#include "app/data/NRVTwitterHandle.h"
#include "app/data/TropicalStormCacheContainer.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/values/KeyedArchiver.h"
#include "platform/values/KeyedUnarchiver.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// Archives the record and decodes the bytes as the same class. Googletest's ASSERT macros work
// only in functions returning void, so a failure is recorded here and the caller gets null;
// callers assert on the result before reading it.
template <typename Record> std::shared_ptr<Record> roundTrip(const std::shared_ptr<Record>& record)
{
    auto data = platform::KeyedArchiver::archivedDataWithRootObject(record);
    if (!data) {
        ADD_FAILURE() << "not archived";
        return nullptr;
    }
    auto decoded = platform::KeyedUnarchiver::unarchiveObjectOfClassWithData<Record>(*data);
    EXPECT_TRUE(decoded) << "not decoded";
    return decoded;
}

// Writes an archive under a record's class name with only the keys a test chooses, as an older
// or damaged file would hold them.
class ForgedRecord : public platform::Object, public platform::Coding {
public:
    ForgedRecord(std::string className, std::function<void(platform::KeyedArchiver&)> write)
        : m_className(std::move(className))
        , m_write(std::move(write))
    {
    }
    // The archive is written under this name, which is how the bytes come to be decoded by the
    // real class instead of this one.
    std::string className() const override { return m_className; }
    void encodeWithCoder(platform::KeyedArchiver& coder) const override { m_write(coder); }
    // Empty because a forged record is only ever written; reading is the job of the class it poses
    // as.
    void initWithCoder(platform::KeyedUnarchiver&) override { }

private:
    std::string m_className;
    std::function<void(platform::KeyedArchiver&)> m_write;
};

// Writes the forged record and reads it back as the real class. The name must be that of Record.
// The callback runs before this returns, so it may capture the caller's locals by reference. Null
// means that either step failed.
template <typename Record>
std::shared_ptr<Record> decodeForged(const char* className, std::function<void(platform::KeyedArchiver&)> write)
{
    auto data = platform::KeyedArchiver::archivedDataWithRootObject(
        std::make_shared<ForgedRecord>(className, std::move(write)));
    return data ? platform::KeyedUnarchiver::unarchiveObjectOfClassWithData<Record>(*data) : nullptr;
}

// The text must be a valid number, since the parsed result is used without a test.
platform::Decimal decimal(const char* text) { return *platform::Decimal::fromString(text); }

// Noon UTC: 1749988800 seconds are 20254.5 days of 86400 seconds. Tests add or subtract whole days
// and hours from it.
constexpr double kNoon = 1749988800;

// Every number differs from the others, so two members swapped in the archive would show up as
// wrong values. The rates end in zeros to show that a decimal keeps its digits: "1.250" must not
// come back as "1.25". Also used as a nested record in the full location test.
std::shared_ptr<NRVFineGridHourlyForecast> fullFineGridHour()
{
    auto hour = std::make_shared<NRVFineGridHourlyForecast>();
    hour->setText("Scattered Showers");
    hour->setWeatherIconIndex(11);
    hour->setWindSpeed(12);
    hour->setWindDirection(230);
    hour->setWindDirectionDescription("SW");
    hour->setHumidity(81);
    hour->setUvIndex(3);
    hour->setChanceOfPrecipitation(60);
    hour->setKey("h1");
    hour->setDate(platform::Date(kNoon));
    hour->setTemperature(71);
    hour->setFeelsLike(-4);
    hour->setDewPoint(65);
    hour->setSeverity(2);
    hour->setVisibility(10);
    hour->setPrecipitationRate(decimal("0.10"));
    hour->setSnowRate(decimal("1.250"));
    hour->setUvText("Moderate");
    return hour;
}

// An absent nickname must stay absent and an empty one must stay empty; a decoder that merged the
// two would fail one of the halves.
TEST(RecordArchive, IdentityWithAndWithoutNickname)
{
    auto identity = std::make_shared<NRVLocationIdentity>();
    identity->setType(1);
    identity->setKey("USGA0028");
    identity->setCountryCode("US");
    auto restored = roundTrip(identity);
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->className(), "NRVLocationIdentity");
    EXPECT_TRUE(restored->isEqualToLocation(identity));
    EXPECT_EQ(restored->countryCode(), "US");
    EXPECT_FALSE(restored->nickname());

    identity->setNickname("");
    EXPECT_EQ(roundTrip(identity)->nickname(), "");
}

TEST(RecordArchive, FineGridHourKeepsAllEighteenValues)
{
    auto decoded = roundTrip(fullFineGridHour());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->text(), "Scattered Showers");
    EXPECT_EQ(decoded->weatherIconIndex(), 11);
    EXPECT_EQ(decoded->windSpeed(), 12);
    EXPECT_EQ(decoded->windDirection(), 230);
    EXPECT_EQ(decoded->windDirectionDescription(), "SW");
    EXPECT_EQ(decoded->humidity(), 81);
    EXPECT_EQ(decoded->uvIndex(), 3);
    EXPECT_EQ(decoded->chanceOfPrecipitation(), 60);
    EXPECT_EQ(decoded->key(), "h1");
    EXPECT_EQ(decoded->date(), platform::Date(kNoon));
    EXPECT_EQ(decoded->temperature(), 71);
    EXPECT_EQ(decoded->feelsLike(), -4);
    EXPECT_EQ(decoded->dewPoint(), 65);
    EXPECT_EQ(decoded->severity(), 2);
    EXPECT_EQ(decoded->visibility(), 10);
    EXPECT_EQ(decoded->precipitationRate()->stringValue(), "0.10");
    EXPECT_EQ(decoded->snowRate()->stringValue(), "1.250");
    EXPECT_EQ(decoded->uvText(), "Moderate");
}

// Forged archives hold one or two keys, and everything else must fall back: numbers to 0, texts
// and dates to absent.
TEST(RecordArchive, MissingKeysReadAsAbsentOrZero)
{
    auto hour = decodeForged<NRVHourlyForecast>("NRVHourlyForecast", [](platform::KeyedArchiver& coder) {
        coder.encodeInt32ForKey(7, "basicWindSpeed");
        // The text goes under the wind direction's key, so the weather text must still read as
        // absent below.
        coder.encodeStringForKey("Sunny", "basicWindDirectionDescription");
    });
    ASSERT_TRUE(hour);
    EXPECT_EQ(hour->windSpeed(), 7);
    EXPECT_EQ(hour->uvIndex(), 0);
    EXPECT_FALSE(hour->text());
    EXPECT_FALSE(hour->date());

    auto conditions = decodeForged<NRVCurrentConditions>("NRVCurrentConditions", [](platform::KeyedArchiver& coder) {
        coder.encodeInt32ForKey(18, "cc_windSpeed");
        // A value of the wrong kind reads as absent.
        coder.encodeStringForKey("29.92", "cc_pressure");
    });
    ASSERT_TRUE(conditions);
    EXPECT_EQ(conditions->windSpeed(), 18);
    EXPECT_EQ(conditions->windGust(), 0);
    EXPECT_FALSE(conditions->pressure());
    // A name the record doesn't know answers the text "nl" rather than no value.
    EXPECT_EQ(conditions->valueForKey("anything"), platform::Value("nl"));
}

// Only the day part is set, so the missing night part must come back as null and not as an empty
// forecast. The low of -2 checks that the sign survives. The precipitation type exists both on the
// day and on its part, and each is checked on its own.
TEST(RecordArchive, DailyForecastWithoutNightPart)
{
    auto day = std::make_shared<NRVDailyForecast>();
    day->setKey("d1");
    day->setDate(platform::Date(kNoon));
    day->setHighTemperature(88);
    day->setLowTemperature(-2);
    day->setPrecipitationType("rain");
    auto dayPart = std::make_shared<NRVDayPartForecast>();
    dayPart->setText("Thunderstorms");
    dayPart->setWindSpeed(15);
    dayPart->setChanceOfPrecipitation(70);
    dayPart->setShortText("T-Storms");
    dayPart->setWeatherCode("TSRA");
    dayPart->setPrecipitationType("rain");
    dayPart->setSnowAccumulationPhrase("none");
    dayPart->setSnowAccumulationTersePhrase("0");
    dayPart->setExtendedQualifier("Some storms may be severe");
    day->setDayForecast(dayPart);

    auto decoded = roundTrip(day);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->key(), "d1");
    EXPECT_EQ(decoded->date(), platform::Date(kNoon));
    EXPECT_EQ(decoded->highTemperature(), 88);
    EXPECT_EQ(decoded->lowTemperature(), -2);
    EXPECT_EQ(decoded->precipitationType(), "rain");
    EXPECT_FALSE(decoded->nightForecast());
    auto restored = decoded->dayForecast();
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->text(), "Thunderstorms");
    EXPECT_EQ(restored->windSpeed(), 15);
    EXPECT_EQ(restored->chanceOfPrecipitation(), 70);
    EXPECT_EQ(restored->shortText(), "T-Storms");
    EXPECT_EQ(restored->weatherCode(), "TSRA");
    EXPECT_EQ(restored->precipitationType(), "rain");
    EXPECT_EQ(restored->snowAccumulationPhrase(), "none");
    EXPECT_EQ(restored->snowAccumulationTersePhrase(), "0");
    EXPECT_EQ(restored->extendedQualifier(), "Some storms may be severe");
}

TEST(RecordArchive, NarrativeAndPrecipitationEvent)
{
    auto narrative = std::make_shared<NRVNarrativeForecast>();
    narrative->setDate(platform::Date(kNoon));
    narrative->setKey("n1");
    narrative->setDayPart("Tonight");
    narrative->setText("Clear skies.");
    narrative->setWeatherIconIndex(31);
    narrative->setUvIndex(0);
    auto restoredNarrative = roundTrip(narrative);
    ASSERT_TRUE(restoredNarrative);
    EXPECT_EQ(restoredNarrative->dayPart(), "Tonight");
    EXPECT_EQ(restoredNarrative->text(), "Clear skies.");
    EXPECT_EQ(restoredNarrative->weatherIconIndex(), 31);
    EXPECT_EQ(restoredNarrative->date(), platform::Date(kNoon));
    EXPECT_EQ(restoredNarrative->valueForKey("undefined"), platform::Value("nl"));

    // The seven integers are 1 to 7, each used once, so a mix-up between two fields can't pass.
    // The event lasts 1800 seconds, half an hour, which keeps the start and end times apart.
    auto event = std::make_shared<NRVPrecipitationForecast>();
    event->setEventNo(2);
    event->setStartTime(platform::Date(kNoon));
    event->setEndTime(platform::Date(kNoon + 1800));
    event->setEventType(1);
    event->setIntensity(3);
    event->setSeverity(4);
    event->setCharacteristic(5);
    event->setImminence(6);
    event->setConfidence(7);
    auto restoredEvent = roundTrip(event);
    ASSERT_TRUE(restoredEvent);
    EXPECT_EQ(restoredEvent->eventNo(), 2);
    EXPECT_EQ(restoredEvent->startTime(), platform::Date(kNoon));
    EXPECT_EQ(restoredEvent->endTime(), platform::Date(kNoon + 1800));
    EXPECT_EQ(restoredEvent->eventType(), 1);
    EXPECT_EQ(restoredEvent->intensity(), 3);
    EXPECT_EQ(restoredEvent->severity(), 4);
    EXPECT_EQ(restoredEvent->characteristic(), 5);
    EXPECT_EQ(restoredEvent->imminence(), 6);
    EXPECT_EQ(restoredEvent->confidence(), 7);
}

// The pressure is compared as text because "29.90" and "29.9" are equal as numbers, and the last
// digit is part of what must survive.
TEST(RecordArchive, ConditionsAndSunTimes)
{
    auto conditions = std::make_shared<NRVCurrentConditions>();
    conditions->setDate(platform::Date(kNoon));
    conditions->setObsName("Hartsfield");
    conditions->setKey("c1");
    conditions->setWeatherIconNumber(30);
    conditions->setText("Partly Cloudy");
    conditions->setTemperature(84);
    conditions->setFeelsLike(90);
    conditions->setPressure(decimal("29.90"));
    conditions->setPressureDescription("Falling");
    conditions->setWindSpeed(0);
    conditions->setWindDirection(180);
    conditions->setWindDirectionDescription("CALM");
    conditions->setWindGust(22);
    conditions->setVisibility(10);
    conditions->setHumidity(55);
    conditions->setDewPoint(66);
    conditions->setTend(2);
    conditions->setUvIndex(8);
    conditions->setUvText("Very High");
    auto decoded = roundTrip(conditions);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->pressure()->stringValue(), "29.90");
    EXPECT_EQ(decoded->obsName(), "Hartsfield");
    EXPECT_EQ(decoded->weatherIconNumber(), 30);
    EXPECT_EQ(decoded->feelsLike(), 90);
    EXPECT_EQ(decoded->pressureDescription(), "Falling");
    EXPECT_EQ(decoded->windDirectionDescription(), "CALM");
    EXPECT_EQ(decoded->windGust(), 22);
    EXPECT_EQ(decoded->tend(), 2);
    EXPECT_EQ(decoded->uvText(), "Very High");

    auto sun = std::make_shared<NRVSunriseSunset>();
    sun->setKey("s1");
    // Only the sunrise is set; the missing sunset must not come back as some default time.
    sun->setSunrise(platform::Date(kNoon));
    auto restoredSun = roundTrip(sun);
    ASSERT_TRUE(restoredSun);
    EXPECT_EQ(restoredSun->sunrise(), platform::Date(kNoon));
    EXPECT_FALSE(restoredSun->sunset());
}

// The display text is compared with the original's own, so this test doesn't depend on how that
// text is laid out. The phenomenon code is set on purpose: it has to be absent after decoding,
// which an unset code couldn't prove.
TEST(RecordArchive, AlertRebuildsItsDisplayFormAndDropsThePhenomenonCode)
{
    auto alert = std::make_shared<NRVSevereWeather>();
    alert->setAreaId("GAC121");
    alert->setAreaName("Fulton");
    alert->setIssueOffice("FFC");
    alert->setEndTime(platform::Date(kNoon));
    alert->setEtn("0042");
    alert->setSeverity(1);
    alert->setSignificance("W");
    alert->setHeadline("Tornado Warning");
    alert->setShortDescription("Tornado");
    alert->setTextId(9);
    alert->setText("TAKE COVER... NOW");
    alert->setPhenomenaCode("TO");
    auto decoded = roundTrip(alert);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->formattedText(), alert->formattedText());
    EXPECT_FALSE(decoded->phenomenaCode());
    EXPECT_EQ(decoded->areaId(), "GAC121");
    EXPECT_EQ(decoded->issueOffice(), "FFC");
    EXPECT_EQ(decoded->endTime(), platform::Date(kNoon));
    EXPECT_EQ(decoded->etn(), "0042");
    EXPECT_EQ(decoded->severity(), 1);
    EXPECT_EQ(decoded->significance(), "W");
    EXPECT_EQ(decoded->shortDescription(), "Tornado");
    EXPECT_EQ(decoded->textId(), 9);
}

TEST(RecordArchive, PollenMarineAndTides)
{
    auto pollen = std::make_shared<NRVPollenInformation>();
    // The later date is added first, so the order of adding and the order of the calendar differ.
    // The summary must take the first date added, whose levels are 3 and 5, and give 5. Had the
    // order been lost and the earliest date been used, the result would be 9.
    pollen->addPollenValueDescriptionTypeForDate(3, "Low", "TREEPOLLEN", platform::Date(kNoon + 86400));
    pollen->addPollenValueDescriptionTypeForDate(5, "Moderate", "GRASSPOLLEN", platform::Date(kNoon + 86400));
    pollen->addPollenValueDescriptionTypeForDate(9, "Very High", "WEEDPOLLEN", platform::Date(kNoon));
    auto restoredPollen = roundTrip(pollen);
    ASSERT_TRUE(restoredPollen);
    EXPECT_EQ(restoredPollen->dates(), pollen->dates());
    EXPECT_EQ(restoredPollen->basicPollenValue(), 5u);
    // A reference into the restored record's map, good for as long as restoredPollen lives.
    auto& firstDay = restoredPollen->forecasts().at(platform::Date(kNoon + 86400));
    EXPECT_EQ(firstDay.at("GRASSPOLLEN")->description(), "Moderate");
    EXPECT_EQ(restoredPollen->forecasts().at(platform::Date(kNoon)).at("WEEDPOLLEN")->value(), 9u);

    auto marine = std::make_shared<NRVBeachAndBoatForecast>();
    auto period = std::make_shared<NRVMarineForecast>();
    period->setDate(platform::Date(kNoon));
    period->setName("This Afternoon");
    period->setSeaTemp(78);
    period->setSeaDescription("Choppy");
    period->setWaveDescription("2 to 3 ft");
    period->setWind("SW 10 kt");
    period->setWindSpeed(12);
    period->setWindDirection(225);
    auto low = std::make_shared<NRVTide>();
    low->setDate(platform::Date(kNoon));
    low->setLow(true);
    // A tide below the reference level has a negative height, so the sign has to survive along
    // with the trailing zero.
    low->setHeight(decimal("-0.30"));
    // Gives the low tide a name before archiving, so that its absence afterwards shows the name
    // was left out of the archive. The high tide has no date and gets no name.
    low->initName();
    auto high = std::make_shared<NRVTide>();
    high->setHigh(true);
    high->setHeight(decimal("5.25"));
    marine->setMarineForecastArray({ period });
    marine->setTideArray({ low, high });

    auto restored = roundTrip(marine);
    ASSERT_TRUE(restored);
    EXPECT_TRUE(restored->isValid());
    auto restoredPeriod = restored->marineForecastArray().at(0);
    EXPECT_EQ(restoredPeriod->name(), "This Afternoon");
    EXPECT_EQ(restoredPeriod->seaTemp(), 78);
    EXPECT_EQ(restoredPeriod->seaDescription(), "Choppy");
    EXPECT_EQ(restoredPeriod->waveDescription(), "2 to 3 ft");
    EXPECT_EQ(restoredPeriod->wind(), "SW 10 kt");
    EXPECT_EQ(restoredPeriod->cardinalWindDirection(), "SW");
    ASSERT_EQ(restored->tideArray().size(), 2u);
    EXPECT_TRUE(restored->tideArray()[0]->isLow());
    EXPECT_EQ(restored->tideArray()[0]->height()->stringValue(), "-0.30");
    EXPECT_FALSE(restored->tideArray()[0]->name()) << "the day-part name is not archived";
    EXPECT_TRUE(restored->tideArray()[1]->isHigh());
    EXPECT_EQ(restored->tideArray()[1]->height()->stringValue(), "5.25");

    // The low flag is stored as the integer 1 or 0.
    auto forged = decodeForged<NRVTide>(
        "NRVTide", [](platform::KeyedArchiver& coder) { coder.encodeInt32ForKey(1, "LowKey"); });
    ASSERT_TRUE(forged);
    EXPECT_TRUE(forged->isLow());
}

// The first half stores entries that are already newest first. The second forges a file that
// breaks both rules, too many entries and no order, to show that decoding applies the limit itself
// and doesn't rely on addFluForecastEntry having done so.
TEST(RecordArchive, FluForecastKeepsSixNewestFirstWhateverTheFileHolds)
{
    auto entry = [](double day, const char* level) {
        return std::make_shared<NRVFluActivityEntry>(platform::Date(kNoon + day * 86400), level);
    };
    auto forecast = std::make_shared<NRVFluActivityForecast>();
    forecast->addFluForecastEntry(entry(7, "Regional"));
    forecast->addFluForecastEntry(entry(0, "Sporadic"));
    auto restored = roundTrip(forecast);
    ASSERT_TRUE(restored);
    ASSERT_EQ(restored->fluForecasts().size(), 2u);
    EXPECT_EQ(restored->fluForecasts()[0]->description(), "Regional");
    EXPECT_EQ(restored->fluForecasts()[1]->date(), platform::Date(kNoon));

    auto forged = decodeForged<NRVFluActivityForecast>("NRVFluActivityForecast", [&](platform::KeyedArchiver& coder) {
        platform::KeyedArchiver::Records entries;
        // Eight entries out of order. Newest first they are 9, 8, 7, 6, 5, 3, 2, 1, and the first
        // six end at 3. Cutting before sorting would keep 1, 9, 3, 8, 2 and 7 instead, so the
        // expected list also fixes the order of the two steps.
        for (int day : { 1, 9, 3, 8, 2, 7, 5, 6 })
            entries.push_back(entry(day, "Local Activity"));
        coder.encodeObjectsForKey(entries, "fluForecasts");
    });
    ASSERT_TRUE(forged);
    std::vector<platform::Date> dates;
    for (auto& kept : forged->fluForecasts())
        dates.push_back(*kept->date());
    std::vector<platform::Date> expected;
    for (int day : { 9, 8, 7, 6, 5, 3 })
        expected.push_back(platform::Date(kNoon + day * 86400));
    EXPECT_EQ(dates, expected);
}

// Covers what a storm container keeps and drops, what happens when dates are missing, and tropical
// news with its nested stories.
TEST(RecordArchive, StormsContainersAndNews)
{
    platform::TestEnvironment env;
    auto storm = std::make_shared<NRVTropicalStorm>();
    storm->setStormId("AL092025");
    storm->setStormName("Ida");
    storm->setActive(true);
    storm->setReportTime(platform::Date(kNoon));
    storm->setNextUpdate("5 PM EDT");
    storm->setCategory("3");
    storm->setLatitude(25.5);
    storm->setLongitude(-80.25);
    storm->setPressure(955);
    storm->setWindSpeed(120);
    storm->setWindGusts(150);
    storm->setMovingHeading("315");
    storm->setMovingDirectionText("NW");
    storm->setMovingSpeed(12);
    storm->setNearDistance("50 mi SE of Miami");
    storm->setMaxType("HU");
    auto container = std::make_shared<TropicalStormCacheContainer>();
    container->setActiveStormData({ storm });
    // Set to true so that the false after decoding shows that the error flag is not carried over.
    container->setDataReceiveError(true);

    // Moves the clock between making and archiving. The container was made at kNoon, so its age
    // must be 100; if decoding stamped it afresh, the date would be 100 seconds later and the age
    // 0.
    env.advanceClock(100);
    auto restored = roundTrip(container);
    ASSERT_TRUE(restored);
    EXPECT_FALSE(restored->dataReceiveError());
    EXPECT_EQ(restored->createdDate(), platform::Date(kNoon));
    EXPECT_DOUBLE_EQ(restored->age(), 100);
    ASSERT_EQ(restored->activeStormData().size(), 1u);
    auto restoredStorm = restored->activeStormData()[0];
    EXPECT_TRUE(restoredStorm->isAtlanticStorm());
    EXPECT_EQ(restoredStorm->stormName(), "Ida");
    EXPECT_TRUE(restoredStorm->isActive());
    EXPECT_EQ(restoredStorm->reportTime(), platform::Date(kNoon));
    EXPECT_EQ(restoredStorm->nextUpdate(), "5 PM EDT");
    // Exact comparison works here because 25.5 and 80.25 have exact binary forms.
    EXPECT_EQ(restoredStorm->latitude(), 25.5);
    EXPECT_EQ(restoredStorm->longitude(), -80.25);
    EXPECT_EQ(restoredStorm->pressure(), 955);
    EXPECT_EQ(restoredStorm->windGusts(), 150);
    EXPECT_EQ(restoredStorm->movingDirectionText(), "NW");
    EXPECT_EQ(restoredStorm->movingSpeed(), 12);
    EXPECT_EQ(restoredStorm->nearDistance(), "50 mi SE of Miami");
    EXPECT_EQ(restoredStorm->maxType(), "HU");
    EXPECT_EQ(restoredStorm->createdDate(), platform::Date(kNoon));

    // A storm stored without an id or a date: Atlantic, and never stale.
    auto bare = decodeForged<NRVTropicalStorm>("NRVTropicalStorm", [](auto&) {});
    ASSERT_TRUE(bare);
    EXPECT_TRUE(bare->isAtlanticStorm());
    EXPECT_FALSE(bare->createdDate());
    // With no creation date there is nothing to measure from, and the age is 0 rather than the
    // time since some zero date.
    auto bareContainer = decodeForged<TropicalStormCacheContainer>("TropicalStormCacheContainer", [](auto&) {});
    ASSERT_TRUE(bareContainer);
    EXPECT_EQ(bareContainer->age(), 0);

    auto news = std::make_shared<NRVTropicalNews>();
    news->setHeadline("Ida strengthens");
    // Set here and expected to be absent after decoding: the synopsis is not kept.
    news->setSynopsis("A long synopsis");
    news->setReportDateString("June 15");
    news->setReportTimeString("11 AM");
    auto story = std::make_shared<NRVTropicalNewsStory>();
    story->setElements({ "First paragraph.", "Second paragraph." });
    // The second story is empty. It must still take its place in the list, so the count stays 2
    // and the positions don't shift.
    news->setStories({ story, std::make_shared<NRVTropicalNewsStory>() });
    auto restoredNews = roundTrip(news);
    ASSERT_TRUE(restoredNews);
    EXPECT_EQ(restoredNews->headline(), "Ida strengthens");
    EXPECT_FALSE(restoredNews->synopsis());
    EXPECT_EQ(restoredNews->reportDateString(), "June 15");
    EXPECT_EQ(restoredNews->reportTimeString(), "11 AM");
    ASSERT_EQ(restoredNews->stories().size(), 2u);
    EXPECT_EQ(restoredNews->stories()[0]->elements(), story->elements());
    EXPECT_TRUE(restoredNews->stories()[1]->elements().empty());
    EXPECT_EQ(restoredNews->createdDate(), news->createdDate());
}

// The clock is never advanced here, so every "now" is kNoon, which the expected times rely on.
TEST(RecordArchive, SocialAndNewsRecords)
{
    platform::TestEnvironment env;
    auto tweet = std::make_shared<NRVTweet>();
    tweet->setTweetID("99");
    tweet->setText("Rain #atl");
    tweet->setDate(platform::Date(kNoon));
    tweet->setTweeter("desk");
    tweet->setAvatarURL("https://images.example/desk.png");
    tweet->setCityName("Atlanta");
    tweet->setCountryName("United States");
    auto restoredTweet = roundTrip(tweet);
    ASSERT_TRUE(restoredTweet);
    EXPECT_EQ(restoredTweet->description(), tweet->description());
    EXPECT_EQ(restoredTweet->avatarURL(), "https://images.example/desk.png");
    EXPECT_EQ(restoredTweet->cityName(), "Atlanta");
    EXPECT_EQ(restoredTweet->countryName(), "United States");

    auto config = std::make_shared<NRVTwitterConfig>();
    config->setTwitterHandles({ std::make_shared<NRVTwitterHandle>("desk", "Ann", "Lee", platform::Value(2)) });
    auto restoredConfig = roundTrip(config);
    ASSERT_TRUE(restoredConfig);
    ASSERT_EQ(restoredConfig->twitterHandles().size(), 1u);
    // One description line shows the handle, both parts of the name and the sort value, so a
    // single comparison covers all four constructor arguments.
    EXPECT_EQ(restoredConfig->twitterHandles()[0]->description(), "desk (Lee, Ann) sort=2");

    auto article = std::make_shared<NRVRSSNewsArticle>("Heat wave", "https://news.example/heat", "Hot days ahead");
    auto images = std::make_shared<NRVNewsSvcImageCache>();
    images->setImages({ article });
    images->setLastAccessDate(platform::Date(kNoon));
    images->setLastUpdateDate(platform::Date(kNoon - 60));
    images->setImageCacheType(2);
    auto place = std::make_shared<NRVLocation>();
    place->setKey("USGA0028");
    place->setType(1);
    images->setLocation(place);
    images->setCategory("news");
    auto restoredImages = roundTrip(images);
    ASSERT_TRUE(restoredImages);
    ASSERT_EQ(restoredImages->images().size(), 1u);
    // The image list isn't typed as articles, so the cast also checks that the nested record came
    // back as its own class.
    auto restoredArticle = std::dynamic_pointer_cast<NRVRSSNewsArticle>(restoredImages->images()[0]);
    ASSERT_TRUE(restoredArticle);
    EXPECT_EQ(restoredArticle->title(), "Heat wave");
    EXPECT_EQ(restoredArticle->articleURL(), "https://news.example/heat");
    EXPECT_EQ(restoredArticle->summary(), "Hot days ahead");
    // The article was never given a time; this is the stamp from its constructor, taken from the
    // test clock.
    EXPECT_EQ(restoredArticle->lastModified(), platform::Date(kNoon));
    EXPECT_EQ(restoredImages->lastAccessDate(), platform::Date(kNoon));
    // The last update lies 60 seconds before kNoon, where the clock still stands.
    EXPECT_DOUBLE_EQ(restoredImages->age(), 60);
    EXPECT_EQ(restoredImages->imageCacheType(), 2);
    EXPECT_TRUE(restoredImages->location()->isEqualToLocation(place));
    EXPECT_EQ(restoredImages->category(), "news");
}

// A lifetime of 600 seconds is kept as given in a new configuration but comes back from the
// archive as 900. The clock then shows the effect on both objects.
TEST(RecordArchive, ConfigurationRaisesAShortLifetime)
{
    platform::TestEnvironment env;
    auto config = std::make_shared<NRVMobileAppConfig>("norvane", 600);
    config->setLocaleString("en_US");
    config->setClassId("phone");
    // One attribute is a text and one a number, so that reading "yes" as true and 3 as an integer
    // are both checked after decoding.
    config->addConfigurationForCategory(platform::Value::Dictionary { { "enabled", "yes" }, { "count", 3 } }, "ads");
    auto restored = roundTrip(config);
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->ttl(), 900);
    EXPECT_EQ(restored->applicationId(), "norvane");
    EXPECT_EQ(restored->localeString(), "en_US");
    EXPECT_EQ(restored->classId(), "phone");
    EXPECT_TRUE(restored->boolForAttributeInCategory("enabled", "ads"));
    EXPECT_EQ(restored->intForAttributeInCategory("count", "ads"), 3);
    // At exactly 600 seconds the original is already stale, so the limit itself counts as stale.
    // The restored one lasts 300 seconds longer and turns stale at exactly 900.
    env.advanceClock(600);
    EXPECT_TRUE(config->isStale());
    EXPECT_FALSE(restored->isStale());
    env.advanceClock(300);
    EXPECT_TRUE(restored->isStale());
}

// Fills a location with its own values and with nested records of each kind it holds, then sends
// everything through one archive. The nested records carry one or two telling values each, since
// their full contents are checked in the tests above.
TEST(RecordArchive, LocationWithEveryNestedRecordThroughOneArchive)
{
    platform::TestEnvironment env;
    auto location = std::make_shared<NRVLocation>();
    location->setType(4);
    location->setKey("30303");
    location->setCountryCode("US");
    location->setNickname("Office");
    location->setName("Atlanta");
    // Empty on purpose: the stored city falls back to the name, "Atlanta".
    location->setCity("");
    location->setObsId("KATL");
    location->setParentLocationId("USGA0028");
    location->setForecastId("f30303");
    location->setState("GA");
    location->setPostalCode("30303");
    location->setCountry("United States");
    location->setDma("524");
    location->setRegion4("S");
    location->setRegion9("SE");
    location->setClaritasID("12");
    location->setLoadMarineData(true);
    location->setTwitterPlaceId("tp1");
    location->setCoordinate({ 33.749, -84.388 });
    location->setElevation(320.5);
    location->setTimeZoneOffset(decimal("-4.00"));
    location->setTimeZone(platform::TimeZone::named("America/New_York"));
    location->setCurrentConditions(std::make_shared<NRVCurrentConditions>());
    location->currentConditions()->setPressure(decimal("30.10"));
    auto narrative = std::make_shared<NRVNarrativeForecast>();
    narrative->setText("Sunny.");
    location->setNarrativeForecasts({ narrative });
    location->setFineGridHourlyForecasts({ fullFineGridHour() });
    auto sun = std::make_shared<NRVSunriseSunset>();
    // Six hours before kNoon is 06:00 UTC, or 02:00 at the location's offset of -4 hours. Both
    // fall on the same day as the test clock, as the lookup for today's sunrise below needs.
    sun->setSunrise(platform::Date(kNoon - 6 * 3600));
    location->setSunriseSunsets({ sun });
    auto hour = std::make_shared<NRVHourlyForecast>();
    hour->setTemperature(75);
    location->setHourlyForecasts({ hour });
    auto day = std::make_shared<NRVDailyForecast>();
    day->setHighTemperature(91);
    // The reverse of the daily test above: here only the night part exists, and the day part must
    // stay null.
    day->setNightForecast(std::make_shared<NRVDayPartForecast>());
    location->setDailyForecasts({ day });
    location->setBeachAndBoatForecast(std::make_shared<NRVBeachAndBoatForecast>());
    location->beachAndBoatForecast()->setTideArray({ std::make_shared<NRVTide>() });
    auto alert = std::make_shared<NRVSevereWeather>();
    alert->setHeadline("Heat Advisory");
    location->setSevereWeatherAlerts({ alert });
    location->setPollenData(std::make_shared<NRVPollenInformation>());
    location->pollenData()->addPollenValueDescriptionTypeForDate(4, "Moderate", "TREEPOLLEN", platform::Date(kNoon));
    location->setFluForecast(std::make_shared<NRVFluActivityForecast>());
    location->fluForecast()->addFluForecastEntry(
        std::make_shared<NRVFluActivityEntry>(platform::Date(kNoon), "Sporadic"));
    auto event = std::make_shared<NRVPrecipitationForecast>();
    event->setEventType(2);
    location->setPrecipForecasts({ event });
    location->setStandardPhrase("Rain starting in 20 minutes");
    location->setBluntPhrase("Rain soon");
    location->setOverallType(1);

    // Makes the location 301 seconds old before it is archived. The copy must keep kNoon as its
    // creation date and be stale at once; a date set anew by decoding would make it look fresh.
    env.advanceClock(301);
    auto restored = roundTrip(location);
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->type(), 4);
    EXPECT_EQ(restored->key(), "30303");
    EXPECT_EQ(restored->countryCode(), "US");
    EXPECT_EQ(restored->nickname(), "Office");
    EXPECT_EQ(restored->creationDate(), platform::Date(kNoon));
    EXPECT_TRUE(restored->isStale());
    EXPECT_EQ(restored->name(), "Atlanta");
    EXPECT_EQ(restored->city(), "Atlanta") << "the empty city is stored as the name";
    EXPECT_EQ(restored->obsId(), "KATL");
    EXPECT_EQ(restored->parentLocationId(), "USGA0028");
    EXPECT_EQ(restored->forecastId(), "f30303");
    EXPECT_EQ(restored->state(), "GA");
    EXPECT_EQ(restored->postalCode(), "30303");
    EXPECT_EQ(restored->country(), "United States");
    EXPECT_EQ(restored->dma(), "524");
    EXPECT_EQ(restored->region4(), "S");
    EXPECT_EQ(restored->region9(), "SE");
    EXPECT_EQ(restored->claritasID(), "12");
    EXPECT_TRUE(restored->loadMarineData());
    EXPECT_EQ(restored->twitterPlaceId(), "tp1");
    // The comparison is exact, and 33.749 has no exact binary form, so the coordinate must pass
    // through the archive in double precision. Rounding to a float on the way would fail here.
    EXPECT_EQ(restored->coordinate().latitude, 33.749);
    EXPECT_EQ(restored->coordinate().longitude, -84.388);
    EXPECT_EQ(restored->elevation(), 320.5);
    EXPECT_EQ(restored->timeZoneOffset()->stringValue(), "-4.00");
    ASSERT_TRUE(restored->timeZone());
    EXPECT_EQ(restored->timeZone()->name(), "America/New_York");
    EXPECT_EQ(restored->currentConditions()->pressure()->stringValue(), "30.10");
    EXPECT_EQ(restored->narrativeForecasts().at(0)->text(), "Sunny.");
    EXPECT_EQ(restored->fineGridHourlyForecasts().at(0)->snowRate()->stringValue(), "1.250");
    EXPECT_TRUE(restored->hasFineGridData());
    EXPECT_EQ(restored->sunriseSunsetForToday()->sunrise(), sun->sunrise());
    EXPECT_EQ(restored->hourlyForecasts().at(0)->temperature(), 75);
    EXPECT_EQ(restored->dailyForecasts().at(0)->highTemperature(), 91);
    EXPECT_TRUE(restored->dailyForecasts().at(0)->nightForecast());
    EXPECT_FALSE(restored->dailyForecasts().at(0)->dayForecast());
    EXPECT_EQ(restored->beachAndBoatForecast()->tideArray().size(), 1u);
    EXPECT_EQ(restored->severeWeatherAlerts().at(0)->headline(), "Heat Advisory");
    EXPECT_TRUE(restored->hasPollenData());
    EXPECT_EQ(restored->pollenData()->basicPollenValue(), 4u);
    EXPECT_EQ(restored->fluForecast()->fluForecasts().at(0)->description(), "Sporadic");
    EXPECT_EQ(restored->precipForecasts().at(0)->eventType(), 2);
    EXPECT_EQ(restored->standardPhrase(), "Rain starting in 20 minutes");
    EXPECT_EQ(restored->bluntPhrase(), "Rain soon");
    EXPECT_EQ(restored->overallType(), 1);
    // The nickname "Office" goes before the name "Atlanta" in the display name.
    EXPECT_EQ(restored->displayName(), "Office");
    EXPECT_EQ(restored->valueForKey("dma"), platform::Value("524"));
    EXPECT_EQ(restored->valueForKey("cid"), platform::Value("nl"));
}

// A location with four keys, one of them unusable, must still decode and answer sensibly. The end
// of the test turns to archives that must not decode at all.
TEST(RecordArchive, LocationFromASparseArchive)
{
    platform::TestEnvironment env;
    auto sparse = decodeForged<NRVLocation>("NRVLocation", [](platform::KeyedArchiver& coder) {
        coder.encodeInt32ForKey(1, "type");
        coder.encodeStringForKey("USGA0028", "key");
        coder.encodeStringForKey("Atlanta", "city");
        // No such zone exists. The bad name must cost only the time zone, not the whole location.
        coder.encodeTimeZoneForKey("Not/AZone", "timeZone");
    });
    ASSERT_TRUE(sparse);
    // The identifier joins the key and the type with a colon: "USGA0028" and 1 give "USGA0028:1".
    EXPECT_EQ(sparse->identifierAsString(), "USGA0028:1");
    EXPECT_FALSE(sparse->creationDate());
    // Two hours pass, yet the age stays 0 and the location isn't stale, because without a creation
    // date no age can be measured. The step also brings the clock to 14:00 UTC, which is 10:00 in
    // New York, so the afternoon check below tells the device's zone from UTC.
    env.advanceClock(7200);
    EXPECT_EQ(sparse->age(), 0);
    EXPECT_FALSE(sparse->isStale());
    EXPECT_FLOAT_EQ(sparse->confidence(), 1.0f);
    EXPECT_FALSE(sparse->timeZone());
    EXPECT_FALSE(sparse->currentConditions());
    EXPECT_TRUE(sparse->hourlyForecasts().empty());
    EXPECT_FALSE(sparse->loadMarineData());
    EXPECT_FALSE(sparse->isAfternoon()) << "without a zone the device's zone counts: 10:00 in New York";

    // Damaged bytes and foreign classes decode to nothing.
    auto data = platform::KeyedArchiver::archivedDataWithRootObject(std::make_shared<NRVLocation>());
    ASSERT_TRUE(data);
    // Half of a valid archive is left, so the beginning still looks right and the decoder has to
    // notice the missing rest.
    data->resize(data->size() / 2);
    EXPECT_FALSE(platform::KeyedUnarchiver::unarchiveObjectOfClassWithData<NRVLocation>(*data));
    // These bytes are a complete archive of another class, so only the class check can reject
    // them.
    auto tide = platform::KeyedArchiver::archivedDataWithRootObject(std::make_shared<NRVTide>());
    EXPECT_FALSE(platform::KeyedUnarchiver::unarchiveObjectOfClassWithData<NRVLocation>(*tide));
}

} // namespace
