/*
 * Answers two separate services from fixed sample data. The photo feed takes GET and HEAD, picks
 * one of the item tables by name or query, cuts a window out of it and writes each item as JSON,
 * or sends a file from the photo folder. The community service takes POST and searches the body as
 * plain text for the member, token or form name that decides the reply. No state is kept between
 * requests, so the same request gets the same answer as long as the files stay the same.
 */
#include "tools/sampleservice/SamplePhotoRoutes.h"

#include "platform/base/SafeFileName.h"
#include "platform/values/JSON.h"
#include "tools/sampleservice/SampleDataService.h"
#include "tools/sampleservice/SampleQuery.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string_view>

namespace {

using Answer = platform::LoopbackServer::Answer;

constexpr std::string_view kPrefix = "/kzdata/photo/";
// Begins with kPrefix, so answerFor has to test this longer prefix first.
constexpr std::string_view kPicturesPrefix = "/kzdata/photo/pictures/";
// Each entry serves both as the item's member name and as the file name, without ".jpg", in its
// picture address.
const char* const kSizes[] = { "thumb100X75", "thumb160X120", "thumb320X240", "thumb420X315", "thumb730X550" };

// The id must be decimal digits, because itemValue converts it with std::stoll, which throws on
// other text.
struct SampleItem {
    const char* id;
    const char* title;
    const char* category;
    const char* city;
    const char* state;
    const char* locId;
    int64_t uploadTime;
};

const SampleItem kStorms[] = {
    { "1001", "Hail on the porch", "storms", "Atlanta", "GA", "USGA0028", 1718000000 },
    { "1002", "Lightning", "storms", "Marietta", "GA", "USGA0341", 1718003600 },
    { "1003", "Lightning", "storms", "Decatur", "GA", "USGA0170", 1718007200 },
    { "1004", "Shelf cloud over Midtown", "storms", "Atlanta", "GA", "USGA0028", 1718010800 },
};
const SampleItem kSnow[] = {
    { "2001", "First flakes", "snow", "Boulder", "CO", "USCO0038", 1710000000 },
};
const SampleItem kFeatured[] = {
    { "1001", "Hail on the porch", "storms", "Atlanta", "GA", "USGA0028", 1718000000 },
    { "3001", "Double rainbow", "sky", "Savannah", "GA", "USGA0498", 1718100000 },
};
const SampleItem kNearAtlanta[] = {
    { "1004", "Shelf cloud over Midtown", "storms", "Atlanta", "GA", "USGA0028", 1718010800 },
    { "3002", "Fog on the river", "sky", "Atlanta", "GA", "USGA0028", 1718200000 },
};

// When the value can't be written as JSON the body is the text "null", still with status 200.
Answer json(const platform::Value& value)
{
    return { 200, platform::JSON::write(value).value_or("null"), "application/json", {}, 0, false };
}

// The origin is put before the link and picture addresses, so they lead back to the host the
// client used. The creatorID is 7000 plus the last two digits of the id: "1004" gives 7004, and
// "1002" and "3002" both give 7002.
platform::Value itemValue(const SampleItem& item, const std::string& origin)
{
    std::string link = origin + "/photos/" + item.id;
    platform::Value value = platform::Value::makeDictionary({
        { "link", link },
        { "mediaType", "photo" },
        { "title", item.title },
        { "uploadTime", item.uploadTime },
        { "creatorID", int64_t(7000) + std::stoll(item.id) % 100 },
        { "category", item.category },
        { "createdBy", std::string("Sample member ") + item.id },
        { "locId", item.locId },
        { "locType", "1" },
        { "country", "US" },
        { "state", item.state },
        { "city", item.city },
        { "dma", "524" },
        { "description", std::string("A sample photo: ") + item.title },
    });
    // The "item" query makes each address differ, but answerFor doesn't read it: all items share
    // one picture per size.
    for (const char* size : kSizes)
        value.set(size, origin + std::string(kPicturesPrefix) + size + ".jpg?item=" + item.id);
    return value;
}

// The window runs from start up to but not including end. With start=1 and end=3 the storms give
// items 1002 and 1003. A start at or past the end of the table, or not below end, gives an empty
// array.
template <size_t N> Answer listAnswer(const SampleItem (&items)[N], const platform::LoopbackServer::Request& request)
{
    std::string origin = SampleDataService::originFor(request);
    // An absent value, or one with characters left after the number such as "12x", takes the
    // fallback. Others are held to 0 to 1000, so a negative number becomes 0 instead of a huge
    // size_t in the casts below.
    auto number = [&](std::string_view name, long fallback) {
        std::string text = SampleQuery::value(request.query, name);
        char* end = nullptr;
        long value = std::strtol(text.c_str(), &end, 10);
        return text.empty() || *end ? fallback : std::clamp(value, 0L, 1000L);
    };
    size_t start = static_cast<size_t>(number("start", 0));
    size_t end = static_cast<size_t>(number("end", 50));
    platform::Value list = platform::Value::makeArray();
    for (size_t index = start; index < std::min(end, N); ++index)
        list.append(itemValue(items[index], origin));
    return json(list);
}

// A file of the photo folder; 404 for anything else.
Answer photoFileAnswer(const std::string& name, const std::filesystem::path& dataFolder, const char* contentType)
{
    // Pictures and the category file lie side by side in this folder; the "pictures" part of the
    // address has no folder of its own.
    auto folder = dataFolder / "photo";
    auto path = folder / platform::safeFileName(name);
    if (!platform::isPathInside(folder, path) || !std::filesystem::is_regular_file(path))
        return Answer { 404, "", "text/plain", {}, 0, false };
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return Answer { 200, bytes.str(), contentType, {}, 0, false };
}

} // namespace

