/*
 * Fetches storm maps, pictures by address, downloads to disk and one news document, and turns the
 * answers into callbacks. A public request method checks its input, builds an address and a
 * user-info dictionary, and hands both to send, which puts an operation on the picture queue or
 * the document queue. The answer then goes to that request's completion method, which checks the
 * body and calls the caller. The user info travels with the operation and is read back there, so
 * the client itself keeps no state per request and many can run at once. A request refused before
 * send is dropped without a callback.
 */
#include "app/datasource/ImageServerDatasource.h"

#include "app/data/NRVTropicalNews.h"
#include "app/data/NRVTropicalNewsBuilder.h"
#include "app/images/PictureLimits.h"
#include "app/services/NRVMainBundle.h"
#include "platform/base/Log.h"
#include "platform/foundation/FileManager.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/net/HTTPRequestOperation.h"
#include "platform/net/TransportError.h"
#include "platform/runloop/OperationQueue.h"

#include <span>
#include <utility>

namespace {

using Value = platform::Value;

// Rows are indexed directly by the picture type, so their order fixes what the type numbers mean,
// and a new row needs a higher kStormImageTypeCount. The first column serves Atlantic storms and
// the second all others. Every name must contain %@, which stormImagePath replaces with the
// storm's number.
constexpr const char* kStormImageNames[ImageServerDatasource::kStormImageTypeCount][2] = {
    { "/images/maps/tropical/map_tropinfo%@_ltst_5nhato_enus_600x405.jpg",
        "/images/maps/tropical/map_tropinfo%@_ltst_5nhpao_enus_600x405.jpg" },
    { "/images/maps/tropical/map_tropprjpath%@_ltst_5nhato_enus_600x405.jpg",
        "/images/maps/tropical/map_tropprjpath%@_ltst_5nhpao_enus_600x405.jpg" },
    { "/images/maps/tropical/map_tropalrt%@_ltst_5nhato_enus_600x405.jpg",
        "/images/maps/tropical/map_tropalrt%@_ltst_5nhpao_enus_600x405.jpg" },
    { "/images/maps/tropical/map_huralrt%@_ltst_5nhato_enus_600x405.jpg",
        "/images/maps/tropical/map_huralrt%@_ltst_5nhpao_enus_600x405.jpg" },
    { "/images/maps/forecast/map_tropwnd%@_ltst_5nhato_enus_600x405.jpg",
        "/images/maps/forecast/map_tropwnd%@_ltst_5nhpao_enus_600x405.jpg" },
};

// A dictionary of the entries up to the first absent one, in the given order: callers rely on a
// missing name also hiding the entries after it.
Value dictionaryUntilFirstAbsent(std::initializer_list<std::pair<const char*, Value>> entries)
{
    auto dictionary = Value::makeDictionary();
    for (auto& [key, value] : entries) {
        // Stopping here, rather than skipping the entry, is what hides the later ones: an address,
        // a null name and type 3 give a dictionary with the address alone.
        if (value.isNull())
            break;
        dictionary.set(key, value);
    }
    return dictionary;
}

// Checked by its header (format and size) and its end, not decoded: a picture is decoded where it is
// shown, and one cut short or larger than a map would be kept by the caches and refused at every show.
bool isImage(const std::string& bytes)
{
    // The weather-map limits apply to every picture this client fetches, including those by
    // address and downloads to a file, not just the storm maps.
    return PictureLimits::isKeepable(
        std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), PictureLimits::kWeatherMap);
}

Value dataValue(const std::string& bytes) { return Value(Value::Data(bytes.begin(), bytes.end())); }

// Gives 0 when the operation holds no response, so a logged status of 0 means there was no HTTP
// status to report.
int statusCode(const platform::HTTPRequestOperation& operation)
{
    auto response = operation.response();
    return response ? response->statusCode : 0;
}

// A cancellation may show in the operation's own flag or in the error code, so either one is
// enough.
bool wasCancelled(const platform::HTTPRequestOperation& operation, const platform::Error& error)
{
    return operation.isCancelled() || error.code == platform::URLError::Cancelled;
}

// An address from a caller, which may come from a downloaded document: only web addresses.
std::optional<platform::URL> webURL(const std::optional<std::string>& text)
{
    // An absent address is dropped quietly; only one that is present but unusable is logged.
    if (!text)
        return std::nullopt;
    auto url = platform::URL::create(*text);
    // The scheme alone is not enough, because a request also needs a host to go to. An ftp address
    // or "/relative.png" ends here, and the calling method then returns without a callback.
    if (!url || !url->isHTTP() || !url->host()) {
        platform::logFormat("image request refused for an address that is not a web address: %@", *text);
        return std::nullopt;
    }
    return url;
}

} // namespace

