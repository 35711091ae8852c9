#include "tools/sampleservice/SampleDataService.h"

#include "platform/graphics/Image.h"
#include "platform/intl/Calendar.h"
#include "platform/net/CurlTransport.h"
#include "platform/net/HTTPClient.h"
#include "platform/testing/TestEnvironment.h"
#include "platform/values/JSON.h"
#include "platform/values/NumberText.h"
#include "tools/sampleservice/SampleCampaignRoutes.h"
#include "tools/sampleservice/SampleDocumentsLocalDays.h"
#include "tools/sampleservice/SampleSeasonalRoutes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <thread>

using platform::Value;

namespace {

constexpr double kReference = 1749988800;

// The service against the real transport on 127.0.0.1.
class SampleDataServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::Transport::setShared(platform::CurlTransport::create({}));
        ASSERT_TRUE(m_service.start());
    }
    // The transport goes first: closing its kept-alive connections lets the server stop at once.
    void TearDown() override { platform::Transport::setShared(nullptr); }

    platform::HTTPResult fetch(const std::string& pathAndQuery, std::function<void(platform::HTTPRequest&)> adjust = {})
    {
        auto url = platform::URL::create(m_service.baseURL() + pathAndQuery);
        EXPECT_TRUE(url) << pathAndQuery;
        platform::HTTPRequest request(*url);
        if (adjust)
            adjust(request);
        std::optional<platform::HTTPResult> result;
        m_client->send(request, [&](const platform::HTTPResult& answer) { result = answer; });
        EXPECT_TRUE(m_env.runUntil([&] { return result.has_value(); })) << pathAndQuery;
        return result.value_or(platform::HTTPResult {});
    }

    Value fetchJSON(const std::string& pathAndQuery)
    {
        auto result = fetch(pathAndQuery);
        EXPECT_TRUE(result.isSuccessful()) << pathAndQuery;
        auto document = platform::JSON::parse(result.body);
        EXPECT_TRUE(document) << pathAndQuery << ": " << result.body;
        return document.value_or(Value());
    }

    int status(const platform::HTTPResult& result) { return result.response ? result.response->statusCode : 0; }

    platform::TestEnvironment m_env;
    SampleDataService m_service;
    std::shared_ptr<platform::HTTPClient> m_client { platform::HTTPClient::create() };
};

// The switch a check of missing pictures sets before the service starts, put back as it was after.
class PicturesMissingSwitch {
public:
    PicturesMissingSwitch()
    {
        if (const char* value = std::getenv(kName))
            m_previous = value;
        setenv(kName, "1", 1);
    }
    ~PicturesMissingSwitch()
    {
        if (m_previous)
            setenv(kName, m_previous->c_str(), 1);
        else
            unsetenv(kName);
    }

private:
    static constexpr const char* kName = "NRV_SAMPLE_SERVICE_PICTURES_MISSING";
    std::optional<std::string> m_previous;
};

class SampleDataServicePicturesMissingTest : private PicturesMissingSwitch, public SampleDataServiceTest { };

// Every picture is answered 404 (thumbnails, maps, tiles), while the documents that name them come
// whole.
TEST_F(SampleDataServicePicturesMissingTest, EveryPictureIsMissingWhileDocumentsComeWhole)
{
    for (auto* path : { "/images/maps/health/map_flu_ltst_4namus_enus_600x405.jpg", "/video/thumbnails/ms-001.png" })
        EXPECT_EQ(404, status(fetch(path))) << path;
    auto bulletin = fetch("/newscenter/tropical/data/tropical_mobile.xml");
    EXPECT_EQ(200, status(bulletin));
    EXPECT_FALSE(bulletin.body.empty());
}

TEST_F(SampleDataServiceTest, PlaceDocumentsAreServedWithTheirDatesMovedToNow)
{
    EXPECT_EQ(kReference, m_service.referenceDate());
    EXPECT_EQ(0, m_service.dateShift());
    // Whole hours only, so forecasts written on full hours are served on full hours.
    m_env.advanceClock(2 * 86400 + 1800.75);
    EXPECT_EQ(2 * 86400, m_service.dateShift());

    auto aggregate = fetchJSON("/kzdata/mobile/mobagg/USGA0028%3A1.js?locale=en_US&key=sample&isoCountry=US");
    const Value& root = aggregate[0];
    EXPECT_EQ("USGA0028", root["Location"]["key"].stringValue());
    EXPECT_EQ(kReference - 600 + 2 * 86400, root["FinegridObservation"]["date"].doubleValue());
    EXPECT_EQ(kReference + 3600 + 2 * 86400, root["HourlyForecasts"][0]["dateTime"].doubleValue());
    EXPECT_EQ(kReference - 3600 + 2 * 86400, root["DailyForecasts"][0]["validDate"].doubleValue()) << "7 AM in Atlanta";
    // Quarter-hours from the first forecast hour on.
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(kReference + 3600 + 900 * double(i) + 2 * 86400,
            root["HourlyFinegridForecasts"][i]["validDate"].doubleValue()) << i;
    // Only date keys move.
    EXPECT_EQ(-84.388, root["Location"]["lng"].doubleValue());
    EXPECT_EQ(1050.0, root["Location"]["elv"].doubleValue());

    auto marine = fetchJSON("/kzdata/marine/USFL0481%3A1.js?locale=en_US&key=sample");
    EXPECT_EQ(kReference + 2 * 86400, marine[0]["MarineForecastStations"][0]["validDate"].doubleValue());
    EXPECT_EQ(kReference + 1200 + 2 * 86400, marine[0]["TideData"][0]["tTime"].doubleValue());
    auto storms = fetchJSON("/kzdata/currtrop/get.js?key=sample");
    // An inactive storm's last report keeps its whole-hour move (active ones are dated by the advisories).
    EXPECT_EQ(kReference - 21600 + 2 * 86400, storms[2]["reportTime"].doubleValue());
    auto posts = fetchJSON("/kzdata/tweets_loc/USGA0028%3A1.js?numTweets=25&key=sample");
    EXPECT_EQ(kReference + 2 * 86400, posts[0]["date"].doubleValue());
    EXPECT_EQ(1934567890123456789, posts[0]["tweetId"].int64Value()) << "post ids stay exact";
    auto news = fetch("/kzdata/articles/get.xml?key=sample").body;
    EXPECT_NE(std::string::npos, news.find("<pubDate>Tue, 17 Jun 2025 11:00:00 GMT</pubDate>")) << news;
}

