/*
 * Answers requests to a local weather sample service from documents on disk. answerFor chooses a
 * handler by path prefix, and the handler either gives an answer or gives nothing, which becomes a
 * 404. Handlers read their documents afresh through readJSON or readFile and finish mostly in
 * jsonAnswer or serviceError. The constructor must first have read DATE_KEYS, because its key
 * names tell shiftingDates which numbers are dates and its reference date plus the request's shift
 * gives the present. A shift of zero leaves JSON documents dated as they were written.
 */
#include "tools/sampleservice/SampleDocuments.h"

#include "tools/sampleservice/SampleCampaignRoutes.h"
#include "tools/sampleservice/SampleDataService.h"
#include "tools/sampleservice/SampleDocumentsLocalDays.h"
#include "tools/sampleservice/SampleDocumentsSeason.h"
#include "tools/sampleservice/SampleImageRoutes.h"
#include "tools/sampleservice/SamplePageRoutes.h"
#include "tools/sampleservice/SamplePhotoRoutes.h"
#include "tools/sampleservice/SampleSeasonalRoutes.h"
#include "tools/sampleservice/SampleStormMapRoutes.h"
#include "tools/sampleservice/SampleStreamRoutes.h"
#include "tools/sampleservice/SampleTileRoutes.h"
#include "tools/sampleservice/SampleTropicalSeason.h"
#include "tools/sampleservice/SampleVMAPRoutes.h"
#include "tools/sampleservice/SampleVideoRoutes.h"

#include "platform/base/StableHash.h"
#include "platform/intl/PercentEncoding.h"
#include "platform/values/JSON.h"
#include "platform/values/NumberText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <ctime>
#include <fstream>
#include <numbers>
#include <sstream>

using platform::Value;

namespace {

// Finds the first pair with this name, comparing the name as it stands in the query and decoding
// only the value. A name without an equals sign counts as present but empty: in "max=5&what",
// "what" gives "" while "type" gives nullopt.
std::optional<std::string> queryValue(std::string_view query, std::string_view name)
{
    while (!query.empty()) {
        auto end = query.find('&');
        auto pair = query.substr(0, end);
        auto equals = pair.find('=');
        if (pair.substr(0, equals) == name)
            return platform::removePercentEncoding(equals == std::string_view::npos ? "" : pair.substr(equals + 1));
        if (end == std::string_view::npos)
            break;
        query.remove_prefix(end + 1);
    }
    return std::nullopt;
}

std::string lowercased(std::string text)
{
    // The lambda takes an unsigned char because std::tolower is undefined for negative values,
    // which a plain char can hold for bytes above 127.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The text between `prefix` and `suffix` of a path, when it has both.
std::optional<std::string_view> between(std::string_view path, std::string_view prefix, std::string_view suffix)
{
    // The "<=" refuses an empty middle, so "/kzdata/flu/.js" has no match, and it keeps prefix and
    // suffix from sharing characters. Callers can rely on a result of at least one character.
    if (path.size() <= prefix.size() + suffix.size() || !path.starts_with(prefix) || !path.ends_with(suffix))
        return std::nullopt;
    return path.substr(prefix.size(), path.size() - prefix.size() - suffix.size());
}

// Place keys become file names in placeDocument, so this rule keeps slashes and dots out of them
// as well as limiting their length.
bool isPlainName(std::string_view text)
{
    return !text.empty() && text.size() <= 64
        && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isalnum(c); });
}

