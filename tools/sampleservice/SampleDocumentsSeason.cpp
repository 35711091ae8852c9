/*
 * Replaces the written weather of sample documents with weather computed from the climate near the
 * place and the present moment. withPresentWeather gives each root to fillRoot, which builds one
 * Place (climate, calendar, sun and `now`) and passes it to a fill function for each part. The
 * forecasts and observations take their weather from the date stored in each element, so those
 * dates must be brought to the present before this runs; pollen, alerts and marine periods get
 * their dates here. Place::momentAt feeds both the hourly lists and the rain summary, which is why
 * they agree. A root without a valid location or a climate stays as written.
 */
#include "tools/sampleservice/SampleDocumentsSeason.h"

#include "platform/base/StableHash.h"
#include "platform/intl/Calendar.h"
#include "tools/sampleservice/SampleClimate.h"
#include "tools/sampleservice/SampleDocumentsLocalDays.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

using platform::Value;
using Sky = SampleClimate::Sky;

namespace SampleDocumentsSeason {

namespace {

    constexpr double kHour = 3600;
    const char* const kCompass[]
        = { "N", "NNE", "NE", "ENE", "E", "ESE", "SE", "SSE", "S", "SSW", "SW", "WSW", "W", "WNW", "NW", "NNW" };
    const char* const kWeekdays[] = { "SUNDAY", "MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY" };

    const char* compass(int degrees)
    {
        // Each name covers 22.5 degrees centred on its direction, and the last % 16 closes the
        // circle: 350 / 22.5 + 0.5 is 16.06, so index 16 becomes 0, "N". Adding 360 first makes
        // negative degrees work too.
        return kCompass[static_cast<int>(((degrees % 360) + 360) % 360 / 22.5 + 0.5) % 16];
    }

    int64_t whole(double value) { return static_cast<int64_t>(std::llround(value)); }

    // Sets a key the element already has; the documents keep the shapes they are written in.
    void replace(Value& element, const char* key, Value value)
    {
        if (element.isDictionary() && element.contains(key))
            element.set(Value(key), std::move(value));
    }

    std::optional<double> dateOf(const Value& element, const char* key)
    {
        auto date = element[key].doubleValue();
        // Infinite and NaN dates count as missing, because the code after this converts dates to
        // whole numbers.
        return date && std::isfinite(*date) ? date : std::nullopt;
    }

    const char* uvText(int uv)
    {
        if (uv <= 2)
            return "Low";
        if (uv <= 5)
            return "Moderate";
        if (uv <= 7)
            return "High";
        if (uv <= 10)
            return "Very High";
        return "Extreme";
    }

    // The part of the clear-sky UV that comes through the clouds: a clear-sky 8 under MostlyCloudy
    // is 4.8, shown as 5. Skies not named here take the lowest share.
    double cloudShare(Sky sky)
    {
        switch (sky) {
        case Sky::Clear:
        case Sky::MostlySunny:
            return 1;
        case Sky::PartlyCloudy:
            return 0.8;
        case Sky::MostlyCloudy:
            return 0.6;
        default:
            return 0.4;
        }
    }

    // Precipitation type 2 is snow and 4 is thunderstorms wherever this code tests it; 0 is dry.
    bool isSnowy(Sky sky) { return SampleClimate::look(sky).precipitationType == 2; }

    // The weather of one moment, as observations and hourly forecasts carry it.
    struct Moment {
        int icon { 0 };
        std::string text;
        int temperature { 0 };
        int feelsLike { 0 };
        int dewPoint { 0 };
        int humidity { 0 };
        int chance { 0 };
        int uv { 0 };
        int windSpeed { 0 };
        int windDirection { 0 };
        // This default stands for dry weather; momentAt lowers it only when the sky brings
        // precipitation.
        int visibility { 10 };
        int severity { 0 };
        double precipitationRate { 0 };
        double snowRate { 0 };
        // Not written to the documents by fillMoment; fillNextPrecipitation uses it to skip dry
        // hours and to join hours of one kind.
        int precipitationType { 0 };
    };

    // One place's calendar, sun and climate at the present moment.
    class Place {
    public:
        // `zone` is copied into m_zone before it is moved into m_calendar. That order comes from
        // the member declarations, so m_zone must stay declared ahead of m_calendar.
        Place(SampleClimate climate, platform::TimeZone zone, double latitude, double longitude,
            platform::TimeInterval now)
            : m_climate(std::move(climate))
            , m_zone(zone)
            , m_calendar(std::move(zone))
            , m_latitude(latitude)
            , m_longitude(longitude)
            , m_now(now)
        {
        }

        const SampleClimate& climate() const { return m_climate; }
        const platform::Calendar& calendar() const { return m_calendar; }
        const platform::TimeZone& zone() const { return m_zone; }
        platform::TimeInterval now() const { return m_now; }

