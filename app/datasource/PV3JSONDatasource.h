#pragma once

#include "app/datasource/NRVDatasource.h"
#include "platform/net/URL.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class NRVLocation;

namespace platform {
struct Error;
}

// The application's client of the weather-data service. Every request is built here, queued on
// the base's queue and answered here on the main thread: place data is parsed by the model factory
// and stored through the location-data cache, which tells the place's listeners; every other answer
// goes to the caller's callback.
//
// Every value put into an address is escaped as a URI component. The API key comes from the
// Info.plist; without it (or without a server) the client sends nothing: the missing setting is
// logged once, when the client is made, and each request then ends as a quiet failure.
class PV3JSONDatasource : public NRVDatasource {
    PLATFORM_OBJECT(PV3JSONDatasource, NRVDatasource)
public:
    // Info.plist: the API key, and the server hosts ("host" or "host:port") by datasource type:
    // production, development, staging.
    static constexpr const char* kPV3APIKey = "PV3APIKey";
    static constexpr const char* kServerHostsKey = "PV3JSONDatasource";

    // User-info tags of the requests, besides the base's place identifier.
    static constexpr const char* kNRVDatasourceLocationCountryCodeKey = "kNRVDatasourceLocationCountryCodeKey";
    // The follow-up requests of one place (marine, flu) carry its `identifierAsString`; the record
    // itself travels with the request's answer.
    static constexpr const char* kPV3JSONDatasourceLocationKey = "kPV3JSONDatasourceLocationKey";
    static constexpr const char* kNRVDatasourceTypeAheadSearchStringKey = "kNRVDatasourceTypeAheadSearchStringKey";
    static constexpr const char* kNRVDatasourceZipSearchCodeKey = "kNRVDatasourceZipSearchCodeKey";
    static constexpr const char* kAlternateSearchKey = "alternateSearchKey";

    static constexpr int kNumberOfTweets = 25;

    // Reads the API key; says once when the key or the host is missing.
    PV3JSONDatasource();

    // The factory makes the client by its class name; a program that asks this keeps the class in.
    static bool isRegistered();
    // Why the last request that failed aloud failed, as logged (status, size, redirects, the
    // transport's cause): the error a screen shows names none of that.
    static std::optional<std::string> lastFailureReason();

    // Nothing when the Info.plist has no key.
    const std::optional<std::string>& apiKey() const { return m_apiKey; }
    // The host of the weather-data service: the production host unless the diagnostic mode picks
    // the development or staging one. Nothing when the Info.plist names no host.
    std::optional<std::string> currentServer() const;

    // The address of a place-data request (aggregate, location only, marine, flu): the command
    // with the locale (and the units when they differ from the locale's), the key and the country.
    std::optional<platform::URL> constructPV3URLWithCommandCountry(const std::string& command,
        const std::optional<std::string>& country) const; // constructPV3URLWithCommand:country:
    // The locale sent with place-data requests: "en_US", or "en_US_metric" and the like when the
    // chosen units differ from the locale's own.
    static std::string localeParameter();

    void requestLocation(const std::shared_ptr<NRVLocationIdentity>&) override;
    void requestLocationDataOnlyCountry(
        const std::string& identifier, const std::optional<std::string>& country) override;
    void retrieveMarineDataForLocation(const std::shared_ptr<NRVLocation>&); // retrieveMarineDataForLocation:
    void retrieveFluActivityDataForLocation(const std::shared_ptr<NRVLocation>&); // retrieveFluActivityDataForLocation:
    void requestTypeAheadWithSearchStringForNumberOfResultsCallBackObjectCallBackSelector(
        const std::string& searchText, unsigned numberOfResults, PlaceListCallback) override;
    void requestLocationForCoordinatesCallbackObjectCallbackSelector(
        double latitude, double longitude, PlaceCallback) override;
    void requestPointsOfInterestForTypeQuadKeyUserInfo(
        int64_t type, const std::string& quadKey, const platform::Value& userInfo) override;
    void requestLocationForZipCallbackObjectCallbackSelectorAlternateSearch(
        const std::string& zip, PlaceCallback, bool alternateSearch) override;
    void requestTweetsByLocationCallbackObjectCallbackSelectorStartingTweetID(
        const std::shared_ptr<NRVLocationIdentity>&, TweetListCallback,
        const std::optional<std::string>& startingTweetID) override;
    void requestTweetsByDMACallbackObjectCallbackSelectorStartingTweetID(
        const std::string& dma, TweetListCallback, const std::optional<std::string>& startingTweetID) override;
    void requestTweetListUsingIdentifierCallbackObjectCallbackSelectorCommandStartingTweetID(
        const std::string& identifier, TweetListCallback, const std::string& command,
        const std::optional<std::string>&
            startingTweetID); // requestTweetListUsingIdentifier:callbackObject:callbackSelector:command:startingTweetID:
    void flagTweet(const std::string& tweetID) override;
    void currentTropicalStormDataWithCallbackObjectCallbackSelector(StormCallback) override;
    void requestRSSNewsFeedWithCallbackObjectCallbackSelector(NewsFeedCallback) override;

private:
    // How a request ended without an answer. A cancelled request and one never sent for want of
    // configuration are quiet: nothing is logged and no error is fired.
    struct Failure {
        std::string address;
        std::string reason;
        bool isQuiet { false };
    };
    using Finished = std::function<void(PV3JSONDatasource&, const std::string& body)>;
    using Failed = std::function<void(PV3JSONDatasource&, const Failure&)>;

    // "http://<server>" followed by `pathAndQuery`, whose values are escaped already.
    std::optional<platform::URL> serviceURL(const std::string& pathAndQuery) const;
    // The key as a query value.
    std::string escapedKey() const;
    // Queues a GET of the address; without an address the failure follows on the next turn.
    void send(std::optional<platform::URL>, platform::Value userInfo, Finished, Failed);

    void requestForLocationFinished(const std::string& body, const std::string& identifier,
        const std::optional<std::string>& country); // requestForLocationFinished:
    void requestForMarineDataFinished(
        const std::string& body, const std::shared_ptr<NRVLocation>&); // requestForMarineDataFinished:
    void requestForLocationDataOnlyFinished(const std::string& body); // requestForLocationDataOnlyFinished:
    void requestForFluActivityDataFinished(
        const std::string& body, const std::shared_ptr<NRVLocation>&); // requestForFluActivityDataFinished:
    void requestForTypeAheadFinished(
        const std::string& body, const std::string& searchText, PlaceListCallback); // requestForTypeAheadFinished:

    void locationUpdateRequestFailed(const Failure&); // locationUpdateRequestFailed:
    // Marine and flu: the place is stored without the missing data.
    void followUpRequestFailed(
        const Failure&, const std::shared_ptr<NRVLocation>&); // marineDataFailed:, fluActivityDataFailed:
    void genericRequestFailed(const Failure&); // genericRequestFailed:
    void genericRequestFailedForReturn(
        const Failure&, const std::function<void()>& answerNothing); // genericRequestFailedForReturn:

    static void logFailure(const Failure&);
    static void storeLocation(const std::shared_ptr<NRVLocation>&);

    std::optional<std::string> m_apiKey;
};