// A place's days are those of its own calendar at the present moment, whatever the season and the
// daylight saving: days dated at 07:00 of each local day, day parts from the one under way, and
// sunrise and sunset at the place's real times of that day.
TEST_F(SampleDataServiceTest, ForecastDaysDayPartsAndSunTimesFollowThePlacesPresentLocalDates)
{
    struct Case {
        const char* name;
        const char* address;
        const char* zone;
        double now;
        // Local minutes of the day that each of the ten days' sunrise and sunset falls between.
        int riseFrom, riseTo, setFrom, setTo;
    };
    // In the order of time: the test's clock only moves forward.
    const Case cases[] = {
        // 20:30 BST.
        { "London, June evening", "/kzdata/mobile/mobagg/UKXX0085%3A1.js?key=sample", "Europe/London", 1750447800,
            4 * 60 + 40, 4 * 60 + 50, 21 * 60 + 18, 21 * 60 + 25 },
        // 16:00 EDT on 1 November; the clocks go back in the night to 2 November.
        { "Miami Beach, across the change", "/kzdata/mobile/mobagg/USFL0481%3A1.js?key=sample", "America/New_York",
            1762027200, 6 * 60 + 25, 7 * 60 + 35, 17 * 60 + 30, 18 * 60 + 45 },
        // 06:30 EST, before the morning: the night begun yesterday evening is under way.
        { "Atlanta, December morning", "/kzdata/mobile/mobagg/USGA0028%3A1.js?key=sample", "America/New_York",
            1765798200, 7 * 60 + 25, 7 * 60 + 50, 17 * 60 + 25, 17 * 60 + 45 },
        // 19:30 EST: today's day part is over.
        { "Atlanta, December evening", "/kzdata/mobile/mobagg/USGA0028%3A1.js?key=sample", "America/New_York",
            1765845000, 7 * 60 + 25, 7 * 60 + 50, 17 * 60 + 25, 17 * 60 + 45 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_env.advanceClock(c.now - platform::Clock::current().now());
        platform::Calendar calendar(*platform::TimeZone::named(c.zone));
        auto local = [&](const Value& seconds) {
            return calendar.components(platform::Date::fromTimeIntervalSince1970(seconds.doubleValue().value_or(0)));
        };
        auto dayAfter = [&](int days) { return local(Value(c.now + 86400.0 * days + 1)); };
        int hour = *local(Value(c.now)).hour;
        const Value root = fetchJSON(c.address)[0];

        const Value& daily = root["DailyForecasts"];
        ASSERT_EQ(10u, daily.size());
        for (int i = 0; i < 10; ++i) {
            auto date = local(daily[i]["validDate"]);
            EXPECT_EQ(dayAfter(i).day, date.day) << i;
            EXPECT_EQ(7, date.hour) << i;
            EXPECT_EQ(0, date.minute) << i;
        }
        EXPECT_EQ(hour < 15, daily[0].contains("day")) << "the first day's day part is sent until 15:00";
        EXPECT_TRUE(daily[0].contains("night"));

        const Value& narratives = root["NarrativeForecasts"];
        ASSERT_GE(narratives.size(), 19u);
        // Once the day part is over, at 15:00 as in the daily forecasts, the list opens on tonight.
        bool night = hour < 7 || hour >= 15;
        double first = narratives[0]["validDate"].doubleValue().value_or(0);
        bool tonightAhead = hour >= 15 && hour < 19;
        EXPECT_LE(first, c.now + (tonightAhead ? 4 * 3600 : 0)) << "the first part is the one under way or tonight";
        EXPECT_GT(first + 12 * 3600, c.now);
        EXPECT_EQ(night ? 19 : 7, local(narratives[0]["validDate"]).hour);
        // Before the morning the night under way is the overnight, so the list never names two tonights.
        const char* firstNames[] = { hour < 7 ? "Overnight" : night ? "Tonight" : "Today",
            hour < 7 ? "Today" : night ? nullptr : "Tonight", hour < 7 ? "Tonight" : nullptr };
        for (size_t i = 0; i < 3; ++i) {
            if (firstNames[i]) {
                EXPECT_EQ(firstNames[i], narratives[i]["dayPart"].stringValue()) << i;
            }
        }
        EXPECT_NE(std::string::npos, narratives[0]["phrase"].stringValue().value_or("").find(night ? "Low " : "High "))
            << "its text is of its own kind";
        for (size_t i = 1; i < narratives.size(); ++i)
            EXPECT_EQ(local(narratives[i - 1]["validDate"]).hour == 7 ? 19 : 7, local(narratives[i]["validDate"]).hour)
                << i;

        const Value& sun = root["SunRiseSet"];
        ASSERT_EQ(10u, sun.size());
        for (int i = 0; i < 10; ++i) {
            auto rise = local(sun[i]["rise"]);
            auto set = local(sun[i]["set"]);
            EXPECT_EQ(dayAfter(i).day, rise.day) << i;
            EXPECT_EQ(dayAfter(i).day, set.day) << i;
            EXPECT_GE(*rise.hour * 60 + *rise.minute, c.riseFrom) << i;
            EXPECT_LE(*rise.hour * 60 + *rise.minute, c.riseTo) << i;
            EXPECT_GE(*set.hour * 60 + *set.minute, c.setFrom) << i;
            EXPECT_LE(*set.hour * 60 + *set.minute, c.setTo) << i;
        }

        if (c.now != 1762027200)
            continue;
        // Across the change the days stay at 07:00 local, so they lie 25 hours apart, and the sun
        // rises an hour earlier by the clock.
        EXPECT_EQ(25 * 3600, *daily[1]["validDate"].doubleValue() - *daily[0]["validDate"].doubleValue());
        auto clockMinutes = [&](const Value& seconds) { return *local(seconds).hour * 60 + *local(seconds).minute; };
        EXPECT_NEAR(-59, clockMinutes(sun[1]["rise"]) - clockMinutes(sun[0]["rise"]), 2);
        // Observations and hourly forecasts keep their whole-hour move.
        EXPECT_EQ(c.now + 3600, root["HourlyForecasts"][0]["dateTime"].doubleValue());
    }
}

// Served at any other time than the samples' own, a place's weather is that of its climate on its
// present local date: temperatures of the season, night icons between sunset and sunrise, chances
// that fit their skies, the same values in the hourly and quarter-hour forecasts, snow only under
// freezing air, and alert texts that name their end times in the zone's abbreviation of the date.
TEST_F(SampleDataServiceTest, ThePresentWeatherFollowsTheSeasonAndThePlacesClimate)
{
    struct Place {
        const char* key;
        const char* zone;
        // The range any temperature of the place may take in the case's season, degrees F.
        int coldest, warmest;
    };
    struct Case {
        const char* name;
        double now;
        const char* abbreviation;
        const char* otherAbbreviation;
        std::vector<Place> places;
        // The highest UV and pollen level a day may have.
        int highestUV, highestPollen;
        bool snowSomewhere;
    };
    // In the order of time: the test's clock only moves forward.
    const Case cases[] = {
        { "June afternoon", 1750446000, "EDT", "EST",
            { { "USGA0028", "America/New_York", 58, 104 }, { "USFL0481", "America/New_York", 68, 100 },
                { "UKXX0085", "Europe/London", 42, 90 } },
            11, 4, false },
        { "December afternoon", 1765828800, "EST", "EDT",
            { { "USGA0028", "America/New_York", 14, 70 }, { "USFL0481", "America/New_York", 48, 88 },
                { "UKXX0085", "Europe/London", 18, 58 } },
            4, 1, true },
    };
    const std::set<int64_t> sunIcons { 28, 30, 32, 34, 36, 37, 38, 39, 41 };
    const std::set<int64_t> moonIcons { 27, 29, 31, 33, 45, 46, 47 };
    const std::set<int64_t> clearIcons { 31, 32, 33, 34 };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_env.advanceClock(c.now - platform::Clock::current().now());
        bool snowSeen = false;
        for (const Place& place : c.places) {
            SCOPED_TRACE(place.key);
            platform::Calendar calendar(*platform::TimeZone::named(place.zone));
            auto local = [&](double seconds) { return calendar.components(platform::Date::fromTimeIntervalSince1970(seconds)); };
            const Value root = fetchJSON(std::string("/kzdata/mobile/mobagg/") + place.key + "%3A1.js?key=sample")[0];
            auto inClimate = [&](const Value& temperature, const std::string& what) {
                EXPECT_GE(temperature.int64Value().value_or(-999), place.coldest) << what;
                EXPECT_LE(temperature.int64Value().value_or(999), place.warmest) << what;
            };
            // Night or day by the document's own sun times of the local date.
            auto isDark = [&](double moment) {
                auto date = local(moment);
                for (auto& sun : *root["SunRiseSet"].array()) {
                    auto rise = local(*sun["rise"].doubleValue());
                    if (rise.day == date.day && rise.month == date.month)
                        return moment < *sun["rise"].doubleValue() || moment >= *sun["set"].doubleValue();
                }
                ADD_FAILURE() << "no sun times for " << moment;
                return false;
            };
            auto checkMoment = [&](const Value& element, const char* dateKey, const char* iconKey, const std::string& what) {
                double moment = element[dateKey].doubleValue().value_or(0);
                int64_t icon = element[iconKey].int64Value().value_or(-1);
                inClimate(element["temp"], what);
                if (isDark(moment))
                    EXPECT_FALSE(sunIcons.contains(icon)) << what << " shows the sun at night: " << icon;
                else
                    EXPECT_FALSE(moonIcons.contains(icon)) << what << " shows the moon by day: " << icon;
                if (element.contains("pop") && clearIcons.contains(icon)) {
                    EXPECT_LE(element["pop"].int64Value().value_or(100), 20) << what;
                }
                EXPECT_LE(element["uv"].int64Value().value_or(99), c.highestUV) << what;
                if (isDark(moment)) {
                    EXPECT_EQ(0, element["uv"].int64Value()) << what;
                }
            };
            checkMoment(root["FinegridObservation"], "date", "kzIcon", "observation");
            std::map<int64_t, const Value*> hourly;
            for (auto& hour : *root["HourlyForecasts"].array()) {
                checkMoment(hour, "dateTime", "icon", "hour " + std::to_string(*hour["dateTime"].int64Value()));
                hourly[*hour["dateTime"].int64Value()] = &hour;
            }
            size_t sameHours = 0;
            for (auto& quarter : *root["HourlyFinegridForecasts"].array()) {
                checkMoment(quarter, "validDate", "icon", "quarter");
                auto found = hourly.find(*quarter["validDate"].int64Value());
                if (found == hourly.end())
                    continue;
                ++sameHours;
                for (const char* key : { "temp", "icon", "pop", "uv", "wSpeed" })
                    EXPECT_EQ((*found->second)[key].int64Value(), quarter[key].int64Value()) << key;
            }
            EXPECT_GE(sameHours, 5u) << "the quarter-hours share their full hours with the hourly forecast";

            for (auto& day : *root["DailyForecasts"].array()) {
                inClimate(day["maxTemp"], "high");
                inClimate(day["minTemp"], "low");
                EXPECT_GT(day["maxTemp"].int64Value(), day["minTemp"].int64Value());
                for (const char* part : { "day", "night" }) {
                    if (!day.contains(part))
                        continue;
                    auto icon = day[part]["icon"].int64Value().value_or(-1);
                    EXPECT_FALSE((std::string(part) == "night" ? sunIcons : moonIcons).contains(icon)) << part << icon;
                    if (!day[part]["snwAccumPhrase"].stringValue().value_or("").empty()) {
                        snowSeen = true;
                        EXPECT_LE(day["minTemp"].int64Value().value_or(99), 34) << "snow under freezing air only";
                    }
                }
            }
            for (auto& narrative : *root["NarrativeForecasts"].array()) {
                bool night = local(*narrative["validDate"].doubleValue()).hour == 19;
                std::string phrase = narrative["phrase"].stringValue().value_or("");
                EXPECT_NE(std::string::npos, phrase.find(night ? "Low " : "High ")) << phrase;
                EXPECT_FALSE((night ? sunIcons : moonIcons).contains(narrative["icon"].int64Value().value_or(-1))) << phrase;
            }
            for (auto& pollen : *root["Pollen"].array())
                EXPECT_LE(pollen["day"]["value"].int64Value().value_or(99), c.highestPollen);

            const Value::Array& alerts = *root["WeatherAlerts"].array();
            EXPECT_EQ(std::string(place.key) == "USGA0028" ? 3u : std::string(place.key) == "USFL0481" ? 1u : 0u, alerts.size());
            for (auto& alert : alerts) {
                std::string text = alert["text"].stringValue().value_or("");
                SCOPED_TRACE(text);
                EXPECT_EQ(std::string::npos, text.find(c.otherAbbreviation));
                if (auto end = alert["endTime"].doubleValue()) {
                    EXPECT_GT(*end, c.now);
                    auto parts = local(*end);
                    int hour = parts.hour.value_or(0);
                    std::string clock = std::to_string(hour % 12 ? hour % 12 : 12) + (hour < 12 ? " AM " : " PM ")
                        + c.abbreviation;
                    EXPECT_NE(std::string::npos, text.find(clock)) << "its end time, " << clock;
                }
            }
            if (std::string(place.key) == "USGA0028") {
                std::set<int64_t> severities;
                for (auto& alert : alerts)
                    severities.insert(alert["severity"].int64Value().value_or(0));
                EXPECT_EQ((std::set<int64_t> { 1, 2, 3 }), severities);
            }
        }
        EXPECT_EQ(c.snowSomewhere, snowSeen);

        // The marine periods follow the local mornings and evenings in order.
        const Value marine = fetchJSON("/kzdata/marine/USFL0481%3A1.js?key=sample")[0];
        platform::Calendar eastern(*platform::TimeZone::named("America/New_York"));
        double previous = 0;
        for (auto& station : *marine["MarineForecastStations"].array()) {
            double date = station["validDate"].doubleValue().value_or(0);
            EXPECT_GT(date, previous);
            previous = date;
            auto hour = eastern.components(platform::Date::fromTimeIntervalSince1970(date)).hour;
            EXPECT_EQ(hour == 8 ? "Morning" : "Evening", station["dName"].stringValue()) << *hour;
            EXPECT_TRUE(hour == 8 || hour == 20) << *hour;
        }
        EXPECT_LE(marine["MarineForecastStations"][0]["validDate"].doubleValue().value_or(0), c.now);
    }
}

