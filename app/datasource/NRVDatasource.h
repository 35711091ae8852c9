#pragma once

#include "platform/base/Object.h"
#include "platform/values/Value.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class OperationQueue;
}

class NRVLocationIdentity;
class NRVTweet;
class TropicalStormCacheContainer;

// The abstract client of the weather-data service. It owns the queue that every request of the
// client runs on, tags each request with a user-info dictionary, refuses a second request for a
// place whose request is still pending, cancels requests by tag and keeps the diagnostic choice of
// server. A concrete client answers the requests.
//
// A caller's answer (its target and operation) is one callback; an empty callback stands for a
// target that does not answer the operation. Callers whose late answer must be dropped capture
// themselves weakly.
class NRVDatasource : public platform::Object {
    PLATFORM_OBJECT(NRVDatasource, platform::Object)
public:
    // User-info key of place requests: the place's `identifierAsString`.
    static constexpr const char* kNRVDatasourceLocationIdKey = "kNRVDatasourceLocationIdKey";
    // User default of the diagnostic server choice.
    static constexpr const char* kNRVDatasourceType = "NRVDatasourceType";

    enum : int64_t { kDatasourceTypeProduction = 0, kDatasourceTypeDevelopment = 1, kDatasourceTypeStaging = 2 };

    using Places = std::vector<std::shared_ptr<NRVLocationIdentity>>;
    using Tweets = std::vector<std::shared_ptr<NRVTweet>>;
    // A resolved place, or null when nothing was found.
    using PlaceCallback = std::function<void(const std::shared_ptr<NRVLocationIdentity>&)>;
    // A list of places, or nothing (the null answer).
    using PlaceListCallback = std::function<void(const std::optional<Places>&)>;
    using TweetListCallback = std::function<void(const std::optional<Tweets>&)>;
    using StormCallback = std::function<void(const std::shared_ptr<TropicalStormCacheContainer>&)>;
    // The feed's bytes unparsed, or nothing.
    using NewsFeedCallback = std::function<void(const std::optional<platform::Value::Data>&)>;

    // Creates the queue with the default concurrency and reads the server choice from the user defaults.
    NRVDatasource();
    // Cancels every queued request.
    ~NRVDatasource() override;

    const std::shared_ptr<platform::OperationQueue>& queue() const { return m_queue; }
    int64_t datasourceType() const { return m_datasourceType.load(); }
    // Kept for later launches in the user defaults.
    void setDatasourceType(int64_t); // setDatasourceType:

    // The requests a concrete client answers; here each raises "Abstract Class Exception".
    virtual void requestLocation(const std::shared_ptr<NRVLocationIdentity>&); // requestLocation:
    virtual void requestLocationDataOnlyCountry(
        const std::string& identifier, const std::optional<std::string>& country); // requestLocationDataOnly:country:
    virtual void requestTypeAheadWithSearchStringForNumberOfResultsCallBackObjectCallBackSelector(
        const std::string& searchText, unsigned numberOfResults,
        PlaceListCallback); // requestTypeAheadWithSearchString:forNumberOfResults:callBackObject:callBackSelector:
    virtual void requestLocationForCoordinatesCallbackObjectCallbackSelector(double latitude, double longitude,
        PlaceCallback); // requestLocationForCoordinates:callbackObject:callbackSelector:
    // The user info travels unchanged with the request and back to the cache with the answer.
    virtual void requestPointsOfInterestForTypeQuadKeyUserInfo(int64_t type, const std::string& quadKey,
        const platform::Value& userInfo); // requestPointsOfInterestForType:quadKey:userInfo:
    // The alternate search is the place search's second try at a five-digit text: the request is
    // tagged as such, and the caller turns the place into its one-element list.
    virtual void requestLocationForZipCallbackObjectCallbackSelectorAlternateSearch(const std::string& zip,
        PlaceCallback,
        bool alternateSearch); // requestLocationForZip:callbackObject:callbackSelector:alternateSearch:
    virtual void requestTweetsByLocationCallbackObjectCallbackSelectorStartingTweetID(
        const std::shared_ptr<NRVLocationIdentity>&, TweetListCallback,
        const std::optional<std::string>&
            startingTweetID); // requestTweetsByLocation:callbackObject:callbackSelector:startingTweetID:
    virtual void requestTweetsByDMACallbackObjectCallbackSelectorStartingTweetID(const std::string& dma,
        TweetListCallback,
        const std::optional<std::string>&
            startingTweetID); // requestTweetsByDMA:callbackObject:callbackSelector:startingTweetID:
    virtual void flagTweet(const std::string& tweetID); // flagTweet:
    virtual void currentTropicalStormDataWithCallbackObjectCallbackSelector(
        StormCallback); // currentTropicalStormDataWithCallbackObject:callbackSelector:
    virtual void requestRSSNewsFeedWithCallbackObjectCallbackSelector(
        NewsFeedCallback); // requestRSSNewsFeedWithCallbackObject:callbackSelector:

    // Scans of the queue by user-info tag. Only request operations carry a tag; finished and
    // cancelled requests neither block a new request nor are cancelled again.
    void cancelAllRequests();
    void cancelRequestForKeyIdentifier(
        const std::string& key, const std::string& identifier); // cancelRequestForKey:identifier:
    void cancelRequestsContainingKey(const std::string& key); // cancelRequestsContainingKey:
    bool okToRequestIdentifierForKey(
        const std::string& identifier, const std::string& key); // okToRequestIdentifier:forKey:
    void cancelRequestForLocation(const std::shared_ptr<NRVLocationIdentity>&); // cancelRequestForLocation:
    void cancelRequestsForAllLocations();
    // No for a null place: there is nothing to request.
    bool okToRequestLocation(const std::shared_ptr<NRVLocationIdentity>&); // okToRequestLocation:

private:
    std::shared_ptr<platform::OperationQueue> m_queue;
    std::atomic<int64_t> m_datasourceType { kDatasourceTypeProduction };
};