        platform::DateComponents local(platform::TimeInterval moment) const
        {
            return m_calendar.components(platform::Date::fromTimeIntervalSince1970(moment));
        }

        // hour:minute on the local day `days` after today.
        platform::TimeInterval at(int days, int hour, int minute = 0) const
        {
            // Falls back to the present moment when the calendar has no such time, so callers
            // always get a usable number.
            return SampleDocumentsLocalDays::localTime(m_calendar, m_now, days, hour, minute).value_or(m_now);
        }

        int daysFromToday(platform::TimeInterval moment) const
        {
            return SampleClimate::daysFromToday(m_calendar, m_now, moment);
        }
        SampleClimate::Day day(int days) const { return m_climate.day(m_calendar, m_now, days); }

        std::optional<SampleDocumentsLocalDays::SunTimes> sunOfDay(platform::TimeInterval moment) const
        {
            // sunTimes expects the noon of the local day, so the moment is first reduced to its
            // day; any moment of one day gets the same sunrise and sunset.
            return SampleDocumentsLocalDays::sunTimes(at(daysFromToday(moment), 12), m_latitude, m_longitude);
        }

        bool isDark(platform::TimeInterval moment) const
        {
            auto sun = sunOfDay(moment);
            if (!sun)
                return std::abs(m_latitude) > 60 && (local(moment).month.value_or(1) + 3) % 12 >= 6;
            // The moment of sunrise is already light and the moment of sunset already dark.
            return moment < sun->sunrise || moment >= sun->sunset;
        }

        int clearSkyUV(int days) const
        {
            auto date = local(at(days, 12));
            return m_climate.clearSkyUV(date.month.value_or(1), date.day.value_or(1));
        }

        bool isWinter() const
        {
            auto today = local(m_now);
            return m_climate.isWinter(today.month.value_or(1), today.day.value_or(1));
        }
        bool isSummer() const
        {
            auto today = local(m_now);
            return m_climate.isSummer(today.month.value_or(1), today.day.value_or(1));
        }

        // Builds the weather of one moment from the day's values, the sky at that time and a small
        // variation that depends on the hour. Nothing is stored, so asking again for the same
        // moment and `now` gives the same weather.
        Moment momentAt(platform::TimeInterval moment) const
        {
            Moment result;
            int days = daysFromToday(moment);
            // Wind, humidity and high come from the day that began at 07:00: 02:00 on Wednesday
            // still takes Tuesday's. `days` remains the calendar day, which the UV needs.
            SampleClimate::Day day = this->day(daysFromToday(moment - 7 * kHour));
            Sky sky = m_climate.skyAt(m_calendar, m_now, moment);
            const auto& look = SampleClimate::look(sky);
            bool dark = isDark(moment);
            result.icon = dark ? look.nightIcon : look.dayIcon;
            result.text = dark ? look.nightText : look.dayText;
            result.temperature = m_climate.temperatureAt(m_calendar, m_now, moment);
            result.precipitationType = look.precipitationType;
            // The bits depend only on the place and the number of the hour since 1970, so an
            // observation and a forecast entry within one hour vary alike.
            uint64_t bits = platform::stableHash(
                m_climate.key() + "@" + std::to_string(static_cast<int64_t>(std::floor(moment / kHour))));
            // Shifts the chance by -5 to +5 points. The clamp matters near the ends: a chance of 3
            // shifted by -5 becomes 0.
            result.chance = std::clamp(look.chance + static_cast<int>(bits % 11) - 5, 0, 100);
            result.windSpeed = std::max(0, day.windSpeed + static_cast<int>((bits >> 8) % 5) - 2);
            // Adding 345 to 0 to 29 turns the wind by -15 to +14 degrees without a negative number
            // before the %: 10 + 0 + 345 gives 355.
            result.windDirection = (day.windDirection + static_cast<int>((bits >> 16) % 30) + 345) % 360;
            // Two points of humidity for each degree below the day's high: with a high of 80 and
            // 50 percent, 70 degrees gives 70 percent. The lower limit also keeps the logarithm
            // below away from zero.
            result.humidity = std::clamp(day.humidity + (day.high - result.temperature) * 2, 25, 100);
            // The dew point of the air at this temperature and humidity.
            double celsius = (result.temperature - 32) / 1.8;
            // The Magnus formula, which works in Celsius, hence the conversion there and back. 68
            // F at 50 percent gives gamma 0.646, a dew point of 9.26 C and so 49 F.
            double gamma = std::log(result.humidity / 100.0) + 17.62 * celsius / (243.12 + celsius);
            result.dewPoint = static_cast<int>(std::lround(243.12 * gamma / (17.62 - gamma) * 1.8 + 32));
            double t = result.temperature;
            // Wind chill, in Fahrenheit and miles per hour, applies only up to 50 degrees with
            // more than 3 mph of wind. 30 degrees at 10 mph feel like 21.
            if (t <= 50 && result.windSpeed > 3) {
                double v = std::pow(result.windSpeed, 0.16);
                result.feelsLike = static_cast<int>(std::lround(35.74 + 0.6215 * t - 35.75 * v + 0.4275 * t * v));
            } else if (t >= 80) {
                // A simple linear heat index: 90 degrees at 50 percent humidity give 0.5 * (90 +
                // 61 + 26.4 + 4.7), about 91.
                result.feelsLike
                    = static_cast<int>(std::lround(0.5 * (t + 61 + (t - 68) * 1.2 + result.humidity * 0.094)));
            } else {
                result.feelsLike = result.temperature;
            }
            if (!dark) {
                if (auto sun = sunOfDay(moment); sun && sun->sunset > sun->sunrise) {
                    // A sine arch over the daylight: 0 at sunrise, 1 midway, 0 at sunset. The
                    // power 1.5 narrows it, so a quarter of the way through the day a clear-sky 8
                    // gives 8 * 0.595, shown as 5. A negative share is cut to 0 first, because a
                    // fractional power of it would be NaN.
                    double share = std::sin(std::numbers::pi * (moment - sun->sunrise) / (sun->sunset - sun->sunrise));
                    result.uv = static_cast<int>(
                        std::lround(clearSkyUV(days) * std::pow(std::max(0.0, share), 1.5) * cloudShare(sky)));
                }
            }
            if (look.precipitationType) {
                bool snow = look.precipitationType == 2;
                result.visibility = snow ? 3 : 6;
                // Thunder ranks highest and the two shower skies lowest; the remaining wet skies
                // lie between.
                result.severity = sky == Sky::Thunder ? 3 : (sky == Sky::Showers || sky == Sky::SnowShowers ? 1 : 2);
                result.precipitationRate = snow ? 0.02 : (sky == Sky::Showers ? 0.03 : 0.08);
                result.snowRate = snow ? 0.3 : 0;
            }
            return result;
        }

