#pragma once

#include "app/maps/NRVMapRect.h"
#include "platform/base/Object.h"
#include "platform/values/Date.h"
#include "platform/values/Value.h"

#include <functional>
#include <map>
#include <memory>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

class NRVMapCacheDelegate;
class NRVMapTileConfig;
class NRVMapTileData;

namespace platform {
class HTTPRequestOperation;
class OperationQueue;
struct Error;
}

// What a tile request hands its target: the tile (without image bytes when fetching it failed) and
// the callback object the caller gave, nothing when it gave none.
inline constexpr const char* TileInfoTileObjKey = "TileInfoTileObjKey";
inline constexpr const char* TileInfoCallbackObjKey = "TileInfoCallbackObjKey";
struct NRVTileDelivery {
    std::shared_ptr<NRVMapTileData> tile; // TileInfoTileObjKey
    std::shared_ptr<NRVMapCacheDelegate> callbackObj; // TileInfoCallbackObjKey
};

// The map feature's client of the tile server: the series list, and the PNG of one tile of one
// frame. Plain GET requests on the client's queue, answered on the main queue.
//
// A tile address is fetched once at a time: a caller asking for an address already in flight
// sends nothing and is answered with the same result, after the callers before it. A tile that
// fails (any status but 200, a body that is not a whole PNG, or a transport failure) is asked
// once more at the same address, then delivered without image bytes. Layer names, dates and
// quadkeys are escaped where they enter an address.
class NRVTileServerDatasource : public platform::Object {
    PLATFORM_OBJECT(NRVTileServerDatasource, platform::Object)
public:
    // Info.plist: the servers' addresses ("http://host[:port]").
    static constexpr const char* kServersKey = "NRVTileServerDatasource";
    static constexpr const char* kSeriesListServerKey = "SeriesListServer";
    static constexpr const char* kTileServerKey = "TileServer";

    static constexpr const char* kSeriesListPath = "/TileServer/serieslist.do";
    static constexpr const char* kTilePathFormat = "/TileServer/imgs/%@/%@/%@.png";
    static constexpr const char* kForecastTilePathFormat = "/TileServer/ff/%@/%@/%@/%@.png";
    // The first try of a tile; the retry has the client's default time-out.
    static constexpr double kTileTimeoutInterval = 20;

    // User-info keys of a tile request.
    static constexpr const char* kTileLayerKey = "tileLayerKey";
    static constexpr const char* kTileSeriesDateKey = "tileSeriesDateKey";
    static constexpr const char* kTileMasterSeriesDateKey = "tileMasterSeriesDateKey";
    static constexpr const char* kTileQuadKeyKey = "tileQuadKeyKey";
    static constexpr const char* kTileMapPointXKey = "kTileMapPointXKey";
    static constexpr const char* kTileMapPointYKey = "kTileMapPointYKey";
    static constexpr const char* kTileMapSizeWidthKey = "kTileMapSizeWidthKey";
    static constexpr const char* kTileMapSizeHeightKey = "kTileMapSizeHeightKey";
    static constexpr const char* kTileHashKey = "kTileHashKey";
    static constexpr const char* kRetryCounterKey = "kRetryCounterKey";

    // The target's operation. Make them with `action` so that a target that is gone is not called.
    using SeriesListAction = std::function<void(const std::shared_ptr<NRVMapTileConfig>&)>;
    using TileAction = std::function<void(const NRVTileDelivery&)>;

    template <typename Target, typename Argument>
    static std::function<void(const Argument&)> action(
        const std::shared_ptr<Target>& target, void (Target::*operation)(const Argument&))
    {
        std::weak_ptr<Target> weakTarget = target;
        return [weakTarget, operation](const Argument& argument) {
            if (auto strong = weakTarget.lock())
                ((*strong).*operation)(argument);
        };
    }

    NRVTileServerDatasource();
    ~NRVTileServerDatasource() override;
    NRVTileServerDatasource(const NRVTileServerDatasource&) = delete;
    NRVTileServerDatasource& operator=(const NRVTileServerDatasource&) = delete;
    static std::shared_ptr<NRVTileServerDatasource> create();

