/*
 * Makes up weather for three sample places from built-in monthly normals and a hash of place and
 * date, with nothing stored between calls. near() picks the place, and day() builds one date's
 * highs, lows, skies, wind and humidity. temperatureAt() and skyAt() turn a moment into a day
 * offset with daysFromToday(), then read the days on either side from day(). Some winter and
 * summer days are also shaped by their distance from `now`, so callers that must agree with each
 * other need to pass the same `now` and calendar.
 */
#include "tools/sampleservice/SampleClimate.h"

#include "platform/base/StableHash.h"
#include "tools/sampleservice/SampleDocumentsLocalDays.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

using Sky = SampleClimate::Sky;

// Normal daily highs and lows by month, degrees Fahrenheit, January first.
constexpr int kAtlantaHighs[12] = { 52, 57, 65, 73, 80, 87, 89, 88, 82, 73, 63, 54 };
constexpr int kAtlantaLows[12] = { 34, 37, 44, 51, 60, 68, 71, 70, 65, 53, 43, 36 };
constexpr int kMiamiBeachHighs[12] = { 76, 77, 79, 82, 85, 88, 90, 90, 88, 85, 81, 78 };
constexpr int kMiamiBeachLows[12] = { 63, 64, 67, 70, 74, 77, 78, 78, 77, 74, 69, 65 };
constexpr int kLondonHighs[12] = { 47, 48, 53, 59, 65, 71, 75, 74, 68, 60, 52, 47 };
constexpr int kLondonLows[12] = { 39, 38, 41, 44, 49, 55, 58, 58, 53, 48, 43, 40 };

struct Place {
    const char* key;
    double latitude;
    double longitude;
    // Pointers to whole arrays keep the length 12 in the type, which interpolated() relies on.
    const int (*highs)[12];
    const int (*lows)[12];
    double wetness;
    bool snowPossible;
};

constexpr Place kPlaces[] = {
    { "USGA0028", 33.749, -84.388, &kAtlantaHighs, &kAtlantaLows, 0.35, true },
    { "USFL0481", 25.790, -80.130, &kMiamiBeachHighs, &kMiamiBeachLows, 0.3, false },
    { "UKXX0085", 51.507, -0.128, &kLondonHighs, &kLondonLows, 0.45, true },
};

// Days since 1970-01-01 of a civil date.
int64_t civilDayNumber(int year, int month, int day)
{
    // Years run from March here, so a leap day falls at the end of its year: January and February
    // count as months 10 and 11 of the year before.
    year -= month <= 2;
    int64_t era = (year >= 0 ? year : year - 399) / 400;
    int64_t yearOfEra = year - era * 400;
    int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era is 400 years, or 146097 days. For 1970-01-01 the era is 4 and the day of the era
    // 135080, so 584388 + 135080 - 719468 gives 0.
    return era * 146097 + dayOfEra - 719468;
}

platform::DateComponents localComponents(const platform::Calendar& calendar, platform::TimeInterval moment)
{
    return calendar.components(platform::Date::fromTimeIntervalSince1970(moment));
}

// The civil date `days` after the local date of `now`.
platform::DateComponents localDate(const platform::Calendar& calendar, platform::TimeInterval now, int days)
{
    // Noon stays clear of clock changes around midnight that could tip the date. Without a noon
    // the result is today's date, whatever `days` says.
    auto noon = SampleDocumentsLocalDays::localTime(calendar, now, days, 12);
    return localComponents(calendar, noon.value_or(now));
}

bool falls(Sky sky) { return SampleClimate::look(sky).precipitationType != 0; }

// Rain turns to snow where the air is cold enough for it.
Sky asCold(Sky sky, int temperature, bool snowPossible)
{
    // 34 degrees itself still counts as cold.
    if (!snowPossible || temperature > 34)
        return sky;
    switch (sky) {
    case Sky::Showers:
        return Sky::SnowShowers;
    case Sky::Rain:
    case Sky::Thunder:
        return Sky::Snow;
    default:
        return sky;
    }
}

Sky drawnSky(double roll, double wetness, bool stormSeason)
{
    // With wetness 0.35, rolls below 0.0525 give rain or thunder and those below 0.14 give
    // showers; the rest are dry.
    if (roll < wetness * 0.15)
        return stormSeason ? Sky::Thunder : Sky::Rain;
    if (roll < wetness * 0.4)
        return Sky::Showers;
    static constexpr Sky dry[]
        = { Sky::Clear, Sky::MostlySunny, Sky::PartlyCloudy, Sky::PartlyCloudy, Sky::MostlyCloudy, Sky::Cloudy };
    // Stretches the dry rolls back over 0 to 1 to index the list, where PartlyCloudy stands twice
    // to come up twice as often. With wetness 0.35, a roll of 0.6 gives about 0.53, hence index 3.
    double rest = (roll - wetness * 0.4) / (1 - wetness * 0.4);
    return dry[std::min<size_t>(std::size(dry) - 1, static_cast<size_t>(rest * std::size(dry)))];
}

} // namespace