// Map-tile bounds of a quadkey in degrees: west, south, east, north.
std::optional<std::array<double, 4>> tileBounds(std::string_view quadKey)
{
    // With at most 23 digits, x and y use at most 23 bits each, so the shifts below cannot
    // overflow 32 bits.
    if (quadKey.empty() || quadKey.size() > 23)
        return std::nullopt;
    uint32_t x = 0;
    uint32_t y = 0;
    for (char digit : quadKey) {
        if (digit < '0' || digit > '3')
            return std::nullopt;
        // Each digit carries one bit of the column (its low bit) and one of the row (its high
        // bit), most significant first. For "31" the digit 3 gives x = 1, y = 1, and the digit 1
        // then gives x = 3, y = 2.
        x = x << 1 | ((digit - '0') & 1);
        y = y << 1 | ((digit - '0') >> 1);
    }
    // The number of tiles along one side doubles with each digit. "31" has two digits and so 4
    // tiles a side; its x of 3 spans longitudes 90 to 180, and its y of 2 spans latitudes 0 down
    // to about -66.5.
    double tiles = std::ldexp(1.0, static_cast<int>(quadKey.size()));
    auto longitude = [&](double tileX) { return tileX / tiles * 360 - 180; };
    // Inverse of the Web Mercator projection, in which rows are evenly spaced on the map but not
    // in degrees.
    auto latitude = [&](double tileY) {
        return std::atan(std::sinh(std::numbers::pi * (1 - 2 * tileY / tiles))) * 180 / std::numbers::pi;
    };
    // Rows are counted from the north downwards, so the southern edge is the one at y + 1.
    return std::array<double, 4> { longitude(x), latitude(y + 1), longitude(x + 1), latitude(y) };
}

// A tile that holds none of the listed points of a type still shows a few: made-up places inside
// the tile, the same ones for the same tile and type.
Value::Array generatedPoints(const std::string& quadKey, int64_t type, const std::array<double, 4>& bounds)
{
    auto [west, south, east, north] = bounds;
    // The slash keeps different pairs apart: without it, tile "12" with type 3 and tile "1" with
    // type 23 would both hash "123".
    uint64_t seed = platform::stableHash(quadKey + "/" + std::to_string(type));
    Value::Array points;
    for (int index = 0; index < 3; ++index) {
        uint64_t bits = platform::stableHash(std::to_string(seed) + "#" + std::to_string(index));
        // One hash supplies three independent values: the low 16 bits place the point across, the
        // next 16 place it down, and the bits from 32 up choose the temperature. Dividing by
        // 0x10000 gives a fraction from 0 up to, but not including, 1.
        double across = static_cast<double>(bits & 0xFFFF) / 0x10000;
        double down = static_cast<double>((bits >> 16) & 0xFFFF) / 0x10000;
        char latitude[32];
        char longitude[32];
        // The factor runs from 0.1 to 0.9, which keeps points off the tile's edges. A fraction of
        // 0.5 gives 0.1 + 0.4 = 0.5, the middle. Coordinates are written as text, the form
        // pointsAnswer reads from the listed points.
        std::snprintf(latitude, sizeof latitude, "%.3f", south + (north - south) * (0.1 + 0.8 * down));
        std::snprintf(longitude, sizeof longitude, "%.3f", west + (east - west) * (0.1 + 0.8 * across));
        std::string id = "GEN" + quadKey.substr(0, 16) + "-" + std::to_string(type) + "-" + std::to_string(index);
        points.push_back(Value::makeDictionary({ { "locType", Value(type) }, { "id", Value(id) },
            { "dnam", Value("Sample Point " + std::to_string(index + 1)) }, { "lat", Value(std::string(latitude)) },
            { "lng", Value(std::string(longitude)) }, { "last_updated", Value(std::string("2025-06-15 11:45")) },
            { "severe", Value(std::string("false")) },
            { "tmp", Value(std::to_string(40 + static_cast<int>((bits >> 32) % 55))) } }));
    }
    return points;
}

// A post id as an unsigned number, whether the document holds it as a number or as text.
std::optional<uint64_t> postId(const Value& value)
{
    // Both forms go through text, so a number and a string with the same digits give the same id.
    std::string digits = value.string() ? *value.string() : value.numberStringValue().value_or("");
    uint64_t id = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
    // The whole text has to be digits that fit 64 bits. An empty text, "-5", "12a" and an
    // overflowing number all give nullopt.
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return id;
}

} // namespace