// Two queues keep the small news document from waiting behind a long run of pictures; send chooses
// between them by kind.
ImageServerDatasource::ImageServerDatasource()
    : m_queue(platform::OperationQueue::create("ImageServerDatasource"))
    , m_documentQueue(platform::OperationQueue::create("ImageServerDatasource documents"))
{
}

// When the last shared owner lets go, the weak pointers held by the blocks in send no longer lock,
// so this cancellation cannot reach a caller's callback.
ImageServerDatasource::~ImageServerDatasource() { cancelAllRequests(); }

std::shared_ptr<ImageServerDatasource> ImageServerDatasource::create()
{
    return std::make_shared<ImageServerDatasource>();
}

// Replaces the pictures' queue only. Operations already on the old queue stay there, and
// cancelAllRequests no longer reaches them, so cancel first if they must not answer.
void ImageServerDatasource::setQueue(std::shared_ptr<platform::OperationQueue> queue) { m_queue = std::move(queue); }

void ImageServerDatasource::cancelAllRequests()
{
    if (m_queue)
        m_queue->cancelAllOperations();
    m_documentQueue->cancelAllOperations();
}

bool ImageServerDatasource::isValidStormId(std::string_view stormId)
{
    auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    // The length is tested first, which keeps the fixed indexes here in range and the loop below
    // at exactly six characters.
    if (stormId.size() != 8 || !isLetter(stormId[0]) || !isLetter(stormId[1]))
        return false;
    for (size_t index = 2; index < stormId.size(); ++index) {
        if (!isDigit(stormId[index]))
            return false;
    }
    return true;
}

std::optional<std::string> ImageServerDatasource::stormImagePath(std::string_view stormId, int64_t imageType)
{
    // The type is an index into the name table, so its range must be settled before the lookup
    // below, just as the id's form must be before substr.
    if (!isValidStormId(stormId) || imageType < 0 || imageType >= kStormImageTypeCount)
        return std::nullopt;
    // A valid id has letters only in its first two places, so a match can only be at the start.
    // Other prefixes, such as EP and CP, take the second column.
    bool isAtlantic = stormId.find("AL") != std::string_view::npos;
    std::string path = kStormImageNames[imageType][isAtlantic ? 0 : 1];
    // The third and fourth characters are the storm's number: AL022025 with type 0 gives
    // map_tropinfo02_ltst_5nhato_enus_600x405.jpg. The last four digits play no part, so ids that
    // differ only there share one address.
    path.replace(path.find("%@"), 2, stormId.substr(2, 2));
    return path;
}

std::optional<platform::URL> ImageServerDatasource::serverURL(const char* serverKey, const std::string& path)
{
    auto servers = NRVMainBundle::objectForInfoDictionaryKey(kServersKey);
    auto server = servers && servers->isDictionary() ? servers->optionalString(serverKey) : std::nullopt;
    // The two parts are joined as plain text, so the setting must end without a slash and the path
    // must begin with one.
    auto url = server ? platform::URL::create(*server + path) : std::nullopt;
    if (!url || !url->isHTTP()) {
        platform::logFormat(
            "Configuration error: the Info.plist names no %@ under %@; nothing is requested", serverKey, kServersKey);
        return std::nullopt;
    }
    return url;
}

// The one way out to the network for all four kinds of request. The kind decides both queue and
// priority, while the two blocks decide what the caller hears.
void ImageServerDatasource::send(platform::URL url, Value userInfo, Kind kind, Finished finished, Failed failed)
{
    platform::HTTPRequest request(std::move(url));
    request.setTimeoutInterval(kTimeoutInterval);
    request.setUserInfo(std::move(userInfo));
    auto operation = platform::HTTPRequestOperation::create(std::move(request));
    // Pictures wait behind the requests a screen waits on, and the transport runs only a few of
    // them at a time. The news feed is a small document its page shows as soon as it comes: on the
    // pictures' queue and priority it would wait for every picture asked for before it, which on a
    // slow picture server outlasts its own time-out.
    bool isPicture = kind == Kind::Picture;
    operation->setQueuePriority(
        isPicture ? platform::Operation::QueuePriority::Low : platform::Operation::QueuePriority::Normal);
    // The blocks hold the client weakly, so a request in flight does not keep it alive, and an
    // answer that comes after its owner has let go is dropped.
    std::weak_ptr<ImageServerDatasource> weakThis = weakAs<ImageServerDatasource>();
    operation->setCompletionBlockWithSuccessFailure(
        [weakThis, finished = std::move(finished)](platform::HTTPRequestOperation& operation, const std::string&) {
            if (auto self = weakThis.lock())
                finished(*self, operation);
        },
        [weakThis, failed = std::move(failed)](
            platform::HTTPRequestOperation& operation, const platform::Error& error) {
            // Cancelled requests are filtered here once, so the failure blocks of the request
            // methods need not tell a cancellation from a real failure.
            auto self = weakThis.lock();
            if (self && !wasCancelled(operation, error))
                failed(*self, operation, error);
        });
    (isPicture ? m_queue : m_documentQueue)->addOperation(operation);
}

