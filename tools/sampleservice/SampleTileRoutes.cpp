/*
 * Plays the tile server: it lists the frames each map layer offers and answers the tiles those
 * frames name. `seriesListDocument` derives frame dates from the clock, a client puts them back
 * into tile addresses, and `frameTimeForDate` turns them into times for the tile generator.
 * Writing and reading therefore have to agree on the date form, which is why both go through
 * `compactFormatter`. No frame is remembered between requests; a date in the right form is
 * accepted whether or not it was listed.
 */
#include "tools/sampleservice/SampleTileRoutes.h"

#include "platform/base/Format.h"
#include "platform/intl/DateFormatter.h"
#include "platform/values/Date.h"
#include "tools/maptiles/MapTileGenerator.h"

#include <cmath>
#include <string_view>
#include <vector>

namespace {

using Answer = platform::LoopbackServer::Answer;

constexpr std::string_view kSeriesListPath = "/TileServer/serieslist.do";
constexpr std::string_view kTilePrefix = "/TileServer/imgs/";
constexpr std::string_view kForecastTilePrefix = "/TileServer/ff/";
constexpr const char* kLocalZone = "America/New_York";

// How one observed layer appears in the series list. The frames span (frameCount - 1) * interval
// seconds: radar covers 24 * 300 s, two hours back from its latest frame.
struct LayerPlan {
    const char* name;
    // Seconds between frames, and how many frames the list offers.
    int interval;
    int frameCount;
};

constexpr LayerPlan kLayerPlans[] = {
    { "radar", 300, 25 },
    { "eurorad", 300, 25 },
    { "sat", 900, 10 },
    { "satrad", 900, 10 },
    { "temp", 3600, 6 },
    { "feelslike", 3600, 6 },
    { "rain", 3600, 6 },
    { "snow", 3600, 6 },
    { "uv", 3600, 6 },
};

constexpr const char* kForecastLayers[] = { "future_radar_ff", "future_satrad_ff", "future_rain_ff", "future_snow_ff" };
constexpr int kForecastFrameCount = 12;
// Seconds, used both as the gap between forecast frames and as the gap between runs.
// `kPastForecastFrames` counts in these steps, so changing this moves the start of the run too.
constexpr int kForecastStep = 900;
constexpr int kPastForecastFrames = 3;

const platform::DateFormatter& compactFormatter()
{
    // Built on the first call and shared by all later ones.
    static const auto formatter = platform::DateFormatter::fixedFormat("yyyyMMddHHmm", platform::TimeZone::gmt());
    return formatter;
}

std::string compactDate(platform::TimeInterval time) { return compactFormatter().stringFromDate(platform::Date(time)); }

std::string milliseconds(platform::TimeInterval time)
{
    // The cast drops the fraction before multiplying, so the result is a whole number of seconds
    // in milliseconds.
    return platform::format("%lld", static_cast<long long>(time) * 1000);
}

Answer notFound() { return { 404, "Not Found", "text/plain", {}, 0, false }; }

// Splits at every slash and keeps empty parts: "a//b" gives three and a trailing slash adds an
// empty one. Callers rely on this to refuse addresses by an exact part count.
std::vector<std::string_view> components(std::string_view rest)
{
    std::vector<std::string_view> parts;
    while (true) {
        auto slash = rest.find('/');
        parts.push_back(rest.substr(0, slash));
        if (slash == std::string_view::npos)
            return parts;
        rest.remove_prefix(slash + 1);
    }
}

Answer tileAnswer(std::string_view layer, std::optional<platform::TimeInterval> time, std::string_view file)
{
    // An unreadable date arrives here as an empty `time`, so callers can pass on the result of
    // `frameTimeForDate` unchecked.
    if (!time || !file.ends_with(".png"))
        return notFound();
    file.remove_suffix(4);
    auto png = MapTileGenerator::tilePNG(layer, *time, file);
    if (!png)
        return notFound();
    return { 200, std::string(png->begin(), png->end()), "image/png", {}, 0, false };
}

} // namespace