SampleDocuments::SampleDocuments(
    std::filesystem::path dataFolder, std::vector<std::filesystem::path> configurationFolders)
    : m_dataFolder(std::move(dataFolder))
    , m_configurationFolders(std::move(configurationFolders))
{
    // Each line of DATE_KEYS is a key name taken whole, apart from empty lines, "#" comments and
    // the "reference " line. If the file cannot be opened the loop does not run and no keys are
    // added.
    std::ifstream file(m_dataFolder / "DATE_KEYS");
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line.starts_with('#'))
            continue;
        if (line.starts_with("reference "))
            m_referenceDate = platform::doubleValueOfText(line.substr(10));
        else
            m_dateKeys.insert(line);
    }
}

// A non-zero shift asks for documents moved from the reference date to the present; it is added to
// dates in seconds.
SampleDocuments::Answer SampleDocuments::answerFor(const Request& request, platform::TimeInterval shift) const
{
    std::optional<Answer> answer;
    // Handled ahead of the routing because it needs both the shift and the reference date. With no
    // shift, or when the file cannot be read, the request goes on to the general routes below.
    if (shift && request.path == "/newscenter/tropical/data/tropical_mobile.xml"
        && (request.method == "GET" || request.method == "HEAD")) {
        // The bulletin is issued for the present, whatever day it was written on.
        if (auto bulletin = readFile(m_dataFolder / "tropical-news/news.xml"))
            return Answer { 200, SampleTropicalSeason::bulletinForPresent(*bulletin, m_referenceDate + shift),
                platform::LoopbackServer::contentTypeForFileName("news.xml"), {}, 0, false };
    }
    // The photo prefix has to be tested before "/kzdata/", which would otherwise take these paths
    // too. These prefix branches are final: if the chosen handler gives nothing, no later route is
    // tried and the answer is 404.
    if (request.path.starts_with("/kzdata/photo/"))
        answer = SamplePhotoRoutes::answerFor(request, m_dataFolder);
    else if (request.path.starts_with("/kzdata/"))
        answer = weatherDataAnswer(request, shift);
    else if (request.path.starts_with("/tolk/xml/push/"))
        answer = pushAnswer(request);
    else if (request.path.starts_with("/TileServer/"))
        answer = SampleTileRoutes::answerFor(request);
    else {
        // The picture, news and social-posts servers first, then the downloaded files.
        answer = SampleSeasonalRoutes::answerFor(request);
        if (!answer)
            answer = SampleStormMapRoutes::answerFor(request);
        if (!answer)
            answer = SamplePageRoutes::answerFor(request);
        if (!answer)
            answer = SampleImageRoutes::answerFor(request, m_dataFolder);
        if (!answer)
            answer = SampleVideoRoutes::answerFor(request, m_dataFolder, m_configurationFolders);
        if (!answer)
            answer = SampleVMAPRoutes::answerFor(request, m_dataFolder);
        if (!answer)
            answer = SampleCampaignRoutes::answerFor(request);
        if (!answer)
            answer = SampleStreamRoutes::answerFor(request, m_configurationFolders);
        // Configuration files come last because they are matched by the final parts of the path
        // alone, whatever comes before, and could otherwise take a path that belongs to another
        // route.
        if (!answer && (request.method == "GET" || request.method == "HEAD"))
            answer = configurationFileAnswer(request);
    }
    if (answer)
        return *answer;
    return Answer { 404, "Not Found", "text/plain", {}, 0, false };
}

// Splits "30303:4" into the key "30303" and the type 4. Without a colon the type keeps the default
// of PlaceId. The type must be one or two digits, so "30303:" and "30303:1:2" are both refused.
std::optional<SampleDocuments::PlaceId> SampleDocuments::placeIdFromText(std::string_view text)
{
    PlaceId id;
    auto colon = text.find(':');
    id.key = std::string(text.substr(0, colon));
    if (colon != std::string_view::npos) {
        auto type = text.substr(colon + 1);
        if (type.empty() || type.size() > 2 || !std::all_of(type.begin(), type.end(), ::isdigit))
            return std::nullopt;
        id.type = static_cast<int>(platform::longLongValueOfText(type));
    }
    if (!isPlainName(id.key))
        return std::nullopt;
    return id;
}