const SampleClimate::SkyLook& SampleClimate::look(Sky sky)
{
    // Indexed by the enum's value, so the rows must keep the order of Sky, and a new sky needs its
    // row at the same position.
    static const SkyLook looks[] = {
        { 32, 31, "Sunny", "Clear", 0, 0 },
        { 34, 33, "Mostly Sunny", "Mostly Clear", 5, 0 },
        { 30, 29, "Partly Cloudy", "Partly Cloudy", 10, 0 },
        { 28, 27, "Mostly Cloudy", "Mostly Cloudy", 15, 0 },
        { 26, 26, "Cloudy", "Cloudy", 20, 0 },
        { 39, 45, "Scattered Showers", "Scattered Showers", 40, 1 },
        { 12, 12, "Rain", "Rain", 80, 1 },
        { 38, 47, "Scattered Thunderstorms", "Scattered Thunderstorms", 60, 4 },
        { 41, 46, "Snow Showers", "Snow Showers", 50, 2 },
        { 16, 16, "Snow", "Snow", 80, 2 },
    };
    return looks[static_cast<size_t>(sky)];
}

std::optional<SampleClimate> SampleClimate::near(double latitude, double longitude)
{
    for (const Place& place : kPlaces) {
        // The known places lie more than 6 degrees apart in latitude or longitude, so a coordinate
        // matches one of them at most.
        if (std::abs(place.latitude - latitude) > 3 || std::abs(place.longitude - longitude) > 3)
            continue;
        // The default constructor is private and both table pointers are set here, which lets
        // normalHigh() and normalLow() dereference them unchecked.
        SampleClimate climate;
        climate.m_key = place.key;
        climate.m_latitude = place.latitude;
        climate.m_highs = place.highs;
        climate.m_lows = place.lows;
        climate.m_wetness = place.wetness;
        climate.m_snowPossible = place.snowPossible;
        return climate;
    }
    return std::nullopt;
}

int SampleClimate::interpolated(const int (&monthly)[12], int month, int day)
{
    // The normals stand for the middle of their month; a date between two middles takes from both.
    double position = month - 1 + (day - 15.5) / 30.5;
    int below = static_cast<int>(std::floor(position));
    double share = position - below;
    // The index wraps around the year. 1 January has position -0.48, so it lies between December
    // and January: Atlanta's high is 54 - 2 * 0.52, rounded to 53.
    int from = monthly[(below % 12 + 12) % 12];
    int to = monthly[((below + 1) % 12 + 12) % 12];
    return static_cast<int>(std::lround(from + (to - from) * share));
}

int SampleClimate::normalHigh(int month, int day) const { return interpolated(*m_highs, month, day); }

int SampleClimate::normalLow(int month, int day) const { return interpolated(*m_lows, month, day); }

int SampleClimate::clearSkyUV(int month, int day) const
{
    // 2001 has no leap day, so 29 February gets the same number as 1 March.
    double dayOfYear = static_cast<double>(civilDayNumber(2001, month, day) - civilDayNumber(2001, 1, 1));
    double declination = 23.44 * std::sin(2 * std::numbers::pi * (dayOfYear - 81) / 365);
    // The sun's height at noon in degrees. Atlanta on 23 March, with declination 0, has about 56,
    // which gives an index of 7.
    double noonElevation = 90 - std::abs(m_latitude - declination);
    // A sun below the horizon would hand pow() a negative base with a fractional exponent, which
    // yields NaN.
    if (noonElevation <= 0)
        return 0;
    return static_cast<int>(std::lround(10.5 * std::pow(std::sin(noonElevation * std::numbers::pi / 180), 2.5)));
}

int SampleClimate::daysFromToday(
    const platform::Calendar& calendar, platform::TimeInterval now, platform::TimeInterval moment)
{
    auto today = localComponents(calendar, now);
    auto then = localComponents(calendar, moment);
    // Counts dates, not spans of 24 hours: from 23:30 to 00:30 is 1 day, and earlier dates come
    // out negative.
    return static_cast<int>(civilDayNumber(then.year.value_or(1970), then.month.value_or(1), then.day.value_or(1))
        - civilDayNumber(today.year.value_or(1970), today.month.value_or(1), today.day.value_or(1)));
}