// The tropical pages speak of the present: in the Atlantic season the written storms stand, with
// the next advisory in the zone's time of the date; out of it the eastern Pacific storm is gone and
// the Atlantic one is an off-season storm far out at sea, and the bulletin is dated for the day.
TEST_F(SampleDataServiceTest, TheTropicalPagesFollowTheSeason)
{
    struct Case {
        const char* name;
        double now;
        const char* date;
        const char* abbreviation;
        size_t storms;
        const char* category;
    };
    const Case cases[] = {
        { "June", 1750446000, "<date>June 20, 2025</date>", "EDT", 3, "H2" },
        { "December", 1765828800, "<date>December 15, 2025</date>", "EST", 2, "TS" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_env.advanceClock(c.now - platform::Clock::current().now());
        auto storms = fetchJSON("/kzdata/currtrop/get.js?key=sample");
        ASSERT_EQ(c.storms, storms.size());
        EXPECT_EQ("AL022025", storms[0]["id"].stringValue());
        EXPECT_EQ(c.category, storms[0]["cat"].stringValue());
        EXPECT_NE(std::string::npos, storms[0]["nextUpdate"].stringValue().value_or("").find(c.abbreviation));
        double report = storms[0]["reportTime"].doubleValue().value_or(0);
        EXPECT_LE(report, c.now);
        EXPECT_GT(report + 6 * 3600, c.now);
        auto bulletin = fetch("/newscenter/tropical/data/tropical_mobile.xml").body;
        EXPECT_NE(std::string::npos, bulletin.find(c.date)) << bulletin;
        EXPECT_NE(std::string::npos, bulletin.find(std::string(c.abbreviation) + "</time>")) << bulletin;
        EXPECT_EQ(std::string(c.name) == "December", bulletin.find("season ended") != std::string::npos) << bulletin;
    }
}

// A place whose zone runs a day ahead of its sun (UTC+13 and +14 in the middle of the Pacific)
// gets the sunrise and sunset of its own civil day, not of the next.
TEST(SampleDocumentsLocalDays, SunTimesFallOnThePlacesOwnCivilDay)
{
    struct Case {
        const char* zone;
        double latitude, longitude;
    };
    const Case cases[] = {
        { "Pacific/Tongatapu", -21.14, -175.2 },
        { "Pacific/Kiritimati", 1.87, -157.4 },
        { "Pacific/Auckland", -36.85, 174.76 },
        { "America/New_York", 33.749, -84.388 },
        { "Pacific/Honolulu", 21.31, -157.86 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        platform::Calendar calendar(*platform::TimeZone::named(c.zone));
        for (int month : { 3, 6, 12 }) {
            platform::DateComponents noon;
            noon.year = 2026;
            noon.month = month;
            noon.day = 15;
            noon.hour = 12;
            auto date = calendar.dateFromComponents(noon);
            ASSERT_TRUE(date);
            auto sun = SampleDocumentsLocalDays::sunTimes(date->timeIntervalSince1970(), c.latitude, c.longitude);
            ASSERT_TRUE(sun);
            auto rise = calendar.components(platform::Date::fromTimeIntervalSince1970(sun->sunrise));
            auto set = calendar.components(platform::Date::fromTimeIntervalSince1970(sun->sunset));
            EXPECT_EQ(15, rise.day) << month;
            EXPECT_EQ(15, set.day) << month;
            EXPECT_GE(*rise.hour, 4) << month;
            EXPECT_LE(*rise.hour, 8) << month;
            EXPECT_GE(*set.hour, 16) << month;
            EXPECT_LE(*set.hour, 21) << month;
        }
    }
}

TEST_F(SampleDataServiceTest, EveryAddressOfTheWeatherDataService)
{
    struct Case {
        const char* address;
        std::function<void(const Value&)> check;
    };
    const Case cases[] = {
        { "/kzdata/loc/UKXX0085%3A1.js?locale=en_GB&key=sample",
            [](const Value& v) {
                EXPECT_EQ("location", v["class"].stringValue());
                EXPECT_EQ("UKXX0085", v["key"].stringValue());
            } },
        // A postal-code place is the place of that code, named by it, in every document.
        { "/kzdata/loc/30303:4.js?key=sample",
            [](const Value& v) {
                EXPECT_EQ("30303", v["key"].stringValue());
                EXPECT_EQ(4, v["type"].int64Value());
                EXPECT_EQ("Atlanta", v["city"].stringValue());
            } },
        { "/kzdata/mobile/mobagg/30303%3A4.js?locale=en_US&key=sample",
            [](const Value& v) {
                EXPECT_EQ("30303", v[0]["Location"]["key"].stringValue());
                EXPECT_EQ(4, v[0]["Location"]["type"].int64Value());
                EXPECT_EQ(48u, v[0]["HourlyForecasts"].array()->size());
            } },
        { "/kzdata/flu/USGA0028%3A1.js?locale=en_US&key=sample",
            [](const Value& v) { EXPECT_EQ(8u, v.array()->size()); } },
        { "/kzdata/ta/lon.js?max=10&locType=4,1&key=sample&countrySort=US",
            [](const Value& v) {
                ASSERT_EQ(2u, v["results"].array()->size());
                EXPECT_EQ("UKXX0085", v["results"][0]["key"].stringValue());
                EXPECT_EQ("CAXX0255", v["results"][1]["key"].stringValue());
                EXPECT_TRUE(v["errors"].array()->empty());
            } },
        { "/kzdata/ta/At.js?max=2&locType=4,1&key=sample&countrySort=US",
            [](const Value& v) { EXPECT_EQ(2u, v["results"].array()->size()); } },
        { "/kzdata/ta/Miami%20B.js?max=10&locType=4,1&key=sample&countrySort=US",
            [](const Value& v) {
                ASSERT_EQ(1u, v["results"].array()->size());
                EXPECT_EQ("USFL0481", v["results"][0]["key"].stringValue());
            } },
        { "/kzdata/loc/get.js?lat=51.400000&lng=-0.300000&key=sample",
            [](const Value& v) { EXPECT_EQ("UKXX0085", v["key"].stringValue()); } },
        // Points of one type inside the tile: east of 90 degrees west at zoom level 2, then the
        // south-east between 22 and 41 degrees north at level 4.
        { "/kzdata/kzdata/bytile/get.js?what=1&where=03&key=sample",
            [](const Value& v) { EXPECT_EQ(6u, v.array()->size()); } },
        { "/kzdata/kzdata/bytile/get.js?what=1&where=0320&key=sample",
            [](const Value& v) {
                ASSERT_EQ(5u, v.array()->size());
                EXPECT_EQ("USGA0028", v[0]["id"].stringValue());
                for (auto& point : *v.array())
                    EXPECT_NE("USIL0225", point["id"].stringValue());
            } },
        // A tile without listed points of the type gets three made-up ones inside it.
        { "/kzdata/kzdata/bytile/get.js?what=9&where=03&key=sample",
            [](const Value& v) {
                ASSERT_EQ(3u, v.array()->size());
                for (auto& point : *v.array()) {
                    double lng = platform::doubleValueOfText(point["lng"].stringValue().value_or(""));
                    EXPECT_TRUE(lng >= -90 && lng < 0) << lng;
                    EXPECT_EQ(9, point["locType"].int64Value());
                }
            } },
        { "/kzdata/currtrop/get.js?key=sample", [](const Value& v) { EXPECT_EQ(3u, v.array()->size()); } },
        { "/kzdata/tweets_dma/524.js?numTweets=25&key=sample",
            [](const Value& v) { EXPECT_EQ(25u, v.array()->size()); } },
        // The next page starts after the given post.
        { "/kzdata/tweets_loc/USGA0028%3A1.js?numTweets=25&tweetId=1934567890118456774&key=sample",
            [](const Value& v) {
                ASSERT_EQ(24u, v.array()->size());
                EXPECT_EQ(1934567890117456771, v[0]["tweetId"].int64Value());
            } },
        // A place the samples do not hold gets the service's error object, as does a hostile key.
        { "/kzdata/mobile/mobagg/USXX9999%3A1.js?locale=en_US&key=sample",
            [](const Value& v) { EXPECT_EQ("error", v["class"].stringValue()); } },
        { "/kzdata/loc/..%2F..%2Fsearch%2Fplaces.js?key=sample",
            [](const Value& v) { EXPECT_EQ("error", v["class"].stringValue()); } },
        { "/kzdata/flu/UKXX0085%3A1.js?key=sample",
            [](const Value& v) { EXPECT_EQ("error", v["class"].stringValue()); } },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.address);
        c.check(fetchJSON(c.address));
    }

    auto news = fetch("/kzdata/articles/get.xml?key=sample");
    EXPECT_EQ(200, status(news));
    EXPECT_NE(std::string::npos, news.body.find("<rss version=\"2.0\">"));
    auto flag = fetch("/kzdata/tweet_flag/get.js", [](platform::HTTPRequest& request) {
        request.setFormFields({ { "tweetid", "1" }, { "key", "sample" } });
    });
    EXPECT_EQ(200, status(flag));
    EXPECT_EQ(400, status(fetch("/kzdata/kzdata/bytile/get.js?what=1&where=0429&key=sample")));
    EXPECT_EQ(404, status(fetch("/kzdata/nothing/here.js?key=sample")));
    EXPECT_EQ(404, status(fetch("/kzdata/tweet_flag/get.js"))) << "flagging is a form post";

    // The picture, news and social-posts servers' routes answer beside the weather data.
    auto tropical = fetch("/newscenter/tropical/data/tropical_mobile.xml");
    EXPECT_EQ(200, status(tropical));
    EXPECT_NE(std::string::npos, tropical.body.find("<tropical"));
    EXPECT_EQ(404, status(fetch("/images/..%2F..%2FDATE_KEYS")));

    // The safety pages the Storm Desk and the severe-alert popup link to.
    for (const char* page : { "/safety/kzready-storm?locid=30303", "/emergency-management/mobile/", "/relief/" }) {
        auto answer = fetch(page);
        EXPECT_EQ(200, status(answer)) << page;
        EXPECT_NE(std::string::npos, answer.body.find("<h1>")) << page;
    }
}

TEST_F(SampleDataServiceTest, PushPathsConfigurationFilesAndUnknownAddresses)
{
    auto write = fetch("/tolk/xml/push/write?id=01ab&locations=!USGA0028:1:US&alerts=*&locale=en_US&version=4.2.1"
                       "&platform=IPHONE");
    EXPECT_EQ(200, status(write));
    EXPECT_NE(std::string::npos, write.body.find("status=\"ok\""));
    EXPECT_EQ(200, status(fetch("/tolk/xml/push/delete?id=01ab&version=4.2.1&platform=IPHONE")));
    EXPECT_EQ(400, status(fetch("/tolk/xml/push/write?locations=!USGA0028:1:US")));

    auto throttle = fetch("/kzcore/KZThrottleService/configuration.js");
    EXPECT_EQ(200, status(throttle));
    EXPECT_TRUE(platform::JSON::parse(throttle.body));
    EXPECT_EQ(200, status(fetch("/app/Info.plist")));
    EXPECT_EQ(404, status(fetch("/kzcore/NoSuchService/configuration.js")));
    EXPECT_EQ(404, status(fetch("/kzcore/.hidden/configuration.js")));
    EXPECT_EQ(404, status(fetch("/")));
    EXPECT_EQ(404, status(fetch("/..%2F..%2FCMakeLists.txt")));

    auto requests = m_service.requests();
    ASSERT_EQ(9u, requests.size());
    EXPECT_EQ("/tolk/xml/push/write", requests[0].path);
    EXPECT_EQ("id=01ab&version=4.2.1&platform=IPHONE", requests[1].query);
    EXPECT_EQ(2u, m_service.requestsForPath("/tolk/xml/push/write").size());
    m_service.clearRequests();
    EXPECT_TRUE(m_service.requests().empty());
}

TEST_F(SampleDataServiceTest, LegalAndAboutPagesAreSmallPagesOfTheirOwn)
{
    auto privacy = fetch("/legal/fr/Privacy.html");
    EXPECT_EQ(200, status(privacy));
    EXPECT_NE(std::string::npos, privacy.body.find("<html lang=\"fr\">"));
    EXPECT_NE(std::string::npos, privacy.body.find("<title>Privacy Policy</title>"));
    EXPECT_EQ(200, status(fetch("/legal/en/EULA-iOS.html")));
    EXPECT_EQ(200, status(fetch("/legal/zh/Terms.html")));
    EXPECT_EQ(200, status(fetch("/about/music.html")));
    EXPECT_EQ(200, status(fetch("/about/bonus.html")));
    EXPECT_EQ(404, status(fetch("/legal/ja/Terms.html")));
    EXPECT_EQ(404, status(fetch("/legal/en/Other.html")));
    EXPECT_EQ(404, status(fetch("/legal/en")));

    // A campaign's click-through address opens a landing page with something to read.
    auto landing = fetch("/sponsoredbackgrounds/click/sample-page");
    EXPECT_EQ(200, status(landing));
    EXPECT_NE(std::string::npos, landing.body.find("<h1>Sample Sponsor</h1>"));
    EXPECT_NE(std::string::npos, landing.body.find("Campaign: sample-page"));
    EXPECT_EQ(404, status(fetch("/sponsoredbackgrounds/click/a.b")));
}

TEST_F(SampleDataServiceTest, FailDelayAndDamageSwitches)
{
    const std::string aggregate = "/kzdata/mobile/mobagg/USGA0028%3A1.js?key=sample";
    const std::string path = "/kzdata/mobile/mobagg/USGA0028:1.js";
    auto whole = fetch(aggregate).body;
    ASSERT_TRUE(platform::JSON::parse(whole));

    m_service.failPath(path, 503);
    auto failed = fetch(aggregate);
    EXPECT_EQ(503, status(failed));
    EXPECT_TRUE(failed.body.empty());
    m_service.clearSwitchesForPath(path);
    EXPECT_EQ(whole, fetch(aggregate).body);

    m_service.damagePath(path, SampleDataService::Damage::Truncated);
    auto truncated = fetch(aggregate);
    EXPECT_EQ(200, status(truncated));
    EXPECT_EQ(whole.substr(0, whole.size() / 2), truncated.body);
    EXPECT_FALSE(platform::JSON::parse(truncated.body));
    m_service.damagePath(path, SampleDataService::Damage::Garbled);
    auto garbled = fetch(aggregate);
    EXPECT_EQ(whole.size(), garbled.body.size());
    EXPECT_FALSE(platform::JSON::parse(garbled.body));
    m_service.damagePath(path, SampleDataService::Damage::DroppedConnection);
    EXPECT_TRUE(fetch(aggregate).error);

    // One switch covers every path under a prefix.
    m_service.clearAllSwitches();
    m_service.failPath("/kzdata/marine/*", 500);
    EXPECT_EQ(500, status(fetch("/kzdata/marine/USFL0481%3A1.js?key=sample")));
    EXPECT_EQ(200, status(fetch(aggregate)));

    // A delayed answer outlasts a short time-out.
    m_service.delayPath(path, 30);
    auto late = fetch(aggregate, [](platform::HTTPRequest& request) { request.setTimeoutInterval(0.5); });
    EXPECT_TRUE(late.error);
    EXPECT_FALSE(late.response);
}

TEST_F(SampleDataServiceTest, SeasonalMapsAreDrawnPicturesWithAFailureSwitchEach)
{
    struct Case {
        const char* path;
        platform::Size size;
    };
    const Case cases[] = {
        { "/images/maps/pt_BR/health/tree_pol_440x297.jpg", { 440, 297 } },
        { "/images/maps/pt_BR/health/rag_pol_440x297.jpg", { 440, 297 } },
        { "/images/maps/pt_BR/health/grass_pol_440x297.jpg", { 440, 297 } },
        { "/images/maps/health/map_flu_ltst_4namus_enus_600x405.jpg", { 600, 405 } },
        // The active storms' maps, at the size the storm pages show them.
        { "/images/maps/tropical/map_tropprjpath02_ltst_5nhato_enus_600x405.jpg", { 600, 405 } },
        { "/images/maps/tropical/map_huralrt02_ltst_5nhato_enus_600x405.jpg", { 600, 405 } },
        { "/images/maps/forecast/map_tropwnd05_ltst_5nhpao_enus_600x405.jpg", { 600, 405 } },
    };
    std::set<std::string> bodies;
    for (auto& c : cases) {
        auto answer = fetch(c.path);
        ASSERT_EQ(200, status(answer)) << c.path;
        EXPECT_TRUE(answer.body.starts_with("\xFF\xD8\xFF")) << c.path << " is a JPEG";
        auto bytes = std::span(reinterpret_cast<const uint8_t*>(answer.body.data()), answer.body.size());
        auto picture = platform::Image::imageWithData(bytes);
        ASSERT_TRUE(picture) << c.path;
        EXPECT_EQ(c.size, picture->size()) << c.path;
        bodies.insert(answer.body);
    }
    EXPECT_EQ(std::size(cases), bodies.size()) << "every map is drawn its own";

    // One failing map leaves the others alone, until it is switched back.
    const std::string grass = cases[2].path;
    SampleSeasonalRoutes::setMapFailing(grass, true);
    EXPECT_EQ(503, status(fetch(grass)));
    EXPECT_EQ(200, status(fetch(cases[0].path)));
    SampleSeasonalRoutes::setMapFailing(grass, false);
    EXPECT_EQ(200, status(fetch(grass)));
    SampleSeasonalRoutes::setMapFailing(cases[3].path, true);
    SampleSeasonalRoutes::resetMapFailures();
    EXPECT_EQ(200, status(fetch(cases[3].path)));
    EXPECT_EQ(404, status(fetch("/images/maps/pt_BR/health/mold_pol_440x297.jpg")));
    EXPECT_EQ(404, status(fetch("/images/maps/tropical/map_tropinfo02_ltst_5nhxyz_enus_600x405.jpg")));
    EXPECT_EQ(404, status(fetch("/images/maps/tropical/map_tropinfo2_ltst_5nhato_enus_600x405.jpg")));
}

TEST(SampleDataService, ServesTheFilesOfItsConfigurationFolders)
{
    platform::TestEnvironment env;
    platform::Transport::setShared(platform::CurlTransport::create({}));
    auto folder = env.sandbox() / "first-copies";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "NRVAppRemoteConfigServiceIOS.xml") << "<iphoneconfig/>";
    std::ofstream(folder / "NRVBeaconService.xml") << "<beacons>http://sample.norvane.test/usage?</beacons>";
    SampleDataService::Configuration configuration;
    configuration.configurationFolders = { folder };
    SampleDataService service(configuration);
    ASSERT_TRUE(service.start());

    auto client = platform::HTTPClient::create();
    std::map<std::string, platform::HTTPResult> results;
    const char* paths[] = { "/appconfig/NRVAppRemoteConfigServiceIOS/config.xml", "/NRVBeaconService/configuration.xml",
        "/beacons/NRVBeaconService.xml", "/kzcore/KZThrottleService/configuration.js" };
    for (auto* path : paths) {
        client->send(platform::HTTPRequest(*platform::URL::create(service.baseURL() + path)),
            [&results, path](const platform::HTTPResult& result) { results[path] = result; });
    }
    ASSERT_TRUE(env.runUntil([&] { return results.size() == std::size(paths); }));
    EXPECT_EQ("<iphoneconfig/>", results[paths[0]].body);
    EXPECT_EQ("application/xml", results[paths[0]].response->mimeType());
    // Asked at its loopback address, the service names itself by that address.
    auto beacons = "<beacons>" + service.baseURL() + "/usage?</beacons>";
    EXPECT_EQ(beacons, results[paths[1]].body);
    EXPECT_EQ(beacons, results[paths[2]].body);
    EXPECT_EQ(404, results[paths[3]].response->statusCode) << "only the folders it was given";
    platform::Transport::setShared(nullptr);
}