Value ImageServerDatasource::genericRequestFailed(platform::HTTPRequestOperation& operation)
{
    const Value& userInfo = operation.userInfo();
    platform::logFormat("image request failed for: %@, response status is %d", userInfo, statusCode(operation));
    auto result = Value::makeDictionary();
    // The storm id wins over the name, and only one of them is answered. A request that carried
    // neither, such as an address without a name, gets an empty dictionary.
    if (auto stormId = userInfo[kImageIdKey]; !stormId.isNull())
        result.set(kImageIdKey, stormId);
    else if (auto name = userInfo[kImageNameKey]; !name.isNull())
        result.set(kImageNameKey, name);
    return result;
}

// Image by address.

void ImageServerDatasource::imageWithURLStringImageNameImageTypeTargetSelector(
    const std::optional<std::string>& urlString, const std::optional<std::string>& imageName, unsigned imageType,
    ResultCallback callback)
{
    auto url = webURL(urlString);
    if (!url)
        return;
    // The name comes before the type, so a request without a name loses its type too, and the
    // answer will carry neither.
    auto userInfo = dictionaryUntilFirstAbsent({ { kImageURLKey, Value(*urlString) },
        { kImageNameKey, imageName ? Value(*imageName) : Value() }, { kImageTypeKey, Value(imageType) } });
    send(
        std::move(*url), std::move(userInfo), Kind::Picture,
        [callback](ImageServerDatasource& self, platform::HTTPRequestOperation& operation) {
            self.imageWithURLCompleted(operation, callback);
        },
        [callback](ImageServerDatasource&, platform::HTTPRequestOperation& operation, const platform::Error&) {
            auto result = genericRequestFailed(operation);
            if (callback)
                callback(result);
        });
}

void ImageServerDatasource::imageWithURLCompleted(
    platform::HTTPRequestOperation& operation, const ResultCallback& callback)
{
    // An empty body ends the request here without a callback; a body that is present but not a
    // picture takes the failure path below.
    auto body = operation.responseData();
    if (body.empty())
        return;
    if (!isImage(body)) {
        auto result = genericRequestFailed(operation);
        if (callback)
            callback(result);
        return;
    }
    const Value& userInfo = operation.userInfo();
    auto result = Value::makeDictionary({ { kImageDataKey, dataValue(body) } });
    // Entries are copied only when present, so the answer has no null values and mirrors what the
    // request carried.
    for (const char* key : { kImageNameKey, kImageURLKey, kImageTypeKey, kImageDelegateKey }) {
        if (auto value = userInfo[key]; !value.isNull())
            result.set(key, value);
    }
    if (callback)
        callback(result);
}

// Storm map images.

void ImageServerDatasource::activeStormImageWithStormIdImageTypeTargetSelector(
    const std::string& stormId, int64_t imageType, ResultCallback callback)
{
    auto path = stormImagePath(stormId, imageType);
    if (!path)
        return;
    auto url = serverURL(kMapImageServerKey, *path);
    if (!url)
        return;
    // Both entries are read back when the answer comes; the id is also what a failure reports, so
    // the caller can tell which storm's map is missing.
    auto userInfo = Value::makeDictionary({ { kImageIdKey, stormId }, { kImageTypeKey, imageType } });
    send(
        std::move(*url), std::move(userInfo), Kind::Picture,
        [callback](ImageServerDatasource& self, platform::HTTPRequestOperation& operation) {
            self.activeStormImageFetchCompleted(operation, callback);
        },
        [callback](
            ImageServerDatasource&, platform::HTTPRequestOperation& operation, const platform::Error& error) {
            // A refusal with a response, such as a 404, gets its own log line with the status.
            // Failures such as a time-out go through genericRequestFailed, which answers the same
            // storm id alone because the user info holds it.
            if (error.code == platform::URLError::BadServerResponse && operation.response()) {
                platform::logFormat(
                    "ERROR: could not fetch image from image server; response status=%d", statusCode(operation));
                if (callback)
                    callback(Value::makeDictionary({ { kImageIdKey, operation.userInfo()[kImageIdKey] } }));
                return;
            }
            auto result = genericRequestFailed(operation);
            if (callback)
                callback(result);
        });
}