        // "6 PM EST": a time of day as alert texts write it, in the zone's abbreviation of that date.
        std::string clockText(platform::TimeInterval moment) const
        {
            auto parts = local(moment);
            int hour = parts.hour.value_or(0);
            // Hour 0 is written 12 AM and hour 12 is 12 PM. Minutes appear only when they are not
            // zero, as in "6:05 PM".
            std::string text = std::to_string(hour % 12 == 0 ? 12 : hour % 12);
            if (int minute = parts.minute.value_or(0))
                text += (minute < 10 ? ":0" : ":") + std::to_string(minute);
            return text + (hour < 12 ? " AM " : " PM ")
                + m_zone.abbreviation(platform::Date::fromTimeIntervalSince1970(moment));
        }
        std::string weekday(platform::TimeInterval moment) const
        {
            // The calendar counts from 1 for Sunday, so adding 6 modulo 7 gives the table's index.
            return kWeekdays[(local(moment).weekday.value_or(1) + 6) % 7];
        }

    private:
        SampleClimate m_climate;
        platform::TimeZone m_zone;
        platform::Calendar m_calendar;
        double m_latitude;
        double m_longitude;
        platform::TimeInterval m_now;
    };

    // Serves two shapes: observations and hourly elements name the icon and the dew point
    // differently. The other names are tried on both, and replace passes over those an element
    // does not have.
    void fillMoment(Value& element, const Moment& moment, bool observation)
    {
        replace(element, observation ? "kzIcon" : "icon", Value(moment.icon));
        replace(element, "wDesc", Value(moment.text));
        replace(element, "text", Value(moment.text));
        replace(element, "temp", Value(moment.temperature));
        replace(element, "feelsLike", Value(moment.feelsLike));
        replace(element, observation ? "dewPoint" : "dew", Value(moment.dewPoint));
        replace(element, "humid", Value(moment.humidity));
        replace(element, "pop", Value(moment.chance));
        replace(element, "uv", Value(moment.uv));
        replace(element, "uvText", Value(uvText(moment.uv)));
        replace(element, "wSpeed", Value(moment.windSpeed));
        replace(element, "wDir", Value(moment.windDirection));
        replace(element, "wDirText", Value(compass(moment.windDirection)));
        // Gusts have no source of their own; they are the wind speed plus 8.
        replace(element, "wGust", Value(moment.windSpeed + 8));
        replace(element, "visibility", Value(moment.visibility));
        replace(element, "severity", Value(moment.severity));
        replace(element, "precipRate", Value(moment.precipitationRate));
        replace(element, "snowRate", Value(moment.snowRate));
    }