// Reached by its reserved name, as the program reaches it, the service names itself by that name
// in every document, with no port, over http and over https (whose certificate names it).
TEST(SampleDataService, ReachedByItsReservedNameItsDocumentsNameThatNameWithNoPort)
{
    platform::TestEnvironment env;
    SampleDataService service;
    ASSERT_TRUE(service.start());
    auto caFile = env.sandbox() / "sample-ca.pem";
    ASSERT_TRUE(service.writeCertificateFile(caFile));
    auto secure = platform::URL::create(service.secureBaseURL());
    ASSERT_TRUE(secure && secure->port());
    std::string name = SampleDataService::kReservedHost;
    platform::Transport::setShared(platform::CurlTransport::create({ .caFile = caFile,
        .connectTo = { { name, 80, "127.0.0.1", service.port() }, { name, 443, "127.0.0.1", *secure->port() } } }));

    const char* paths[]
        = { "/sponsoredbackgrounds/campaigns.json", "/video/NRVUSVideoService/feed.xml", "/video/mrss/feed.xml",
              "/NRVBeaconService/configuration.xml", "/appconfig/NRVAppRemoteConfigServiceIOS/config.xml",
              "/kzdata/photo/get.js?featured=true", "/ads/vmap/adaptive/m3u8/sample/sample-clip" };
    auto client = platform::HTTPClient::create();
    std::map<std::string, platform::HTTPResult> results;
    for (auto* path : paths) {
        client->send(platform::HTTPRequest(*platform::URL::create("http://" + name + path)),
            [&results, path](const platform::HTTPResult& result) { results[path] = result; });
    }
    client->send(platform::HTTPRequest(*platform::URL::create("https://" + name + "/rest/no-such-path")),
        [&results](const platform::HTTPResult& result) { results["https"] = result; });
    ASSERT_TRUE(env.runUntil([&] { return results.size() == std::size(paths) + 1; }, 30));
    platform::Transport::setShared(nullptr);
    for (auto* path : paths) {
        auto& result = results[path];
        ASSERT_TRUE(result.isSuccessful()) << path;
        EXPECT_NE(result.body.find("http://" + name + "/"), std::string::npos)
            << path << ": " << result.body.substr(0, 300);
        EXPECT_EQ(result.body.find("127.0.0.1:"), std::string::npos) << path;
        EXPECT_EQ(result.body.find(name + ":"), std::string::npos) << path;
    }
    auto& secureResult = results["https"];
    ASSERT_TRUE(secureResult.response) << (secureResult.error ? platform::formatDescription(*secureResult.error) : "");
    EXPECT_EQ(secureResult.response->statusCode, 404);
}