SampleClimate::Day SampleClimate::day(const platform::Calendar& calendar, platform::TimeInterval now, int days) const
{
    auto date = localDate(calendar, now, days);
    int month = date.month.value_or(1);
    int dayOfMonth = date.day.value_or(1);
    uint64_t seed = platform::stableHash(m_key + "/" + std::to_string(date.year.value_or(1970)) + "-"
        + std::to_string(month) + "-" + std::to_string(dayOfMonth));
    // Each call reads the same hash, so the order of calls does not matter, but another shift or
    // modulo changes the sample weather.
    auto bits
        = [seed](int shift, int modulo) { return static_cast<int>((seed >> shift) % static_cast<uint64_t>(modulo)); };

    Day result;
    // From -5 to 5, shared by high and low so that a warm day has a warm night; each then adds its
    // own -1 to 1.
    int anomaly = bits(0, 11) - 5;
    result.high = normalHigh(month, dayOfMonth) + anomaly + bits(8, 3) - 1;
    // Keeps the low at least 6 degrees under the high, also where the normals lie close together.
    result.low = std::min(result.high - 6, normalLow(month, dayOfMonth) + anomaly + bits(12, 3) - 1);
    bool stormSeason = isSummer(month, dayOfMonth);
    result.daySky = drawnSky(bits(16, 1000) / 1000.0, m_wetness, stormSeason);
    result.nightSky = drawnSky(bits(26, 1000) / 1000.0, m_wetness, stormSeason);
    // Sixteen compass points 22.5 degrees apart; multiplying first keeps the half until the end,
    // so point 3 gives 67.
    result.windDirection = bits(36, 16) * 45 / 2;
    result.windSpeed = 4 + bits(40, 10);

    // The season's own days, so that every kind of weather the screens show turns up in it: in
    // winter a freezing night tonight and a snowstorm in three days' time; in summer an afternoon
    // of thunderstorms today.
    if (isWinter(month, dayOfMonth)) {
        if (days == 0)
            result.low = std::min(result.low, 28);
        if (days == 2) {
            result.low = std::min(result.low, 31);
            result.nightSky = Sky::Cloudy;
        }
        if (days == 3) {
            result.high = std::min(result.high, 35);
            result.low = std::min(result.low, 27);
            // Set outright because a high of 35 is too warm for asCold() to make snow; it leaves a
            // sky that is already snow alone.
            result.daySky = Sky::Snow;
            result.nightSky = Sky::SnowShowers;
            result.windDirection = 330;
        }
        // The cold lingers a day after the snow.
        if (days == 4) {
            result.high = std::min(result.high, normalHigh(month, dayOfMonth) - 6);
            result.low = std::min(result.low, normalLow(month, dayOfMonth) - 4);
        }
    } else if (stormSeason && days == 0) {
        result.daySky = Sky::Thunder;
    }
    if (!stormSeason) {
        if (result.daySky == Sky::Thunder)
            result.daySky = Sky::Rain;
        if (result.nightSky == Sky::Thunder)
            result.nightSky = Sky::Rain;
    }
    // Must follow the season's changes above, since it judges by the final temperatures. The night
    // is tested 2 degrees above its low, so it snows from a low of 32 down.
    result.daySky = asCold(result.daySky, result.high, m_snowPossible);
    result.nightSky = asCold(result.nightSky, result.low + 2, m_snowPossible);
    if (result.nightSky == Sky::Snow || result.nightSky == Sky::SnowShowers)
        result.nightSnow = days == 3 && isWinter(month, dayOfMonth)
            ? "Snow accumulations of 1 to 3 inches, locally more."
            : "Around an inch of snow.";
    result.humidity = falls(result.daySky) ? 85 + bits(44, 10) : 45 + bits(44, 25);
    return result;
}

int SampleClimate::temperatureAt(
    const platform::Calendar& calendar, platform::TimeInterval now, platform::TimeInterval moment) const
{
    int days = daysFromToday(calendar, now, moment);
    auto local = localComponents(calendar, moment);
    double hour = local.hour.value_or(0) + local.minute.value_or(0) / 60.0;
    Day today = day(calendar, now, days);
    // A day's low belongs to the night after it, so this morning's low is yesterday's.
    Day before = day(calendar, now, days - 1);
    // From yesterday's high to this morning's low, up to today's high, down to tonight's low.
    double from, to, share;
    if (hour < 6) {
        from = before.high;
        to = before.low;
        // Hours since yesterday's 15:00 over the 15 hours to 06:00. Midnight gives 0.6, just where
        // the evening branch ends, so the curve has no jump there.
        share = (hour + 9) / 15;
    } else if (hour < 15) {
        from = before.low;
        to = today.high;
        share = (hour - 6) / 9;
    } else {
        from = today.high;
        to = today.low;
        share = (hour - 15) / 15;
    }
    // The cosine flattens the curve at each high and low. Between a high of 60 and a low of 40,
    // midnight's 0.6 becomes 0.65, or 47 degrees.
    return static_cast<int>(std::lround(from + (to - from) * (1 - std::cos(std::numbers::pi * share)) / 2));
}

SampleClimate::Sky SampleClimate::skyAt(
    const platform::Calendar& calendar, platform::TimeInterval now, platform::TimeInterval moment) const
{
    int days = daysFromToday(calendar, now, moment);
    int hour = localComponents(calendar, moment).hour.value_or(0);
    // The hours before 07:00 still belong to the night that began the evening before.
    if (hour < 7)
        return day(calendar, now, days - 1).nightSky;
    Day today = day(calendar, now, days);
    return hour < 19 ? today.daySky : today.nightSky;
}