std::optional<SampleDocuments::Answer> SampleDocuments::weatherDataAnswer(
    const Request& request, platform::TimeInterval shift) const
{
    const std::string& path = request.path;
    // Checked before the method test below, which turns away everything but GET and HEAD.
    if (path == "/kzdata/tweet_flag/get.js") {
        if (request.method != "POST")
            return std::nullopt;
        return Answer { 200, R"({"status":"ok"})", "application/json", {}, 0, false };
    }
    if (request.method != "GET" && request.method != "HEAD")
        return std::nullopt;

    // A place's own documents, addressed by its identifier ("USGA0028:1", "30303:4").
    static const std::pair<const char*, const char*> placeFolders[] = {
        { "/kzdata/mobile/mobagg/", "aggregate" },
        { "/kzdata/marine/", "marine" },
        { "/kzdata/flu/", "flu" },
        { "/kzdata/loc/", "location" },
    };
    // Has to come before the loop: "/kzdata/loc/get.js" also fits the "location" entry, which
    // would look for a place with the key "get".
    if (path == "/kzdata/loc/get.js")
        return coordinateAnswer(request.query);
    // The second member serves both as the subfolder of the data folder and as the word in the
    // error text.
    for (auto& [prefix, folder] : placeFolders) {
        if (auto text = between(path, prefix, ".js")) {
            auto id = placeIdFromText(*text);
            // A malformed identifier and a place without a document end in the same service error.
            auto document = id ? placeDocument(folder, *id) : std::nullopt;
            if (!document)
                return serviceError("UNKNOWN_LOCATION", "No " + std::string(folder) + " data for this location.");
            // The string_view makes this a comparison of text; comparing the two char pointers
            // directly would compare addresses.
            if (shift && std::string_view(folder) == "aggregate") {
                // The local days are dated for the place's present date, after everything else
                // has moved by whole hours; then the weather is made for that date.
                platform::TimeInterval now = m_referenceDate + shift;
                // The dates have already been moved here, so jsonAnswer gets a shift of 0. Passing
                // the shift on would move them twice.
                return jsonAnswer(
                    SampleDocumentsSeason::withPresentWeather(
                        SampleDocumentsLocalDays::datedForPresentLocalDays(shiftingDates(*document, shift), now), now),
                    0);
            }
            if (shift && std::string_view(folder) == "marine") {
                // The marine document is given its weather from the position and time zone in the
                // place's location document. Without that document the request falls through to
                // the plain answer below, with only its dates moved.
                if (auto place = placeDocument("location", *id); place && place->isDictionary()) {
                    auto zone = (*place)["zoneInfo"].stringValue().value_or("");
                    return jsonAnswer(
                        SampleDocumentsSeason::marineWithPresentWeather(shiftingDates(*document, shift),
                            (*place)["lat"].doubleValue().value_or(0), (*place)["lng"].doubleValue().value_or(0),
                            zone.c_str(), m_referenceDate + shift),
                        0);
                }
            }
            return jsonAnswer(*document, shift);
        }
    }
    if (auto text = between(path, "/kzdata/ta/", ".js"))
        return searchAnswer(*text, request.query);
    if (path == "/kzdata/kzdata/bytile/get.js")
        return pointsAnswer(request.query);
    // stormsForPresent receives dates that are already moved, hence the 0 for jsonAnswer. A
    // missing storm file gives nothing, which answerFor turns into a 404.
    if (path == "/kzdata/currtrop/get.js") {
        if (auto storms = readJSON("storms/active.json")) {
            if (!shift)
                return jsonAnswer(*storms, 0);
            return jsonAnswer(
                SampleTropicalSeason::stormsForPresent(shiftingDates(*storms, shift), m_referenceDate + shift), 0);
        }
        return std::nullopt;
    }
    // The place or area in the path only has to be non-empty. It is not passed on, so the same
    // posts answer for each one.
    if (between(path, "/kzdata/tweets_loc/", ".js") || between(path, "/kzdata/tweets_dma/", ".js"))
        return postsAnswer(request.query, shift);
    if (path == "/kzdata/articles/get.xml") {
        if (auto feed = readFile(m_dataFolder / "news/articles.xml"))
            return Answer { 200, shiftingFeedDates(*feed, shift), "application/xml", {}, 0, false };
    }
    return std::nullopt;
}