// The campaign document of one day names one server: the same day's document of another server
// (the embedded default's reserved name, or a configured loopback port) carries another stamp, so
// a home that kept the first takes the second in place of it.
TEST(SampleDataService, ACampaignDocumentsStampChangesWithTheServerItNames)
{
    platform::TestEnvironment env;
    auto stamp = [&](const std::string& base, double now) {
        auto document = platform::JSON::parse(SampleCampaignRoutes::campaignDocument(now, base));
        return document ? document->optionalString("moddatetime").value_or("") : "";
    };
    double now = env.now();
    std::string reserved = std::string("http://") + SampleDataService::kReservedHost;
    EXPECT_FALSE(stamp(reserved, now).empty());
    EXPECT_EQ(stamp(reserved, now), stamp(reserved, now));
    EXPECT_NE(stamp(reserved, now), stamp("http://127.0.0.1:8080", now));
    EXPECT_NE(stamp("http://127.0.0.1:8080", now), stamp("http://127.0.0.1:8081", now));
    EXPECT_NE(stamp(reserved, now), stamp(reserved, now + 86400));
}

TEST(SampleDataService, StartsOnlyOnceAndOnAFreePort)
{
    platform::TestEnvironment env;
    SampleDataService service;
    EXPECT_FALSE(service.isRunning());
    EXPECT_EQ(0, service.port());
    EXPECT_FALSE(service.start(8080)) << "the system chooses the port";
    ASSERT_TRUE(service.start());
    EXPECT_FALSE(service.start());
    EXPECT_GT(service.port(), 0);
    EXPECT_EQ("http://127.0.0.1:" + std::to_string(service.port()), service.baseURL());
    service.stop();
    EXPECT_FALSE(service.isRunning());
    ASSERT_TRUE(service.start());

    SampleDataService::Configuration asWritten;
    asWritten.shiftsDates = false;
    SampleDataService unshifted(asWritten);
    env.advanceClock(3600);
    EXPECT_EQ(0, unshifted.dateShift());
    EXPECT_EQ(3600, service.dateShift());
}

