/*
 * Fetches the series list and the tile pictures over HTTP and hands the results to the callers'
 * actions. A tile request is keyed by its full address: the first caller creates and sends it,
 * later callers join its waiters, and a failed try is sent once more before everyone is answered.
 * User info travels with each operation and carries the tile's identity and retry count, from
 * which the delivered tile is rebuilt. One recursive lock guards the address map, the request list
 * and the waiters, and it is released before an action runs.
 */
#include "app/maps/NRVTileServerDatasource.h"

#include "app/images/PictureLimits.h"
#include "app/maps/MapSeriesBuilder.h"
#include "app/maps/NRVMapTileData.h"
#include "app/services/NRVMainBundle.h"
#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/graphics/WholePicture.h"
#include "platform/intl/PercentEncoding.h"
#include "platform/net/HTTPRequestOperation.h"
#include "platform/net/TransportError.h"
#include "platform/runloop/DispatchQueue.h"
#include "platform/runloop/OperationQueue.h"

#include <algorithm>
#include <span>
#include <utility>

namespace {

using Value = platform::Value;

// One path segment: escaped as a URI component, and never "." or "..", which would move the path.
std::string pathSegment(const std::string& text)
{
    auto escaped = platform::percentEscapeURIComponent(text);
    // Only a segment made of dots alone is rewritten: ".." becomes "%2E%2E", while "a.b" keeps its
    // dot. An empty segment stays empty.
    if (!escaped.empty() && escaped.find_first_not_of('.') == std::string::npos) {
        std::string dots;
        for (size_t index = 0; index < escaped.size(); ++index)
            dots += "%2E";
        return dots;
    }
    return escaped;
}

// Looks the address up in the Info.plist dictionary and accepts it only if it parses as an HTTP
// URL. The configured text itself is returned, and callers append paths that begin with "/", so it
// should not end with a slash.
std::optional<std::string> server(const char* key)
{
    auto servers = NRVMainBundle::objectForInfoDictionaryKey(NRVTileServerDatasource::kServersKey);
    auto address = servers && servers->isDictionary() ? servers->optionalString(key) : std::nullopt;
    auto url = address ? platform::URL::create(*address) : std::nullopt;
    if (!url || !url->isHTTP()) {
        platform::logFormat("Configuration error: the Info.plist names no %@ under %@; nothing is requested", key,
            NRVTileServerDatasource::kServersKey);
        return std::nullopt;
    }
    return *address;
}

int statusCode(const platform::HTTPRequestOperation& operation)
{
    auto response = operation.response();
    // Without a response the status is 0, which can never pass for 200.
    return response ? response->statusCode : 0;
}

// Rebuilds the tile from the user info sent along with the request, so a failed tile still tells
// its target which one it was. Missing numbers become 0, and absent image data marks the failure.
std::shared_ptr<NRVMapTileData> tileFromUserInfo(const Value& userInfo, std::optional<Value::Data> imageData)
{
    auto tile = std::make_shared<NRVMapTileData>();
    tile->setLayerName(userInfo.optionalString(NRVTileServerDatasource::kTileLayerKey));
    tile->setSeriesDate(userInfo.optionalString(NRVTileServerDatasource::kTileSeriesDateKey));
    tile->setQuadKey(userInfo.optionalString(NRVTileServerDatasource::kTileQuadKeyKey));
    auto number = [&](const char* key) { return userInfo.optionalDouble(key).value_or(0); };
    tile->setMapRect(NRVMapRectMake(number(NRVTileServerDatasource::kTileMapPointXKey),
        number(NRVTileServerDatasource::kTileMapPointYKey), number(NRVTileServerDatasource::kTileMapSizeWidthKey),
        number(NRVTileServerDatasource::kTileMapSizeHeightKey)));
    tile->setTileImageData(std::move(imageData));
    return tile;
}

} // namespace

NRVTileServerDatasource::NRVTileServerDatasource()
    : m_operationQueue(platform::OperationQueue::create("NRVTileServerDatasource"))
{
}

// Requests still queued are dropped with the client. A completion that arrives later finds the
// weak pointer empty and calls no action.
NRVTileServerDatasource::~NRVTileServerDatasource() { m_operationQueue->cancelAllOperations(); }

std::shared_ptr<NRVTileServerDatasource> NRVTileServerDatasource::create()
{
    return std::make_shared<NRVTileServerDatasource>();
}

// Series list.