// Nothing is stored: a write and a delete are both acknowledged as long as the query names a
// device. A missing "id" and an empty one are treated alike.
std::optional<SampleDocuments::Answer> SampleDocuments::pushAnswer(const Request& request) const
{
    if (request.path != "/tolk/xml/push/write" && request.path != "/tolk/xml/push/delete")
        return std::nullopt;
    if (queryValue(request.query, "id").value_or("").empty())
        return Answer { 400, "<response status=\"error\">no device id</response>\n", "application/xml", {}, 0, false };
    return Answer { 200, "<?xml version=\"1.0\"?>\n<response status=\"ok\"/>\n", "application/xml", {}, 0, false };
}

std::optional<SampleDocuments::Answer> SampleDocuments::configurationFileAnswer(const Request& request) const
{
    // A path names its file by its last component ("/beacons/NRVBeaconService.xml"), or, where that
    // is a generic name, by its folder ("/kzcore/KZThrottleService/configuration.js" and
    // "/appconfig/NRVAppRemoteConfigServiceIOS/config.xml" name "KZThrottleService.js" and
    // "NRVAppRemoteConfigServiceIOS.xml").
    std::filesystem::path path(request.path);
    // Names are tried in this order, each through all the folders.
    // "/kzcore/KZThrottleService/configuration.js" looks for "configuration.js" everywhere first
    // and for "KZThrottleService.js" only after that.
    std::vector<std::string> names { path.filename().string() };
    // The parent of a top-level path such as "/a.xml" is the root, which has no file name, so such
    // a path has one candidate.
    if (path.has_parent_path() && !path.parent_path().filename().empty())
        names.push_back(path.parent_path().filename().string() + path.extension().string());
    for (auto& name : names) {
        // Skipping names with a leading dot leaves out "." and ".." as well as hidden files.
        if (name.empty() || name.starts_with('.'))
            continue;
        // When several folders hold the same name, the earliest readable one in the list wins.
        for (auto& folder : m_configurationFolders) {
            auto file = folder / name;
            if (!std::filesystem::is_regular_file(file))
                continue;
            // The documents name the servers they point at (beacons, sections) by the reserved name.
            if (auto bytes = readFile(file))
                return Answer { 200, SampleDataService::withOriginFor(*bytes, request),
                    platform::LoopbackServer::contentTypeForFileName(name), {}, 0, false };
        }
    }
    return std::nullopt;
}

// Opens the location documents one by one until a "zip" text matches, and returns that file's name
// without its extension, so "location/USGA0028.json" gives "USGA0028". Directory order is
// unspecified, so each postal code should belong to one file.
std::optional<std::string> SampleDocuments::keyForPostalCode(std::string_view postalCode) const
{
    std::error_code error;
    // With the error code, a missing folder gives an empty range instead of an exception, and the
    // result is nullopt.
    for (auto& entry : std::filesystem::directory_iterator(m_dataFolder / "location", error)) {
        auto document = readJSON(std::filesystem::path("location") / entry.path().filename());
        if (document && document->isDictionary() && (*document)["zip"].string()
            && *(*document)["zip"].string() == postalCode)
            return entry.path().stem().string();
    }
    return std::nullopt;
}