    // `dateKey` is the key under which this list keeps its time, which differs between the hourly
    // lists. An element without a usable date keeps its written weather.
    void fillList(Value& list, const char* dateKey, const Place& place)
    {
        auto* elements = list.mutableArray();
        if (!elements)
            return;
        for (auto& element : *elements) {
            if (auto date = dateOf(element, dateKey))
                fillMoment(element, place.momentAt(*date), false);
        }
    }

    // The range the part's own speed falls in, as the detail beside it shows that speed.
    std::string windPhrase(int direction, int speed)
    {
        if (speed < 5)
            return "Winds light and variable.";
        // Integer division rounds down to a multiple of five: 13 mph reads "10 to 20 mph".
        int from = speed / 5 * 5;
        return "Winds " + std::string(compass(direction)) + " at " + std::to_string(from) + " to "
            + std::to_string(from + 10) + " mph.";
    }

    // Fills one half of a daily forecast from the climate's day. Unlike momentAt it adds no hourly
    // variation, so the chance of precipitation is the plain value of the sky.
    void fillDayPart(Value& part, const Place& place, const SampleClimate::Day& day, int days, bool night)
    {
        Sky sky = night ? day.nightSky : day.daySky;
        const auto& look = SampleClimate::look(sky);
        int icon = night ? look.nightIcon : look.dayIcon;
        std::string text = night ? look.nightText : look.dayText;
        // The night's wind is turned by 20 degrees and is 3 mph weaker, but not below 3: a day
        // wind of 5 gives 3, not 2.
        int direction = night ? (day.windDirection + 20) % 360 : day.windDirection;
        int speed = night ? std::max(3, day.windSpeed - 3) : day.windSpeed;
        std::string snow = night ? day.nightSnow : (isSnowy(sky) ? "Around an inch of snow." : "");
        replace(part, "icon", Value(icon));
        replace(part, "phrase",
            Value(text + ". " + (night ? "Low " : "High ") + std::to_string(night ? day.low : day.high) + "F. "
                + windPhrase(direction, speed)));
        replace(part, "bluntPhrase", Value(text));
        replace(part, "humid", Value(night ? std::min(100, day.humidity + 10) : day.humidity));
        replace(part, "pop", Value(look.chance));
        replace(part, "uv", Value(night ? 0 : static_cast<int>(std::lround(place.clearSkyUV(days) * cloudShare(sky)))));
        replace(part, "wSpeed", Value(speed));
        replace(part, "wDir", Value(direction));
        replace(part, "wDirText", Value(compass(direction)));
        replace(part, "weatherCode", Value(std::to_string(1000 + icon)));
        replace(part, "precip_type", Value(isSnowy(sky) ? "snow" : "rain"));
        replace(part, "snwAccumPhrase", Value(snow));
        // The terse form is chosen by how the long phrase begins, so rewording "Around an inch of
        // snow." above would change this result as well.
        replace(
            part, "snwAccumPhraseTerse", Value(snow.empty() ? "" : (snow.starts_with("Around") ? "<1 in" : "1-3 in")));
        // The text is emptied for other skies, so that no written warning stays beside weather it
        // does not fit.
        replace(part, "extQual",
            Value(sky == Sky::Rain || sky == Sky::Thunder ? "Heavy rain possible"
                    : sky == Sky::Snow                    ? "Snow may be heavy at times"
                                                          : ""));
    }

    void fillDailyForecasts(Value& list, const Place& place)
    {
        auto* elements = list.mutableArray();
        if (!elements)
            return;
        for (auto& element : *elements) {
            auto date = dateOf(element, "validDate");
            if (!date || !element.isDictionary())
                continue;
            // The day comes from the element's own date, not its position, so a list that starts
            // on another day still gets matching weather.
            int days = place.daysFromToday(*date);
            auto day = place.day(days);
            replace(element, "maxTemp", Value(day.high));
            replace(element, "minTemp", Value(day.low));
            replace(element, "precip_type", Value(isSnowy(day.daySky) ? "snow" : "rain"));
            for (bool night : { false, true }) {
                const char* key = night ? "night" : "day";
                // The first day may have lost its "day" part because that part is over; it must
                // not come back here.
                if (!element.contains(key))
                    continue;
                Value part = element[key];
                fillDayPart(part, place, day, days, night);
                element.set(Value(key), std::move(part));
            }
        }
    }