void NRVTileServerDatasource::requestSeriesListFromServerWithTargetAction(SeriesListAction action)
{
    auto base = server(kSeriesListServerKey);
    auto url = base ? platform::URL::create(*base + kSeriesListPath) : std::nullopt;
    // Without a usable server address nothing is sent and the action is not called.
    if (!url)
        return;
    std::lock_guard lock(m_lock);
    auto operation = platform::HTTPRequestOperation::create(platform::HTTPRequest(*url));
    std::weak_ptr<NRVTileServerDatasource> weakThis = weakAs<NRVTileServerDatasource>();
    auto finished = [weakThis, action](platform::HTTPRequestOperation& operation) {
        if (auto self = weakThis.lock())
            self->requestForSeriesListDidFinish(operation.responseData(), action);
    };
    operation->setCompletionBlockWithSuccessFailure(
        [finished](platform::HTTPRequestOperation& operation, const std::string&) { finished(operation); },
        [finished](platform::HTTPRequestOperation& operation, const platform::Error& error) {
            // Cancellation is tested before the response, because a cancelled request must stay
            // silent even if part of an answer had already come.
            if (operation.isCancelled() || error.code == platform::URLError::Cancelled)
                return;
            // An answer of any status is read; only a request that got none failed.
            if (operation.response())
                finished(operation);
            else
                platform::log("request for map tile series list failed.");
        });
    m_operationQueue->addOperation(operation);
}

void NRVTileServerDatasource::requestForSeriesListDidFinish(const std::string& body, const SeriesListAction& action)
{
    MapSeriesBuilder builder;
    builder.buildWithXML(body);
    // The target is called without this client's lock: it takes its own, which comes first.
    if (action)
        action(builder.tileConfig());
}

// Tiles.

bool NRVTileServerDatasource::isUsableTileData(std::span<const uint8_t> bytes)
{
    // The format check comes first, so bytes that are not a PNG are turned down without the
    // whole-picture check.
    return platform::sniffImageFormat(bytes) == platform::ImageFormat::PNG
        && platform::isWholePicture(bytes, PictureLimits::kMapTile);
}

std::optional<std::string> NRVTileServerDatasource::tileAddress(const std::string& layerName,
    const std::string& seriesDate, const std::optional<std::string>& masterSeriesDate, const std::string& quadKey)
{
    auto base = server(kTileServerKey);
    if (!base)
        return std::nullopt;
    // A master date selects the forecast path, where it stands before the series date: layer L,
    // master M, series S and quadkey 021 give "/TileServer/ff/L/M/S/021.png". Without it the path
    // is "/TileServer/imgs/L/S/021.png".
    if (masterSeriesDate) {
        return *base
            + platform::format(kForecastTilePathFormat, pathSegment(layerName), pathSegment(*masterSeriesDate),
                pathSegment(seriesDate), pathSegment(quadKey));
    }
    return *base
        + platform::format(kTilePathFormat, pathSegment(layerName), pathSegment(seriesDate), pathSegment(quadKey));
}

void NRVTileServerDatasource::requestTileDataForLayerSeriesDateMasterSeriesDateQuadKeyMapRectTargetActionCallbackObj(
    const std::string& layerName, const std::string& seriesDate, const std::optional<std::string>& masterSeriesDate,
    const std::string& quadKey, const NRVMapRect& mapRect, TileAction action,
    std::shared_ptr<NRVMapCacheDelegate> callbackObj)
{
    // Callers that join a request get the tile built from the first caller's info, so equal
    // addresses must come with the same map rectangle.
    auto userInfo = Value::makeDictionary({
        { kTileLayerKey, layerName },
        { kTileSeriesDateKey, seriesDate },
        { kTileQuadKeyKey, quadKey },
        { kTileMapPointXKey, mapRect.origin.x },
        { kTileMapPointYKey, mapRect.origin.y },
        { kTileMapSizeWidthKey, mapRect.size.width },
        { kTileMapSizeHeightKey, mapRect.size.height },
    });
    if (masterSeriesDate)
        userInfo.set(kTileMasterSeriesDateKey, *masterSeriesDate);

    auto address = tileAddress(layerName, seriesDate, masterSeriesDate, quadKey);
    // This request is never entered among those in flight, so finishing it only takes its one
    // waiter and answers it. The answer is posted to the main queue so that the action does not
    // run inside the caller's own call, where the caller may hold its lock.
    if (!address) {
        // No server: the caller still hears that the tile is missing.
        auto request = std::make_shared<TileRequest>();
        request->waiters.push_back({ std::move(action), std::move(callbackObj) });
        std::weak_ptr<NRVTileServerDatasource> weakThis = weakAs<NRVTileServerDatasource>();
        platform::DispatchQueue::main()->async([weakThis, request, userInfo] {
            if (auto self = weakThis.lock())
                self->finishTileRequest(request, userInfo, std::nullopt);
        });
        return;
    }
    userInfo.set(kTileHashKey, *address);

    std::lock_guard lock(m_lock);
    // The lookup and the insertion below happen under one hold of the lock; otherwise two threads
    // could both miss the address and fetch it twice. Joining at the end of the list keeps the
    // answers in calling order.
    if (auto found = m_requestsInFlight.find(*address); found != m_requestsInFlight.end()) {
        found->second.first->waiters.push_back({ std::move(action), std::move(callbackObj) });
        return;
    }
    auto request = std::make_shared<TileRequest>();
    request->address = *address;
    request->waiters.push_back({ std::move(action), std::move(callbackObj) });
    m_requestsInFlight[*address] = { request, platform::Date::now() };
    // The list entry outlives the address entry when addresses are forgotten, so a callback object
    // can still withdraw from a request that is no longer in the map.
    m_tileRequests.push_back(request);
    sendTileRequest(request, std::move(userInfo), true);
}