// Files are named by place key, so an identifier of type 4, a postal code, is first translated by
// keyForPostalCode. Other types do not affect which file is read.
std::optional<Value> SampleDocuments::placeDocument(std::string_view folder, const PlaceId& id) const
{
    std::string key = id.key;
    if (id.type == 4) {
        auto found = keyForPostalCode(id.key);
        if (!found)
            return std::nullopt;
        key = *found;
    }
    auto document = readJSON(std::filesystem::path(folder) / (key + ".json"));
    if (!document || id.type != 4)
        return document;

    // The place of a postal code is named by its code.
    auto rename = [&](Value& location) {
        if (auto* object = location.mutableDictionary()) {
            object->set(Value("key"), Value(id.key));
            object->set(Value("type"), Value(4));
        }
    };
    if (folder == "location") {
        rename(*document);
    } else if (folder == "aggregate") {
        // An aggregate is an array whose first element holds the place under "Location". That
        // value is taken out, renamed and set back; a document of another shape is returned
        // unrenamed.
        if (auto* roots = document->mutableArray(); roots && !roots->empty()) {
            if (auto* root = (*roots)[0].mutableDictionary(); root && root->contains("Location")) {
                Value location = (*root)["Location"];
                rename(location);
                root->set(Value("Location"), std::move(location));
            }
        }
    }
    return document;
}

// Matches the beginning of a name or city without regard to case, in the order of the file, up to
// "max" results or 10 when none is given.
SampleDocuments::Answer SampleDocuments::searchAnswer(std::string_view text, const std::string& query) const
{
    auto document = readJSON("search/places.json");
    if (!document || !document->isDictionary())
        return serviceError("UNAVAILABLE", "Search is not available.");
    int64_t maximum = platform::longLongValueOfText(queryValue(query, "max").value_or("10"));
    std::string wanted = lowercased(std::string(text));
    Value::Array results;
    if (auto* all = (*document)["results"].array()) {
        for (auto& place : *all) {
            // Tested before a place is added, so a maximum of zero or less gives an empty list.
            if (static_cast<int64_t>(results.size()) >= maximum)
                break;
            // A missing field reads as "", which cannot match because the wanted text is never
            // empty (see between).
            auto field = [&](const char* key) { return lowercased(place[key].stringValue().value_or("")); };
            // Names only: a postal code, and the postal-code place (type 4) that shares its city's
            // name, is found by the place look-up the client tries next.
            if (place["type"].int64Value() == 4)
                continue;
            if (field("name").starts_with(wanted) || field("city").starts_with(wanted))
                results.push_back(place);
        }
    }
    Value answer = Value::makeDictionary();
    answer.mutableDictionary()->set(Value("errors"), Value(Value::Array()));
    answer.mutableDictionary()->set(Value("results"), Value(std::move(results)));
    return jsonAnswer(answer, 0);
}

SampleDocuments::Answer SampleDocuments::coordinateAnswer(const std::string& query) const
{
    auto latitude = queryValue(query, "lat");
    auto longitude = queryValue(query, "lng");
    // Missing or empty values are refused here, since a coordinate of 0 is valid and could not be
    // told apart later.
    if (!latitude || !longitude || latitude->empty() || longitude->empty())
        return serviceError("INVALID_COORDINATE", "A latitude and a longitude are needed.");
    double lat = platform::doubleValueOfText(*latitude);
    double lng = platform::doubleValueOfText(*longitude);

    // The nearest sample place answers for any coordinate.
    std::optional<Value> nearest;
    double nearestDistance = 0;
    std::error_code error;
    for (auto& entry : std::filesystem::directory_iterator(m_dataFolder / "location", error)) {
        auto document = readJSON(std::filesystem::path("location") / entry.path().filename());
        if (!document || !document->isDictionary())
            continue;
        double dLat = (*document)["lat"].doubleValue().value_or(0) - lat;
        double dLng = (*document)["lng"].doubleValue().value_or(0) - lng;
        // The squared distance in degrees is enough, because only the order matters and a square
        // root would not change it. From 33.75, -84.39 to a place at 34, -84 it is 0.0625 + 0.1521
        // = 0.2146.
        double distance = dLat * dLat + dLng * dLng;
        // The strict comparison keeps the first of two equally near places.
        if (!nearest || distance < nearestDistance) {
            nearest = std::move(document);
            nearestDistance = distance;
        }
    }
    if (!nearest)
        return serviceError("UNKNOWN_LOCATION", "No location near this coordinate.");
    return jsonAnswer(*nearest, 0);
}