    void fillNarratives(Value& list, const Place& place)
    {
        auto* elements = list.mutableArray();
        if (!elements)
            return;
        for (size_t index = 0; index < elements->size(); ++index) {
            Value& element = (*elements)[index];
            auto date = dateOf(element, "validDate");
            if (!date)
                continue;
            // Tells night from day by the local hour of the stored date. This relies on night
            // narratives being dated at kNightStarts and day narratives at kDayStarts.
            bool night = place.local(*date).hour.value_or(12) >= SampleDocumentsLocalDays::kNightStarts;
            int days = place.daysFromToday(*date);
            auto day = place.day(days);
            Sky sky = night ? day.nightSky : day.daySky;
            const auto& look = SampleClimate::look(sky);
            std::string phrase = std::string(night ? look.nightText : look.dayText) + ". " + (night ? "Low " : "High ")
                + std::to_string(night ? day.low : day.high) + " F. " + windPhrase(day.windDirection, day.windSpeed);
            // One narrative runs longer than a plain row of the 36-hour list holds.
            if (index == 2)
                phrase += SampleClimate::look(sky).precipitationType
                    ? " Heaviest in the hours around midday, easing off later with a shift in the wind."
                    : " Little change through the period, with light winds and temperatures close to the usual for the "
                      "time of year.";
            replace(element, "phrase", Value(phrase));
            replace(element, "icon", Value(night ? look.nightIcon : look.dayIcon));
            // The sun's UV counts only for day parts; a night narrative gets 0.
            replace(element, "uv",
                Value(night ? 0 : static_cast<int>(std::lround(place.clearSkyUV(days) * cloudShare(sky)))));
        }
    }

    // Pollen levels by month, January first: trees in spring, grasses in early summer, weeds in autumn.
    int pollenLevel(const std::string& kind, int month)
    {
        static constexpr int trees[12] = { 1, 2, 4, 4, 3, 1, 0, 0, 0, 0, 0, 1 };
        static constexpr int grasses[12] = { 0, 0, 1, 2, 3, 4, 3, 2, 1, 1, 0, 0 };
        static constexpr int weeds[12] = { 0, 0, 0, 0, 0, 1, 2, 3, 4, 2, 1, 0 };
        // A kind that is neither trees nor grasses, an empty one included, takes the weed levels.
        // The month is clamped before it becomes an index: month 5 of the trees is entry 4, level
        // 3.
        const int* levels = kind == "TREEPOLLEN" ? trees : kind == "GRASSPOLLEN" ? grasses : weeds;
        return levels[std::clamp(month, 1, 12) - 1];
    }

    void fillPollen(Value& list, const Place& place)
    {
        static const char* const descriptions[] = { "No Activity", "Low", "Moderate", "High", "Very High" };
        auto* elements = list.mutableArray();
        if (!elements)
            return;
        // The written list holds the forecast days in order, one element a kind each.
        std::string firstKind;
        // The day goes up each time the first kind comes round again, so it starts at -1 and the
        // first element makes it 0. Trees, grasses, weeds, trees gives days 0, 0, 0, 1; the order
        // of the written list therefore matters.
        int day = -1;
        for (auto& element : *elements) {
            // Either half may be missing, so the kind is read from the night when the day does not
            // name it.
            std::string kind = element["day"]["indexType"].stringValue().value_or(
                element["night"]["indexType"].stringValue().value_or(""));
            if (firstKind.empty())
                firstKind = kind;
            if (kind == firstKind)
                ++day;
            // The month belongs to the forecast day, so a list that crosses a month's end changes
            // level on the right day.
            int month = place.local(place.at(day, 12)).month.value_or(1);
            int level = pollenLevel(kind, month);
            for (bool night : { false, true }) {
                const char* key = night ? "night" : "day";
                if (!element.isDictionary() || !element[key].isDictionary())
                    continue;
                Value part = element[key];
                // Night is one level lower, but not below 0. Levels end at 4, which fits the five
                // descriptions; a higher level in the tables would need another one.
                int value = night ? std::max(0, level - 1) : level;
                replace(part, "value", Value(value));
                replace(part, "description", Value(descriptions[value]));
                replace(part, "dateTime",
                    Value(whole(place.at(
                        day, night ? SampleDocumentsLocalDays::kNightStarts : SampleDocumentsLocalDays::kDayStarts))));
                element.set(Value(key), std::move(part));
            }
        }
    }