// Used for both tries of a request. Each try is a new operation sharing the same request, so
// waiters that join between the tries are kept.
void NRVTileServerDatasource::sendTileRequest(
    const std::shared_ptr<TileRequest>& request, Value userInfo, bool isFirstTry)
{
    std::lock_guard lock(m_lock);
    auto url = platform::URL::create(request->address);
    platform::HTTPRequest httpRequest(*url);
    if (isFirstTry)
        httpRequest.setTimeoutInterval(kTileTimeoutInterval);
    httpRequest.setUserInfo(std::move(userInfo));
    auto operation = platform::HTTPRequestOperation::create(std::move(httpRequest));
    // A map's many tiles never hold back the requests a screen waits on.
    operation->setQueuePriority(platform::Operation::QueuePriority::Low);
    std::weak_ptr<NRVTileServerDatasource> weakThis = weakAs<NRVTileServerDatasource>();
    // The blocks own the request while the request refers to its operation only weakly; a strong
    // reference there would make a cycle.
    operation->setCompletionBlockWithSuccessFailure(
        [weakThis, request](platform::HTTPRequestOperation& operation, const std::string&) {
            if (auto self = weakThis.lock())
                self->requestForTileDataDidFinishWithCallbackObj(request, operation);
        },
        [weakThis, request](platform::HTTPRequestOperation& operation, const platform::Error& error) {
            auto self = weakThis.lock();
            if (!self)
                return;
            if (operation.isCancelled() || error.code == platform::URLError::Cancelled) {
                // A cancelled request answers nobody, and its address is sent again when next asked
                // for; its waiters are let go, with what they hold.
                self->forgetTileRequest(request);
                return;
            }
            // An error status still counts as an answer and goes through the status check; only a
            // request without a response takes the transport failure path.
            if (operation.response())
                self->requestForTileDataDidFinishWithCallbackObj(request, operation);
            else
                self->requestForTileDataDidFail(request, operation);
        });
    // A retry replaces the first operation here, so a later cancel reaches the try that is
    // actually running.
    request->operation = operation;
    m_operationQueue->addOperation(operation);
}

void NRVTileServerDatasource::requestForTileDataDidFinishWithCallbackObj(
    const std::shared_ptr<TileRequest>& request, platform::HTTPRequestOperation& operation)
{
    const Value& userInfo = operation.userInfo();
    int status = statusCode(operation);
    auto body = operation.responseData();
    // Only a whole PNG of a tile's size is a tile; anything else under status 200 (an error page,
    // a picture cut short or damaged so that it does not decode, a huge picture) counts as a
    // failed try.
    auto bytes = std::span(reinterpret_cast<const uint8_t*>(body.data()), body.size());
    if (status == 200 && isUsableTileData(bytes)) {
        finishTileRequest(request, userInfo, Value::Data(body.begin(), body.end()));
        return;
    }
    // True means the matter is settled for now: a second try is on its way, or nobody waits any
    // more. The waiters must then not be answered here.
    if (retryTileRequest(request, userInfo))
        return;
    platform::logFormat("(max retries reached) tile request response=%d, quadkey=%@, url=%@", status,
        userInfo.optionalString(kTileQuadKeyKey).value_or(""), request->address);
    finishTileRequest(request, userInfo, std::nullopt);
}