namespace SampleTileRoutes {

std::optional<platform::TimeInterval> frameTimeForDate(const std::string& date, const std::optional<std::string>& run)
{
    // The "f" tells the two forms apart. "202506151100f045" splits into the run 11:00 and 45
    // minutes ahead, which gives 11:45.
    auto mark = date.find('f');
    if (mark == std::string::npos) {
        // A plain frame date; the forecast address always names a forecast date.
        if (run || date.size() != 12)
            return std::nullopt;
        auto time = compactFormatter().dateFromString(date);
        return time ? std::optional(time->timeIntervalSince1970()) : std::nullopt;
    }
    std::string runDate = date.substr(0, mark);
    std::string ahead = date.substr(mark + 1);
    // At most four digits and nothing else keeps `std::stoi` below from throwing; the largest lead
    // is 9999 minutes. A run given by the address must match the one inside the date.
    if ((run && *run != runDate) || runDate.size() != 12 || ahead.empty() || ahead.size() > 4
        || ahead.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    auto runTime = compactFormatter().dateFromString(runDate);
    if (!runTime)
        return std::nullopt;
    return runTime->timeIntervalSince1970() + std::stoi(ahead) * 60.0;
}

std::string seriesListDocument(platform::TimeInterval now)
{
    std::string document = platform::format(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tiles localZone=\"%@\" offset=\"0\">\n<seriesInfo>\n",
        kLocalZone);
    for (auto& plan : kLayerPlans) {
        document += platform::format("<%@ maxZoom=\"12\" native=\"1\" nativeZoom=\"9\">\n", plan.name);
        // Rounds down to a multiple of the interval, so the list stays the same until the next
        // frame is due. With now = 1000 and an interval of 300 the latest is 900, followed by 600,
        // 300 and so on, newest first.
        double latest = std::floor(now / plan.interval) * plan.interval;
        for (int index = 0; index < plan.frameCount; ++index) {
            double time = latest - index * plan.interval;
            document
                += platform::format("<series date=\"%@\" unixDate=\"%@\"/>\n", compactDate(time), milliseconds(time));
        }
        document += platform::format("</%@>\n", plan.name);
    }
    // One run a quarter of an hour, its first frames already past.
    double run = std::floor(now / kForecastStep) * kForecastStep - kPastForecastFrames * kForecastStep;
    std::string runDate = compactDate(run);
    for (auto* layer : kForecastLayers) {
        document += platform::format("<%@ maxZoom=\"12\" native=\"1\" nativeZoom=\"9\">\n", layer);
        document += platform::format("<series date=\"%@\" unixDate=\"%@\">\n", runDate, milliseconds(run));
        for (int index = 0; index < kForecastFrameCount; ++index) {
            // Minutes ahead of the run, from 0 to 165 in steps of 15. The three-digit padding
            // yields "f045", which `frameTimeForDate` reads back.
            int ahead = index * kForecastStep / 60;
            document += platform::format("<ff date=\"%@f%03d\" unixDate=\"%@\" isPast=\"%@\"/>\n", runDate, ahead,
                milliseconds(run + ahead * 60), index < kPastForecastFrames ? "true" : "false");
        }
        document += platform::format("</series>\n</%@>\n", layer);
    }
    return document + "</seriesInfo>\n</tiles>\n";
}

std::optional<Answer> answerFor(const platform::LoopbackServer::Request& request)
{
    std::string_view path = request.path;
    if (!path.starts_with("/TileServer/"))
        return std::nullopt;
    // From here on the path belongs to the tile server, so whatever does not fit gets a 404 rather
    // than an empty result.
    if (request.method != "GET" && request.method != "HEAD")
        return notFound();
    if (path == kSeriesListPath)
        return Answer { 200, seriesListDocument(platform::Date::now().timeIntervalSince1970()), "text/xml", {}, 0,
            false };
    if (path.starts_with(kTilePrefix)) {
        auto parts = components(path.substr(kTilePrefix.size()));
        if (parts.size() != 3)
            return notFound();
        return tileAnswer(parts[0], frameTimeForDate(std::string(parts[1])), parts[2]);
    }
    if (path.starts_with(kForecastTilePrefix)) {
        auto parts = components(path.substr(kForecastTilePrefix.size()));
        if (parts.size() != 4)
            return notFound();
        // The run comes before the date in the address but is the second argument here.
        return tileAnswer(parts[0], frameTimeForDate(std::string(parts[2]), std::string(parts[1])), parts[3]);
    }
    return notFound();
}

} // namespace SampleTileRoutes