    // The next precipitation of the hourly forecast, as the rain strip and its tile show it.
    void fillNextPrecipitation(Value& root, const Place& place)
    {
        // Only the times are taken from the hourly list; the weather is computed again by
        // momentAt, so the result does not depend on whether the list was filled before.
        const Value::Array* hours = root["HourlyForecasts"].array();
        if (!hours)
            return;
        struct Run {
            double start { 0 };
            double end { 0 };
            int type { 0 };
        };
        std::vector<Run> runs;
        for (auto& hour : *hours) {
            auto date = dateOf(hour, "dateTime");
            if (!date || *date > place.now() + 24 * kHour)
                continue;
            Moment moment = place.momentAt(*date);
            if (!moment.precipitationType)
                continue;
            // An hour extends the last run when it touches it and has the same type: rain at 14:00
            // and 15:00 is one run until 16:00, and storms at 16:00 start another. This expects
            // the hours in order of time.
            if (!runs.empty() && runs.back().end >= *date && runs.back().type == moment.precipitationType)
                runs.back().end = *date + kHour;
            else
                runs.push_back({ *date, *date + kHour, moment.precipitationType });
        }
        Value events = Value(Value::Array());
        // At most the first two runs become events. Without precipitation the list is set empty,
        // which clears the written events.
        for (size_t index = 0; index < runs.size() && index < 2; ++index) {
            const Run& run = runs[index];
            events.append(Value::makeDictionary({ { "eventNo", Value(static_cast<int>(index + 1)) },
                { "startTime", Value(whole(run.start)) }, { "endTime", Value(whole(run.end)) },
                { "eventType", Value(run.type == 2 ? 2 : 1) }, { "intensity", Value(run.type == 4 ? 3 : 2) },
                { "severity", Value(run.type == 4 ? 2 : 1) }, { "characteristic", Value(run.type == 4 ? 1 : 0) },
                { "imminence", Value(run.start - place.now() < 3 * kHour ? 2 : 1) }, { "confidence", Value(70) } }));
        }
        if (root.contains("FinegridPrecipForecasts"))
            root.set(Value("FinegridPrecipForecasts"), std::move(events));

        std::string standard = "No rain for the next 6 hours";
        std::string blunt = "Dry for now";
        int type = 0;
        // A run that starts six hours away or later leaves the dry phrases in place, even though
        // it may already be among the events.
        if (!runs.empty() && runs.front().start < place.now() + 6 * kHour) {
            const Run& next = runs.front();
            type = next.type;
            const char* what = type == 2 ? "Snow" : type == 4 ? "Storms" : "Rain";
            // Rounded up: at 14:20 a run starting at 16:00 is 1.67 hours away and reads "starting
            // in 2 hours". A run begun at 14:00 gives -0.33, rounded to 0, so it counts as under
            // way.
            int hoursAway = static_cast<int>(std::ceil((next.start - place.now()) / kHour));
            if (hoursAway <= 0) {
                // The hours left are rounded up as well, and are at least 1, so the phrase does
                // not speak of 0 hours.
                int lasting = std::max(1, static_cast<int>(std::ceil((next.end - place.now()) / kHour)));
                standard = std::string(what) + " for the next " + std::to_string(lasting)
                    + (lasting == 1 ? " hour" : " hours");
                blunt = std::string(what) + " now";
            } else {
                standard = std::string(what) + " starting in " + std::to_string(hoursAway)
                    + (hoursAway == 1 ? " hour" : " hours");
                blunt = std::string(what) + " soon";
            }
        }
        if (root.contains("WhenWillItRain")) {
            Value rain = root["WhenWillItRain"];
            replace(rain, "standardPhrase", Value(standard));
            replace(rain, "bluntPhrase", Value(blunt));
            replace(rain, "overallType", Value(type));
            root.set(Value("WhenWillItRain"), std::move(rain));
        }
    }

    // Makes one alert with the area and office of a written one. Without an end time the "endTime"
    // key is left out, not set to zero, and the description is the headline in capitals.
    Value alert(const Value& written, const char* etn, int severity, const char* significance, const char* headline,
        std::optional<double> endTime, const std::string& text)
    {
        Value made = Value::makeDictionary({ { "areaId", written["areaId"] }, { "areaName", written["areaName"] },
            { "issueOffice", written["issueOffice"] } });
        if (endTime)
            made.set(Value("endTime"), Value(whole(*endTime)));
        std::string description = headline;
        std::transform(description.begin(), description.end(), description.begin(), ::toupper);
        made.set(Value("etn"), Value(etn));
        made.set(Value("severity"), Value(severity));
        made.set(Value("significance"), Value(significance));
        made.set(Value("headline"), Value(headline));
        made.set(Value("description"), Value(description));
        made.set(Value("text"), Value(text));
        return made;
    }