namespace SamplePhotoRoutes {

std::optional<Answer> answerFor(
    const platform::LoopbackServer::Request& request, const std::filesystem::path& dataFolder)
{
    if ((request.method != "GET" && request.method != "HEAD") || !request.path.starts_with(kPrefix))
        return std::nullopt;
    if (request.path.starts_with(kPicturesPrefix))
        return photoFileAnswer(request.path.substr(kPicturesPrefix.size()), dataFolder, "image/jpeg");
    std::string name = request.path.substr(kPrefix.size());
    // The photo service's category file: the first copy's categories and one more.
    if (name == "categories.xml")
        return photoFileAnswer(name, dataFolder, "application/xml");
    // The featured flag is looked at before the category, so it wins when a request gives both.
    if (name == "get.js") {
        if (SampleQuery::value(request.query, "featured") == "true")
            return listAnswer(kFeatured, request);
        std::string category = SampleQuery::value(request.query, "category");
        if (category == "storms")
            return listAnswer(kStorms, request);
        if (category == "snow")
            return listAnswer(kSnow, request);
        // Sent with status 200, so a client can tell it from a list by its shape only: a
        // dictionary where an array is usual.
        return json(platform::Value::makeDictionary({ { "text", "No photos" } }));
    }
    if (name == "30301.js")
        return listAnswer(kNearAtlanta, request);
    // Has to come after the names above, which also end in ".js". Other postal codes get an empty
    // array, not the "No photos" object.
    if (name.ends_with(".js"))
        return json(platform::Value::makeArray());
    return std::nullopt;
}

} // namespace SamplePhotoRoutes