SampleDocuments::Answer SampleDocuments::pointsAnswer(const std::string& query) const
{
    auto bounds = tileBounds(queryValue(query, "where").value_or(""));
    if (!bounds)
        return Answer { 400, R"({"class":"error","type":"INVALID_TILE","cat":"DATA","text":"Not a quadkey."})",
            "application/json", {}, 0, false };
    int64_t type = platform::longLongValueOfText(queryValue(query, "what").value_or(""));
    auto [west, south, east, north] = *bounds;
    Value::Array inside;
    if (auto document = readJSON("poi/points.json"); document && document->array()) {
        for (auto& point : *document->array()) {
            if (!point.isDictionary() || point["locType"].int64Value() != type)
                continue;
            double lat = platform::doubleValueOfText(point["lat"].stringValue().value_or(""));
            double lng = platform::doubleValueOfText(point["lng"].stringValue().value_or(""));
            // The south and west edges belong to the tile, the north and east edges do not, so a
            // point on a shared edge appears in one of two neighbouring tiles and not in both.
            if (lat >= south && lat < north && lng >= west && lng < east)
                inside.push_back(point);
        }
    }
    // Also reached when the points file is missing or is not an array.
    if (inside.empty())
        inside = generatedPoints(queryValue(query, "where").value_or(""), type, *bounds);
    return jsonAnswer(Value(std::move(inside)), 0);
}

// Keeps the order of the file and stops at "numTweets" posts. Paging therefore relies on the file
// listing posts from the largest id to the smallest; otherwise posts could be skipped between
// pages.
SampleDocuments::Answer SampleDocuments::postsAnswer(const std::string& query, platform::TimeInterval shift) const
{
    auto document = readJSON("tweets/posts.json");
    if (!document || !document->array())
        return serviceError("UNAVAILABLE", "No posts.");
    int64_t count = platform::longLongValueOfText(queryValue(query, "numTweets").value_or("25"));
    // With a starting post, the page continues with the posts older (smaller ids) than it.
    std::optional<uint64_t> before;
    // A starting id that is not a number leaves this empty, and the page starts from the first
    // post.
    if (auto start = queryValue(query, "tweetId"); start && !start->empty())
        before = postId(Value(*start));
    Value::Array page;
    for (auto& post : *document->array()) {
        if (static_cast<int64_t>(page.size()) >= count)
            break;
        auto id = postId(post["tweetId"]);
        // The starting post itself is left out: with ids 50, 40 and 30 and a start of 40, the page
        // holds only 30. Posts without a readable id appear only when there is no starting post.
        if (before && (!id || *id >= *before))
            continue;
        page.push_back(post);
    }
    return jsonAnswer(Value(std::move(page)), shift);
}

// Builds a moved copy and leaves the original as it was. A number moves only when it stands
// directly under one of the date keys; numbers in an array under such a key stay put, because the
// recursion does not pass the key down.
Value SampleDocuments::shiftingDates(const Value& value, platform::TimeInterval shift) const
{
    if (const Value::Array* elements = value.array()) {
        Value::Array shifted;
        shifted.reserve(elements->size());
        for (auto& element : *elements)
            shifted.push_back(shiftingDates(element, shift));
        return Value(std::move(shifted));
    }
    const Value::Dictionary* object = value.dictionary();
    if (!object)
        return value;
    Value::Dictionary shifted;
    shifted.reserve(object->size());
    for (auto& [key, element] : *object) {
        const std::string* name = key.string();
        // Integers stay integers, so the client sees the same kind of number; a fraction of a
        // second in the shift is dropped. For example, 1000 with a shift of 3600 becomes 4600.
        if (name && m_dateKeys.contains(*name) && element.isInteger())
            shifted.set(key, Value(*element.int64Value() + static_cast<int64_t>(shift)));
        else if (name && m_dateKeys.contains(*name) && (element.isReal() || element.isDecimal()))
            shifted.set(key, Value(*element.doubleValue() + shift));
        else
            shifted.set(key, shiftingDates(element, shift));
    }
    return Value(std::move(shifted));
}