    // The alerts of the season, for the area the written alerts name; as many as were written, so
    // a place whose popup opens on its list (several) or on one alert's detail keeps doing so.
    void fillAlerts(Value& list, const Place& place)
    {
        const Value::Array* written = list.array();
        if (!written || written->empty() || !(*written)[0].isDictionary())
            return;
        const Value& area = (*written)[0];
        std::string county = area["areaName"].stringValue().value_or("");
        std::transform(county.begin(), county.end(), county.begin(), ::toupper);
        // The start of the present hour, so the alert texts show round times and not the minute of
        // the request.
        double hour = std::floor(place.now() / kHour) * kHour;
        std::vector<Value> alerts;
        bool stormsToday = SampleClimate::look(place.day(0).daySky).precipitationType == 4;
        // Winter is tested first, so a stormy day in winter still gets the winter alerts.
        if (place.isWinter()) {
            double freezeEnds = place.at(1, 10);
            // The words MORNING and AFTERNOON in the text below are fixed and match these hours,
            // 06:00 three days ahead and 12:00 the day after; moving the hours means changing the
            // words.
            double stormStarts = place.at(3, 6);
            double stormEnds = place.at(4, 12);
            alerts.push_back(alert(area, "0007", 1, "A", "Winter Storm Watch", stormEnds,
                "...WINTER STORM WATCH IN EFFECT FROM " + place.weekday(stormStarts) + " MORNING THROUGH "
                    + place.weekday(stormEnds)
                    + " AFTERNOON...\n* WHAT...HEAVY SNOW POSSIBLE. TOTAL SNOW "
                      "ACCUMULATIONS OF 1 TO 3 INCHES, LOCALLY MORE.\n* WHERE..."
                    + county + " COUNTY.\n* WHEN...FROM " + place.clockText(stormStarts) + " "
                    + place.weekday(stormStarts) + " THROUGH " + place.clockText(stormEnds) + " "
                    + place.weekday(stormEnds) + "."));
            alerts.push_back(alert(area, "0012", 2, "W", "Freeze Warning", freezeEnds,
                "...FREEZE WARNING IN EFFECT UNTIL " + place.clockText(freezeEnds) + " " + place.weekday(freezeEnds)
                    + "...\n* WHAT...SUB-FREEZING TEMPERATURES AS LOW AS " + std::to_string(place.day(0).low)
                    + " EXPECTED.\n* WHERE..." + county + " COUNTY."));
            alerts.push_back(alert(area, "0031", 3, "S", "Special Weather Statement", std::nullopt,
                "...BLACK ICE POSSIBLE ON ROADS AND BRIDGES TONIGHT...\n* TEMPERATURES FALL BELOW FREEZING AFTER "
                "SUNSET; WET ROADS MAY FREEZE."));
        } else if (stormsToday) {
            double thunderEnds = hour + 5 * kHour;
            // Counted from the start of the hour, so the warning ends at the next full hour: at
            // 14:40 it has 20 minutes left.
            double tornadoEnds = hour + kHour;
            alerts.push_back(alert(area, "0042", 2, "W", "Severe Thunderstorm Warning", thunderEnds,
                "THE NATIONAL WEATHER SERVICE HAS ISSUED A SEVERE THUNDERSTORM WARNING FOR " + county
                    + " COUNTY.\n* UNTIL " + place.clockText(thunderEnds) + ".\n* AT " + place.clockText(hour)
                    + ", A LINE OF STRONG STORMS WAS MOVING EAST AT 30 MPH.\nHAZARD...60 MPH WIND GUSTS AND QUARTER "
                      "SIZE HAIL."));
            if (place.isSummer())
                alerts.push_back(alert(area, "0017", 3, "Y", "Heat Advisory", std::nullopt,
                    "...HEAT ADVISORY REMAINS IN EFFECT...\n* HEAT INDEX VALUES UP TO "
                        + std::to_string(place.day(0).high + 12) + "."));
            else
                alerts.push_back(alert(area, "0031", 3, "S", "Special Weather Statement", std::nullopt,
                    "...STRONG STORMS POSSIBLE THIS AFTERNOON...\n* GUSTY WINDS AND SMALL HAIL IN THE STRONGEST "
                    "STORMS."));
            // Being last of the three, this alert is served only where at least three were
            // written.
            alerts.push_back(alert(area, "0043", 1, "W", "Tornado Warning", tornadoEnds,
                "THE NATIONAL WEATHER SERVICE HAS ISSUED A TORNADO WARNING FOR " + county + " COUNTY.\n* UNTIL "
                    + place.clockText(tornadoEnds) + ".\n* AT " + place.clockText(hour)
                    + ", A TORNADO WAS REPORTED NEAR THE COUNTY LINE.\nTAKE COVER NOW."));
        } else {
            // A dry season at the coast: the surf is what warns.
            double ends = place.local(place.now()).hour.value_or(0) < 17 ? place.at(0, 19) : place.at(1, 19);
            alerts.push_back(alert(area, "0021", 2, "S", "High Rip Current Risk", ends,
                "...HIGH RIP CURRENT RISK IN EFFECT THROUGH " + place.clockText(ends) + " " + place.weekday(ends)
                    + "...\n* WHAT...DANGEROUS RIP CURRENTS.\n* WHERE..." + county + " COUNTY BEACHES."));
        }
        Value::Array served;
        for (size_t index = 0; index < written->size(); ++index) {
            // The season's alerts repeat when more were written than it has: five from a set of
            // three are 0, 1, 2, 0, 1. Each is a copy with its own textId, counted from 1, which
            // tells the repeated ones apart.
            Value made = alerts[index % alerts.size()];
            made.set(Value("textId"), Value(static_cast<int>(index + 1)));
            served.push_back(std::move(made));
        }
        // `written` and `area` refer into `list`, so it is replaced only when both are no longer
        // needed.
        list = Value(std::move(served));
    }

