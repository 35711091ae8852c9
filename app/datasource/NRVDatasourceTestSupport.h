/*
 * Lets tests drive a client without a server and check that abstract operations raise. Place and
 * marine calls become real HTTP operations on the base's queue, so the base's scans and cancels
 * work on them unchanged. When a test answers a place request, its completion builds a record and
 * passes it to `onPlaceAnswer`. Points of interest, coordinate, search and zip calls never reach
 * the queue: they are stored in public vectors, where the test reads the arguments and runs any
 * stored callback itself.
 */
#pragma once

// A weather-data client for tests: it queues tagged place and marine requests on the base's queue,
// as the real client does, and answers them the way the real client will (a place answer becomes
// a fresh record that is handed to `onPlaceAnswer`). Tests answer through the fake transport.

#include "app/data/NRVLocation.h"
#include "app/datasource/NRVDatasource.h"
#include "kzcore/foundation/NSExceptionKZ.h"
#include "platform/base/Exception.h"
#include "platform/intl/PercentEncoding.h"
#include "platform/net/HTTPRequestOperation.h"
#include "platform/runloop/OperationQueue.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Requests that are not overridden here, such as the tweet and storm ones, keep the base's
// behaviour and raise.
class NRVTestDatasource : public NRVDatasource {
    PLATFORM_OBJECT(NRVTestDatasource, NRVDatasource)
public:
    // Differs from the base's place key, so the place scans pass over marine requests even when
    // the identifier text is the same.
    static constexpr const char* kMarineLocationKey = "kPV3JSONDatasourceLocationKey";

    void requestLocation(const std::shared_ptr<NRVLocationIdentity>& place) override
    {
        // Recorded before any check, so a test can tell a place that was asked for and refused
        // from one that was never asked for.
        requestedPlaces.push_back(place ? place->identifierAsString() : "(null)");
        // The null test guards the `type()` call at the end. A place that is already pending or
        // has the empty type queues nothing.
        if (!place || !okToRequestLocation(place) || place->type() == NRVLocationIdentity::kTypeEmpty)
            return;
        auto identifier = place->identifierAsString();
        auto nickname = place->nickname();
        auto key = place->key();
        auto type = place->type();
        queueRequest("/kzdata/mobile/mobagg/" + platform::percentEscape(identifier, ":") + ".js",
            platform::Value::makeDictionary({ { kNRVDatasourceLocationIdKey, identifier } }),
            [this, key, type](const std::string&) {
                // The body is ignored: the record gets only the key and type captured when the
                // request was made, so an empty answer is enough for a test.
                auto record = std::make_shared<NRVLocation>();
                record->setKey(key);
                record->setType(type);
                if (onPlaceAnswer)
                    onPlaceAnswer(record);
            });
    }

    // A follow-up request of the kind the place rule does not block.
    void requestMarineData(const std::string& identifier)
    {
        // The null success handler means that an answer only finishes the operation. There is no
        // pending check, so two calls with one identifier queue two requests.
        queueRequest("/kzdata/marine/" + identifier + ".js",
            platform::Value::makeDictionary({ { kMarineLocationKey, identifier } }), nullptr);
    }

    void requestPointsOfInterestForTypeQuadKeyUserInfo(
        int64_t type, const std::string& quadKey, const platform::Value& userInfo) override
    {
        pointsOfInterestRequests.push_back({ type, quadKey, userInfo });
    }

    void requestLocationForCoordinatesCallbackObjectCallbackSelector(
        double latitude, double longitude, PlaceCallback callback) override
    {
        // The callback is moved into the record, so it stays empty or callable just as the caller
        // passed it until the test uses it.
        coordinateRequests.push_back({ latitude, longitude, std::move(callback) });
    }

    void requestTypeAheadWithSearchStringForNumberOfResultsCallBackObjectCallBackSelector(
        const std::string& text, unsigned count, PlaceListCallback callback) override
    {
        searches.push_back({ text, count, std::move(callback) });
    }

    void requestLocationForZipCallbackObjectCallbackSelectorAlternateSearch(
        const std::string& zip, PlaceCallback callback, bool alternateSearch) override
    {
        zipRequests.push_back({ zip, std::move(callback), alternateSearch });
    }

    struct PointsOfInterestRequest {
        int64_t type;
        std::string quadKey;
        platform::Value userInfo;
    };
    struct CoordinateRequest {
        double latitude;
        double longitude;
        PlaceCallback callback;
    };
    struct Search {
        std::string text;
        unsigned count;
        PlaceListCallback callback;
    };
    struct ZipRequest {
        std::string zip;
        PlaceCallback callback;
        bool alternateSearch;
    };

    // May stay empty; place answers are then dropped.
    std::function<void(const std::shared_ptr<NRVLocation>&)> onPlaceAnswer;
    // Every place asked for, sent or not.
    std::vector<std::string> requestedPlaces;
    std::vector<PointsOfInterestRequest> pointsOfInterestRequests;
    std::vector<CoordinateRequest> coordinateRequests;
    std::vector<Search> searches;
    std::vector<ZipRequest> zipRequests;

private:
    // Common path of the place and marine requests. The path must start with a slash, as it is
    // joined directly to the host.
    void queueRequest(
        const std::string& path, platform::Value userInfo, std::function<void(const std::string& body)> success)
    {
        platform::HTTPRequest request(*platform::URL::create("http://127.0.0.1" + path));
        // The tag must be set before the request is moved into the operation, because the base's
        // scans read it from there.
        request.setUserInfo(std::move(userInfo));
        auto operation = platform::HTTPRequestOperation::create(std::move(request));
        // No failure handler is given, so a failed request reports to nobody and `onPlaceAnswer`
        // is not called.
        operation->setCompletionBlockWithSuccessFailure(
            [success](platform::HTTPRequestOperation&, const std::string& body) {
                if (success)
                    success(body);
            },
            nullptr);
        // Added last, so that the tag and the completion are in place before the queue can start
        // the operation.
        queue()->addOperation(operation);
    }
};

// Operations of an abstract class, each by its keyword name and a call of it.
using AbstractOperationCalls = std::vector<std::pair<const char*, std::function<void()>>>;

// Each call must raise "Abstract Class Exception" naming the class and the operation.
inline void expectAbstractOperations(const std::string& className, const AbstractOperationCalls& calls)
{
    for (auto& [selector, call] : calls) {
        try {
            call();
            // Reached only when the call returns normally. The failure is not fatal, so the
            // remaining operations are still checked.
            ADD_FAILURE() << selector << " did not raise";
        } catch (const platform::Exception& exception) {
            EXPECT_EQ(exception.name(), NSExceptionKZ::kAbstractClassException);
            // For class "NRVDatasource" and "flagTweet:" the expected text is "Class NRVDatasource
            // must implement the selector flagTweet:".
            EXPECT_EQ(exception.reason(), "Class " + className + " must implement the selector " + selector);
        }
    }
}