// The https listener starts when first asked for. A home keeps its pair: the next start serves the same certificate, the CA file
// that names it is not written again, and a client that trusts that file reaches the listener.
TEST(SampleDataService, AKeptCertificateServesTheNextStartAndItsCAFileStaysAsItIs)
{
    platform::TestEnvironment env;
    SampleDataService::Configuration keeping;
    keeping.certificateFolder = env.sandbox() / "tmp" / "SampleDataService";
    auto caFile = env.sandbox() / "tmp" / "sample-ca.pem";
    std::filesystem::file_time_type written;
    {
        SampleDataService first(keeping);
        ASSERT_TRUE(first.start());
        // The https listener, and with it its pair, comes only when asked for.
        EXPECT_FALSE(std::filesystem::exists(*keeping.certificateFolder));
        ASSERT_TRUE(first.writeCertificateFile(caFile));
        EXPECT_TRUE(std::filesystem::exists(*keeping.certificateFolder / "certificate.pem"));
        written = std::filesystem::last_write_time(caFile);
    }
    std::ifstream text(caFile);
    std::string firstCertificate((std::istreambuf_iterator<char>(text)), std::istreambuf_iterator<char>());

    SampleDataService second(keeping);
    ASSERT_TRUE(second.start());
    std::filesystem::last_write_time(caFile, written - std::chrono::hours(1));
    ASSERT_TRUE(second.writeCertificateFile(caFile));
    EXPECT_EQ(std::filesystem::last_write_time(caFile), written - std::chrono::hours(1))
        << "the file was written again";

    platform::Transport::setShared(platform::CurlTransport::create({ .caFile = caFile }));
    auto url = platform::URL::create(second.secureBaseURL() + "/rest/no-such-path");
    ASSERT_TRUE(url);
    std::optional<platform::HTTPResult> result;
    auto client = platform::HTTPClient::create();
    client->send(platform::HTTPRequest(*url), [&](const platform::HTTPResult& answer) { result = answer; });
    ASSERT_TRUE(env.runUntil([&] { return result.has_value(); }, 30));
    platform::Transport::setShared(nullptr);
    ASSERT_TRUE(result->response) << "the client did not trust the kept certificate";

    // Without a folder each start makes a new pair.
    SampleDataService fresh;
    ASSERT_TRUE(fresh.start());
    auto otherFile = env.sandbox() / "tmp" / "other-ca.pem";
    ASSERT_TRUE(fresh.writeCertificateFile(otherFile));
    std::ifstream otherText(otherFile);
    EXPECT_NE(
        std::string((std::istreambuf_iterator<char>(otherText)), std::istreambuf_iterator<char>()), firstCertificate);
}

// The program reads the https listener's address from whatever thread first needs it, while its
// owner may be stopping the service: the reader gets the address or nothing, never a listener on
// its way out.
TEST(SampleDataService, TheHttpsAddressIsReadSafelyWhileTheServiceStops)
{
    platform::TestEnvironment env;
    for (int round = 0; round < 3; ++round) {
        SampleDataService service;
        ASSERT_TRUE(service.start());
        std::atomic<bool> isStopped { false };
        std::atomic<int> answers { 0 };
        std::thread reader([&] {
            while (!isStopped) {
                auto address = service.secureBaseURL();
                EXPECT_TRUE(address.empty() || address.starts_with("https://127.0.0.1:")) << address;
                ++answers;
            }
        });
        while (answers == 0)
            std::this_thread::yield();
        service.stop();
        EXPECT_EQ(service.secureBaseURL(), "");
        isStopped = true;
        reader.join();
    }
}

} // namespace
