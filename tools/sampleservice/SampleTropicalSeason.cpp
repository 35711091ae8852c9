/*
 * Moves the written tropical documents to the present, so that their times and their storms suit
 * the date. `advisories` finds the advisory times around `now`, and both the storm list and the
 * bulletin take their times from it, which keeps the two in step when they are made for the same
 * moment. `isAtlanticSeason` then decides whether the contents are rewritten as well. Nothing is
 * kept between calls: the result depends on the document and the moment passed in.
 */
#include "tools/sampleservice/SampleTropicalSeason.h"

#include "platform/intl/Calendar.h"
#include "tools/sampleservice/SampleDocumentsLocalDays.h"

#include <cmath>
#include <ctime>

using platform::Value;

namespace SampleTropicalSeason {

namespace {

    const char* const kMonths[] = { "January", "February", "March", "April", "May", "June", "July", "August",
        "September", "October", "November", "December" };

    platform::Calendar eastern() { return platform::Calendar(*platform::TimeZone::named("America/New_York")); }

    // The advisory hours of the hurricane centre, Eastern time.
    constexpr int kAdvisoryHours[] = { 5, 11, 17, 23 };

    // The latest advisory at or before `now`, and the next one after it.
    std::pair<double, double> advisories(const platform::Calendar& calendar, double now)
    {
        // Zero stands for "not found yet", and is what the caller gets if no such time turns up.
        double latest = 0;
        double next = 0;
        // Starting with yesterday covers the small hours: at 03:00 the latest advisory is
        // yesterday's 23:00 and the next is today's 05:00. Tomorrow is needed after 23:00, when
        // the next one is 05:00 of the following day.
        for (int day = -1; day <= 1 && !next; ++day) {
            for (int hour : kAdvisoryHours) {
                auto date = SampleDocumentsLocalDays::localTime(calendar, now, day, hour);
                if (!date)
                    continue;
                double seconds = *date;
                // An advisory exactly at `now` counts as already issued. The hours rise, so the
                // last one to pass this test is the latest, and the first to fail it is the next.
                if (seconds <= now)
                    latest = seconds;
                else if (!next)
                    next = seconds;
            }
        }
        return { latest, next };
    }

    std::string clockText(const platform::Calendar& calendar, double moment, bool withMinutes)
    {
        auto parts = calendar.components(platform::Date::fromTimeIntervalSince1970(moment));
        int hour = parts.hour.value_or(0);
        // Hours 0 and 12 both read as 12, and 17 becomes "5 PM" or "5:00 PM". The minutes are a
        // fixed ":00", so this suits only moments on the full hour, as the advisory times are.
        return std::to_string(hour % 12 ? hour % 12 : 12) + (withMinutes ? ":00" : "") + (hour < 12 ? " AM " : " PM ")
            + calendar.timeZone().abbreviation(platform::Date::fromTimeIntervalSince1970(moment));
    }