    void fillRoot(Value& root, platform::TimeInterval now)
    {
        auto location = SampleDocumentsLocalDays::placeLocation(root["Location"]);
        auto climate = location ? SampleClimate::near(location->latitude, location->longitude) : std::nullopt;
        // `location` is used without a further test below because a climate can only exist when
        // the location does.
        if (!climate)
            return;
        const platform::TimeZone& zone = location->zone;
        Place place(*climate, zone, location->latitude, location->longitude, now);

        // Changes a copy of the part and sets it back; parts the root does not have are not added.
        auto change = [&](const char* key, auto&& fill) {
            if (!root.contains(key))
                return;
            Value part = root[key];
            fill(part);
            root.set(Value(key), std::move(part));
        };
        change("Location", [&](Value& part) {
            // The offset is the one in force at `now`, so New York has -5 in winter and -4 in
            // summer.
            replace(part, "tz", Value(zone.secondsFromGMT(platform::Date::fromTimeIntervalSince1970(now)) / 3600));
        });
        for (const char* key : { "FinegridObservation", "StandardObservation" }) {
            change(key, [&](Value& part) {
                if (auto date = dateOf(part, "date"))
                    fillMoment(part, place.momentAt(*date), true);
            });
        }
        change("HourlyForecasts", [&](Value& part) { fillList(part, "dateTime", place); });
        change("HourlyFinegridForecasts", [&](Value& part) { fillList(part, "validDate", place); });
        change("DailyForecasts", [&](Value& part) { fillDailyForecasts(part, place); });
        change("NarrativeForecasts", [&](Value& part) { fillNarratives(part, place); });
        change("Pollen", [&](Value& part) { fillPollen(part, place); });
        change("WeatherAlerts", [&](Value& part) { fillAlerts(part, place); });
        // Gets the whole root, since it reads one part and writes two others.
        fillNextPrecipitation(root, place);
    }

} // namespace

Value withPresentWeather(Value aggregate, platform::TimeInterval now)
{
    if (auto* roots = aggregate.mutableArray()) {
        for (auto& root : *roots) {
            if (root.isDictionary())
                fillRoot(root, now);
        }
    }
    return aggregate;
}

// The caller supplies the coordinate and zone, which are not read from the marine document. With
// an unknown zone, no climate or no array of roots, the document comes back unchanged.
Value marineWithPresentWeather(
    Value marine, double latitude, double longitude, const char* zoneName, platform::TimeInterval now)
{
    auto zone = platform::TimeZone::named(zoneName);
    auto climate = SampleClimate::near(latitude, longitude);
    auto* roots = marine.mutableArray();
    if (!zone || !climate || !roots)
        return marine;
    Place place(*climate, *zone, latitude, longitude, now);
    constexpr int kMorning = 8;
    constexpr int kEvening = 20;
    int hour = place.local(now).hour.value_or(12);
    // The period under way: this morning's, this evening's, or last evening's before the morning.
    int days = hour < kMorning ? -1 : 0;
    // At 03:00 the list starts with part 1 of day -1, last evening, followed by this morning. At
    // 10:00 it starts with this morning, and at 21:00 with this evening, followed by tomorrow
    // morning.
    bool evening = hour < kMorning || hour >= kEvening;
    for (auto& root : *roots) {
        if (!root.isDictionary() || !root["MarineForecastStations"].array())
            continue;
        Value stations = root["MarineForecastStations"];
        // Needs no null test, because roots whose stations are not an array were passed over
        // above.
        auto* elements = stations.mutableArray();
        for (size_t index = 0; index < elements->size(); ++index) {
            int part = static_cast<int>(index) + (evening ? 1 : 0);
            int periodDay = days + part / 2;
            bool isEvening = part % 2;
            Value& station = (*elements)[index];
            replace(station, "validDate", Value(whole(place.at(periodDay, isEvening ? kEvening : kMorning))));
            replace(station, "dName", Value(isEvening ? "Evening" : "Morning"));
            auto date = place.local(place.at(periodDay, 12));
            int month = date.month.value_or(1);
            int dayOfMonth = date.day.value_or(1);
            // The sea is taken as 3 degrees warmer than the mean of the day's normal high and low:
            // 84 and 70 give 80, and the evening shows one degree less, 79.
            int sea = (climate->normalHigh(month, dayOfMonth) + climate->normalLow(month, dayOfMonth)) / 2 + 3;
            replace(station, "sTemp", Value(sea - (isEvening ? 1 : 0)));
        }
        root.set(Value("MarineForecastStations"), std::move(stations));
    }
    return marine;
}

} // namespace SampleDocumentsSeason