namespace {

// The text after `opening` up to `closing`; "" when either is missing.
std::string between(std::string_view text, std::string_view opening, std::string_view closing)
{
    auto start = text.find(opening);
    if (start == std::string_view::npos)
        return {};
    // The search for the closing text begins after the opening, so a quote inside the opening
    // can't end the value early.
    start += opening.size();
    auto end = text.find(closing, start);
    return end == std::string_view::npos ? std::string() : std::string(text.substr(start, end - start));
}

Answer soapAnswer(const platform::LoopbackServer::Request& request)
{
    // Values arrive escaped twice; the sample members need no unescaping.
    std::string member = between(request.body, "paramName='userName' paramValue='", "'");
    // Wraps the given parameters in the envelope, after a status of 0 that each reply made here
    // carries.
    auto xml = [](std::string parameters) {
        // The reply names its parameters as the service does; the scan reads them as text.
        return Answer { 200,
            "<?xml version=\"1.0\"?><soap:Envelope><soap:Body><processRequestResponse><out>"
                "<Param paramName=\"status\" paramValue=\"0\"/>"
                + parameters + "</out></processRequestResponse></soap:Body></soap:Envelope>",
            "text/xml", {}, 0, false };
    };
    // Tested before the sign-in names, so registering "sam" gives a registration reply and no
    // token.
    if (request.body.find("requestName='registerNewUser'") != std::string::npos)
        return member == "taken" ? Answer { 500, "<fault>taken</fault>", "text/xml", {}, 0, false }
                                 : xml("<Param paramName=\"registered\" paramValue=\"" + member + "\"/>");
    auto parameter = [](const char* name, const std::string& value) {
        return "<Param paramName=\"" + std::string(name) + "\" paramValue=\"" + value + "\"/>";
    };
    if (member == "sam")
        return xml(parameter("restApiToken", "sample-token-sam") + parameter("userId", "1001")
            + parameter("userName", "sam"));
    // In the source "\\w" is one backslash and a w, so the client receives sample-to\wken and
    // \wes.
    if (member == "wes")
        return xml(parameter("restApiToken", "sample-to\\wken") + parameter("userId", "1002")
            + parameter("userName", "\\wes"));
    if (member == "noid")
        return xml(parameter("restApiToken", "sample-token-noid") + parameter("userName", "noid"));
    // Any other member gets a user id but no restApiToken. The name is echoed as it came, and is
    // empty when the request has none.
    return xml(parameter("userId", "1003") + parameter("userName", member));
}

} // namespace

std::optional<Answer> SamplePhotoRoutes::communityAnswerFor(const platform::LoopbackServer::Request& request)
{
    if (request.method != "POST")
        return std::nullopt;
    if (request.path == "/soap/KaSoapSvc")
        return soapAnswer(request);
    if (request.path.starts_with("/rest/user/media/")) {
        // The added "&" at both ends lets one search find the field at any place in the body.
        // "t=abc" becomes "&t=abc&" and yields "abc"; an empty "t=" counts as no token.
        if (between("&" + request.body + "&", "&t=", "&").empty())
            return Answer { 401, R"({"text":"No token"})", "application/json", {}, 0, false };
        // The video item leaves out the country, state, city and description, and the last item
        // has no members, so a client meets partly filled and empty entries as well.
        return Answer { 200, R"({"media": [
            {"id": 3001, "pathToMedia": "http://sample.norvane.test/kickapps/media/3001.jpg", "type": "PHOTO",
             "name": "Hail on the porch", "categories": "storms", "uploadedByName": "sam", "country": "US",
             "stateOrProvinceName": "GA", "city": "Atlanta", "description": "Big hail", "userId": 1001,
             "createdAt": "05 Jun 2026 14:30:00 GMT", "pathToPreview": "media/3001.jpg"},
            {"id": 3002, "pathToMedia": "http://sample.norvane.test/kickapps/media/3002.mov", "type": "VIDEO",
             "name": "Storm front", "categories": "storms", "uploadedByName": "sam", "userId": 1001,
             "createdAt": "06 Jun 2026 09:00:00 GMT", "pathToPreview": "media/3002.jpg"},
            {}
        ]})",
            "application/json", {}, 0, false };
    }
    if (request.path.starts_with("/rest/upload/")) {
        // In a multipart form a blank line parts the headers from the value, hence the two line
        // ends in the opening text. A form without this field gives "" and takes the ordinary
        // success below.
        std::string name = between(request.body, "name=\"name\"\r\n\r\n", "\r\n");
        if (name == "refused")
            return Answer { 200, R"({"status":0,"error":"refused"})", "application/json", {}, 0, false };
        if (name == "garbled")
            return Answer { 200, "<html>upload received</html>", "text/html", {}, 0, false };
        // Status and body equal the ordinary success; only the last field, true here, asks for the
        // dropped connection.
        if (name == "dropped")
            return Answer { 200, R"({"status":1})", "application/json", {}, 0, true };
        return Answer { 200, R"({"status":1})", "application/json", {}, 0, false };
    }
    return std::nullopt;
}