std::string SampleDocuments::shiftingFeedDates(std::string feed, platform::TimeInterval shift)
{
    // The feed's dates are texts ("Sun, 15 Jun 2025 11:00:00 GMT"), always in English and GMT.
    static constexpr const char* format = "%a, %d %b %Y %H:%M:%S GMT";
    static constexpr std::string_view open = "<pubDate>";
    static constexpr std::string_view close = "</pubDate>";
    for (size_t start = feed.find(open); start != std::string::npos; start = feed.find(open, start)) {
        // Moving past the tag first means that each "continue" below still advances, and an
        // unreadable date is left as it is.
        start += open.size();
        size_t end = feed.find(close, start);
        if (end == std::string::npos)
            break;
        std::tm parts {};
        std::string text = feed.substr(start, end - start);
        const char* parsed = strptime(text.c_str(), format, &parts);
        // strptime returns the first character it did not read, so this accepts a date only when
        // the whole text fits the format.
        if (!parsed || *parsed)
            continue;
        // timegm reads the parts as GMT, where mktime would use the machine's time zone. gmtime_r
        // then works out the weekday again: a shift of 86400 turns "Sun, 15 Jun 2025" into "Mon,
        // 16 Jun 2025".
        time_t moved = timegm(&parts) + static_cast<time_t>(shift);
        std::tm movedParts {};
        char written[64];
        if (!gmtime_r(&moved, &movedParts) || !std::strftime(written, sizeof written, format, &movedParts))
            continue;
        // The new text may differ in length, but start lies before it and stays valid for the next
        // search.
        feed.replace(start, end - start, written);
    }
    return feed;
}

std::optional<Value> SampleDocuments::readJSON(const std::filesystem::path& relative) const
{
    auto text = readFile(m_dataFolder / relative);
    if (!text)
        return std::nullopt;
    return platform::JSON::parse(*text);
}

std::optional<std::string> SampleDocuments::readFile(const std::filesystem::path& path) const
{
    // Binary mode keeps the bytes exactly as they are on disk. An empty file gives an empty
    // string, while one that cannot be opened gives nullopt.
    std::ifstream input(path, std::ios::binary);
    if (!input)
        return std::nullopt;
    std::stringstream bytes;
    bytes << input.rdbuf();
    return bytes.str();
}

// The shift must be 0 for documents whose dates have already been moved or should stay as written.
SampleDocuments::Answer SampleDocuments::jsonAnswer(const Value& document, platform::TimeInterval shift) const
{
    auto text = platform::JSON::write(shift ? shiftingDates(document, shift) : document);
    if (!text)
        return Answer { 500, "The sample document cannot be written.", "text/plain", {}, 0, false };
    return Answer { 200, *text, "application/json", {}, 0, false };
}

// Errors of this kind travel with status 200, so a client has to recognise them by "class":"error"
// in the body and not by the status.
SampleDocuments::Answer SampleDocuments::serviceError(std::string_view type, std::string_view text)
{
    Value error = Value::makeDictionary();
    auto* object = error.mutableDictionary();
    object->set(Value("class"), Value("error"));
    object->set(Value("type"), Value(type));
    object->set(Value("cat"), Value("DATA"));
    object->set(Value("text"), Value(text));
    return Answer { 200, platform::JSON::write(error).value_or("{}"), "application/json", {}, 0, false };
}