void ImageServerDatasource::activeStormImageFetchCompleted(
    platform::HTTPRequestOperation& operation, const ResultCallback& callback)
{
    auto body = operation.responseData();
    if (body.empty())
        return;
    const Value& userInfo = operation.userInfo();
    // A successful status does not prove a picture: an HTML page sent with 200 is answered as a
    // missing map, with the id and no bytes.
    if (!isImage(body)) {
        platform::logFormat(
            "ERROR: could not fetch image from image server; the answer for %@ is not an image", userInfo[kImageIdKey]);
        if (callback)
            callback(Value::makeDictionary({ { kImageIdKey, userInfo[kImageIdKey] } }));
        return;
    }
    if (callback)
        callback(Value::makeDictionary({ { kImageDataKey, dataValue(body) }, { kImageIdKey, userInfo[kImageIdKey] },
            { kImageTypeKey, userInfo[kImageTypeKey] } }));
}

// Download to a file.

void ImageServerDatasource::requestImageWithNameImageTypeImageURLStringInSetDestinationURLDelegateWithTargetSelector(
    const std::string& imageName, const Value& imageType, const std::string& urlString, const std::string& setName,
    const std::filesystem::path& destination, std::shared_ptr<void> delegate, DownloadCallback callback)
{
    auto url = webURL(urlString);
    if (!url)
        return;
    // Only the type and the delegate can be absent here. With a null type the list stops after the
    // address, and the delegate's entry is lost even if there is a delegate. The entry holds just
    // true, because the object itself travels in the completion block.
    auto userInfo = dictionaryUntilFirstAbsent({ { kImageNameKey, imageName }, { kImageSetNameKey, setName },
        { kImageDataDestinationURL, destination.string() }, { kImageURLKey, urlString }, { kImageTypeKey, imageType },
        { kImageDelegateKey, delegate ? Value(true) : Value() } });
    // The delegate travels with the request only where the user info still holds its place.
    if (!userInfo.contains(kImageDelegateKey))
        delegate = nullptr;
    // The success block shares ownership of the delegate, which keeps it alive while the request
    // waits. The failure block does not take it, since a failure passes back null.
    send(
        std::move(*url), std::move(userInfo), Kind::Picture,
        [delegate, callback](ImageServerDatasource& self, platform::HTTPRequestOperation& operation) {
            self.imageRequestComplete(operation, delegate, callback);
        },
        [callback](ImageServerDatasource&, platform::HTTPRequestOperation& operation, const platform::Error&) {
            auto result = genericRequestFailed(operation);
            if (callback)
                callback(result, nullptr);
        });
}

void ImageServerDatasource::imageRequestComplete(
    platform::HTTPRequestOperation& operation, const std::shared_ptr<void>& delegate, const DownloadCallback& callback)
{
    // Starts from a copy of the whole user info, which is the answer on success. The bytes are not
    // added to it, so a caller tells success by the destination entry, which a failure lacks.
    Value result = operation.userInfo();
    auto body = operation.responseData();
    auto destination = result.optionalString(kImageDataDestinationURL);
    bool isWritten = false;
    // The check comes before the write, so an error page or a cut-short picture never replaces a
    // file already at the destination.
    if (destination && isImage(body)) {
        platform::FileError error;
        isWritten = platform::FileManager::defaultManager()->writeDataToPathAtomically(
            Value::Data(body.begin(), body.end()), *destination, true, &error);
        if (!isWritten)
            platform::logFormat("could not write image to %@: %@", *destination, error.description);
    }
    // A missing destination, a body that is no picture and a failed write all meet here and look
    // the same to the caller: the name alone and no delegate.
    if (!isWritten) {
        result = genericRequestFailed(operation);
        if (callback)
            callback(result, nullptr);
        return;
    }
    if (callback)
        callback(result, delegate);
}

// Tropical news.

void ImageServerDatasource::requestActiveTropicalNewsWithTargetSelector(NewsCallback callback)
{
    auto url = serverURL(kNewsServerKey, kTropicalNewsPath);
    if (!url)
        return;
    // The user info is empty because a bulletin needs nothing from its request to be understood.
    send(
        std::move(*url), Value::makeDictionary(), Kind::Document,
        [callback](ImageServerDatasource& self, platform::HTTPRequestOperation& operation) {
            self.tropicalNewsFeedRequestCompleted(operation, callback);
        },
        [](ImageServerDatasource&, platform::HTTPRequestOperation&, const platform::Error& error) {
            requestTropicalNewsFailed(error);
        });
}

void ImageServerDatasource::tropicalNewsFeedRequestCompleted(
    platform::HTTPRequestOperation& operation, const NewsCallback& callback)
{
    auto body = operation.responseData();
    if (body.empty())
        return;
    auto builder = std::make_shared<NRVTropicalNewsBuilder>();
    builder->buildWithXML(body);
    auto news = builder->tropicalNews();
    // The builder gives no bulletin for a document it cannot use. That is logged and the caller is
    // not called, so callbacks never receive null.
    if (!news) {
        platform::log("could not build tropical news object");
        return;
    }
    if (callback)
        callback(news);
}

void ImageServerDatasource::requestTropicalNewsFailed(const platform::Error& error)
{
    platform::logFormat("request for tropical news failed: %@", error);
}