void NRVTileServerDatasource::requestForTileDataDidFail(
    const std::shared_ptr<TileRequest>& request, platform::HTTPRequestOperation& operation)
{
    const Value& userInfo = operation.userInfo();
    if (!retryTileRequest(request, userInfo))
        finishTileRequest(request, userInfo, std::nullopt);
}

bool NRVTileServerDatasource::retryTileRequest(const std::shared_ptr<TileRequest>& request, const Value& userInfo)
{
    // The first try carries no counter and reads as 0, so the copy is sent with 1. If that try
    // fails too, 1 is read and false is returned, which makes the caller deliver the tile without
    // bytes.
    auto retries = userInfo.optionalInt64(kRetryCounterKey).value_or(0);
    if (retries != 0)
        return false;
    // Checking the waiters and sending under one lock means a withdrawal either empties the list
    // before this check or finds the new operation to cancel.
    std::lock_guard lock(m_lock);
    // Withdrawn by every caller meanwhile: nobody to ask for.
    if (request->waiters.empty())
        return true;
    auto copy = userInfo;
    copy.set(kRetryCounterKey, retries + 1);
    sendTileRequest(request, std::move(copy), false);
    return true;
}

void NRVTileServerDatasource::finishTileRequest(
    const std::shared_ptr<TileRequest>& request, const Value& userInfo, std::optional<Value::Data> imageData)
{
    // The request is forgotten before any action runs, so a target that asks for the same address
    // again starts a new fetch instead of joining a finished one.
    auto waiters = forgetTileRequest(request);
    auto tile = tileFromUserInfo(userInfo, std::move(imageData));
    // Targets are called without this client's lock: the map cache takes its own lock, which
    // always comes first.
    for (auto& waiter : waiters) {
        if (waiter.action)
            waiter.action({ tile, waiter.callbackObj });
    }
}

std::vector<NRVTileServerDatasource::Waiter> NRVTileServerDatasource::forgetTileRequest(
    const std::shared_ptr<TileRequest>& request)
{
    std::lock_guard lock(m_lock);
    // After the addresses were forgotten, the same address may belong to a newer request.
    // Comparing the request itself keeps the older one from removing that entry when it ends.
    if (auto found = m_requestsInFlight.find(request->address);
        found != m_requestsInFlight.end() && found->second.first == request)
        m_requestsInFlight.erase(found);
    std::erase(m_tileRequests, request);
    // Emptying the list while handing it over ensures each waiter is taken once; a second call for
    // the same request returns none.
    return std::exchange(request->waiters, {});
}

// Cancels.

void NRVTileServerDatasource::cancelAllTileRequestsForDelegate(const std::shared_ptr<NRVMapCacheDelegate>& callbackObj)
{
    std::lock_guard lock(m_lock);
    // The loop walks a copy because finished entries are erased from the member list on the way.
    for (auto& request : std::vector(m_tileRequests)) {
        std::erase_if(request->waiters, [&](const Waiter& waiter) { return waiter.callbackObj == callbackObj; });
        // Other callers still wait for this address, so the fetch goes on for them.
        if (!request->waiters.empty())
            continue;
        if (auto operation = request->operation.lock())
            operation->cancel();
        if (auto found = m_requestsInFlight.find(request->address);
            found != m_requestsInFlight.end() && found->second.first == request)
            m_requestsInFlight.erase(found);
        std::erase(m_tileRequests, request);
    }
}

void NRVTileServerDatasource::cancelAllTileRequests()
{
    std::lock_guard lock(m_lock);
    // The request list is left alone, so the running requests can still be retried, answered or
    // withdrawn by their callback objects.
    m_requestsInFlight.clear();
}

void NRVTileServerDatasource::cancelAllConfigurationRequests()
{
    std::lock_guard lock(m_lock);
    // Series list and tile requests share this queue, so both kinds are cancelled.
    m_operationQueue->cancelAllOperations();
    // A cancelled request answers nobody, so its address must not stay in flight for good.
    m_requestsInFlight.clear();
    m_tileRequests.clear();
}

// Returns a copy in address order. Requests whose addresses were forgotten are not in it, even
// while they still run.
std::vector<std::string> NRVTileServerDatasource::requestsInFlight() const
{
    std::lock_guard lock(m_lock);
    std::vector<std::string> addresses;
    for (auto& entry : m_requestsInFlight)
        addresses.push_back(entry.first);
    return addresses;
}
