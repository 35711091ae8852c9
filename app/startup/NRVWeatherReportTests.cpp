/*
 * Checks the finished report text, not the functions that build it. One test loads a sample
 * document and moves the clock, one uses a place that has only its names, and one builds daily
 * forecasts by hand and varies the device's time zone. Each test creates a TestEnvironment before
 * the places it reports on.
 */
#include "app/startup/NRVWeatherReport.h"

#include "app/data/NRVDailyForecast.h"
#include "app/data/NRVLocation.h"
#include "app/data/NRVModelFactory.h"
#include "platform/intl/TimeZone.h"
#include "platform/testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// A file that cannot be opened raises nothing here; the factory is then handed an empty text. The
// caller therefore has to check the returned pointer before using it.
std::shared_ptr<NRVLocation> sampleLocation(const std::string& name)
{
    std::ifstream file(std::string(NRV_SOURCE_DIR) + "/resources/sample-data/aggregate/" + name);
    std::stringstream text;
    text << file.rdbuf();
    return NRVModelFactory::sharedInstance()->modelUsingJSON(text.str());
}

// The search resumes one character after each match, so overlapping matches count too: "aa" is
// found twice in "aaa".
size_t countOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

} // namespace

TEST(NRVWeatherReport, ShowsNowSixHoursAndThreeDaysWithTheDataAge)
{
    platform::TestEnvironment env;
    auto atlanta = sampleLocation("USGA0028.json");
    ASSERT_TRUE(atlanta);
    auto report = NRVWeatherReport::reportForLocation(*atlanta);
    // Searching backwards from position 0 can only match at the very start, so this requires the
    // report to begin with the heading.
    EXPECT_EQ(report.rfind("Atlanta, GA (Updated just now)\n", 0), 0u) << report;
    EXPECT_NE(report.find("  Now: "), std::string::npos) << report;
    EXPECT_NE(report.find("°F"), std::string::npos) << report;
    // Each hour line carries this label once and each day line carries "  high " once, so counting
    // the labels counts the lines.
    EXPECT_EQ(countOf(report, "precipitation "), NRVWeatherReport::kHours) << report;
    EXPECT_EQ(countOf(report, "  high "), NRVWeatherReport::kDays) << report;
    EXPECT_NE(report.find("    Sun 15  high "), std::string::npos) << report;

    // Later the data is older, and the hours and days that passed are left out.
    env.advanceClock(3 * 3600);
    // The same record is reported again; only the clock has moved, by three hours, which is enough
    // to change the wording of its age.
    report = NRVWeatherReport::reportForLocation(*atlanta);
    EXPECT_NE(report.find("(Updated over an hour ago)"), std::string::npos) << report;
}

TEST(NRVWeatherReport, APlaceWithoutWeatherSaysSo)
{
    platform::TestEnvironment env;
    // No conditions or forecasts are set, so all three fallback sentences must appear.
    NRVLocation place;
    place.setCity(std::string("Atlanta"));
    place.setState(std::string("GA"));
    place.setCountryCode(std::string("US"));
    auto report = NRVWeatherReport::reportForLocation(place);
    EXPECT_NE(report.find("Now: no current conditions"), std::string::npos) << report;
    EXPECT_NE(report.find("no hourly forecast"), std::string::npos) << report;
    EXPECT_NE(report.find("no daily forecast"), std::string::npos) << report;
}

TEST(NRVWeatherReport, NamesEachDayInThePlacesZoneWhateverTheDevicesZone)
{
    // Days of a place in New York's zone start at 07:00 there; the report is printed that evening at
    // 20:00, when a device east of the place is already on the next day.
    struct Season {
        platform::TimeInterval firstDay;
        const char* labels[3];
    } seasons[] = {
        { 1797336000, { "Tue 15", "Wed 16", "Thu 17" } }, // 2026-12-15 07:00 EST
        { 1749985200, { "Sun 15", "Mon 16", "Tue 17" } }, // 2025-06-15 07:00 EDT
    };
    // The zones lie on both sides of the place's day: at 20:00 in New York in December it is 01:00
    // the next day in UTC and 10:00 the next day in Tokyo, but still 17:00 the same day in Los
    // Angeles.
    for (const char* deviceZone : { "UTC", "America/New_York", "America/Los_Angeles", "Asia/Tokyo" }) {
        for (const auto& season : seasons) {
            // 07:00 plus 13 hours is 20:00 at the place. The first day has 11 of its 24 hours left
            // then, so it is still listed and all three labels can be expected.
            platform::TestEnvironment env(season.firstDay + 13 * 3600);
            auto zone = platform::TimeZone::named(deviceZone);
            ASSERT_TRUE(zone) << deviceZone;
            platform::TimeZone::setDeviceForTesting(*zone);
            NRVLocation place;
            place.setCity(std::string("Atlanta"));
            place.setState(std::string("GA"));
            place.setTimeZone(platform::TimeZone::named("America/New_York"));
            std::vector<std::shared_ptr<NRVDailyForecast>> days;
            for (int index = 0; index < 3; ++index) {
                auto day = std::make_shared<NRVDailyForecast>();
                // Neither season has a clock change within its three days, so steps of 86400
                // seconds land on 07:00 each time.
                day->setDate(platform::Date(season.firstDay + index * 24 * 3600));
                days.push_back(day);
            }
            place.setDailyForecasts(days);
            auto report = NRVWeatherReport::reportForLocation(place);
            for (const char* label : season.labels)
                EXPECT_NE(report.find(std::string("    ") + label + "  high "), std::string::npos)
                    << deviceZone << " " << label << "\n"
                    << report;
        }
    }
}