    // Whether downloaded bytes are a tile worth keeping: a whole PNG (its chunks run to IEND and
    // it decodes) no larger than a tile.
    static bool isUsableTileData(std::span<const uint8_t>);

    // Every call sends a request; the action gets the parsed configuration, or nothing when the
    // answer was not a series list. A failed request calls nothing.
    void requestSeriesListFromServerWithTargetAction(SeriesListAction); // requestSeriesListFromServerWithTarget:action:
    void requestTileDataForLayerSeriesDateMasterSeriesDateQuadKeyMapRectTargetActionCallbackObj(
        const std::string& layerName, const std::string& seriesDate, const std::optional<std::string>& masterSeriesDate,
        const std::string& quadKey, const NRVMapRect&, TileAction,
        std::shared_ptr<NRVMapCacheDelegate>
            callbackObj); // requestTileDataForLayer:seriesDate:masterSeriesDate:quadKey:mapRect:target:action:callbackObj:

    // Withdraws that callback object's waits; a request nobody else waits for is cancelled. Nothing
    // stands for the callers that gave no callback object.
    void cancelAllTileRequestsForDelegate(
        const std::shared_ptr<NRVMapCacheDelegate>&); // cancelAllTileRequestsForDelegate:
    // Forgets the addresses in flight: the running requests still answer their callers, and a new
    // request for one of them is sent again.
    void cancelAllTileRequests();
    // Cancels every request of the queue and forgets the addresses in flight; nobody is answered.
    void cancelAllConfigurationRequests();

    // The tile address of a frame, its parts escaped; nothing without a server.
    static std::optional<std::string> tileAddress(const std::string& layerName, const std::string& seriesDate,
        const std::optional<std::string>& masterSeriesDate, const std::string& quadKey);
    // Addresses in flight, for inspection.
    std::vector<std::string> requestsInFlight() const;
    const std::shared_ptr<platform::OperationQueue>& operationQueue() const { return m_operationQueue; }

private:
    struct Waiter {
        TileAction action;
        std::shared_ptr<NRVMapCacheDelegate> callbackObj;
    };
    // One tile address being fetched, with everyone waiting for it; it lives until it answers.
    struct TileRequest {
        std::string address;
        std::vector<Waiter> waiters;
        std::weak_ptr<platform::HTTPRequestOperation> operation;
    };

    void sendTileRequest(const std::shared_ptr<TileRequest>&, platform::Value userInfo, bool isFirstTry);
    // Takes the request out of those in flight and hands back its waiters, not yet answered.
    std::vector<Waiter> forgetTileRequest(const std::shared_ptr<TileRequest>&);
    void requestForSeriesListDidFinish(
        const std::string& body, const SeriesListAction&); // requestForSeriesListDidFinish:
    void requestForTileDataDidFinishWithCallbackObj(const std::shared_ptr<TileRequest>&,
        platform::HTTPRequestOperation&); // requestForTileDataDidFinishWithCallbackObj:
    void requestForTileDataDidFail(
        const std::shared_ptr<TileRequest>&, platform::HTTPRequestOperation&); // requestForTileDataDidFail:
    // Sends the try after a failed one; answers false when this was the second.
    bool retryTileRequest(const std::shared_ptr<TileRequest>&, const platform::Value& userInfo);
    void finishTileRequest(const std::shared_ptr<TileRequest>&, const platform::Value& userInfo,
        std::optional<platform::Value::Data> imageData);

    mutable std::recursive_mutex m_lock;
    std::shared_ptr<platform::OperationQueue> m_operationQueue;
    // Address to its request, and when it was made.
    std::map<std::string, std::pair<std::shared_ptr<TileRequest>, platform::Date>> m_requestsInFlight;
    // Every tile request not yet answered, in flight or forgotten by `cancelAllTileRequests`.
    std::vector<std::shared_ptr<TileRequest>> m_tileRequests;
};