    // Replaces the text between `open` and the next `close`, the first time `open` appears.
    void replaceElement(std::string& text, const std::string& open, const std::string& close, const std::string& value)
    {
        // If either mark is missing the text stays as it was. The marks themselves are kept, so
        // the same call works for an element and for an attribute such as issued="...".
        size_t start = text.find(open);
        if (start == std::string::npos)
            return;
        start += open.size();
        size_t end = text.find(close, start);
        if (end != std::string::npos)
            text.replace(start, end - start, value);
    }

} // namespace

bool isAtlanticSeason(platform::TimeInterval now)
{
    // The month is taken in Eastern time, so the season turns at midnight there and not at
    // midnight UTC. A missing month counts as June, in season.
    int month = eastern().components(platform::Date::fromTimeIntervalSince1970(now)).month.value_or(6);
    return month >= 6 && month <= 11;
}

Value stormsForPresent(Value storms, platform::TimeInterval now)
{
    // A value that is not an array is handed back unchanged.
    auto* elements = storms.mutableArray();
    if (!elements)
        return storms;
    auto calendar = eastern();
    auto [latest, next] = advisories(calendar, now);
    bool season = isAtlanticSeason(now);
    Value::Array served;
    for (auto& storm : *elements) {
        // Entries that are not dictionaries are left out of the result, in season too.
        if (!storm.isDictionary())
            continue;
        std::string id = storm["id"].stringValue().value_or("");
        bool active = storm["isActive"].stringValue().value_or("") == "true";
        if (!season && id.starts_with("EP"))
            continue;
        if (active) {
            // Storms with an "EP" id tell the next update in Pacific time: an advisory at 17:00
            // Eastern reads as 2 PM there.
            std::string zone = id.starts_with("EP") ? "America/Los_Angeles" : "America/New_York";
            platform::Calendar local(*platform::TimeZone::named(zone));
            storm.set(Value("nextUpdate"), Value(clockText(local, next, false)));
            // Whole seconds since 1970, while the next update above is a text for display.
            storm.set(Value("reportTime"), Value(static_cast<int64_t>(std::llround(latest))));
        }
        // These values describe one storm and have to agree with each other and with the
        // out-of-season bulletin below, which also gives 14 mph, northeast and 700 miles east of
        // Bermuda. Each active "AL" storm receives the same set.
        if (!season && active && id.starts_with("AL")) {
            storm.set(Value("cat"), Value("TS"));
            storm.set(Value("maxType"), Value("TS"));
            storm.set(Value("lat"), Value(29.8));
            storm.set(Value("lng"), Value(-52.6));
            storm.set(Value("pressure"), Value(1001));
            storm.set(Value("wind"), Value::makeDictionary({ { "speed", Value(45) }, { "gusts", Value(55) } }));
            storm.set(Value("moving"),
                Value::makeDictionary(
                    { { "head", Value::makeDictionary({ { "deg", Value("45") }, { "cdnl", Value("NE") } }) },
                        { "speed", Value(14) } }));
            storm.set(Value("near"), Value::makeDictionary({ { "distance", Value("700 mi E of Bermuda") } }));
        }
        // The entry is moved out of the incoming array, so `storms` must not be read after this
        // loop.
        served.push_back(std::move(storm));
    }
    return Value(std::move(served));
}

std::string bulletinForPresent(std::string bulletin, platform::TimeInterval now)
{
    auto calendar = eastern();
    double issued = advisories(calendar, now).first;
    auto date = calendar.components(platform::Date::fromTimeIntervalSince1970(issued));
    // The attribute carries the advisory time in UTC, while the date and time elements below give
    // it in Eastern time: 17:00 in summer is stamped 21:00Z. If the conversion fails, the stamp is
    // empty.
    time_t seconds = static_cast<time_t>(issued);
    std::tm utc {};
    char stamp[32] = "";
    if (gmtime_r(&seconds, &utc))
        std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%MZ", &utc);
    replaceElement(bulletin, "issued=\"", "\"", stamp);
    // Adding 11 before the remainder maps month 1 to index 0 and month 12 to index 11, and keeps
    // the index inside the table for any month from 0 up.
    replaceElement(bulletin, "<date>", "</date>",
        std::string(kMonths[(date.month.value_or(1) + 11) % 12]) + " " + std::to_string(date.day.value_or(1)) + ", "
            + std::to_string(date.year.value_or(1970)));
    replaceElement(bulletin, "<time>", "</time>", clockText(calendar, issued, true));
    // The issue times are renewed all year; only the texts from here on depend on the season.
    if (isAtlanticSeason(now))
        return bulletin;
    replaceElement(bulletin, "<headline>", "</headline>", "Subtropical storm Bret drifts over the open Atlantic");
    replaceElement(bulletin, "<synopsis>", "</synopsis>",
        "The hurricane season ended on November 30; Bret formed out of season far from land.");
    // The stories: the first speaks of the storm, the second of the season.
    replaceElement(bulletin, "<para>", "</para>",
        "Subtropical storm Bret is moving northeast near 14 mph, about 700 miles east of Bermuda.");
    replaceElement(
        bulletin, "<PARA>", "</PARA>", "Bret poses no threat to land and is expected to weaken over cooler waters.");
    size_t second = bulletin.find("<story>");
    if (second != std::string::npos) {
        std::string tail = bulletin.substr(second);
        replaceElement(tail, "<para>", "</para>",
            "The next Atlantic hurricane season begins on June 1; the eastern Pacific season on May 15.");
        bulletin = bulletin.substr(0, second) + tail;
    }
    return bulletin;
}

} // namespace SampleTropicalSeason
